// FindResource(Ex)W, LoadResource, LockResource and SizeofResource on the program's resources.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "fixture/program_ids.h"
#include "windows.h"
#include "wintest/test_root.h"

namespace {

std::string DataOf(HRSRC res) {
  if (!res) return "<none>";
  const char *data = static_cast<const char *>(LockResource(LoadResource(nullptr, res)));
  return data ? std::string(data, SizeofResource(nullptr, res)) : "<unloadable>";
}

class ResourceTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

TEST_F(ResourceTest, FindsByOrdinalNameAndNumberString) {
  static const struct {
    const char *label;
    LPCWSTR type, name;
    const char *data;  // nullptr: not found
    DWORD error;
  } cases[] = {
      {"ordinal", RT_RCDATA, MAKEINTRESOURCEW(IDR_NUMBER), "three hundred", 0},
      {"#name", RT_RCDATA, u"#300", "three hundred", 0},
      {"#type", u"#10", MAKEINTRESOURCEW(IDR_NUMBER), "three hundred", 0},
      {"names without case", u"png", u"Logo", "png!", 0},
      {"missing name", RT_RCDATA, MAKEINTRESOURCEW(999), nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"name that is no number", u"PNG", u"#12a", nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"ordinal is not a name", RT_RCDATA, u"300", nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"missing type", RT_MENU, MAKEINTRESOURCEW(1), nullptr, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"missing named type", u"GIF", u"LOGO", nullptr, ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    SetLastError(0xdeadbeef);
    HRSRC res = FindResourceW(nullptr, c.name, c.type);
    if (c.data) {
      EXPECT_EQ(c.data, DataOf(res));
      EXPECT_EQ(0xdeadbeefu, GetLastError());
    } else {
      EXPECT_EQ(nullptr, res);
      EXPECT_EQ(c.error, GetLastError());
    }
  }
}

// A neutral request follows the UI language; a specific one takes that language, its neutral
// sublanguage or the language-neutral resource, and fails otherwise.
TEST_F(ResourceTest, LanguageSelection) {
  static const struct {
    const char *uiLanguage;
    WORD id;
    WORD language;
    const char *data;
  } cases[] = {
      {"0409", IDR_GREETING, 0, "english"},
      {"0407", IDR_GREETING, 0, "deutsch"},
      {"0c07", IDR_GREETING, 0, "deutsch"},  // Austrian German falls back to German
      {"0411", IDR_GREETING, 0, "neutral"},
      {"0411", IDR_FRENCH, 0, "francais"},   // the only language there is
      {"0409", IDR_GREETING, MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), "deutsch"},
      {"0409", IDR_GREETING, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), "english"},
      {"0409", IDR_GREETING, MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH), "neutral"},
      {"0409", IDR_FRENCH, MAKELANGID(LANG_FRENCH, SUBLANG_NEUTRAL), "francais"},
      {"0409", IDR_FRENCH, MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), nullptr},
      {"0407", IDR_GREETING, LANG_USER_DEFAULT, "deutsch"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.uiLanguage) + " " + std::to_string(c.id) + " " + std::to_string(c.language));
    wintest::TestRoot root(std::map<std::string, std::string>{{"UILanguage", c.uiLanguage}});
    SetLastError(0xdeadbeef);
    HRSRC res = FindResourceExW(nullptr, RT_RCDATA, MAKEINTRESOURCEW(c.id), c.language);
    if (c.data) {
      EXPECT_EQ(c.data, DataOf(res));
    } else {
      EXPECT_EQ(nullptr, res);
      EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND), GetLastError());
    }
  }
}

TEST_F(ResourceTest, DialogTemplateThroughLockResource) {
  HRSRC res = FindResourceW(nullptr, MAKEINTRESOURCEW(IDD_FIXTURE), RT_DIALOG);
  ASSERT_NE(nullptr, res);
  HGLOBAL loaded = LoadResource(nullptr, res);
  ASSERT_NE(nullptr, loaded);
  const auto *t = static_cast<const uint8_t *>(LockResource(loaded));
  EXPECT_EQ(static_cast<const void *>(t), loaded);
  DWORD size = SizeofResource(nullptr, res);
  ASSERT_GE(size, 26u);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(t) % 4);  // templates are read as DWORD-aligned records
  auto word = [&](size_t at) { return static_cast<uint32_t>(t[at] | t[at + 1] << 8); };
  auto dword = [&](size_t at) { return word(at) | word(at + 2) << 16; };
  EXPECT_EQ(1u, word(0));        // dlgVer
  EXPECT_EQ(0xFFFFu, word(2));   // signature: DLGTEMPLATEEX
  EXPECT_EQ(0x80C00040u, dword(12));  // WS_POPUP | WS_CAPTION | DS_SETFONT
  EXPECT_EQ(1u, word(16));       // cDlgItems
  EXPECT_EQ(100u, word(22));     // cx
  std::u16string title;
  for (size_t at = 30; word(at); at += 2) title += static_cast<char16_t>(word(at));  // after empty menu, class
  EXPECT_EQ(u"Fixture", title);
  EXPECT_FALSE(FreeResource(loaded));
}

// A loaded DLL answers with its own resources; a data-file handle reads them from the file.
TEST_F(ResourceTest, ModulesLoadedAndAsDataFiles) {
  std::filesystem::copy_file(wintest::BuildPath("modules/resfixture.dll"),
                             root_.HostPath("Windows/System32/resfixture.dll"));
  // Data-file loads first: once the module is loaded, they would answer with its handle.
  HMODULE dataFile = LoadLibraryExW(u"C:\\Windows\\System32\\resfixture.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(nullptr, dataFile);
  EXPECT_TRUE(LDR_IS_DATAFILE(dataFile));
  HMODULE image = LoadLibraryExW(u"C:\\Windows\\System32\\resfixture.dll", nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(nullptr, image);
  EXPECT_TRUE(LDR_IS_RESOURCE(image));
  HMODULE loaded = LoadLibraryW(u"resfixture.dll");
  ASSERT_NE(nullptr, loaded);
  EXPECT_FALSE(LDR_IS_RESOURCE(loaded));

  const std::u16string text = u"fixture module";
  for (HMODULE module : {loaded, dataFile, image}) {
    HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(1), RT_STRING);  // block of strings 0..15
    ASSERT_NE(nullptr, res);
    const auto *block = static_cast<const WCHAR *>(LockResource(LoadResource(module, res)));
    ASSERT_EQ(2 * (2 + text.size()) + 14 * 2, SizeofResource(module, res));
    EXPECT_EQ(0, block[0]);  // string 0 is empty
    EXPECT_EQ(text.size(), static_cast<size_t>(block[1]));
    EXPECT_EQ(text, std::u16string(block + 2, text.size()));
    // The program's resources are not the module's.
    SetLastError(0xdeadbeef);
    EXPECT_EQ(nullptr, FindResourceW(module, MAKEINTRESOURCEW(IDR_NUMBER), RT_RCDATA));
    EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND), GetLastError());
  }
  // A module without resources.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, FindResourceW(GetModuleHandleW(u"kernel32.dll"), MAKEINTRESOURCEW(1), RT_STRING));
  EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND), GetLastError());
  EXPECT_TRUE(FreeLibrary(image));
  EXPECT_TRUE(FreeLibrary(dataFile));
  EXPECT_TRUE(FreeLibrary(loaded));
}

TEST_F(ResourceTest, BadHandlesAreRefused) {
  static const uint8_t notAHandle[16] = {};
  HRSRC bogus = reinterpret_cast<HRSRC>(const_cast<uint8_t *>(notAHandle));
  for (HRSRC h : {static_cast<HRSRC>(nullptr), bogus}) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(nullptr, LoadResource(nullptr, h));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    SetLastError(0xdeadbeef);
    EXPECT_EQ(0u, SizeofResource(nullptr, h));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  }
  // The same resource found twice gives the same handle.
  EXPECT_EQ(FindResourceW(nullptr, u"LOGO", u"PNG"), FindResourceW(nullptr, u"logo", u"png"));
}

}  // namespace
