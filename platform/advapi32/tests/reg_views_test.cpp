// Registry views (32-bit and 64-bit on x64 and x86 machines) and the merged HKEY_CLASSES_ROOT.
#include "reg_test_support.h"

namespace {

using regtest::Key;
using regtest::TextBytes;

LSTATUS Write(HKEY root, const WCHAR *path, REGSAM view, const char16_t *text) {
  Key k;
  LSTATUS err = RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, k.put(), nullptr);
  return err ? err : regtest::SetBytes(k.get(), u"Language", REG_SZ, TextBytes(text));
}

// The "Language" value at |path| seen with |view|, or "<error N>".
std::u16string Read(HKEY root, const WCHAR *path, REGSAM view) {
  Key k;
  LSTATUS err = RegOpenKeyExW(root, path, 0, KEY_READ | view, k.put());
  DWORD type;
  std::vector<BYTE> data;
  if (!err) err = regtest::ReadValue(k.get(), u"Language", &type, &data);
  if (err) return u"<error " + winplat::FromUtf8(std::to_string(err)) + u">";
  return std::u16string(reinterpret_cast<const char16_t *>(data.data()), data.size() / 2 - 1);
}

const std::u16string kNotFound = u"<error 2>";

TEST(RegViewsTest, ThirtyTwoBitViewOfSoftwareIsWow6432NodeOnX64) {
  wintest::TestRoot root;  // x64
  ASSERT_EQ(ERROR_SUCCESS, Write(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Model", 0, u"native"));
  ASSERT_EQ(ERROR_SUCCESS, Write(HKEY_LOCAL_MACHINE, u"Software\\Model", KEY_WOW64_32KEY, u"wow"));
  static const struct {
    const WCHAR *path;
    REGSAM view;
    const char16_t *expected;
  } cases[] = {
      {u"SOFTWARE\\Model", 0, u"native"},
      {u"SOFTWARE\\Model", KEY_WOW64_64KEY, u"native"},
      {u"SOFTWARE\\Model", KEY_WOW64_32KEY, u"wow"},
      {u"SOFTWARE\\Wow6432Node\\Model", 0, u"wow"},
      {u"SOFTWARE\\WOW6432NODE\\Model", KEY_WOW64_32KEY, u"wow"},  // not redirected twice
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(winplat::ToUtf8(c.path) + " view " + std::to_string(c.view));
    EXPECT_EQ(std::u16string(c.expected), Read(HKEY_LOCAL_MACHINE, c.path, c.view));
  }
  // Relative opens below a key of the 32-bit view stay in it.
  Key software, model;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ | KEY_WOW64_32KEY, software.put()));
  EXPECT_EQ(u"wow", Read(software.get(), u"Model", 0));
  Key k;
  EXPECT_EQ(ERROR_INVALID_PARAMETER,
            RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ | KEY_WOW64_32KEY | KEY_WOW64_64KEY, k.put()));
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Model", KEY_WOW64_32KEY, 0));
  EXPECT_EQ(kNotFound, Read(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Model", KEY_WOW64_32KEY));
  EXPECT_EQ(u"native", Read(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Model", 0));
}

TEST(RegViewsTest, ThirtyTwoBitProcessSeesItsViewByDefault) {
  wintest::TestRoot root;
  ASSERT_EQ(ERROR_SUCCESS, Write(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Model", KEY_WOW64_64KEY, u"native"));
  ASSERT_EQ(ERROR_SUCCESS, Write(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Wow6432Node\\Model", KEY_WOW64_64KEY, u"wow"));
  regtest::ScopedEnv bits("WIN_PROCESS_BITS", "32");
  EXPECT_EQ(u"wow", Read(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Model", 0));
  EXPECT_EQ(u"native", Read(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Model", KEY_WOW64_64KEY));
  // Keys both views share, and the user's Software, are not redirected.
  ASSERT_EQ(ERROR_SUCCESS,
            Write(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-21-1", 0,
                  u"shared"));
  EXPECT_EQ(u"shared", Read(HKEY_LOCAL_MACHINE,
                            u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-21-1", KEY_WOW64_64KEY));
  ASSERT_EQ(ERROR_SUCCESS, Write(HKEY_CURRENT_USER, u"Software\\Model", 0, u"user"));
  EXPECT_EQ(u"user", Read(HKEY_CURRENT_USER, u"Software\\Model", KEY_WOW64_64KEY));
  ASSERT_EQ(ERROR_SUCCESS, Write(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\X", 0, u"system"));
  EXPECT_EQ(u"system", Read(HKEY_LOCAL_MACHINE, u"SYSTEM\\ControlSet001\\Control\\X", KEY_WOW64_64KEY));
  // The default view also decides what RegDeleteKeyW deletes.
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Model"));
  EXPECT_EQ(u"native", Read(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Model", KEY_WOW64_64KEY));
  EXPECT_EQ(kNotFound, Read(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Wow6432Node\\Model", KEY_WOW64_64KEY));
}

TEST(RegViewsTest, X86MachineHasOneView) {
  wintest::TestRoot root(regtest::Settings{{"Architecture", "x86"}});
  regtest::ScopedEnv bits("WIN_PROCESS_BITS", "32");
  ASSERT_EQ(ERROR_SUCCESS, Write(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Model", KEY_WOW64_32KEY, u"only"));
  EXPECT_EQ(u"only", Read(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Model", 0));
  EXPECT_EQ(u"only", Read(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Model", KEY_WOW64_64KEY));
  Key k;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Wow6432Node", 0, KEY_READ, k.put()));
}

TEST(RegViewsTest, ClassesMergeTheUsersKeysOverTheMachines) {
  wintest::TestRoot root;
  ASSERT_EQ(ERROR_SUCCESS, Write(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\.both", 0, u"machine"));
  ASSERT_EQ(ERROR_SUCCESS, Write(HKEY_CURRENT_USER, u"Software\\Classes\\.both", 0, u"user"));
  ASSERT_EQ(ERROR_SUCCESS, Write(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\.machine", 0, u"machine"));
  ASSERT_EQ(ERROR_SUCCESS, Write(HKEY_CURRENT_USER, u"Software\\Classes\\.user", 0, u"user"));
  Key machineBoth;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\.both", 0, KEY_ALL_ACCESS,
                                         machineBoth.put()));
  ASSERT_EQ(ERROR_SUCCESS, regtest::SetBytes(machineBoth.get(), u"OnlyMachine", REG_DWORD, {1, 0, 0, 0}));

  EXPECT_EQ(u"user", Read(HKEY_CLASSES_ROOT, u".both", 0));
  EXPECT_EQ(u"machine", Read(HKEY_CLASSES_ROOT, u".machine", 0));
  EXPECT_EQ(u"user", Read(HKEY_CLASSES_ROOT, u".user", 0));
  Key both;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CLASSES_ROOT, u".both", 0, KEY_ALL_ACCESS, both.put()));
  DWORD type, values = 0;
  std::vector<BYTE> data;
  EXPECT_EQ(ERROR_SUCCESS, regtest::ReadValue(both.get(), u"OnlyMachine", &type, &data));
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(both.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                                            nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(2u, values);

  // Values go to the user's key where the user has one, else to the machine's; new keys go to the machine.
  ASSERT_EQ(ERROR_SUCCESS, Write(HKEY_CLASSES_ROOT, u".both", 0, u"user2"));
  ASSERT_EQ(ERROR_SUCCESS, Write(HKEY_CLASSES_ROOT, u".machine", 0, u"machine2"));
  ASSERT_EQ(ERROR_SUCCESS, Write(HKEY_CLASSES_ROOT, u".new", 0, u"new"));
  ASSERT_EQ(ERROR_SUCCESS, Write(HKEY_CLASSES_ROOT, u".user\\shell", 0, u"usershell"));
  EXPECT_EQ(u"user2", Read(HKEY_CURRENT_USER, u"Software\\Classes\\.both", 0));
  EXPECT_EQ(u"machine", Read(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\.both", 0));
  EXPECT_EQ(u"machine2", Read(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\.machine", 0));
  EXPECT_EQ(u"new", Read(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\.new", 0));
  EXPECT_EQ(u"usershell", Read(HKEY_CURRENT_USER, u"Software\\Classes\\.user\\shell", 0));

  std::vector<std::u16string> names;
  WCHAR name[32];
  for (DWORD i = 0; RegEnumKeyW(HKEY_CLASSES_ROOT, i, name, 32) == ERROR_SUCCESS; ++i) names.push_back(name);
  EXPECT_EQ((std::vector<std::u16string>{u".both", u".machine", u".new", u".user"}), names);
}

TEST(RegViewsTest, ClassIdsHaveAThirtyTwoBitCopy) {
  wintest::TestRoot root;
  ASSERT_EQ(ERROR_SUCCESS, Write(HKEY_CLASSES_ROOT, u"CLSID\\{1}", KEY_WOW64_32KEY, u"wow"));
  ASSERT_EQ(ERROR_SUCCESS, Write(HKEY_CLASSES_ROOT, u".ext", KEY_WOW64_32KEY, u"shared"));
  EXPECT_EQ(u"wow", Read(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\Wow6432Node\\CLSID\\{1}", 0));
  EXPECT_EQ(u"wow", Read(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\CLSID\\{1}", KEY_WOW64_32KEY));
  EXPECT_EQ(kNotFound, Read(HKEY_CLASSES_ROOT, u"CLSID\\{1}", 0));
  EXPECT_EQ(u"shared", Read(HKEY_CLASSES_ROOT, u".ext", 0));
}

}  // namespace
