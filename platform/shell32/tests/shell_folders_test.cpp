// SHGetFolderPathW/A, SHGetSpecialFolderPathW/A and SHCreateDirectoryExW.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "shlobj.h"
#include "windows.h"
#include "winplat/text.h"
#include "wintest/test_root.h"

namespace {

using Settings = std::map<std::string, std::string>;

std::string Folder(int csidl) {
  WCHAR path[MAX_PATH] = u"junk";
  HRESULT hr = SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  if (hr != S_OK) return "hr " + std::to_string(static_cast<uint32_t>(hr)) + " '" + winplat::ToUtf8(path) + "'";
  return winplat::ToUtf8(path);
}

TEST(ShellFoldersTest, FoldersOfAnX64AndAnX86Machine) {
  static const struct {
    int csidl;
    const char *x64;
    const char *x86;  // nullptr: as on x64
  } cases[] = {
      {CSIDL_APPDATA, "C:\\Users\\Ann\\AppData\\Roaming", nullptr},
      {CSIDL_LOCAL_APPDATA, "C:\\Users\\Ann\\AppData\\Local", nullptr},
      {CSIDL_COMMON_APPDATA, "C:\\ProgramData", nullptr},
      {CSIDL_MYPICTURES, "C:\\Users\\Ann\\Pictures", nullptr},
      {CSIDL_PERSONAL, "C:\\Users\\Ann\\Documents", nullptr},
      {CSIDL_PROGRAM_FILES, "C:\\Program Files", nullptr},
      {CSIDL_PROGRAM_FILESX86, "C:\\Program Files (x86)", "C:\\Program Files"},
      {CSIDL_PROGRAM_FILES_COMMON, "C:\\Program Files\\Common Files", nullptr},
      {CSIDL_COMMON_DOCUMENTS, "C:\\Users\\Public\\Documents", nullptr},
      {CSIDL_TEMPLATES, "C:\\Users\\Ann\\AppData\\Roaming\\Microsoft\\Windows\\Templates", nullptr},
      {CSIDL_DESKTOPDIRECTORY, "C:\\Users\\Ann\\Desktop", nullptr},
      {CSIDL_DESKTOP, "C:\\Users\\Ann\\Desktop", nullptr},
      {CSIDL_COMMON_DESKTOPDIRECTORY, "C:\\Users\\Public\\Desktop", nullptr},
      {CSIDL_PROGRAMS, "C:\\Users\\Ann\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs", nullptr},
      {CSIDL_COMMON_PROGRAMS, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs", nullptr},
      {CSIDL_SYSTEM, "C:\\Windows\\system32", nullptr},
      {CSIDL_SYSTEMX86, "C:\\Windows\\SysWOW64", "C:\\Windows\\system32"},
      {CSIDL_WINDOWS, "C:\\Windows", nullptr},
      {CSIDL_FONTS, "C:\\Windows\\Fonts", nullptr},
      {CSIDL_PROFILE, "C:\\Users\\Ann", nullptr},
  };
  for (const char *arch : {"x64", "x86"}) {
    wintest::TestRoot root(Settings{{"Architecture", arch}, {"UserName", "Ann"}});
    for (const auto &c : cases) {
      SCOPED_TRACE(testing::Message() << arch << " csidl 0x" << std::hex << c.csidl);
      const char *expected = std::string(arch) == "x86" && c.x86 ? c.x86 : c.x64;
      EXPECT_EQ(expected, Folder(c.csidl));
    }
  }
}

TEST(ShellFoldersTest, A32BitProcessOnX64GetsTheX86ProgramFiles) {
  wintest::TestRoot root(Settings{{"Architecture", "x64"}});
  setenv("WIN_PROCESS_BITS", "32", 1);
  EXPECT_EQ("C:\\Program Files (x86)", Folder(CSIDL_PROGRAM_FILES));
  EXPECT_EQ("C:\\Program Files (x86)\\Common Files", Folder(CSIDL_PROGRAM_FILES_COMMON));
  EXPECT_EQ("C:\\Program Files (x86)", Folder(CSIDL_PROGRAM_FILESX86));
  unsetenv("WIN_PROCESS_BITS");
  EXPECT_EQ("C:\\Program Files", Folder(CSIDL_PROGRAM_FILES));
}

TEST(ShellFoldersTest, MissingFoldersAndCreation) {
  wintest::TestRoot root(Settings{{"UserName", "Bob"}});
  const std::string startup = "C:\\Users\\Bob\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
  const std::string fail = "hr " + std::to_string(static_cast<uint32_t>(E_FAIL)) + " ''";
  EXPECT_EQ(fail, Folder(CSIDL_STARTUP));
  EXPECT_EQ(startup, Folder(CSIDL_STARTUP | CSIDL_FLAG_DONT_VERIFY));
  EXPECT_EQ(fail, Folder(CSIDL_STARTUP));
  EXPECT_EQ(startup, Folder(CSIDL_STARTUP | CSIDL_FLAG_CREATE));
  EXPECT_EQ(startup, Folder(CSIDL_STARTUP));

  // A removed user folder comes back only when asked for.
  ASSERT_TRUE(RemoveDirectoryW(u"C:\\Users\\Bob\\Pictures"));
  EXPECT_EQ(fail, Folder(CSIDL_MYPICTURES));
  WCHAR path[MAX_PATH];
  EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_MYPICTURES, FALSE));
  EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_MYPICTURES, TRUE));
  EXPECT_EQ(u"C:\\Users\\Bob\\Pictures", std::u16string(path));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path));

  const std::string invalid = "hr " + std::to_string(static_cast<uint32_t>(E_INVALIDARG)) + " ''";
  EXPECT_EQ(invalid, Folder(0x0011));  // "My Computer" has no folder
  EXPECT_EQ(invalid, Folder(0x00ff));
  EXPECT_EQ(E_INVALIDARG, SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, nullptr));
}

TEST(ShellFoldersTest, AnsiForms) {
  wintest::TestRoot root(Settings{{"UserName", "Zo\xc3\xab"}});  // "Zoë"
  char path[MAX_PATH];
  ASSERT_EQ(S_OK, SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path));
  EXPECT_STREQ("C:\\Users\\Zo\xeb\\AppData\\Roaming", path);
  EXPECT_EQ(E_FAIL, SHGetFolderPathA(nullptr, CSIDL_STARTUP, nullptr, 0, path));
  EXPECT_STREQ("", path);
  EXPECT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_COMMON_APPDATA, FALSE));
  EXPECT_STREQ("C:\\ProgramData", path);
}

TEST(ShellFoldersTest, CreateDirectoryEx) {
  wintest::TestRoot root;
  HANDLE h = CreateFileW(u"C:\\file.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  CloseHandle(h);
  static const struct {
    const char16_t *path;
    int result;
  } cases[] = {
      {u"C:\\a\\b\\c", ERROR_SUCCESS},
      {u"C:\\a\\b\\c", ERROR_ALREADY_EXISTS},
      {u"C:\\a\\\\d\\e\\", ERROR_SUCCESS},
      {u"C:/a/f", ERROR_SUCCESS},
      {u"C:\\file.txt", ERROR_FILE_EXISTS},
      {u"C:\\file.txt\\x", ERROR_PATH_NOT_FOUND},
      {u"relative\\x", ERROR_BAD_PATHNAME},
      {u"", ERROR_BAD_PATHNAME},
      {u"Q:\\x\\y", ERROR_PATH_NOT_FOUND},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(winplat::ToUtf8(c.path));
    EXPECT_EQ(c.result, SHCreateDirectoryExW(nullptr, c.path, nullptr));
  }
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(u"C:\\a\\d\\e"));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(u"C:\\a\\f"));
}

}  // namespace
