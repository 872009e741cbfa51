// Registry keys: create and open, names, handles, deletion, enumeration, access to subkeys.
#include "reg_test_support.h"

namespace {

using regtest::Key;
using regtest::TextBytes;

class RegKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\RegTest", 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, key_.put(), nullptr));
  }
  LSTATUS Create(HKEY parent, const WCHAR *sub, Key *out, DWORD *disposition = nullptr,
                 REGSAM sam = KEY_ALL_ACCESS) {
    return RegCreateKeyExW(parent, sub, 0, nullptr, 0, sam, nullptr, out->put(), disposition);
  }
  LSTATUS Open(HKEY parent, const WCHAR *sub, Key *out, REGSAM sam = KEY_ALL_ACCESS) {
    return RegOpenKeyExW(parent, sub, 0, sam, out->put());
  }
  std::vector<std::u16string> SubkeyNames(HKEY key) {
    std::vector<std::u16string> names;
    WCHAR name[256];
    for (DWORD i = 0;; ++i) {
      DWORD cch = 256;
      LSTATUS err = RegEnumKeyExW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
      if (err == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(ERROR_SUCCESS, err);
      if (err) break;
      names.emplace_back(name, cch);
    }
    return names;
  }

  wintest::TestRoot root_;
  Key key_;
};

TEST_F(RegKeysTest, CreateMakesEveryLevelAndReportsWhatItDid) {
  Key a, b;
  DWORD disposition = 0;
  ASSERT_EQ(ERROR_SUCCESS, Create(key_.get(), u"Model\\Printer\\Deep", &a, &disposition));
  EXPECT_EQ(static_cast<DWORD>(REG_CREATED_NEW_KEY), disposition);
  ASSERT_EQ(ERROR_SUCCESS, Create(key_.get(), u"MODEL\\printer\\deep\\", &b, &disposition));
  EXPECT_EQ(static_cast<DWORD>(REG_OPENED_EXISTING_KEY), disposition);
  EXPECT_EQ(ERROR_SUCCESS, Open(HKEY_LOCAL_MACHINE, u"software\\regtest\\model\\PRINTER", &a));
  EXPECT_EQ(std::vector<std::u16string>{u"Model"}, SubkeyNames(key_.get()));
  HKEY same = nullptr;
  EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyW(key_.get(), u"", &same));
  EXPECT_EQ(key_.get(), same);
  EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyW(key_.get(), nullptr, &same));
  EXPECT_EQ(key_.get(), same);
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\x",
                                         &same));
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(same));
}

TEST_F(RegKeysTest, NameRules) {
  static const struct {
    const WCHAR *sub;
    LSTATUS create;
    LSTATUS open;  // after the create
  } cases[] = {
      {u"\\Leading", ERROR_BAD_PATHNAME, ERROR_BAD_PATHNAME},
      {u"Trailing\\", ERROR_SUCCESS, ERROR_SUCCESS},
      {u"Double\\\\Backslash", ERROR_SUCCESS, ERROR_SUCCESS},
      {u"Line\nBreak", ERROR_INVALID_PARAMETER, ERROR_FILE_NOT_FOUND},
      {u"Tab\tand ]brackets[ and \"quotes\"", ERROR_SUCCESS, ERROR_SUCCESS},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(winplat::ToUtf8(c.sub));
    Key k;
    EXPECT_EQ(c.create, Create(key_.get(), c.sub, &k));
    EXPECT_EQ(c.open, Open(key_.get(), c.sub, &k));
  }
  std::u16string name(255, u'k');
  Key k;
  EXPECT_EQ(ERROR_SUCCESS, Create(key_.get(), name.c_str(), &k));
  name += u'k';
  EXPECT_EQ(ERROR_INVALID_PARAMETER, Create(key_.get(), name.c_str(), &k));
}

TEST_F(RegKeysTest, MissingKeysAndBadHandles) {
  HKEY h = reinterpret_cast<HKEY>(0x1234);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(key_.get(), u"Missing", 0, KEY_READ, &h));
  EXPECT_EQ(nullptr, h);
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegOpenKeyExW(key_.get(), u"Missing", 0, KEY_READ, nullptr));
  static const HKEY bad[] = {nullptr, reinterpret_cast<HKEY>(0x1234), reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE)};
  for (HKEY key : bad) {
    SCOPED_TRACE(reinterpret_cast<uintptr_t>(key));
    Key k;
    DWORD size = 0;
    EXPECT_EQ(ERROR_INVALID_HANDLE, Open(key, u"SOFTWARE", &k));
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegQueryValueExW(key, u"x", nullptr, nullptr, nullptr, &size));
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(key));
  }
  Key k;
  ASSERT_EQ(ERROR_SUCCESS, Create(key_.get(), u"Closed", &k));
  HKEY raw = k.release();
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(raw));
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(raw));
  EXPECT_EQ(ERROR_INVALID_HANDLE, regtest::SetBytes(raw, u"v", REG_DWORD, {1, 0, 0, 0}));
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(HKEY_LOCAL_MACHINE));
  EXPECT_EQ(ERROR_SUCCESS, Open(HKEY_LOCAL_MACHINE, u"SOFTWARE", &k));  // still usable
}

TEST_F(RegKeysTest, DeleteKeyRemovesOnlyKeysWithoutSubkeys) {
  Key k;
  ASSERT_EQ(ERROR_SUCCESS, Create(key_.get(), u"Model\\Printer", &k));
  ASSERT_EQ(ERROR_SUCCESS, regtest::SetBytes(k.get(), u"v", REG_DWORD, {1, 0, 0, 0}));
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyW(key_.get(), u"Model"));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyW(key_.get(), u"model\\PRINTER"));  // values do not stop it
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKeyW(key_.get(), u"Model\\Printer"));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyW(key_.get(), u"Model"));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegDeleteKeyW(key_.get(), nullptr));
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE"));
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyW(HKEY_LOCAL_MACHINE, u""));
  // An empty name deletes the key of the handle itself.
  ASSERT_EQ(ERROR_SUCCESS, Create(key_.get(), u"Self", &k));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyW(k.get(), u""));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, Open(key_.get(), u"Self", &k));
  // A key opened only for reading can still have its subkeys deleted.
  Key reader;
  ASSERT_EQ(ERROR_SUCCESS, Create(key_.get(), u"Leaf", &k));
  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\RegTest", &reader, KEY_READ));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyExW(reader.get(), u"Leaf", KEY_WOW64_64KEY, 0));
}

TEST_F(RegKeysTest, HandlesToADeletedKey) {
  Key gone, parentOfGone;
  ASSERT_EQ(ERROR_SUCCESS, Create(key_.get(), u"Gone", &gone));
  ASSERT_EQ(ERROR_SUCCESS, regtest::SetBytes(gone.get(), u"v", REG_DWORD, {1, 0, 0, 0}));
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyW(key_.get(), u"Gone"));
  DWORD size = 0;
  WCHAR name[16];
  DWORD cch = 16;
  Key k;
  EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExW(gone.get(), u"v", nullptr, nullptr, nullptr, &size));
  EXPECT_EQ(ERROR_KEY_DELETED, regtest::SetBytes(gone.get(), u"v", REG_DWORD, {1, 0, 0, 0}));
  EXPECT_EQ(ERROR_KEY_DELETED, RegEnumKeyExW(gone.get(), 0, name, &cch, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(ERROR_KEY_DELETED, RegEnumValueW(gone.get(), 0, name, &cch, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(ERROR_KEY_DELETED, RegQueryInfoKeyW(gone.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(ERROR_KEY_DELETED, Create(gone.get(), u"Child", &k));
  EXPECT_EQ(ERROR_KEY_DELETED, Open(gone.get(), u"Child", &k));
  EXPECT_EQ(ERROR_KEY_DELETED, RegDeleteKeyW(gone.get(), u"Child"));
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(gone.release()));
}

TEST_F(RegKeysTest, DeleteTree) {
  Key k;
  ASSERT_EQ(ERROR_SUCCESS, Create(key_.get(), u"Tree\\a\\b", &k));
  ASSERT_EQ(ERROR_SUCCESS, Create(key_.get(), u"Tree\\c", &k));
  ASSERT_EQ(ERROR_SUCCESS, regtest::SetBytes(k.get(), u"v", REG_DWORD, {1, 0, 0, 0}));
  Key tree;
  ASSERT_EQ(ERROR_SUCCESS, Open(key_.get(), u"Tree", &tree));
  ASSERT_EQ(ERROR_SUCCESS, regtest::SetBytes(tree.get(), u"top", REG_DWORD, {1, 0, 0, 0}));
  // Without a subkey name: the key's values and subkeys go, the key stays.
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeW(tree.get(), nullptr));
  DWORD subkeys = 9, values = 9;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(tree.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                            nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(0u, subkeys);
  EXPECT_EQ(0u, values);
  ASSERT_EQ(ERROR_SUCCESS, Create(key_.get(), u"Tree\\a\\b", &k));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeW(key_.get(), u"Tree"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, Open(key_.get(), u"Tree", &k));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteTreeW(key_.get(), u"Tree"));
  Key reader;
  ASSERT_EQ(ERROR_SUCCESS, Open(key_.get(), nullptr, &reader, KEY_READ));
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteTreeW(reader.get(), nullptr));
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"SOFTWARE"));
}

// The way the uninstaller removes a key: delete it, else delete its first subkey until none is left.
bool DeleteNode(HKEY root, std::u16string path) {
  if (RegDeleteKeyW(root, path.c_str()) == ERROR_SUCCESS) return true;
  HKEY key;
  if (LSTATUS err = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key)) return err == ERROR_FILE_NOT_FOUND;
  for (;;) {
    WCHAR name[260];
    DWORD cch = 260;
    if (RegEnumKeyExW(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (!DeleteNode(root, path + u"\\" + name)) break;
  }
  RegCloseKey(key);
  return RegDeleteKeyW(root, path.c_str()) == ERROR_SUCCESS;
}

TEST_F(RegKeysTest, RecursiveDeleteByFirstSubkey) {
  Key k;
  for (const WCHAR *sub : {u"Node\\x\\y\\z", u"Node\\x\\w", u"Node\\b", u"Node\\a\\1"})
    ASSERT_EQ(ERROR_SUCCESS, Create(key_.get(), sub, &k));
  k.Reset();
  EXPECT_TRUE(DeleteNode(HKEY_LOCAL_MACHINE, u"SOFTWARE\\RegTest\\Node"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, Open(key_.get(), u"Node", &k));
  EXPECT_TRUE(DeleteNode(HKEY_LOCAL_MACHINE, u"SOFTWARE\\RegTest\\Node"));
}

TEST_F(RegKeysTest, EnumeratesSubkeysInNameOrder) {
  Key k;
  for (const WCHAR *sub : {u"b", u"_x", u"A", u"c", u"B2"}) ASSERT_EQ(ERROR_SUCCESS, Create(key_.get(), sub, &k));
  // Names compare upper-cased: '_' sorts after the letters.
  EXPECT_EQ((std::vector<std::u16string>{u"A", u"b", u"B2", u"c", u"_x"}), SubkeyNames(key_.get()));
  WCHAR name[8];
  EXPECT_EQ(ERROR_SUCCESS, RegEnumKeyW(key_.get(), 2, name, 8));
  EXPECT_EQ(std::u16string(u"B2"), name);
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyW(key_.get(), 2, name, 2));  // no room for the NUL
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyW(key_.get(), 5, name, 8));
  DWORD cch = 8;
  FILETIME written{};
  EXPECT_EQ(ERROR_SUCCESS, RegEnumKeyExW(key_.get(), 0, name, &cch, nullptr, nullptr, nullptr, &written));
  EXPECT_EQ(1u, cch);
  EXPECT_NE(0u, written.dwHighDateTime);
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegEnumKeyExW(key_.get(), 0, name, nullptr, nullptr, nullptr, nullptr, nullptr));
  DWORD subkeys = 0, longest = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(key_.get(), nullptr, nullptr, nullptr, &subkeys, &longest, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(5u, subkeys);
  EXPECT_EQ(2u, longest);
}

TEST_F(RegKeysTest, CreatingNeedsTheParentsRight) {
  Key existing, reader, k;
  ASSERT_EQ(ERROR_SUCCESS, Create(key_.get(), u"Existing", &existing));
  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\RegTest", &reader, KEY_READ));
  EXPECT_EQ(ERROR_ACCESS_DENIED, Create(reader.get(), u"New", &k));
  EXPECT_EQ(ERROR_SUCCESS, Create(reader.get(), u"Existing", &k));
  // Subkeys are opened with their own rights, whatever the parent handle holds.
  EXPECT_EQ(ERROR_SUCCESS, Open(reader.get(), u"Existing", &k, KEY_SET_VALUE));
  EXPECT_EQ(ERROR_SUCCESS, regtest::SetBytes(k.get(), u"v", REG_DWORD, {1, 0, 0, 0}));
  Key enumerator;
  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\RegTest", &enumerator, KEY_QUERY_VALUE));
  WCHAR name[16];
  DWORD cch = 16;
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegEnumKeyExW(enumerator.get(), 0, name, &cch, nullptr, nullptr, nullptr, nullptr));
  // The machine hive's root holds only its own keys.
  EXPECT_EQ(ERROR_ACCESS_DENIED, Create(HKEY_LOCAL_MACHINE, u"MyKey", &k));
  EXPECT_EQ(ERROR_SUCCESS, Create(HKEY_CURRENT_USER, u"MyKey", &k));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegCreateKeyExW(key_.get(), u"x", 0, nullptr, 0x100, KEY_READ, nullptr, k.put(), nullptr));
}

TEST_F(RegKeysTest, UsersHoldTheCurrentUsersHive) {
  Key k, viaUsers;
  ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_CURRENT_USER, u"Software\\Mine", &k));
  ASSERT_EQ(ERROR_SUCCESS, regtest::SetBytes(k.get(), u"v", REG_DWORD, {7, 0, 0, 0}));
  std::u16string user = winplat::FromUtf8(winplat::RootSetting("UserName"));
  Key users;
  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_USERS, nullptr, &users, KEY_READ));
  std::vector<std::u16string> names = SubkeyNames(users.get());
  EXPECT_NE(names.end(), std::find(names.begin(), names.end(), u".DEFAULT"));
  EXPECT_NE(names.end(), std::find(names.begin(), names.end(), user));
  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_USERS, (user + u"\\Software\\Mine").c_str(), &viaUsers, KEY_READ));
  DWORD type;
  std::vector<BYTE> data;
  EXPECT_EQ(ERROR_SUCCESS, regtest::ReadValue(viaUsers.get(), u"v", &type, &data));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, Open(HKEY_USERS, u"NoSuchUser", &k));
  EXPECT_EQ(ERROR_ACCESS_DENIED, Create(HKEY_USERS, u"NoSuchUser", &k));
}

}  // namespace
