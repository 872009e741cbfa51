// Registry values: exact bytes and types, size rules, default value, names, access, enumeration.
#include <cstring>

#include "reg_test_support.h"

namespace {

using regtest::Key;
using regtest::TextBytes;

class RegValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\RegTest", 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, key_.put(), nullptr));
  }
  wintest::TestRoot root_;
  Key key_;
};

struct ValueCase {
  const char *what;
  const WCHAR *name;
  DWORD type;
  std::vector<BYTE> data;
};

std::vector<ValueCase> ValueCases() {
  std::vector<BYTE> big(5000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<BYTE>(i * 7);
  return {
      {"REG_SZ with its NUL", u"Language", REG_SZ, TextBytes(u"English")},
      {"REG_SZ without its NUL", u"IP", REG_SZ, TextBytes(u"192.168.0.10", false)},
      {"REG_SZ empty, no bytes", u"IP TIME", REG_SZ, {}},
      {"REG_SZ of a NUL only", u"Empty", REG_SZ, {0, 0}},
      {"REG_SZ odd size", u"Odd", REG_SZ, {'a', 0, 'b'}},
      {"REG_SZ with a line break and quotes", u"Lines", REG_SZ, TextBytes(u"a\r\n\"b\"\\c")},
      {"REG_SZ with non-ASCII text", u"Name", REG_SZ, TextBytes(u"Привет 中文 \U0001F600")},
      {"REG_SZ with a lone surrogate", u"Broken", REG_SZ, {0x00, 0xD8, 'x', 0, 0, 0}},
      {"REG_EXPAND_SZ", u"Path", REG_EXPAND_SZ, TextBytes(u"%SystemRoot%\\System32")},
      {"REG_MULTI_SZ", u"List", REG_MULTI_SZ, TextBytes(std::u16string_view(u"a\0b\0", 4))},
      {"REG_DWORD", u"FLAGS0", REG_DWORD, {15, 0, 0, 0}},
      {"REG_DWORD of 3 bytes", u"Short", REG_DWORD, {1, 2, 3}},
      {"REG_DWORD_BIG_ENDIAN", u"Big", REG_DWORD_BIG_ENDIAN, {0, 0, 0, 1}},
      {"REG_QWORD", u"Q", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"REG_BINARY with zeros", u"Blob", REG_BINARY, {0, 0xff, 0, 0x80}},
      {"REG_BINARY empty", u"NoBytes", REG_BINARY, {}},
      {"REG_BINARY of 5000 bytes", u"Large", REG_BINARY, big},
      {"REG_NONE", u"None", REG_NONE, {9}},
      {"an unknown type", u"Custom", 0x12345678, {1, 2}},
      {"a name with a backslash and quote", u"a\\b\"c", REG_SZ, TextBytes(u"x")},
      {"a name with line breaks and control characters", u"two\r\nlines\x01\t", REG_DWORD, {1, 0, 0, 0}},
      {"a name with a lone surrogate", u"bad\xD800name", REG_DWORD, {2, 0, 0, 0}},
      {"a name that looks like an escape", u"\\u0041\\0", REG_DWORD, {3, 0, 0, 0}},
      {"the default value", u"", REG_SZ, TextBytes(u"default")},
  };
}

void ExpectValues(HKEY key) {
  for (const ValueCase &c : ValueCases()) {
    SCOPED_TRACE(c.what);
    DWORD type = 0xdeadbeef;
    std::vector<BYTE> data;
    ASSERT_EQ(ERROR_SUCCESS, regtest::ReadValue(key, c.name, &type, &data));
    EXPECT_EQ(c.type, type);
    EXPECT_EQ(c.data, data);
  }
}

TEST_F(RegValuesTest, KeepsExactBytesAndTypes) {
  for (const ValueCase &c : ValueCases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ERROR_SUCCESS, regtest::SetBytes(key_.get(), c.name, c.type, c.data));
  }
  ExpectValues(key_.get());
}

// A second process reads the values from the hive file, so their bytes survive its text form.
TEST_F(RegValuesTest, ExactBytesReachAnotherProcess) {
  for (const ValueCase &c : ValueCases()) ASSERT_EQ(ERROR_SUCCESS, regtest::SetBytes(key_.get(), c.name, c.type, c.data));
  EXPECT_EQ(0, regtest::RunChild("RegValuesChild.ReadsExactBytes"));
}

TEST(RegValuesChild, ReadsExactBytes) {
  REG_CHILD_ONLY();
  Key key;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\RegTest", 0, KEY_READ, key.put()));
  ExpectValues(key.get());
}

TEST_F(RegValuesTest, SizeRules) {
  const std::vector<BYTE> ip = TextBytes(u"10.1.2.3", false);  // 16 bytes
  ASSERT_EQ(ERROR_SUCCESS, regtest::SetBytes(key_.get(), u"IP", REG_SZ, ip));
  static const struct {
    const char *what;
    bool passData;
    bool passSize;
    DWORD size;
    LSTATUS result;
    DWORD sizeAfter;
  } cases[] = {
      {"size query", false, true, 0, ERROR_SUCCESS, 16},
      {"buffer too small", true, true, 15, ERROR_MORE_DATA, 16},
      {"empty buffer", true, true, 0, ERROR_MORE_DATA, 16},
      {"exact buffer", true, true, 16, ERROR_SUCCESS, 16},
      {"larger buffer", true, true, 256, ERROR_SUCCESS, 16},
      {"data without size", true, false, 0, ERROR_INVALID_PARAMETER, 0},
      {"neither", false, false, 0, ERROR_SUCCESS, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    BYTE buffer[256];
    std::memset(buffer, 0xAB, sizeof buffer);
    DWORD size = c.size, type = 0xdeadbeef;
    EXPECT_EQ(c.result, RegQueryValueExW(key_.get(), u"IP", nullptr, &type, c.passData ? buffer : nullptr,
                                         c.passSize ? &size : nullptr));
    if (c.passSize) {
      EXPECT_EQ(c.sizeAfter, size);
    }
    if (c.result != ERROR_INVALID_PARAMETER) {
      EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    }
    if (c.result == ERROR_SUCCESS && c.passData) {
      EXPECT_EQ(0, std::memcmp(buffer, ip.data(), ip.size()));
      EXPECT_EQ(0xAB, buffer[16]) << "no NUL is added to a REG_SZ stored without one";
    }
  }
  DWORD size = 4, reserved = 0;
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegQueryValueExW(key_.get(), u"IP", &reserved, nullptr, nullptr, &size));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(key_.get(), u"Missing", nullptr, nullptr, nullptr, &size));
}

TEST_F(RegValuesTest, DefaultValueIsNullOrEmptyName) {
  ASSERT_EQ(ERROR_SUCCESS, regtest::SetBytes(key_.get(), nullptr, REG_SZ, TextBytes(u"one")));
  DWORD type;
  std::vector<BYTE> data;
  ASSERT_EQ(ERROR_SUCCESS, regtest::ReadValue(key_.get(), u"", &type, &data));
  EXPECT_EQ(TextBytes(u"one"), data);
  ASSERT_EQ(ERROR_SUCCESS, regtest::SetBytes(key_.get(), u"", REG_SZ, TextBytes(u"two")));
  ASSERT_EQ(ERROR_SUCCESS, regtest::ReadValue(key_.get(), nullptr, &type, &data));
  EXPECT_EQ(TextBytes(u"two"), data);
  WCHAR name[8] = u"xxxxxxx";
  DWORD cch = 8;
  ASSERT_EQ(ERROR_SUCCESS, RegEnumValueW(key_.get(), 0, name, &cch, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(0u, cch);
  EXPECT_EQ(u'\0', name[0]);
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueW(key_.get(), nullptr));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, regtest::ReadValue(key_.get(), u"", &type, &data));
}

TEST_F(RegValuesTest, NamesIgnoreCaseAndKeepTheirSpelling) {
  ASSERT_EQ(ERROR_SUCCESS, regtest::SetBytes(key_.get(), u"Language", REG_SZ, TextBytes(u"English")));
  ASSERT_EQ(ERROR_SUCCESS, regtest::SetBytes(key_.get(), u"LANGUAGE", REG_BINARY, {1}));
  DWORD type;
  std::vector<BYTE> data;
  ASSERT_EQ(ERROR_SUCCESS, regtest::ReadValue(key_.get(), u"language", &type, &data));
  EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
  WCHAR name[32];
  DWORD cch = 32;
  ASSERT_EQ(ERROR_SUCCESS, RegEnumValueW(key_.get(), 0, name, &cch, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(std::u16string(u"Language"), std::u16string(name, cch));
  cch = 32;
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumValueW(key_.get(), 1, name, &cch, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(RegValuesTest, SetRules) {
  EXPECT_EQ(ERROR_NOACCESS, RegSetValueExW(key_.get(), u"x", 0, REG_BINARY, nullptr, 4));
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key_.get(), u"x", 0, REG_BINARY, nullptr, 0));
  DWORD type;
  std::vector<BYTE> data;
  ASSERT_EQ(ERROR_SUCCESS, regtest::ReadValue(key_.get(), u"x", &type, &data));
  EXPECT_TRUE(data.empty());
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueW(key_.get(), u"X"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueW(key_.get(), u"x"));
  std::u16string longName(16384, u'n');
  EXPECT_EQ(ERROR_INVALID_PARAMETER, regtest::SetBytes(key_.get(), longName.c_str(), REG_DWORD, {1, 0, 0, 0}));
  longName.pop_back();
  EXPECT_EQ(ERROR_SUCCESS, regtest::SetBytes(key_.get(), longName.c_str(), REG_DWORD, {1, 0, 0, 0}));
}

TEST_F(RegValuesTest, AccessTheHandleWasOpenedWith) {
  ASSERT_EQ(ERROR_SUCCESS, regtest::SetBytes(key_.get(), u"v", REG_DWORD, {1, 0, 0, 0}));
  static const struct {
    const char *what;
    REGSAM sam;
    LSTATUS set, query, remove, enumerate;
  } cases[] = {
      {"KEY_READ", KEY_READ, ERROR_ACCESS_DENIED, ERROR_SUCCESS, ERROR_ACCESS_DENIED, ERROR_SUCCESS},
      {"KEY_QUERY_VALUE", KEY_QUERY_VALUE, ERROR_ACCESS_DENIED, ERROR_SUCCESS, ERROR_ACCESS_DENIED, ERROR_SUCCESS},
      {"KEY_SET_VALUE", KEY_SET_VALUE, ERROR_SUCCESS, ERROR_ACCESS_DENIED, ERROR_SUCCESS, ERROR_ACCESS_DENIED},
      {"KEY_WRITE", KEY_WRITE, ERROR_SUCCESS, ERROR_ACCESS_DENIED, ERROR_SUCCESS, ERROR_ACCESS_DENIED},
      {"GENERIC_READ", GENERIC_READ, ERROR_ACCESS_DENIED, ERROR_SUCCESS, ERROR_ACCESS_DENIED, ERROR_SUCCESS},
      {"KEY_ALL_ACCESS", KEY_ALL_ACCESS, ERROR_SUCCESS, ERROR_SUCCESS, ERROR_SUCCESS, ERROR_SUCCESS},
      {"MAXIMUM_ALLOWED", MAXIMUM_ALLOWED, ERROR_SUCCESS, ERROR_SUCCESS, ERROR_SUCCESS, ERROR_SUCCESS},
      {"no rights", 0, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Key key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\RegTest", 0, c.sam, key.put()));
    EXPECT_EQ(c.set, regtest::SetBytes(key.get(), u"w", REG_DWORD, {2, 0, 0, 0}));
    DWORD size = 0;
    EXPECT_EQ(c.query, RegQueryValueExW(key.get(), u"v", nullptr, nullptr, nullptr, &size));
    EXPECT_EQ(c.remove, RegDeleteValueW(key.get(), u"w"));
    WCHAR name[8];
    DWORD cch = 8;
    EXPECT_EQ(c.enumerate, RegEnumValueW(key.get(), 0, name, &cch, nullptr, nullptr, nullptr, nullptr));
  }
}

TEST_F(RegValuesTest, EnumeratesInTheOrderFirstSet) {
  for (const WCHAR *name : {u"b", u"A", u"c", u"_d"}) ASSERT_EQ(ERROR_SUCCESS, regtest::SetBytes(key_.get(), name, REG_SZ, TextBytes(name)));
  ASSERT_EQ(ERROR_SUCCESS, regtest::SetBytes(key_.get(), u"a", REG_BINARY, {1, 2, 3}));  // keeps its place
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueW(key_.get(), u"c"));
  static const struct {
    const char16_t *name;
    DWORD type;
    DWORD size;
  } expected[] = {{u"b", REG_SZ, 4}, {u"A", REG_BINARY, 3}, {u"_d", REG_SZ, 6}};
  DWORD index = 0;
  for (const auto &e : expected) {
    SCOPED_TRACE(winplat::ToUtf8(e.name));
    WCHAR name[16];
    BYTE data[16];
    DWORD cch = 16, size = sizeof data, type = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegEnumValueW(key_.get(), index++, name, &cch, nullptr, &type, data, &size));
    EXPECT_EQ(std::u16string(e.name), std::u16string(name, cch));
    EXPECT_EQ(e.type, type);
    EXPECT_EQ(e.size, size);
  }
  WCHAR name[16];
  DWORD cch = 16;
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumValueW(key_.get(), index, name, &cch, nullptr, nullptr, nullptr, nullptr));

  DWORD values = 0, longestName = 0, largest = 0, subkeys = 99;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(key_.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                            &longestName, &largest, nullptr, nullptr));
  EXPECT_EQ(0u, subkeys);
  EXPECT_EQ(3u, values);
  EXPECT_EQ(2u, longestName);
  EXPECT_EQ(6u, largest);
}

TEST_F(RegValuesTest, EnumerationBufferRules) {
  ASSERT_EQ(ERROR_SUCCESS, regtest::SetBytes(key_.get(), u"Language", REG_SZ, TextBytes(u"English")));
  WCHAR name[16];
  BYTE data[32];
  DWORD cch = 8, size = sizeof data, type = 0;  // "Language" needs 9 characters with its NUL
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueW(key_.get(), 0, name, &cch, nullptr, &type, data, &size));
  EXPECT_EQ(8u, cch);
  cch = 9;
  size = 4;
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueW(key_.get(), 0, name, &cch, nullptr, &type, data, &size));
  EXPECT_EQ(16u, size);
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
  cch = 9;
  size = 0;
  EXPECT_EQ(ERROR_SUCCESS, RegEnumValueW(key_.get(), 0, name, &cch, nullptr, nullptr, nullptr, &size));
  EXPECT_EQ(8u, cch);
  EXPECT_EQ(16u, size);
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegEnumValueW(key_.get(), 0, name, nullptr, nullptr, nullptr, nullptr, nullptr));
  cch = 9;
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegEnumValueW(key_.get(), 0, name, &cch, nullptr, nullptr, data, nullptr));
}

}  // namespace
