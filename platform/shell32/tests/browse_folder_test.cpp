// The folder browser: its callback's preselection, the answer hook, browsing by input, the
// root, the edit box and what comes back as an item list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shlobj.h"
#include "windows.h"
#include "wintest/common_dialogs.h"
#include "wintest/message_boxes.h"
#include "wintest/test_root.h"
#include "wintest/ui.h"

namespace {

using wintest::CommonDialogs;

constexpr int kList = 0x3741, kEdit = 0x3744, kFolder = 0x3745;

struct Calls {
  PIDLIST_ABSOLUTE preselect = nullptr;
  std::vector<std::u16string> selected;  // paths of BFFM_SELCHANGED ("?" for no path)
  std::vector<std::u16string> failed;    // texts of BFFM_VALIDATEFAILEDW
  int stay = 1;
};

int CALLBACK Callback(HWND hwnd, UINT msg, LPARAM lp, LPARAM data) {
  auto *calls = reinterpret_cast<Calls *>(data);
  if (msg == BFFM_INITIALIZED && calls->preselect)
    SendMessageW(hwnd, BFFM_SETSELECTIONW, FALSE, reinterpret_cast<LPARAM>(calls->preselect));
  if (msg == BFFM_SELCHANGED) {
    WCHAR path[MAX_PATH];
    calls->selected.push_back(SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(lp), path) ? path : u"?");
  }
  if (msg == BFFM_VALIDATEFAILEDW) {
    calls->failed.push_back(reinterpret_cast<LPCWSTR>(lp));
    return calls->stay;
  }
  return 0;
}

std::vector<std::u16string> ListItems(HWND dialog) {
  std::vector<std::u16string> out;
  HWND list = GetDlgItem(dialog, kList);
  for (int i = 0; i < SendMessageW(list, LB_GETCOUNT, 0, 0); ++i) {
    WCHAR text[MAX_PATH] = {};
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

std::u16string PathOf(PIDLIST_ABSOLUTE pidl) {
  WCHAR path[MAX_PATH] = {};
  return SHGetPathFromIDListW(pidl, path) ? path : u"?";
}

class BrowseFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char *f : {"Data/Sub/Deeper", "Data/Out"}) std::filesystem::create_directories(root_.HostPath(f));
    owner_ = CreateWindowExW(0, u"Static", u"Save to folder", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                             nullptr, nullptr, nullptr, nullptr);
    bi_.hwndOwner = owner_;
    bi_.pszDisplayName = name_;
    bi_.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_EDITBOX | BIF_NEWDIALOGSTYLE | BIF_BROWSEFORCOMPUTER;
    bi_.lpfn = Callback;
    bi_.lParam = reinterpret_cast<LPARAM>(&calls_);
  }
  void TearDown() override {
    ILFree(calls_.preselect);
    DestroyWindow(owner_);
  }
  wintest::TestRoot root_;
  HWND owner_ = nullptr;
  WCHAR name_[MAX_PATH] = {};
  BROWSEINFOW bi_ = {};
  Calls calls_;
};

TEST_F(BrowseFolderTest, TheCallbacksPreselectionIsShownAndTheAnswerComesBackAsAnItemList) {
  ASSERT_EQ(S_OK, SHParseDisplayName(u"C:\\Data\\Sub", nullptr, &calls_.preselect, 0, nullptr));
  std::vector<std::u16string> shown;
  CommonDialogs dialogs([&](const wintest::CommonDialogRecord &r) {
    shown = ListItems(r.dialog);
    EXPECT_TRUE(wintest::CaptureWindowToPng(r.dialog, wintest::ScreenshotPath("comdlg_browse_folder")));
    return CommonDialogs::Ok(u"C:\\Data\\Out");
  });
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&bi_);
  ASSERT_NE(nullptr, chosen);
  EXPECT_EQ(u"C:\\Data\\Out", PathOf(chosen));
  EXPECT_EQ(std::u16string(u"Out"), name_);
  ILFree(chosen);
  auto all = dialogs.Dialogs();
  ASSERT_EQ(1u, all.size());
  EXPECT_EQ(wintest::CommonDialogKind::kFolder, all[0].kind);
  EXPECT_EQ(u"C:\\Data\\Sub", all[0].folder);  // the callback had selected it
  EXPECT_EQ(owner_, all[0].owner);
  EXPECT_EQ(u"Browse For Folder", all[0].caption);
  // The selection's folder is in view, with the way up.
  EXPECT_EQ((std::vector<std::u16string>{u"..", u"Out", u"Sub"}), shown);
  EXPECT_EQ((std::vector<std::u16string>{u"C:\\Data\\Sub", u"C:\\Data\\Out"}), calls_.selected);

  // Cancel, and no one to answer, give no item list.
  dialogs.AnswerCancel();
  EXPECT_EQ(nullptr, SHBrowseForFolderW(&bi_));
  // A folder that is not there is refused: the browser is cancelled.
  dialogs.AnswerPath(u"C:\\Data\\Missing");
  EXPECT_EQ(nullptr, SHBrowseForFolderW(&bi_));
  EXPECT_TRUE(IsWindowEnabled(owner_));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, SHBrowseForFolderW(nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST_F(BrowseFolderTest, BrowsingByInputFromTheComputerDown) {
  bi_.lpfn = nullptr;
  PIDLIST_ABSOLUTE chosen = nullptr;
  CommonDialogs dialogs([&](const wintest::CommonDialogRecord &r) {
    HWND d = r.dialog;
    HWND list = GetDlgItem(d, kList);
    EXPECT_EQ(u"", r.folder);  // the computer: no file-system folder, so OK waits
    EXPECT_EQ((std::vector<std::u16string>{u"C:\\"}), ListItems(d));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDOK)));
    auto open = [&](const std::u16string &name) {
      auto items = ListItems(d);
      int i = static_cast<int>(std::find(items.begin(), items.end(), name) - items.begin());
      RECT item;
      SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      wintest::DoubleClick(list, item.left + 5, item.top + 3);
      wintest::PumpMessages();
    };
    open(u"C:\\");
    open(u"Data");
    open(u"Sub");
    WCHAR text[MAX_PATH];
    GetDlgItemTextW(d, kFolder, text, MAX_PATH);
    EXPECT_EQ(std::u16string(u"C:\\Data\\Sub"), text);
    EXPECT_EQ((std::vector<std::u16string>{u"..", u"Deeper"}), ListItems(d));
    open(u"..");
    EXPECT_EQ((std::vector<std::u16string>{u"..", u"Out", u"Sub"}), ListItems(d));
    // A name typed into the edit box is taken relative to the folder in view.
    SetDlgItemTextW(d, kEdit, u"Out");
    wintest::ClickAt(GetDlgItem(d, IDOK), 5, 5);
    wintest::PumpMessages();
    return CommonDialogs::Cancel();  // ends the browser only if it is still open
  });
  chosen = SHBrowseForFolderW(&bi_);
  ASSERT_NE(nullptr, chosen);
  EXPECT_EQ(u"C:\\Data\\Out", PathOf(chosen));
  ILFree(chosen);
}

TEST_F(BrowseFolderTest, TheRootBoundsTheBrowserAndTheEditBoxIsValidated) {
  ASSERT_EQ(S_OK, SHParseDisplayName(u"C:\\Data", nullptr, const_cast<PIDLIST_ABSOLUTE *>(&bi_.pidlRoot), 0, nullptr));
  bi_.ulFlags |= BIF_VALIDATE;
  CommonDialogs dialogs([&](const wintest::CommonDialogRecord &r) {
    HWND d = r.dialog;
    EXPECT_EQ(u"C:\\Data", r.folder);
    EXPECT_EQ((std::vector<std::u16string>{u"Out", u"Sub"}), ListItems(d));  // no way above the root
    // A folder outside the root cannot be selected.
    SendMessageW(d, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(u"C:\\Windows"));
    EXPECT_EQ(u"C:\\Data", calls_.selected.empty() ? u"C:\\Data" : calls_.selected.back());
    // A name that is no folder goes to the callback, which keeps the browser open.
    SetDlgItemTextW(d, kEdit, u"Nowhere");
    SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(IsWindowVisible(d));
    EXPECT_EQ((std::vector<std::u16string>{u"Nowhere"}), calls_.failed);
    return CommonDialogs::Ok(u"C:\\Data\\Sub\\Deeper");
  });
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&bi_);
  ILFree(const_cast<PIDLIST_ABSOLUTE>(bi_.pidlRoot));
  ASSERT_NE(nullptr, chosen);
  EXPECT_EQ(u"C:\\Data\\Sub\\Deeper", PathOf(chosen));
  EXPECT_EQ(std::u16string(u"Deeper"), name_);
  ILFree(chosen);
  // When the callback lets a failed name end the browser, nothing is chosen.
  calls_.stay = 0;
  dialogs.SetChooser([](const wintest::CommonDialogRecord &r) {
    SetDlgItemTextW(r.dialog, kEdit, u"Nowhere");
    SendMessageW(r.dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return CommonDialogs::Ok(u"C:\\Data\\Out");
  });
  bi_.pidlRoot = nullptr;
  EXPECT_EQ(nullptr, SHBrowseForFolderW(&bi_));
}

TEST_F(BrowseFolderTest, MakeNewFolderMakesANumberedFolderInTheSelectedOne) {
  bi_.lpfn = nullptr;
  CommonDialogs dialogs([&](const wintest::CommonDialogRecord &r) {
    for (int i = 0; i < 2; ++i) {
      SendMessageW(r.dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(u"C:\\Data\\Out"));
      wintest::ClickAt(GetDlgItem(r.dialog, 0x3746), 5, 5);
      wintest::PumpMessages();
    }
    wintest::ClickAt(GetDlgItem(r.dialog, IDOK), 5, 5);
    wintest::PumpMessages();
    return CommonDialogs::Cancel();
  });
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&bi_);
  ASSERT_NE(nullptr, chosen);
  EXPECT_EQ(u"C:\\Data\\Out\\New Folder (2)", PathOf(chosen));
  ILFree(chosen);
  EXPECT_TRUE(std::filesystem::is_directory(root_.HostPath("Data/Out/New Folder")));
}

}  // namespace
