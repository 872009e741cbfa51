// Item lists: SHParseDisplayName, SHGetPathFromIDListW, the IL* helpers, special folder locations
// and the shell's allocator.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "shlobj.h"
#include "windows.h"
#include "winplat/text.h"
#include "wintest/test_root.h"

namespace {

std::u16string PathOf(PCIDLIST_ABSOLUTE pidl) {
  WCHAR path[MAX_PATH] = u"junk";
  if (!SHGetPathFromIDListW(pidl, path)) return u"FALSE '" + std::u16string(path) + u"'";
  return path;
}

class PidlTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_.HostPath("Scans/Sub Folder"));
    std::ofstream(root_.HostPath("Scans/page 1.jpg")) << "jpeg";
    std::ofstream(root_.HostPath("Scans/Sub Folder/\xe6\x96\x87\xe4\xbb\xb6.pdf")) << "pdf";  // 文件.pdf
  }
  wintest::TestRoot root_{{{"UserName", "Ann"}}};
};

TEST_F(PidlTest, PathsRoundTrip) {
  static const struct {
    const char16_t *name;
    const char16_t *path;  // what SHGetPathFromIDListW gives back
    SFGAOF attributes;
  } cases[] = {
      {u"C:\\Scans\\page 1.jpg", u"C:\\Scans\\page 1.jpg", SFGAO_FILESYSTEM | SFGAO_STREAM},
      {u"C:\\Scans", u"C:\\Scans", SFGAO_FILESYSTEM | SFGAO_FOLDER},
      {u"c:/scans/sub folder/", u"C:\\Scans\\Sub Folder", SFGAO_FILESYSTEM | SFGAO_FOLDER},
      {u"C:\\Scans\\Sub Folder\\\u6587\u4ef6.pdf", u"C:\\Scans\\Sub Folder\\\u6587\u4ef6.pdf",
       SFGAO_FILESYSTEM | SFGAO_STREAM},
      {u"C:\\Scans\\..\\Scans\\.\\page 1.jpg", u"C:\\Scans\\page 1.jpg", SFGAO_FILESYSTEM | SFGAO_STREAM},
      {u"C:\\", u"C:\\", SFGAO_FILESYSTEM | SFGAO_FOLDER},
      {u"", u"C:\\Users\\Ann\\Desktop", SFGAO_FOLDER},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(winplat::ToUtf8(c.name));
    PIDLIST_ABSOLUTE pidl = nullptr;
    SFGAOF attributes = 0xdead;
    ASSERT_EQ(S_OK, SHParseDisplayName(c.name, nullptr, &pidl, SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_STREAM,
                                       &attributes));
    ASSERT_NE(nullptr, pidl);
    EXPECT_EQ(c.path, PathOf(pidl));
    EXPECT_EQ(c.attributes, attributes);

    PIDLIST_ABSOLUTE copy = static_cast<PIDLIST_ABSOLUTE>(ILClone(pidl));
    ASSERT_EQ(ILGetSize(pidl), ILGetSize(copy));
    EXPECT_EQ(0, std::memcmp(pidl, copy, ILGetSize(pidl)));
    EXPECT_TRUE(ILIsEqual(pidl, copy));
    ILFree(copy);
    ILFree(pidl);
  }
}

TEST_F(PidlTest, BadNamesAndArguments) {
  static const struct {
    const char16_t *name;
    HRESULT hr;
  } cases[] = {
      {u"C:\\Scans\\missing.jpg", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
      {u"C:\\Missing\\page 1.jpg", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
      {u"C:\\Scans\\page 1.jpg\\x", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
      {u"Q:\\x", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
      {u"Scans\\page 1.jpg", E_INVALIDARG},
      {u"C:Scans", E_INVALIDARG},
      {u"C:\\Scans\\*.jpg", HRESULT_FROM_WIN32(ERROR_INVALID_NAME)},
      {u"\\\\server\\share\\x", E_INVALIDARG},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(winplat::ToUtf8(c.name));
    PIDLIST_ABSOLUTE pidl = reinterpret_cast<PIDLIST_ABSOLUTE>(1);
    SFGAOF attributes = 0xdead;
    EXPECT_EQ(c.hr, SHParseDisplayName(c.name, nullptr, &pidl, SFGAO_FILESYSTEM, &attributes));
    EXPECT_EQ(nullptr, pidl);
    EXPECT_EQ(0u, attributes);
  }
  PIDLIST_ABSOLUTE pidl = nullptr;
  EXPECT_EQ(E_INVALIDARG, SHParseDisplayName(nullptr, nullptr, &pidl, 0, nullptr));
  EXPECT_EQ(E_INVALIDARG, SHParseDisplayName(u"C:\\Scans", nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(nullptr, ILCreateFromPathW(u"C:\\nothing"));
  EXPECT_EQ(nullptr, ILCreateFromPathW(nullptr));

  WCHAR path[MAX_PATH] = u"junk";
  EXPECT_FALSE(SHGetPathFromIDListW(nullptr, path));
  EXPECT_EQ(0, path[0]);
  EXPECT_FALSE(SHGetPathFromIDListW(nullptr, nullptr));
  ILFree(nullptr);
  EXPECT_EQ(0u, ILGetSize(nullptr));
  EXPECT_EQ(nullptr, ILClone(nullptr));
  EXPECT_EQ(nullptr, ILCombine(nullptr, nullptr));
}

// Item lists that did not come from this shell, or whose names would climb out of their folder,
// name no path.
TEST_F(PidlTest, ForeignAndHostileItemListsNameNoPath) {
  PIDLIST_ABSOLUTE good = ILCreateFromPathW(u"C:\\Scans\\page 1.jpg");
  ASSERT_NE(nullptr, good);
  const UINT size = ILGetSize(good);
  std::vector<BYTE> bytes(reinterpret_cast<BYTE *>(good), reinterpret_cast<BYTE *>(good) + size);
  ILFree(good);

  // The computer alone, and an unknown first item.
  std::vector<BYTE> computer(bytes.begin(), bytes.begin() + 20);
  computer.insert(computer.end(), {0, 0});
  EXPECT_EQ(u"FALSE ''", PathOf(reinterpret_cast<PCIDLIST_ABSOLUTE>(computer.data())));
  std::vector<BYTE> unknown = {4, 0, 0x77, 0x01, 0, 0};
  EXPECT_EQ(u"FALSE ''", PathOf(reinterpret_cast<PCIDLIST_ABSOLUTE>(unknown.data())));

  // Rename the last item's long name "page 1.jpg" to "..\\1.jpgxx" of the same length.
  std::u16string hostile = u"..\\1.jpgxx";
  std::u16string original = u"page 1.jpg";
  auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const BYTE *>(original.data()),
                        reinterpret_cast<const BYTE *>(original.data() + original.size()));
  ASSERT_NE(bytes.end(), at);
  std::memcpy(&*at, hostile.data(), hostile.size() * 2);
  EXPECT_EQ(u"FALSE ''", PathOf(reinterpret_cast<PCIDLIST_ABSOLUTE>(bytes.data())));
}

TEST_F(PidlTest, CombineFindLastAndRemoveLast) {
  PIDLIST_ABSOLUTE folder = ILCreateFromPathW(u"C:\\Scans");
  PIDLIST_ABSOLUTE file = ILCreateFromPathW(u"C:\\Scans\\page 1.jpg");
  ASSERT_NE(nullptr, folder);
  ASSERT_NE(nullptr, file);

  // The file's own item appended to the folder's list is the file's list.
  PUIDLIST_RELATIVE last = ILFindLastID(file);
  PIDLIST_ABSOLUTE combined = ILCombine(folder, last);
  EXPECT_EQ(u"C:\\Scans\\page 1.jpg", PathOf(combined));
  EXPECT_EQ(ILGetSize(file), ILGetSize(combined));
  EXPECT_TRUE(ILIsEqual(file, combined));
  EXPECT_FALSE(ILIsEqual(file, folder));

  EXPECT_TRUE(ILRemoveLastID(combined));
  EXPECT_EQ(u"C:\\Scans", PathOf(combined));
  EXPECT_TRUE(ILRemoveLastID(combined));
  EXPECT_EQ(u"C:\\", PathOf(combined));
  EXPECT_TRUE(ILRemoveLastID(combined));  // the drive
  EXPECT_TRUE(ILRemoveLastID(combined));  // the computer: now the desktop
  EXPECT_EQ(u"C:\\Users\\Ann\\Desktop", PathOf(combined));
  EXPECT_FALSE(ILRemoveLastID(combined));
  EXPECT_EQ(2u, ILGetSize(combined));
  ILFree(combined);
  ILFree(folder);
  ILFree(file);
}

TEST_F(PidlTest, SpecialFolderLocations) {
  static const struct {
    int csidl;
    HRESULT hr;
    const char16_t *path;
  } cases[] = {
      {CSIDL_DESKTOPDIRECTORY, S_OK, u"C:\\Users\\Ann\\Desktop"},
      {CSIDL_DESKTOP, S_OK, u"C:\\Users\\Ann\\Desktop"},
      {CSIDL_COMMON_PROGRAMS, S_OK, u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
      {CSIDL_PROGRAM_FILES, S_OK, u"C:\\Program Files"},
      {CSIDL_STARTUP, E_FAIL, nullptr},  // not made yet
      {CSIDL_DRIVES, S_OK, u"FALSE ''"},
      {0x00ff, E_INVALIDARG, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "csidl 0x" << std::hex << c.csidl);
    PIDLIST_ABSOLUTE pidl = reinterpret_cast<PIDLIST_ABSOLUTE>(1);
    ASSERT_EQ(c.hr, SHGetSpecialFolderLocation(nullptr, c.csidl, &pidl));
    if (!c.path) {
      EXPECT_EQ(nullptr, pidl);
      continue;
    }
    EXPECT_EQ(c.path, PathOf(pidl));
    ILFree(pidl);
  }
  EXPECT_EQ(E_INVALIDARG, SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, nullptr));
}

// The installer's way: the shell's allocator frees what the shell hands out.
TEST_F(PidlTest, ShellAllocatorFreesItemLists) {
  LPMALLOC malloc = nullptr;
  ASSERT_EQ(S_OK, SHGetMalloc(&malloc));
  ASSERT_NE(nullptr, malloc);
  PIDLIST_ABSOLUTE pidl = nullptr;
  ASSERT_EQ(S_OK, SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOPDIRECTORY, &pidl));
  EXPECT_GE(malloc->GetSize(pidl), ILGetSize(pidl));
  malloc->Free(pidl);
  malloc->Release();
  EXPECT_EQ(E_INVALIDARG, SHGetMalloc(nullptr));
}

}  // namespace
