// The manager's paths from its own folder and profile INI, and its language.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "paths.h"
#include "wintest/test_root.h"

namespace {

// Checks the file names, folders and language that the manager works out, inside a simulated
// Windows root. Each test first creates the root, then sets the module path and, where one is
// needed, writes a profile and a registry language before asking for results. The module name
// leads to the INI, and the File Prefix in that INI names the driver and libraries. The module
// path outlives a test, so each test ends by setting it back to nullptr.
const WCHAR kModule[] = TEXT("C:\\Program Files\\Maker\\zvr7T30Scanhub.exe");

std::u16string S(LPCWSTR s) { return std::u16string(s); }

// The INI stays zvr7T30.ini for any prefix, because the modules used with this helper are named
// zvr7T30Scanhub.exe. Only the File Prefix value inside it changes.
void WriteProfile(LPCWSTR prefix) {
  WritePrivateProfileStringW(TEXT("TWAIN"), TEXT("File Prefix"), prefix, TEXT("C:\\Windows\\zvr7T30.ini"));
  WritePrivateProfileStringW(TEXT("TWAIN"), TEXT("Registry"), TEXT("SOFTWARE\\Maker\\zvr7T30"),
                             TEXT("C:\\Windows\\zvr7T30.ini"));
  WritePrivateProfileStringW(TEXT("TWAIN"), TEXT("Setting Folder"), TEXT("\\Maker\\"), TEXT("C:\\Windows\\zvr7T30.ini"));
  WritePrivateProfileStringW(TEXT("TWAIN"), TEXT("Setting Path"), TEXT("\\Maker\\Scan\\"),
                             TEXT("C:\\Windows\\zvr7T30.ini"));
}

// Writes to the 32-bit registry view, under the key that WriteProfile stores as Registry. A failed
// ASSERT here leaves only this helper, and the calling test runs on.
void SetLanguage(LPCWSTR name) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, TEXT("SOFTWARE\\Maker\\zvr7T30"), 0, nullptr, 0,
                                           KEY_WRITE | KEY_WOW64_32KEY, nullptr, &key, nullptr));
  // The size is in bytes and includes the terminating null: German gives 6 * 2 + 2 = 14.
  RegSetValueExW(key, TEXT("Language"), 0, REG_SZ, reinterpret_cast<const BYTE *>(name),
                 static_cast<DWORD>(std::u16string(name).size() * 2 + 2));
  RegCloseKey(key);
}

TEST(ScanhubPathsTest, FilesAndLibrariesFromTheOwnFolderAndPrefix) {
  wintest::TestRoot root;
  SetScanhubModulePath(kModule);
  WriteProfile(TEXT("zvr7T30"));
  SetLanguage(TEXT("German"));
  WCHAR path[MAX_PATH];
  ASSERT_TRUE(GetIniFilePath(path));
  EXPECT_EQ(u"C:\\Windows\\zvr7T30.ini", S(path));
  ASSERT_TRUE(GetResourceDllPath(path));
  EXPECT_EQ(u"C:\\Program Files\\Maker\\zvr7T30qvrcde.dll", S(path));
  EXPECT_FALSE(g_bIsPlatformC);
  ASSERT_TRUE(GetLLDPath(path));
  EXPECT_EQ(u"C:\\Program Files\\Maker\\zvr7T30lld.dll", S(path));
  ASSERT_TRUE(GetBtnlinkDllPath(path));
  EXPECT_EQ(u"C:\\Program Files\\Maker\\zvr7T30Btnlink.dll", S(path));
  ASSERT_TRUE(GetHelpFilePath(path));
  EXPECT_EQ(u"C:\\Program Files\\Maker\\zvr7T30qvde.chm", S(path));
  EXPECT_EQ(u"German", S(GetLanguageName()));
  EXPECT_STREQ("Scan Hub", GetProducerName());

  // The settings file sits in the deeper folder, both made on the way.
  ASSERT_TRUE(GetScanhubSettingsPath(path));
  std::u16string settings = S(path);
  // Only the tail is compared, so the test does not depend on the folder above \Maker\.
  EXPECT_EQ(u"\\Maker\\Scan\\scanhub_settings.dat", settings.substr(settings.rfind(u"\\Maker\\")));
  // Cutting at the last backslash leaves the folder, whose existence the next check proves.
  settings.resize(settings.rfind(u'\\'));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(reinterpret_cast<LPCWSTR>(settings.c_str())));

  WCHAR folder[MAX_PATH];
  ASSERT_TRUE(GetDefaultSaveFolder(folder));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(folder));
  SetScanhubModulePath(nullptr);
}

TEST(ScanhubPathsTest, TheZvr8N20LineIsNoticed) {
  wintest::TestRoot root;
  SetScanhubModulePath(TEXT("C:\\P\\zvr7T30Scanhub.exe"));
  WriteProfile(TEXT("zvr8N20"));
  WCHAR path[MAX_PATH];
  // Called for its side effect too: building the driver path sets g_bIsPlatformC from the prefix.
  GetLLDPath(path);
  EXPECT_TRUE(g_bIsPlatformC);
  EXPECT_EQ(u"C:\\P\\zvr8N20lld.dll", S(path));
  WriteProfile(TEXT("ZVR8N20"));  // case matters
  GetLLDPath(path);
  EXPECT_FALSE(g_bIsPlatformC);
  SetScanhubModulePath(nullptr);
}

TEST(ScanhubPathsTest, LanguageFromRegistryOrLocale) {
  struct Case {
    // Hexadecimal locale of the simulated system, such as 0407 for German.
    const char *lcid;
    LPCWSTR registry;  // nullptr: no value
    LPCWSTR code, section;
  } cases[] = {
      {"0409", TEXT("Simplified_Chinese"), TEXT("zhcn"), TEXT("Simplified_Chinese")},
      {"0409", TEXT("Hebrew"), TEXT("he"), TEXT("Hebrew")},
      {"0407", TEXT("english"), TEXT("de"), TEXT("German")},  // not a name: the locale decides
      {"0406", nullptr, TEXT("enus"), TEXT("Danish")},         // Danish system: enus library, Danish texts
      {"0416", nullptr, TEXT("enus"), TEXT("Portuguese")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lcid);
    // A root for each case, since the nullptr cases must not find a language written by an earlier
    // one.
    wintest::TestRoot root(std::map<std::string, std::string>{{"SystemLCID", c.lcid}});
    SetScanhubModulePath(kModule);
    WriteProfile(TEXT("zvr7T30"));
    if (c.registry) SetLanguage(c.registry);
    EXPECT_EQ(S(c.code), S(GetLanguageCode()));
    EXPECT_EQ(S(c.section), S(GetLanguageName()));
  }
  SetScanhubModulePath(nullptr);
}

TEST(ScanhubPathsTest, ModulePathWithoutBackslash) {
  wintest::TestRoot root;
  SetScanhubModulePath(TEXT("Scanhub.exe"));
  // Filled beforehand, so the empty string below shows that the failed call cleared the buffer.
  WCHAR path[MAX_PATH] = TEXT("junk");
  EXPECT_FALSE(GetIniFilePath(path));
  EXPECT_EQ(u"", S(path));
  EXPECT_EQ(0u, GetProfileText(TEXT("File Prefix"), path, MAX_PATH));
  EXPECT_FALSE(GetLLDPath(path));
  SetScanhubModulePath(nullptr);
}

}  // namespace
