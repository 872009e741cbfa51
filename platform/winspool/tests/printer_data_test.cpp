// Printer data: values keep their type and exact bytes, sizes are answered as GetPrinterDataW's
// rules say, and writing needs a printer handle with PRINTER_ACCESS_ADMINISTER.
#include "spool_test_util.h"

namespace spooltest {
namespace {

class PrinterDataTest : public SpoolTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InstallDriver());
    admin_ = AddTestPrinter(u"Data Printer", u"LPT1:");
    ASSERT_NE(nullptr, admin_);
  }
  void TearDown() override { ClosePrinter(admin_); }
  HANDLE admin_ = nullptr;
};

TEST_F(PrinterDataTest, RoundTripsTypesAndSizes) {
  const std::vector<BYTE> devmode(5064, 0x5A);
  static const char16_t kWithNul[] = u"PRIV";
  static const char16_t kMulti[] = u"one\0two\0";
  const DWORD size = 5064;
  static const struct {
    const char *what;
    const char16_t *name;
    DWORD type;
    const void *data;
    DWORD bytes;
  } cases[] = {
      {"size as a DWORD", u"PrivateDevmodeDataSize", REG_DWORD, &size, sizeof size},
      {"a whole DEVMODE", u"PrivateDevmodeData", REG_BINARY, devmode.data(), 5064},
      {"a string with its NUL", u"Text", REG_SZ, kWithNul, sizeof kWithNul},
      {"a string without its NUL", u"Bare", REG_SZ, kWithNul, 8},
      {"an odd byte count", u"Odd", REG_SZ, kWithNul, 5},
      {"a list", u"List", REG_MULTI_SZ, kMulti, sizeof kMulti},
      {"nothing", u"Empty", REG_BINARY, nullptr, 0},
  };
  HANDLE user = Open(u"Data Printer");
  ASSERT_NE(nullptr, user);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(DWORD(ERROR_SUCCESS),
              SetPrinterDataW(admin_, W(c.name), c.type, static_cast<BYTE *>(const_cast<void *>(c.data)), c.bytes));
    // Read back through another handle: the size first, then the value.
    DWORD type = 0xdeadbeef, needed = 0xdeadbeef;
    EXPECT_EQ(c.bytes ? DWORD(ERROR_MORE_DATA) : DWORD(ERROR_SUCCESS),
              GetPrinterDataW(user, W(c.name), &type, nullptr, 0, &needed));
    EXPECT_EQ(c.type, type);
    EXPECT_EQ(c.bytes, needed);
    std::vector<BYTE> value(c.bytes + 8, 0xEE);
    if (c.bytes) {
      EXPECT_EQ(DWORD(ERROR_MORE_DATA), GetPrinterDataW(user, W(c.name), &type, value.data(), c.bytes - 1, &needed));
      EXPECT_EQ(c.bytes, needed);
      EXPECT_EQ(0xEE, value[0]) << "a short buffer is left alone";
    }
    ASSERT_EQ(DWORD(ERROR_SUCCESS), GetPrinterDataW(user, W(c.name), nullptr, value.data(), c.bytes + 8, &needed));
    EXPECT_EQ(c.bytes, needed);
    if (c.bytes) {
      EXPECT_EQ(0, memcmp(c.data, value.data(), c.bytes));
    }
    EXPECT_EQ(0xEE, value[c.bytes]) << "nothing past the value";
  }
  ClosePrinter(user);
}

TEST_F(PrinterDataTest, Errors) {
  HANDLE user = Open(u"Data Printer");
  HANDLE server = nullptr;
  ASSERT_TRUE(OpenPrinterW(nullptr, &server, nullptr));
  DWORD value = 7, needed = 0, type = 0;
  BYTE *data = reinterpret_cast<BYTE *>(&value);
  static const struct {
    const char *what;
    int handle;  // 0 admin, 1 user, 2 server, 3 not a handle
    bool set;
    const char16_t *name;
    DWORD expected;
  } cases[] = {
      {"missing value", 0, false, u"Nothing", ERROR_FILE_NOT_FOUND},
      {"no value name", 0, false, nullptr, RPC_X_NULL_REF_POINTER},
      {"write without administer", 1, true, u"Value", ERROR_ACCESS_DENIED},
      {"server handle", 2, true, u"Value", ERROR_NOT_SUPPORTED},
      {"not a handle", 3, false, u"Value", ERROR_INVALID_HANDLE},
      {"write no value name", 0, true, nullptr, RPC_X_NULL_REF_POINTER},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    HANDLE h = c.handle == 0 ? admin_ : c.handle == 1 ? user : c.handle == 2 ? server : reinterpret_cast<HANDLE>(0x7654);
    DWORD result = c.set ? SetPrinterDataW(h, W(c.name), REG_DWORD, data, sizeof value)
                         : GetPrinterDataW(h, W(c.name), &type, data, sizeof value, &needed);
    EXPECT_EQ(c.expected, result);
  }
  EXPECT_EQ(DWORD(RPC_X_NULL_REF_POINTER), GetPrinterDataW(admin_, W(u"Nothing"), &type, data, sizeof value, nullptr));
  ClosePrinter(user);
  ClosePrinter(server);
}

}  // namespace
}  // namespace spooltest
