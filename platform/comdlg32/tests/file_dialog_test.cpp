// The open and save dialogs: answered by the test hook, driven by input, the name's checks with
// their prompts, and what is written back into OPENFILENAMEW.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commdlg.h"
#include "dlgs.h"
#include "windows.h"
#include "wintest/common_dialogs.h"
#include "wintest/message_boxes.h"
#include "wintest/test_root.h"
#include "wintest/ui.h"

namespace {

using wintest::CommonDialogs;

std::vector<std::u16string> ListItems(HWND dialog) {
  std::vector<std::u16string> out;
  HWND list = GetDlgItem(dialog, lst1);
  for (int i = 0; i < SendMessageW(list, LB_GETCOUNT, 0, 0); ++i) {
    WCHAR text[MAX_PATH] = {};
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

std::u16string Text(HWND dialog, int id) {
  WCHAR text[MAX_PATH] = {};
  GetDlgItemTextW(dialog, id, text, MAX_PATH);
  return text;
}

class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char *f : {"Data/a.bmp", "Data/B.BMP", "Data/notes.txt", "Data/Sub/c.bmp"}) {
      std::filesystem::path p = root_.HostPath(f);
      std::filesystem::create_directories(p.parent_path());
      std::ofstream(p) << "x";
    }
    owner_ = CreateWindowExW(0, u"Static", u"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                             nullptr, nullptr, nullptr);
    ofn_.lStructSize = sizeof(ofn_);
    ofn_.hwndOwner = owner_;
    ofn_.lpstrFilter = u"Bitmaps (*.bmp)\0*.bmp\0All files\0*.*\0";
    ofn_.nFilterIndex = 1;
    ofn_.lpstrFile = file_;
    ofn_.nMaxFile = MAX_PATH;
    ofn_.lpstrInitialDir = u"C:\\Data";
    ofn_.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
  }
  void TearDown() override { DestroyWindow(owner_); }
  wintest::TestRoot root_;
  HWND owner_ = nullptr;
  WCHAR file_[MAX_PATH] = {};
  OPENFILENAMEW ofn_ = {};
};

TEST_F(FileDialogTest, AnOpenDialogAnsweredWithAFileShowsTheFolderAndReturnsThePath) {
  std::vector<std::u16string> shown;
  CommonDialogs dialogs([&](const wintest::CommonDialogRecord &r) {
    shown = ListItems(r.dialog);
    EXPECT_TRUE(wintest::CaptureWindowToPng(r.dialog, wintest::ScreenshotPath("comdlg_open")));
    return CommonDialogs::Ok(u"b.bmp");
  });
  ofn_.lpstrTitle = u"Pick a bitmap";
  WCHAR title[16];
  ofn_.lpstrFileTitle = title;
  ofn_.nMaxFileTitle = 16;
  ASSERT_TRUE(GetOpenFileNameW(&ofn_));
  EXPECT_EQ(0u, CommDlgExtendedError());
  EXPECT_EQ(std::u16string(u"C:\\Data\\b.bmp"), file_);
  EXPECT_EQ(8, ofn_.nFileOffset);
  EXPECT_EQ(10, ofn_.nFileExtension);
  EXPECT_EQ(std::u16string(u"b.bmp"), title);
  EXPECT_EQ(1u, ofn_.nFilterIndex);
  // Folders first, then the files the first filter matches, whatever their case.
  EXPECT_EQ((std::vector<std::u16string>{u"[Sub]", u"a.bmp", u"B.BMP"}), shown);
  ASSERT_EQ(1u, dialogs.Dialogs().size());
  const auto all = dialogs.Dialogs();
  const auto &r = all[0];
  EXPECT_EQ(wintest::CommonDialogKind::kOpenFile, r.kind);
  EXPECT_EQ(owner_, r.owner);
  EXPECT_EQ(u"Pick a bitmap", r.caption);
  EXPECT_EQ(u"C:\\Data", r.folder);
  ASSERT_EQ(2u, r.filters.size());
  EXPECT_EQ(u"All files", r.filters[1].first);
  EXPECT_EQ(u"*.*", r.filters[1].second);
  // A later dialog starts where the name in the buffer points.
  dialogs.SetChooser([](const wintest::CommonDialogRecord &r) {
    EXPECT_EQ(u"C:\\Data\\Sub", r.folder);
    EXPECT_EQ(u"c.bmp", r.fileName);
    return CommonDialogs::Cancel();
  });
  lstrcpyW(file_, u"C:\\Data\\Sub\\c.bmp");
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetOpenFileNameW(&ofn_));
  EXPECT_EQ(0u, CommDlgExtendedError());
  EXPECT_EQ(2u, dialogs.Dialogs().size());
}

TEST_F(FileDialogTest, TheDialogIsDrivenByTheListTheFilterAndTheNameEdit) {
  CommonDialogs dialogs([&](const wintest::CommonDialogRecord &r) {
    HWND d = r.dialog;
    HWND list = GetDlgItem(d, lst1);
    // The second filter shows every file.
    HWND combo = GetDlgItem(d, cmb1);
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    SendMessageW(d, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    EXPECT_EQ((std::vector<std::u16string>{u"[Sub]", u"a.bmp", u"B.BMP", u"notes.txt"}), ListItems(d));
    // A typed pattern filters the list in its place.
    SetDlgItemTextW(d, edt1, u"*.txt");
    wintest::ClickAt(GetDlgItem(d, IDOK), 5, 5);
    wintest::PumpMessages();
    EXPECT_EQ((std::vector<std::u16string>{u"[Sub]", u"notes.txt"}), ListItems(d));
    // A double click on a folder enters it; Up comes back; a click on a file names it.
    RECT item;
    SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    wintest::DoubleClick(list, item.left + 5, item.top + 3);
    wintest::PumpMessages();
    EXPECT_EQ(u"C:\\Data\\Sub", Text(d, stc1));
    wintest::ClickAt(GetDlgItem(d, psh1), 5, 5);
    wintest::PumpMessages();
    EXPECT_EQ(u"C:\\Data", Text(d, stc1));
    wintest::ClickAt(GetDlgItem(d, edt1), 5, 5);
    wintest::PumpMessages();
    SendDlgItemMessageW(d, edt1, EM_SETSEL, 0, -1);
    wintest::TypeText(u"Sub\\c.bmp");
    wintest::PumpMessages();
    EXPECT_EQ(u"Sub\\c.bmp", Text(d, edt1));
    wintest::KeyPress(VK_RETURN);
    wintest::PumpMessages();
    EXPECT_FALSE(IsWindowVisible(d));
    return CommonDialogs::Cancel();  // ends the dialog only if it is still open
  });
  ofn_.nFilterIndex = 7;  // out of range: the first filter
  ASSERT_TRUE(GetOpenFileNameW(&ofn_));
  EXPECT_EQ(std::u16string(u"C:\\Data\\Sub\\c.bmp"), file_);
  EXPECT_EQ(2u, ofn_.nFilterIndex);
}

TEST_F(FileDialogTest, NamesThatFailTheirChecksPromptAndKeepTheDialogOpen) {
  static const struct {
    const char *name;
    bool save;
    DWORD flags;
    const char16_t *answer;
    int boxAnswer;  // 0: no box expected
    const char16_t *boxText;
    const char16_t *result;  // nullptr: refused
  } cases[] = {
      {"missing file", false, OFN_FILEMUSTEXIST, u"nothere.bmp", IDOK, u"File not found", nullptr},
      {"missing file allowed", false, 0, u"nothere.bmp", 0, nullptr, u"C:\\Data\\nothere.bmp"},
      {"missing folder", false, OFN_PATHMUSTEXIST, u"C:\\Nowhere\\x.bmp", IDOK, u"folder does not exist", nullptr},
      {"bad name", true, 0, u"a|b.bmp", IDOK, u"not valid", nullptr},
      {"overwrite declined", true, OFN_OVERWRITEPROMPT, u"a.bmp", IDNO, u"already exists", nullptr},
      {"overwrite accepted", true, OFN_OVERWRITEPROMPT, u"a.bmp", IDYES, u"already exists", u"C:\\Data\\a.bmp"},
      {"open ignores overwrite prompt", false, OFN_OVERWRITEPROMPT, u"a.bmp", 0, nullptr, u"C:\\Data\\a.bmp"},
      {"save without prompt", true, 0, u"a.bmp", 0, nullptr, u"C:\\Data\\a.bmp"},
      {"create declined", false, OFN_CREATEPROMPT, u"new.bmp", IDNO, u"does not exist", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    file_[0] = 0;
    ofn_.Flags = OFN_HIDEREADONLY | c.flags;
    CommonDialogs dialogs([&](const wintest::CommonDialogRecord &) { return CommonDialogs::Ok(c.answer); });
    wintest::MessageBoxes boxes([&](const wintest::MessageBoxRecord &) { return c.boxAnswer; });
    BOOL ok = c.save ? GetSaveFileNameW(&ofn_) : GetOpenFileNameW(&ofn_);
    EXPECT_EQ(c.result != nullptr, ok != FALSE);
    EXPECT_EQ(0u, CommDlgExtendedError());
    if (c.result) {
      EXPECT_EQ(std::u16string(c.result), file_);
    }
    ASSERT_EQ(c.boxAnswer ? 1u : 0u, boxes.Boxes().size());
    if (c.boxAnswer) {
      EXPECT_NE(std::u16string::npos, boxes.Boxes()[0].text.find(c.boxText)) << std::string(c.name);
      EXPECT_EQ(c.save ? u"Save As" : u"Open", boxes.Boxes()[0].caption);
    }
  }
}

TEST_F(FileDialogTest, TheDefaultExtensionTheCurrentFolderAndTheReadOnlyBox) {
  CommonDialogs dialogs;
  ofn_.lpstrDefExt = u"txt";
  ofn_.Flags = OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\"));
  dialogs.SetChooser([](const wintest::CommonDialogRecord &r) {
    EXPECT_TRUE(wintest::CaptureWindowToPng(r.dialog, wintest::ScreenshotPath("comdlg_save")));
    EXPECT_EQ(u"txt", r.defaultExtension);
    return CommonDialogs::Ok(u"report");
  });
  ASSERT_TRUE(GetSaveFileNameW(&ofn_));
  EXPECT_EQ(std::u16string(u"C:\\Data\\report.txt"), file_);
  EXPECT_FALSE(ofn_.Flags & OFN_EXTENSIONDIFFERENT);
  WCHAR current[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, current);
  EXPECT_EQ(std::u16string(u"C:\\"), current);
  // Without OFN_NOCHANGEDIR the chosen file's folder becomes the current one.
  file_[0] = 0;
  ofn_.Flags = OFN_HIDEREADONLY;
  dialogs.AnswerPath(u"Sub\\picture.bmp");
  ASSERT_TRUE(GetSaveFileNameW(&ofn_));
  EXPECT_EQ(std::u16string(u"C:\\Data\\Sub\\picture.bmp"), file_);
  EXPECT_TRUE(ofn_.Flags & OFN_EXTENSIONDIFFERENT);
  GetCurrentDirectoryW(MAX_PATH, current);
  EXPECT_EQ(std::u16string(u"C:\\Data\\Sub"), current);
  // The read-only box is there unless hidden, and its state comes back.
  file_[0] = 0;
  ofn_.Flags = OFN_READONLY;
  ofn_.lpstrDefExt = nullptr;
  bool boxShown = false;
  dialogs.SetChooser([&](const wintest::CommonDialogRecord &r) {
    HWND box = GetDlgItem(r.dialog, chx1);
    boxShown = box && IsWindowVisible(box) && SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
    return CommonDialogs::Ok(u"C:\\Data\\a.bmp");
  });
  ASSERT_TRUE(GetOpenFileNameW(&ofn_));
  EXPECT_TRUE(boxShown);
  EXPECT_TRUE(ofn_.Flags & OFN_READONLY);
}

TEST_F(FileDialogTest, BadRequestsFailWithTheirExtendedError) {
  CommonDialogs dialogs;
  dialogs.AnswerPath(u"a.bmp");
  // The buffer is too small for the path: its first character tells the size needed.
  ofn_.nMaxFile = 8;
  EXPECT_FALSE(GetOpenFileNameW(&ofn_));
  EXPECT_EQ(static_cast<DWORD>(FNERR_BUFFERTOOSMALL), CommDlgExtendedError());
  EXPECT_EQ(14, file_[0]);
  ofn_.nMaxFile = MAX_PATH;

  OPENFILENAMEW bad = ofn_;
  bad.lStructSize = 12;
  EXPECT_FALSE(GetOpenFileNameW(&bad));
  EXPECT_EQ(static_cast<DWORD>(CDERR_STRUCTSIZE), CommDlgExtendedError());
  EXPECT_FALSE(GetOpenFileNameW(nullptr));
  EXPECT_EQ(static_cast<DWORD>(CDERR_STRUCTSIZE), CommDlgExtendedError());
  bad = ofn_;
  bad.lpstrFile = nullptr;
  EXPECT_FALSE(GetSaveFileNameW(&bad));
  EXPECT_EQ(static_cast<DWORD>(CDERR_INITIALIZATION), CommDlgExtendedError());
  bad = ofn_;
  bad.hwndOwner = reinterpret_cast<HWND>(0x7654321);
  EXPECT_FALSE(GetOpenFileNameW(&bad));
  EXPECT_EQ(static_cast<DWORD>(CDERR_DIALOGFAILURE), CommDlgExtendedError());
  lstrcpyW(file_, u"what<ever>.bmp");
  EXPECT_FALSE(GetOpenFileNameW(&ofn_));
  EXPECT_EQ(static_cast<DWORD>(FNERR_INVALIDFILENAME), CommDlgExtendedError());
  // The older structure size is accepted; an unterminated buffer is read only up to nMaxFile.
  std::fill(file_, file_ + MAX_PATH, u'x');
  ofn_.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
  ofn_.nMaxFile = 20;
  EXPECT_TRUE(GetOpenFileNameW(&ofn_));
  EXPECT_EQ(std::u16string(u"C:\\Data\\a.bmp"), file_);
  EXPECT_EQ(2u, dialogs.Dialogs().size());
  EXPECT_EQ(0u, dialogs.Dialogs()[1].fileName.find(u"xxxxxxxxxx"));
}

// The driver pages' form: a drive as the initial folder, a 520-character buffer, 0x40806.
TEST_F(FileDialogTest, ADriveAsTheInitialFolderStartsAtItsTop) {
  WCHAR file[520] = {};
  ofn_.lpstrFile = file;
  ofn_.nMaxFile = 520;
  ofn_.lpstrInitialDir = u"C:";
  ofn_.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOLONGNAMES;
  ASSERT_EQ(0x40806u, ofn_.Flags);
  CommonDialogs dialogs([](const wintest::CommonDialogRecord &r) {
    EXPECT_EQ(u"C:\\", r.folder);
    return CommonDialogs::Ok(u"Data\\a.bmp");
  });
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\"));
  ASSERT_TRUE(GetOpenFileNameW(&ofn_));
  EXPECT_EQ(std::u16string(u"C:\\Data\\a.bmp"), file);
}

TEST_F(FileDialogTest, WithoutAnAnswerTheDialogIsCancelled) {
  EXPECT_FALSE(GetOpenFileNameW(&ofn_));
  EXPECT_EQ(0u, CommDlgExtendedError());
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

}  // namespace
