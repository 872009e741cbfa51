// The manager's settings: scanhub_settings.dat as a job reads it, and the settings dialog as a
// user drives it (browse, OK with its folder checks, Cancel, help).
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "dialog_fixture.h"
#include "htmlhelp.h"
#include "settings_dlg.h"
#include "winplat/text.h"
#include "wintest/common_dialogs.h"
#include "wintest/shell_requests.h"

namespace {

using scanhubtest::ErrorAnswerer;
using scanhubtest::ScanhubDialogTest;
using scanhubtest::Text;

std::string U8(const std::u16string &s) { return winplat::ToUtf8(s.c_str()); }

// The settings dialog with the test's steps run when its modal loop goes idle.
class TestSettingsDlg : public CScanManagerDlg {
 public:
  std::function<void(TestSettingsDlg &, int)> onIdle;
  int idle = 0;

 protected:
  LRESULT OnKickIdle(WPARAM, LPARAM lParam) {
    if (lParam != 0) return FALSE;
    ++idle;
    if (onIdle) onIdle(*this, idle);
    if (idle > 300 && m_hWnd) EndDialog(-99);  // steps that went wrong end the test
    return FALSE;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestSettingsDlg, CScanManagerDlg)
  ON_MESSAGE(WM_KICKIDLE, &TestSettingsDlg::OnKickIdle)
END_MESSAGE_MAP()

void Click(HWND button) {
  RECT rc;
  ::GetClientRect(button, &rc);
  wintest::ClickAt(button, rc.right / 2, rc.bottom / 2);
}

class SettingsTest : public ScanhubDialogTest {
 protected:
  void SetUp() override {
    ScanhubDialogTest::SetUp();
    ASSERT_TRUE(GetScanhubSettingsPath(path_));
  }
  std::string HostFile() {
    std::u16string p = path_;
    const std::string rel = U8(p.substr(3));  // below C:\ .
    std::string host = root_.HostPath(rel);
    for (char &c : host)
      if (c == '\\') c = '/';
    return host;
  }
  std::string FileBytes() {
    std::ifstream in(HostFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void WriteBytes(const std::string &bytes) { std::ofstream(HostFile(), std::ios::binary) << bytes; }
  static std::string Encode(int openImage, int openFolder, const std::u16string &folder) {
    std::string b(kScanhubSettingsSize, '\0');
    b[0] = static_cast<char>(openImage);
    b[4] = static_cast<char>(openFolder);
    for (size_t i = 0; i < folder.size(); ++i) {
      b[8 + 2 * i] = static_cast<char>(folder[i] & 0xFF);
      b[9 + 2 * i] = static_cast<char>(folder[i] >> 8);
    }
    return b;
  }
  // A folder of the machine, made on the host.
  std::u16string MakeFolder(const std::string &relUnderC) {
    std::filesystem::create_directories(root_.HostPath(relUnderC));
    std::string win = "C:\\" + relUnderC;
    for (char &c : win)
      if (c == '/') c = '\\';
    return std::u16string(win.begin(), win.end());
  }
  std::u16string DefaultFolder() {
    WCHAR f[MAX_PATH];
    EXPECT_TRUE(GetDefaultSaveFolder(f));
    return f;
  }

  WCHAR path_[MAX_PATH] = {};
};

TEST_F(SettingsTest, JobReadsTheFileOrItsDefaultsAndNeverWrites) {
  ScanhubSettings s;
  ReadScanhubSettings(&s);
  EXPECT_EQ(0, s.openImage);
  EXPECT_EQ(1, s.openFolder);
  EXPECT_EQ(DefaultFolder(), std::u16string(s.saveFolder));
  EXPECT_FALSE(std::filesystem::exists(HostFile()));

  const std::u16string scans = MakeFolder("Scans");
  struct Case {
    const char *name;
    std::string bytes;
    int openImage, openFolder;
    std::u16string folder;
  } const cases[] = {
      {"whole", Encode(1, 0, scans), 1, 0, scans},
      {"flags other than 1 count as set", Encode(7, 2, scans), 1, 1, scans},
      {"empty", "", 0, 1, DefaultFolder()},
      {"only the first flag", Encode(1, 0, scans).substr(0, 6), 1, 1, DefaultFolder()},
      {"folder cut before its end", Encode(1, 0, scans).substr(0, 8 + 2 * 3), 1, 0, DefaultFolder()},
      {"folder with its end, field cut", Encode(0, 0, scans).substr(0, 8 + 2 * scans.size() + 2), 0, 0, scans},
      {"260 characters without an end", Encode(1, 1, std::u16string(260, u'a')), 1, 1, DefaultFolder()},
  };
  for (const Case &c : cases) {
    WriteBytes(c.bytes);
    ReadScanhubSettings(&s);
    EXPECT_EQ(c.openImage, s.openImage) << c.name;
    EXPECT_EQ(c.openFolder, s.openFolder) << c.name;
    EXPECT_EQ(U8(c.folder), U8(s.saveFolder)) << c.name;
    EXPECT_EQ(c.bytes, FileBytes()) << c.name;
  }
}

TEST_F(SettingsTest, FirstStartShowsAndWritesTheDefaults) {
  TestSettingsDlg dlg;
  struct {
    std::u16string title, folder, label, browse, openImage, openFolder, ok, cancel, help;
    LRESULT imageCheck = -1, folderCheck = -1;
    BOOL folderEnabled = TRUE;
    UINT limit = 0;
    HWND found = nullptr, self = nullptr;
    HICON dragIcon = nullptr;
  } seen;
  dlg.onIdle = [&](TestSettingsDlg &d, int idle) {
    if (idle != 1) return;
    auto item = [&](int id) { return ::GetDlgItem(d.m_hWnd, id); };
    seen.title = Text(d.m_hWnd);
    seen.folder = Text(item(8001));
    seen.label = Text(item(8000));
    seen.browse = Text(item(8002));
    seen.openImage = Text(item(8004));
    seen.openFolder = Text(item(8008));
    seen.ok = Text(item(IDOK));
    seen.cancel = Text(item(IDCANCEL));
    seen.help = Text(item(57670));
    seen.imageCheck = ::SendMessageW(item(8004), BM_GETCHECK, 0, 0);
    seen.folderCheck = ::SendMessageW(item(8008), BM_GETCHECK, 0, 0);
    seen.folderEnabled = ::IsWindowEnabled(item(8001));
    seen.limit = static_cast<UINT>(::SendMessageW(item(8001), EM_GETLIMITTEXT, 0, 0));
    seen.found = FindRunningSettingsDialog();
    seen.self = d.m_hWnd;
    seen.dragIcon = reinterpret_cast<HICON>(::SendMessageW(d.m_hWnd, WM_QUERYDRAGICON, 0, 0));
    wintest::CaptureWindowToPng(d.m_hWnd, wintest::ScreenshotPath("scanhub_settings_dialog"));
    Click(item(IDCANCEL));
  };
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  EXPECT_EQ(u"Push Scan Settings", seen.title);
  EXPECT_EQ(U8(DefaultFolder()), U8(seen.folder));
  EXPECT_EQ(LoadText(8006), seen.label);
  EXPECT_EQ(LoadText(8007), seen.browse);
  EXPECT_EQ(LoadText(8008), seen.openImage);
  EXPECT_EQ(u"Open the folder after scanning", seen.openFolder);  // the template's own text
  EXPECT_EQ(LoadText(8011), seen.ok);
  EXPECT_EQ(LoadText(8010), seen.cancel);
  EXPECT_EQ(LoadText(8009), seen.help);
  EXPECT_EQ(BST_UNCHECKED, seen.imageCheck);
  EXPECT_EQ(BST_CHECKED, seen.folderCheck);
  EXPECT_FALSE(seen.folderEnabled);
  EXPECT_EQ(200u, seen.limit);
  EXPECT_EQ(seen.self, seen.found);
  EXPECT_NE(nullptr, seen.dragIcon);
  EXPECT_EQ(nullptr, FindRunningSettingsDialog());
  // The defaults were written at once, even though the user cancelled.
  EXPECT_EQ(Encode(0, 1, DefaultFolder()), FileBytes());
}

// Runs the dialog, puts |folder| in as the browse button would, presses OK and, when the dialog
// stays, Cancel. The message texts shown on the way, and whether OK closed the dialog.
struct OkResult {
  std::vector<std::u16string> messages;
  bool accepted = false;
};

OkResult PressOk(const std::u16string &folder, int openImage = -1) {
  ErrorAnswerer user;
  TestSettingsDlg dlg;
  dlg.onIdle = [&](TestSettingsDlg &d, int idle) {
    if (idle == 1) {
      d.m_strSaveFolder = folder.c_str();
      if (openImage >= 0) d.m_bOpenImage = openImage;
      d.UpdateData(FALSE);
      Click(::GetDlgItem(d.m_hWnd, IDOK));
    } else if (idle == 2 && !user.shown.empty()) {
      Click(::GetDlgItem(d.m_hWnd, IDCANCEL));
    }
  };
  OkResult r;
  r.accepted = dlg.DoModal() == IDOK;
  for (const auto &e : user.shown) r.messages.push_back(e.text);
  return r;
}

TEST_F(SettingsTest, OkChecksTheFolderBeforeSaving) {
  const std::u16string scans = MakeFolder("Scans");
  // Folders of exactly 199 and 200 characters (200 and 201 with the backslash).
  std::string d199 = std::string(199 - 3, 'a'), d200 = std::string(200 - 3, 'b');
  for (std::string *d : {&d199, &d200})
    for (size_t i = 100; i < d->size(); i += 101) (*d)[i] = '/';
  const std::u16string f199 = MakeFolder(d199), f200 = MakeFolder(d200);
  ASSERT_EQ(199u, f199.size());
  ASSERT_EQ(200u, f200.size());
  std::ofstream(root_.HostPath("Scans/file.txt")) << "x";
  struct Case {
    const char *name;
    std::u16string folder;
    UINT message;  // 0: accepted
  } const cases[] = {
      {"empty", u"", 8015},
      {"missing", u"C:\\Nowhere", 8016},
      {"a file", scans + u"\\file.txt", 8016},
      {"network share", u"\\\\server\\share", 8016},
      {"relative", u".", 8016},
      {"relative below", u".\\Scans", 8016},
      {"200 characters", f200, 8022},
      {"199 characters", f199, 0},
      {"with its backslash", scans + u"\\", 0},
      {"plain", scans, 0},
  };
  for (const Case &c : cases) {
    WriteBytes(Encode(0, 1, DefaultFolder()));
    const OkResult r = PressOk(c.folder, 1);
    if (c.message) {
      ASSERT_EQ(1u, r.messages.size()) << c.name;
      EXPECT_EQ(U8(LoadText(c.message)), U8(r.messages[0])) << c.name;
      EXPECT_FALSE(r.accepted) << c.name;
      EXPECT_EQ(Encode(0, 1, DefaultFolder()), FileBytes()) << c.name;
    } else {
      EXPECT_TRUE(r.messages.empty()) << c.name;
      EXPECT_TRUE(r.accepted) << c.name;
      EXPECT_EQ(Encode(1, 1, c.folder), FileBytes()) << c.name;
    }
  }
}

TEST_F(SettingsTest, WriteTestLeavesTheUsersFilesAlone) {
  const std::u16string scans = MakeFolder("Scans");
  // Files of the test's own names, for this second and the next, keep their contents.
  std::vector<std::string> names;
  SYSTEMTIME t;
  ::GetLocalTime(&t);
  FILETIME ft;
  ::SystemTimeToFileTime(&t, &ft);
  for (int ahead = 0; ahead < 3; ++ahead) {
    ULARGE_INTEGER u{{ft.dwLowDateTime, ft.dwHighDateTime}};
    u.QuadPart += 10000000ull * ahead;
    FILETIME f2{u.LowPart, u.HighPart};
    SYSTEMTIME s2;
    ::FileTimeToSystemTime(&f2, &s2);
    char name[64];
    snprintf(name, sizeof name, "Scans/%02d%02d%02d%02d%02d%02dtemp.dat", s2.wYear % 100, s2.wMonth, s2.wDay, s2.wHour,
             s2.wMinute, s2.wSecond);
    names.push_back(name);
    std::ofstream(root_.HostPath(name)) << "keep";
  }
  const OkResult r = PressOk(scans);
  EXPECT_TRUE(r.accepted);
  for (const std::string &n : names) {
    std::ifstream in(root_.HostPath(n));
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ("keep", text) << n;
  }
  // Nothing of the test stays behind.
  int files = 0;
  for (const auto &e : std::filesystem::directory_iterator(root_.HostPath("Scans"))) files += e.is_regular_file();
  EXPECT_EQ(3, files);
}

TEST_F(SettingsTest, ReadOnlyFileShowsItsChoicesAndASaveFailureIsTold) {
  const std::u16string scans = MakeFolder("Scans");
  const std::string stored = Encode(1, 0, scans);
  WriteBytes(stored);
  ASSERT_TRUE(::SetFileAttributesW(path_, FILE_ATTRIBUTE_READONLY));
  ErrorAnswerer user;
  TestSettingsDlg dlg;
  std::u16string shownFolder;
  LRESULT imageCheck = -1;
  dlg.onIdle = [&](TestSettingsDlg &d, int idle) {
    if (idle == 1) {
      shownFolder = Text(::GetDlgItem(d.m_hWnd, 8001));
      imageCheck = ::SendMessageW(::GetDlgItem(d.m_hWnd, 8004), BM_GETCHECK, 0, 0);
      Click(::GetDlgItem(d.m_hWnd, IDOK));
    } else if (idle == 2 && !user.shown.empty()) {
      Click(::GetDlgItem(d.m_hWnd, IDCANCEL));
    }
  };
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  EXPECT_EQ(U8(scans), U8(shownFolder));
  EXPECT_EQ(BST_CHECKED, imageCheck);
  ASSERT_EQ(1u, user.shown.size());
  EXPECT_EQ(LoadText(8020), user.shown[0].text);
  EXPECT_EQ(stored, FileBytes());
  // No temporary file is left beside it.
  int files = 0;
  for (const auto &e : std::filesystem::directory_iterator(std::filesystem::path(HostFile()).parent_path()))
    files += e.is_regular_file();
  EXPECT_EQ(1, files);
}

TEST_F(SettingsTest, BrowsePreselectsTheFolderAndCancelKeepsTheFile) {
  const std::u16string scans = MakeFolder("Scans"), other = MakeFolder("Other Scans");
  const std::string stored = Encode(0, 1, scans);
  WriteBytes(stored);
  wintest::CommonDialogs dialogs;
  dialogs.AnswerPath(other);
  TestSettingsDlg dlg;
  std::u16string afterBrowse;
  dlg.onIdle = [&](TestSettingsDlg &d, int idle) {
    if (idle == 1) Click(::GetDlgItem(d.m_hWnd, 8002));
    if (idle == 2) {
      afterBrowse = Text(::GetDlgItem(d.m_hWnd, 8001));
      Click(::GetDlgItem(d.m_hWnd, IDCANCEL));
    }
  };
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  const auto shown = dialogs.Dialogs();
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ(wintest::CommonDialogKind::kFolder, shown[0].kind);
  EXPECT_EQ(0x1053u, shown[0].flags);
  EXPECT_EQ(U8(scans), U8(shown[0].folder));
  EXPECT_EQ(U8(other), U8(afterBrowse));
  EXPECT_EQ(stored, FileBytes());
}

TEST_F(SettingsTest, BrowseThenOkSavesTheChosenFolder) {
  const std::u16string other = MakeFolder("Other Scans");
  wintest::CommonDialogs dialogs;
  dialogs.AnswerPath(other);
  TestSettingsDlg dlg;
  dlg.onIdle = [&](TestSettingsDlg &d, int idle) {
    if (idle == 1) Click(::GetDlgItem(d.m_hWnd, 8002));
    if (idle == 2) Click(::GetDlgItem(d.m_hWnd, IDOK));
  };
  EXPECT_EQ(IDOK, dlg.DoModal());
  EXPECT_EQ(Encode(0, 1, other), FileBytes());
}

TEST_F(SettingsTest, MinimisedDialogPaintsItsIcon) {
  TestSettingsDlg dlg;
  bool iconic = false;
  dlg.onIdle = [&](TestSettingsDlg &d, int idle) {
    if (idle != 1) return;
    d.ShowWindow(SW_MINIMIZE);
    iconic = d.IsIconic() != FALSE;
    d.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    d.ShowWindow(SW_RESTORE);
    d.PostMessage(WM_COMMAND, IDCANCEL);
  };
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  EXPECT_TRUE(iconic);
}

TEST_F(SettingsTest, HelpOpensTheLanguagesHelpFile) {
  wintest::ShellRequests shell;
  TestSettingsDlg dlg;
  HWND self = nullptr;
  dlg.onIdle = [&](TestSettingsDlg &d, int idle) {
    if (idle == 1) {
      self = d.m_hWnd;
      Click(::GetDlgItem(d.m_hWnd, 57670));
    }
    if (idle == 2) Click(::GetDlgItem(d.m_hWnd, IDCANCEL));
  };
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  const auto help = shell.Help();
  ASSERT_EQ(1u, help.size());
  EXPECT_EQ(self, help[0].caller);
  EXPECT_EQ(u"C:\\Program Files\\Maker\\TQ4K90qvenus.chm", help[0].file);
  EXPECT_EQ(static_cast<UINT>(HH_DISPLAY_TOPIC), help[0].command);
}

}  // namespace

namespace {

using scanhubtest::ScanhubDialogTest;

// A second start of the manager finds the settings dialog of the first by its mark, whatever
// its title.
TEST_F(ScanhubDialogTest, SettingsDialogOfAnotherManagerIsFound) {
  const std::filesystem::path exe = root_.HostPath("Tools/ScanhubSettings.exe");
  std::filesystem::create_directories(exe.parent_path());
  std::filesystem::copy_file(wintest::BuildPath("modules/ScanhubSettings.exe"), exe);
  std::filesystem::permissions(exe, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
  EXPECT_EQ(nullptr, FindRunningSettingsDialog());
  std::u16string line = u"\"C:\\Tools\\ScanhubSettings.exe\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  HWND found = nullptr;
  for (int i = 0; i < 500 && !found; ++i) {
    found = FindRunningSettingsDialog();
    if (!found) ::Sleep(20);
  }
  ASSERT_NE(nullptr, found);
  DWORD process = 0;
  ::GetWindowThreadProcessId(found, &process);
  EXPECT_EQ(pi.dwProcessId, process);
  EXPECT_EQ(u"Push Scan Settings", Text(found));
  // The first manager's dialog closes with Cancel; then nothing is found.
  ::PostMessageW(found, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(pi.hProcess, 10000));
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  EXPECT_EQ(nullptr, FindRunningSettingsDialog());
}

}  // namespace
