// The product key and the uninstall entry, byte for byte, in the registry views of both builds.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "product_key.h"
#include "setup_config.h"
#include "shlobj.h"
#include "wintest/test_root.h"

namespace {

const char kConfig[] = R"(<SERTUP_INFO>
  <KEYTYPE><Typename ID="TAMREL QUIVENT lumora 4K90MF">MFP</Typename></KEYTYPE>
  <CreateFolder>
    <Folder><Dir>TAMREL</Dir><Dir>TQ4K90</Dir></Folder>
    <uisname>Sweep</uisname>
    <uisexe>sweeper%Systembit%.exe</uisexe>
    <iconname>\TAMREL\TQ4K90\Sweep\sweep.ico</iconname>
  </CreateFolder>
</SERTUP_INFO>)";

const WCHAR kModel[] = TEXT("TAMREL QUIVENT lumora 4K90MF");

std::vector<BYTE> Bytes(WideView text, bool withNul) {
  const BYTE *p = reinterpret_cast<const BYTE *>(text.data());
  std::vector<BYTE> out(p, p + text.size() * sizeof(WCHAR));
  if (withNul) out.insert(out.end(), {0, 0});
  return out;
}

// The value's type and bytes, read in the 64-bit or the 32-bit view; false when it is missing.
bool ReadValue(const WideString &path, LPCWSTR name, bool view32, std::vector<BYTE> *data, DWORD *type = nullptr) {
  HKEY key;
  REGSAM view = view32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0, kind = 0;
  LSTATUS rc = RegQueryValueExW(key, name, nullptr, &kind, nullptr, &size);
  data->assign(size, 0);
  if (rc == ERROR_SUCCESS && size) rc = RegQueryValueExW(key, name, nullptr, &kind, data->data(), &size);
  RegCloseKey(key);
  if (type) *type = kind;
  return rc == ERROR_SUCCESS;
}

bool KeyExists(const WideString &path, bool view32) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | (view32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY),
                    &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

class ProductKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::make_unique<wintest::TestRoot>(Settings());
    ASSERT_TRUE(LoadSetupConfigText(kConfig, sizeof(kConfig) - 1));
  }
  virtual std::map<std::string, std::string> Settings() { return {}; }
  WideString ProgramFiles() {
    WCHAR folder[MAX_PATH];
    EXPECT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, folder));
    return folder;
  }
  std::unique_ptr<wintest::TestRoot> root_;
};

// The x64 build writes the 64-bit view and the two language values into the 32-bit one; the x32
// build, a 32-bit program on a 64-bit machine, writes the 32-bit view only.
TEST_F(ProductKeyTest, ValuesAreWrittenByteForByte) {
  ASSERT_EQ(0, WriteProductKey(kModel, TEXT("English"), TEXT("enus"), TEXT("192.168.1.20"), TEXT("123456")));
  const WideString key = WideString(TEXT("Software\\")) + kModel;
  const bool view32 = !SETUP_BUILD_X64;
  const WideString programFiles = ProgramFiles();
  static const struct {
    const WCHAR *name;
    const WCHAR *text;  // nullptr: the Program Files folder
    bool withNul;
  } cases[] = {
      {TEXT("Language"), TEXT("English"), true},  {TEXT("Suffix"), TEXT("enus"), true},
      {TEXT("IP"), TEXT("192.168.1.20"), false},   {TEXT("IP TIME"), TEXT("123456"), false},
      {TEXT("Printer"), nullptr, true},           {TEXT("Scanner"), nullptr, true},
      {TEXT("Scantool"), nullptr, true},          {TEXT("Type"), TEXT("MFP"), true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(NarrowUtf8(c.name));
    std::vector<BYTE> data;
    DWORD type = 0;
    ASSERT_TRUE(ReadValue(key, c.name, view32, &data, &type));
    EXPECT_EQ(DWORD(REG_SZ), type);
    EXPECT_EQ(Bytes(c.text ? WideView(c.text) : WideView(programFiles), c.withNul), data);
  }
  for (const WCHAR *sub : {TEXT("\\Printer"), TEXT("\\Scanner"), TEXT("\\Scantool")})
    EXPECT_TRUE(KeyExists(key + sub, view32));

  std::vector<BYTE> data;
  EXPECT_TRUE(ReadValue(key, TEXT("Language"), true, &data));
  EXPECT_EQ(Bytes(TEXT("English"), true), data);
  EXPECT_TRUE(ReadValue(key, TEXT("Suffix"), true, &data));
  EXPECT_EQ(!view32, ReadValue(key, TEXT("IP"), false, &data));
  if (!view32) {
    EXPECT_FALSE(ReadValue(key, TEXT("IP"), true, &data));
  }
}

TEST_F(ProductKeyTest, UsbInstallAndReinstallOverwriteEveryValue) {
  const WideString key = WideString(TEXT("Software\\")) + kModel;
  const bool view32 = !SETUP_BUILD_X64;
  ASSERT_EQ(0, WriteProductKey(kModel, TEXT("German"), TEXT("de"), TEXT("10.0.0.9"), TEXT("1000")));
  ASSERT_EQ(0, WriteProductKey(kModel, TEXT("Arabic"), TEXT("ar"), TEXT(""), TEXT("2000")));
  std::vector<BYTE> data;
  ASSERT_TRUE(ReadValue(key, TEXT("IP"), view32, &data));
  EXPECT_TRUE(data.empty());
  ASSERT_TRUE(ReadValue(key, TEXT("IP TIME"), view32, &data));
  EXPECT_EQ(Bytes(TEXT("2000"), false), data);
  ASSERT_TRUE(ReadValue(key, TEXT("Language"), view32, &data));
  EXPECT_EQ(Bytes(TEXT("Arabic"), true), data);

  // A model without a key type gets an empty one.
  ASSERT_EQ(0, WriteProductKey(TEXT("Other"), TEXT("English"), TEXT("enus"), TEXT(""), TEXT("1")));
  ASSERT_TRUE(ReadValue(TEXT("Software\\Other"), TEXT("Type"), view32, &data));
  EXPECT_EQ(Bytes(TEXT(""), true), data);
}

TEST_F(ProductKeyTest, AFailedStepEndsWithThree) {
  // A model name the registry cannot take as a key name.
  EXPECT_EQ(3, WriteProductKey(std::u16string(300, u'm').c_str(), TEXT("English"), TEXT("enus"), TEXT(""), TEXT("1")));
  EXPECT_EQ(3, WriteProductKey(TEXT(""), TEXT("English"), TEXT("enus"), TEXT(""), TEXT("1")));
  EXPECT_EQ(3, WriteUninstallEntry(std::u16string(300, u'm').c_str()));
}

class UninstallEntryTest : public ProductKeyTest {
 protected:
  // The uninstaller beside the running program, as the package holds it.
  void PlaceUninstaller(LPCWSTR name) {
    WCHAR program[1024];
    DWORD n = GetModuleFileNameW(nullptr, program, 1024);
    WideString folder(program, n);
    folder.resize(folder.find_last_of(TEXT('\\')));
    HANDLE file = CreateFileW((folder + TEXT("\\") + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
  }
  WideString Read(LPCWSTR name) {
    std::vector<BYTE> data;
    EXPECT_TRUE(ReadValue(entry_, name, !SETUP_BUILD_X64, &data));
    EXPECT_TRUE(data.size() >= 2 && data[data.size() - 1] == 0 && data[data.size() - 2] == 0);
    return WideString(reinterpret_cast<const WCHAR *>(data.data()), data.size() / 2 - (data.empty() ? 0 : 1));
  }
  WideString System() {
    WCHAR folder[MAX_PATH];
    UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    return WideString(folder, n);
  }
  const WideString entry_ = WideString(TEXT("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\")) + kModel;
};

TEST_F(UninstallEntryTest, NamesTheUninstallerInItsFolderUnquoted) {
  // The file system's spelling of the name is taken.
  PlaceUninstaller(SETUP_BUILD_X64 ? TEXT("Sweeperx64.EXE") : TEXT("Sweeperx32.EXE"));
  ASSERT_EQ(0, WriteUninstallEntry(kModel));
  EXPECT_EQ(WideString(kModel), Read(TEXT("DisplayName")));
  EXPECT_EQ(System() + TEXT("\\TAMREL\\TQ4K90\\Sweep\\sweep.ico"), Read(TEXT("DisplayIcon")));
  EXPECT_EQ(WideString(kProductWebSite), Read(TEXT("URLInfoAbout")));
  EXPECT_EQ(WideString(TEXT("1.0.0.0")), Read(TEXT("DisplayVersion")));
  EXPECT_EQ(WideString(kPublisherEnglish), Read(TEXT("Publisher")));
  EXPECT_EQ(System() + (SETUP_BUILD_X64 ? TEXT("\\TAMREL\\TQ4K90\\Sweep\\Sweeperx64.EXE")
                                         : TEXT("\\TAMREL\\TQ4K90\\Sweep\\Sweeperx32.EXE")),
            Read(TEXT("UninstallString")));
}

TEST_F(UninstallEntryTest, WithoutTheUninstallerTheStringEndsWithItsFolder) {
  // The other build's uninstaller does not count.
  PlaceUninstaller(SETUP_BUILD_X64 ? TEXT("sweeperx32.exe") : TEXT("sweeperx64.exe"));
  ASSERT_EQ(0, WriteUninstallEntry(kModel));
  EXPECT_EQ(System() + TEXT("\\TAMREL\\TQ4K90\\Sweep"), Read(TEXT("UninstallString")));
}

// A Simplified Chinese Windows, whatever language the installer runs in.
class ChineseUninstallEntryTest : public UninstallEntryTest {
 protected:
  std::map<std::string, std::string> Settings() override { return {{"UILanguage", "0804"}}; }
};

TEST_F(ChineseUninstallEntryTest, PublisherIsTheChineseForm) {
  ASSERT_EQ(0, WriteUninstallEntry(kModel));
  EXPECT_EQ(WideString(kPublisherChinese), Read(TEXT("Publisher")));
}

}  // namespace
