// The desktop folder and SHOpenFolderAndSelectItems, as the scan application uses them: the saved
// files turned into item lists by ParseDisplayName, then their folder opened with them selected.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../../kernel32/tests/process_helpers.h"
#include "shlobj.h"
#include "shlwapi.h"
#include "windows.h"
#include "winplat/root.h"
#include "wintest/shell_requests.h"
#include "wintest/test_root.h"

namespace {

class DesktopFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_.HostPath("Users/Ann/Pictures/Scans"));
    for (const char *name : {"scan 1.jpg", "scan 2.jpg"})
      std::ofstream(root_.HostPath(std::string("Users/Ann/Pictures/Scans/") + name)) << "jpeg";
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    ASSERT_EQ(S_OK, SHGetDesktopFolder(&desktop_));
  }
  void TearDown() override {
    desktop_->Release();
    CoUninitialize();
  }
  PIDLIST_RELATIVE Parse(const char16_t *name, HRESULT expected = S_OK) {
    std::u16string text = name;
    PIDLIST_RELATIVE pidl = nullptr;
    ULONG eaten = 99;
    EXPECT_EQ(expected, desktop_->ParseDisplayName(nullptr, nullptr, text.data(), &eaten, &pidl, nullptr));
    EXPECT_EQ(expected == S_OK ? text.size() : 0u, eaten);
    return pidl;
  }
  std::u16string Name(PCUITEMID_CHILD pidl, SHGDNF flags) {
    STRRET name;
    if (desktop_->GetDisplayNameOf(pidl, flags, &name) != S_OK) return u"(failed)";
    WCHAR text[MAX_PATH];
    EXPECT_EQ(S_OK, StrRetToBufW(&name, pidl, text, MAX_PATH));
    return text;
  }

  wintest::TestRoot root_{{{"UserName", "Ann"}}};
  IShellFolder *desktop_ = nullptr;
};

TEST_F(DesktopFolderTest, ParsesNamesAndNamesItems) {
  PIDLIST_RELATIVE file = Parse(u"C:\\Users\\Ann\\Pictures\\Scans\\scan 1.jpg");
  PIDLIST_RELATIVE folder = Parse(u"C:\\Users\\Ann\\Pictures\\Scans");
  ASSERT_NE(nullptr, file);
  ASSERT_NE(nullptr, folder);
  EXPECT_EQ(nullptr, Parse(u"C:\\Users\\Ann\\Pictures\\Scans\\none.jpg", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)));

  EXPECT_EQ(u"C:\\Users\\Ann\\Pictures\\Scans\\scan 1.jpg", Name(file, SHGDN_FORPARSING));
  EXPECT_EQ(u"scan 1.jpg", Name(file, SHGDN_NORMAL));
  EXPECT_EQ(u"Scans", Name(folder, SHGDN_INFOLDER | SHGDN_FORPARSING));
  PIDLIST_ABSOLUTE desktop = nullptr;
  ASSERT_EQ(S_OK, SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &desktop));
  EXPECT_EQ(u"C:\\Users\\Ann\\Desktop", Name(desktop, SHGDN_FORPARSING));

  SFGAOF attributes = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_STREAM;
  PCUITEMID_CHILD one[] = {file};
  EXPECT_EQ(S_OK, desktop_->GetAttributesOf(1, one, &attributes));
  EXPECT_EQ(SFGAOF(SFGAO_FILESYSTEM | SFGAO_STREAM), attributes);
  attributes = SFGAO_FOLDER | SFGAO_FILESYSTEM;
  PCUITEMID_CHILD both[] = {file, folder};
  EXPECT_EQ(S_OK, desktop_->GetAttributesOf(2, both, &attributes));
  EXPECT_EQ(SFGAOF(SFGAO_FILESYSTEM), attributes);

  EXPECT_EQ(S_OK, desktop_->CompareIDs(0, file, file));
  EXPECT_EQ(1, HRESULT_CODE(desktop_->CompareIDs(0, file, folder)));
  EXPECT_EQ(0xFFFF, HRESULT_CODE(desktop_->CompareIDs(0, desktop, folder)));
  ILFree(desktop);
  ILFree(file);
  ILFree(folder);
}

TEST_F(DesktopFolderTest, OpenFolderAndSelectItemsIsRecorded) {
  wintest::ShellRequests requests;
  PIDLIST_RELATIVE folder = Parse(u"C:\\Users\\Ann\\Pictures\\Scans");
  PIDLIST_RELATIVE first = Parse(u"C:\\Users\\Ann\\Pictures\\Scans\\scan 1.jpg");
  PIDLIST_RELATIVE second = Parse(u"C:\\Users\\Ann\\Pictures\\Scans\\scan 2.jpg");
  // Full item lists, or an item of the folder.
  PCUITEMID_CHILD items[] = {first, ILFindLastID(second)};
  ASSERT_EQ(S_OK, SHOpenFolderAndSelectItems(folder, 2, items, 0));
  EXPECT_EQ(S_OK, SHOpenFolderAndSelectItems(folder, 0, nullptr, OFASI_EDIT));

  auto folders = requests.Folders();
  ASSERT_EQ(2u, folders.size());
  EXPECT_EQ(u"C:\\Users\\Ann\\Pictures\\Scans", folders[0].folder);
  EXPECT_EQ((std::vector<std::u16string>{u"C:\\Users\\Ann\\Pictures\\Scans\\scan 1.jpg",
                                          u"C:\\Users\\Ann\\Pictures\\Scans\\scan 2.jpg"}),
            folders[0].selected);
  EXPECT_TRUE(folders[1].selected.empty());
  EXPECT_EQ(DWORD(OFASI_EDIT), folders[1].flags);

  // Nothing is asked for with bad arguments.
  std::vector<BYTE> foreign = {4, 0, 0x77, 0x01, 0, 0};
  PCUITEMID_CHILD bad[] = {reinterpret_cast<PCUITEMID_CHILD>(foreign.data())};
  EXPECT_EQ(E_INVALIDARG, SHOpenFolderAndSelectItems(nullptr, 0, nullptr, 0));
  EXPECT_EQ(E_INVALIDARG, SHOpenFolderAndSelectItems(folder, 1, nullptr, 0));
  EXPECT_EQ(E_INVALIDARG, SHOpenFolderAndSelectItems(folder, 1, bad, 0));
  EXPECT_EQ(E_INVALIDARG, SHOpenFolderAndSelectItems(reinterpret_cast<PCIDLIST_ABSOLUTE>(foreign.data()), 0, nullptr, 0));
  EXPECT_EQ(2u, requests.Folders().size());
  ILFree(folder);
  ILFree(first);
  ILFree(second);
}

TEST_F(DesktopFolderTest, OutsideTestsTheFolderOpensThroughTheDocumentHandler) {
  PIDLIST_RELATIVE folder = Parse(u"C:\\Users\\Ann\\Pictures\\Scans");
  // No handler: nothing can open it.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION), SHOpenFolderAndSelectItems(folder, 0, nullptr, 0));

  proctest::PlaceChild(root_, "Program Files/Test App/child.exe");
  ASSERT_TRUE(winplat::SetRootSetting("ShellOpenHandler", "\"C:\\Program Files\\Test App\\child.exe\" report C:\\f.txt"));
  PCUITEMID_CHILD items[] = {ILFindLastID(folder)};
  ASSERT_EQ(S_OK, SHOpenFolderAndSelectItems(folder, 0, items, 0));
  std::map<std::string, std::string> report;
  for (int i = 0; i < 2000 && report["cmdlineA"].empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    report = proctest::ReadReport(root_.HostPath("f.txt"));
  }
  EXPECT_EQ("C:\\Users\\Ann\\Pictures\\Scans", report["arg3"]);
  ILFree(folder);
}

TEST_F(DesktopFolderTest, StrRetForms) {
  WCHAR text[8];
  STRRET r{};
  r.uType = STRRET_CSTR;
  std::strcpy(r.cStr, "abcdefghij");
  EXPECT_EQ(S_OK, StrRetToBufW(&r, nullptr, text, 8));
  EXPECT_EQ(std::u16string(u"abcdefg"), text);
  // An offset names text inside the item; one outside it is refused.
  const BYTE item[] = {8, 0, 0x31, 'd', 'o', 'c', 0, 0, 0, 0};
  r.uType = STRRET_OFFSET;
  r.uOffset = 3;
  EXPECT_EQ(S_OK, StrRetToBufW(&r, reinterpret_cast<PCUITEMID_CHILD>(item), text, 8));
  EXPECT_EQ(std::u16string(u"doc"), text);
  r.uOffset = 8;
  EXPECT_EQ(E_INVALIDARG, StrRetToBufW(&r, reinterpret_cast<PCUITEMID_CHILD>(item), text, 8));
}

}  // namespace
