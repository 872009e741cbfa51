// FormatMessage: system texts, inserts from arrays and va_lists, escapes, buffers and errors.
#include <gtest/gtest.h>

#include <string>

#include "windows.h"
#include "winplat/text.h"
#include "wintest/test_root.h"

namespace {

std::string U8(const WCHAR *s) { return winplat::ToUtf8(s); }

class FormatMessageTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

TEST_F(FormatMessageTest, SystemTexts) {
  static const struct {
    DWORD id;
    DWORD flags;  // besides FROM_SYSTEM
    DWORD language;
    const char *text;  // nullptr: fails with |error|
    DWORD error;
  } cases[] = {
      {ERROR_SUCCESS, 0, 0, "The operation completed successfully.\r\n", 0},
      {ERROR_FILE_NOT_FOUND, 0, 0, "The system cannot find the file specified.\r\n", 0},
      {ERROR_ACCESS_DENIED, 0, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), "Access is denied.\r\n", 0},
      {ERROR_ACCESS_DENIED, 0, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), "Access is denied.\r\n", 0},
      {static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)), 0, 0, "Access is denied.\r\n", 0},
      {static_cast<DWORD>(E_FAIL), 0, 0, "Unspecified error\r\n", 0},
      {ERROR_ACCESS_DENIED, FORMAT_MESSAGE_MAX_WIDTH_MASK, 0, "Access is denied. ", 0},
      {ERROR_BAD_EXE_FORMAT, FORMAT_MESSAGE_IGNORE_INSERTS, 0, "%1 is not a valid Win32 application.\r\n", 0},
      {ERROR_BAD_EXE_FORMAT, 0, 0, nullptr, ERROR_INVALID_PARAMETER},  // an insert and no arguments
      {0x12345, 0, 0, nullptr, ERROR_MR_MID_NOT_FOUND},
      {ERROR_ACCESS_DENIED, 0, MAKELANGID(LANG_FRENCH, SUBLANG_DEFAULT), nullptr, ERROR_RESOURCE_LANG_NOT_FOUND},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    WCHAR buf[256] = {};
    SetLastError(0xdeadbeef);
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | c.flags, nullptr, c.id, c.language, buf, 256, nullptr);
    if (c.text) {
      EXPECT_EQ(strlen(c.text), n);
      EXPECT_EQ(c.text, U8(buf));
      EXPECT_EQ(0xdeadbeefu, GetLastError());
    } else {
      EXPECT_EQ(0u, n);
      EXPECT_EQ(c.error, GetLastError());
    }
  }
  char narrow[64];
  EXPECT_EQ(19u, FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, narrow, 64, nullptr));
  EXPECT_STREQ("Access is denied.\r\n", narrow);
}

TEST_F(FormatMessageTest, InsertsFromAnArgumentArray) {
  const DWORD_PTR three = 3, one = 1;
  static const WCHAR kAlpha[] = u"alpha", kBeta[] = u"beta";
  static const char kNarrow[] = "caf\xE9";
  static const struct {
    const WCHAR *format;
    DWORD flags;
    const char *text;  // nullptr: ERROR_INVALID_PARAMETER
  } cases[] = {
      {u"%1!d! x %2!d!", 0, "3 x 1"},
      {u"%3 then %4", 0, "alpha then beta"},
      {u"%4!s!/%3!-6s!|", 0, "beta/alpha |"},
      {u"%5!S!", 0, "caf\u00E9"},
      {u"%1!04X!%2!+d!", 0, "0003+1"},
      {u"[%1!*d!]", 0, "[  1]"},  // width from %1, value from %2
      {u"100%% %1!d!%.%!%0 ignored", 0, "100% 3.!"},
      {u"a%nb%tc%rd% e", 0, "a\r\nb\tc\rd e"},
      {u"line\r\nnext\n", FORMAT_MESSAGE_MAX_WIDTH_MASK, "line next "},
      {u"keep %1 and %2!d!", FORMAT_MESSAGE_IGNORE_INSERTS, "keep %1 and %2!d!"},
      {u"%1!f!", 0, nullptr},  // no floating point
      {u"%1!d", 0, nullptr},   // unterminated format
      {u"%1!q!", 0, nullptr},
  };
  const DWORD_PTR args[] = {three, one, reinterpret_cast<DWORD_PTR>(kAlpha), reinterpret_cast<DWORD_PTR>(kBeta),
                            reinterpret_cast<DWORD_PTR>(kNarrow)};
  for (const auto &c : cases) {
    SCOPED_TRACE(U8(c.format));
    WCHAR buf[128] = {};
    SetLastError(0xdeadbeef);
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY | c.flags, c.format, 0, 0,
                             buf, 128, reinterpret_cast<va_list *>(const_cast<DWORD_PTR *>(args)));
    if (c.text) {
      EXPECT_EQ(c.text, U8(buf));
      EXPECT_EQ(winplat::FromUtf8(c.text).size(), n);
    } else {
      EXPECT_EQ(0u, n);
      EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
    }
  }
}

DWORD FormatWithList(WCHAR *buf, DWORD size, const WCHAR *format, ...) {
  va_list args;
  va_start(args, format);
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_STRING, format, 0, 0, buf, size, &args);
  va_end(args);
  return n;
}

DWORD FormatWithListA(char *buf, DWORD size, const char *format, ...) {
  va_list args;
  va_start(args, format);
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING, format, 0, 0, buf, size, &args);
  va_end(args);
  return n;
}

TEST_F(FormatMessageTest, InsertsFromAVaList) {
  WCHAR buf[64];
  EXPECT_EQ(18u, FormatWithList(buf, 64, u"%2 has %1!u! %3", 7u, u"printer", u"jobs"));
  EXPECT_EQ(u"printer has 7 jobs", std::u16string(buf));
  EXPECT_EQ(7u, FormatWithList(buf, 64, u"%1!I64d!", -123456LL));
  EXPECT_EQ(u"-123456", std::u16string(buf));
  char narrow[32];
  EXPECT_EQ(8u, FormatWithListA(narrow, 32, "%1 / %2!S!", "ab", u"\u00E9t\u00E9"));
  EXPECT_STREQ("ab / \xE9t\xE9", narrow);
}

TEST_F(FormatMessageTest, StarWidthsTakeTheFollowingArguments) {
  const DWORD_PTR args[] = {4, 2, reinterpret_cast<DWORD_PTR>(u"Bill"), reinterpret_cast<DWORD_PTR>(u"Bob"), 6,
                            reinterpret_cast<DWORD_PTR>(u"Bill")};
  WCHAR buf[64];
  EXPECT_EQ(15u, FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, u"%1!*.*s! %4 %5!*s!", 0,
                                0, buf, 64, reinterpret_cast<va_list *>(const_cast<DWORD_PTR *>(args))));
  EXPECT_EQ(u"  Bi Bob   Bill", std::u16string(buf));
}

TEST_F(FormatMessageTest, BuffersAndFlags) {
  WCHAR buf[8];
  SetLastError(0xdeadbeef);
  EXPECT_EQ(7u, FormatMessageW(FORMAT_MESSAGE_FROM_STRING, u"exactly", 0, 0, buf, 8, nullptr));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0u, FormatMessageW(FORMAT_MESSAGE_FROM_STRING, u"exactly", 0, 0, buf, 7, nullptr));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());

  LPWSTR allocated = reinterpret_cast<LPWSTR>(0x1);
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, ERROR_PATH_NOT_FOUND,
                           0, reinterpret_cast<LPWSTR>(&allocated), 0, nullptr);
  ASSERT_EQ(44u, n);
  ASSERT_NE(nullptr, allocated);
  EXPECT_EQ("The system cannot find the path specified.\r\n", U8(allocated));
  EXPECT_EQ(nullptr, LocalFree(allocated));
  allocated = reinterpret_cast<LPWSTR>(0x1);
  EXPECT_EQ(0u, FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, 0x12345, 0,
                               reinterpret_cast<LPWSTR>(&allocated), 0, nullptr));
  EXPECT_EQ(nullptr, allocated);

  static const struct {
    const char *name;
    DWORD flags;
    LPCVOID source;
    DWORD error;
  } errors[] = {
      {"no source", 0, u"x", ERROR_INVALID_PARAMETER},
      {"string and system", FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_SYSTEM, u"x", ERROR_INVALID_PARAMETER},
      {"null string", FORMAT_MESSAGE_FROM_STRING, nullptr, ERROR_INVALID_PARAMETER},
      {"module table", FORMAT_MESSAGE_FROM_HMODULE, nullptr, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"insert without arguments", FORMAT_MESSAGE_FROM_STRING, u"%1", ERROR_INVALID_PARAMETER},
  };
  for (const auto &e : errors) {
    SCOPED_TRACE(e.name);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(0u, FormatMessageW(e.flags, e.source, ERROR_ACCESS_DENIED, 0, buf, 8, nullptr));
    EXPECT_EQ(e.error, GetLastError());
  }
  // A module and the system: the system's text.
  WCHAR text[64];
  EXPECT_EQ(19u, FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED,
                                0, text, 64, nullptr));
}

}  // namespace
