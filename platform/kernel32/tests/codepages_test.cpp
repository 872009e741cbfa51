// Code page conversions: tables, UTF-8 validity, buffer sizes, argument errors and the machine's pages.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "windows.h"
#include "winplat/debug.h"
#include "wintest/test_root.h"

namespace {

std::string Hex(const std::string &bytes) {
  std::string out;
  char b[4];
  for (unsigned char c : bytes) {
    snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  return out;
}

class CodePageTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

TEST_F(CodePageTest, SingleBytePagesRoundTripEveryByte) {
  static const struct {
    UINT cp;
    unsigned char byte;
    WCHAR wide;
  } known[] = {
      {1252, 0x80, 0x20AC}, {1252, 0x81, 0x0081}, {1252, 0x8D, 0x008D}, {1252, 0x8F, 0x008F},
      {1252, 0x90, 0x0090}, {1252, 0x9D, 0x009D}, {1252, 0x9F, 0x0178}, {1252, 0xE9, 0x00E9},
      {437, 0x01, 0x0001},  {437, 0x82, 0x00E9},  {437, 0x9B, 0x00A2},  {437, 0xB0, 0x2591},
      {437, 0xE1, 0x00DF},  {437, 0xFF, 0x00A0},  {1250, 0xA5, 0x0104}, {1250, 0x81, 0x0081},
      {1251, 0xC0, 0x0410}, {1251, 0xFF, 0x044F}, {1251, 0x98, 0x0098}, {1251, 0xB9, 0x2116},
  };
  for (UINT cp : {1252u, 437u, 1250u, 1251u}) {
    SCOPED_TRACE(cp);
    EXPECT_TRUE(IsValidCodePage(cp));
    char bytes[256];
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<char>(i);
    WCHAR wide[256];
    SetLastError(0xdeadbeef);
    ASSERT_EQ(256, MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes, 256, wide, 256));
    for (const auto &k : known)
      if (k.cp == cp) {
        EXPECT_EQ(k.wide, wide[k.byte]) << "byte " << int(k.byte);
      }
    char back[256];
    BOOL used = TRUE;
    ASSERT_EQ(256, WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, wide, 256, back, 256, nullptr, &used));
    EXPECT_FALSE(used);
    EXPECT_EQ(0, memcmp(bytes, back, 256));
  }
}

TEST_F(CodePageTest, Utf8DecodingOfIllFormedInput) {
  static const struct {
    const char *name;
    const char *bytes;
    std::u16string lenient;  // without MB_ERR_INVALID_CHARS
    bool valid;
  } cases[] = {
      {"ascii", "abc", u"abc", true},
      {"two three four", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00E9\u20AC\U0001F600", true},
      {"lone continuation", "a\x80z", u"a\uFFFDz", false},
      {"overlong C0", "\xC0\xAF", u"\uFFFD\uFFFD", false},
      {"overlong E0", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", false},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
      {"truncated three", "\xE2\x82z", u"\uFFFDz", false},
      {"truncated at end", "x\xF0\x9F\x98", u"x\uFFFD", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
      {"F5 lead", "\xF5\x80", u"\uFFFD\uFFFD", false},
      {"highest", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    int len = static_cast<int>(strlen(c.bytes));
    WCHAR out[16] = {};
    SetLastError(0xdeadbeef);
    int n = MultiByteToWideChar(CP_UTF8, 0, c.bytes, len, out, 16);
    EXPECT_EQ(std::u16string(out, n > 0 ? n : 0), c.lenient);
    EXPECT_EQ(static_cast<int>(c.lenient.size()), MultiByteToWideChar(CP_UTF8, 0, c.bytes, len, nullptr, 0));
    SetLastError(0xdeadbeef);
    n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes, len, out, 16);
    if (c.valid) {
      EXPECT_EQ(static_cast<int>(c.lenient.size()), n);
    } else {
      EXPECT_EQ(0, n);
      EXPECT_EQ(ERROR_NO_UNICODE_TRANSLATION, GetLastError());
    }
  }
}

TEST_F(CodePageTest, Utf8EncodingOfLoneSurrogates) {
  const WCHAR pair[] = {0xD83D, 0xDE00, 0};
  const WCHAR lone[] = {u'a', 0xDC00, u'b', 0};
  char out[16] = {};
  EXPECT_EQ(5, WideCharToMultiByte(CP_UTF8, 0, pair, -1, out, 16, nullptr, nullptr));
  EXPECT_EQ("\xF0\x9F\x98\x80", std::string(out));
  EXPECT_EQ(6, WideCharToMultiByte(CP_UTF8, 0, lone, -1, out, 16, nullptr, nullptr));
  EXPECT_EQ("a\xEF\xBF\xBD" "b", std::string(out));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, out, 16, nullptr, nullptr));
  EXPECT_EQ(ERROR_NO_UNICODE_TRANSLATION, GetLastError());
}

TEST_F(CodePageTest, BufferSizeRules) {
  static const struct {
    const char *name;
    UINT cp;
    int srcLen;  // of "h\u00E9llo" (5 characters)
    int cap;
    int result;
    DWORD error;
  } cases[] = {
      {"1252 size of counted", 1252, 5, 0, 5, 0xdeadbeef},
      {"1252 size with NUL", 1252, -1, 0, 6, 0xdeadbeef},
      {"1252 exact fit without NUL", 1252, 5, 5, 5, 0xdeadbeef},
      {"1252 NUL does not fit", 1252, -1, 5, 0, ERROR_INSUFFICIENT_BUFFER},
      {"1252 too small", 1252, 5, 2, 0, ERROR_INSUFFICIENT_BUFFER},
      {"utf8 size of counted", CP_UTF8, 5, 0, 6, 0xdeadbeef},
      {"utf8 size with NUL", CP_UTF8, -1, 0, 7, 0xdeadbeef},
      {"utf8 exact fit", CP_UTF8, -1, 7, 7, 0xdeadbeef},
      {"utf8 sequence not split", CP_UTF8, 5, 2, 0, ERROR_INSUFFICIENT_BUFFER},
  };
  const WCHAR wide[] = u"h\u00E9llo";
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string narrow = c.cp == CP_UTF8 ? "h\xC3\xA9llo" : "h\xE9llo";
    // Wide to narrow.
    std::vector<char> out(16, '#');
    SetLastError(0xdeadbeef);
    EXPECT_EQ(c.result, WideCharToMultiByte(c.cp, 0, wide, c.srcLen, c.cap ? out.data() : nullptr, c.cap, nullptr,
                                            nullptr));
    EXPECT_EQ(c.error, GetLastError());
    if (c.result && c.cap) {
      EXPECT_EQ(0, memcmp(out.data(), narrow.c_str(), c.result));
    }
    EXPECT_EQ('#', out[c.cap]) << "wrote past the buffer";
    // Narrow to wide: the same wide text has 5 characters in either page.
    int narrowLen = c.srcLen < 0 ? -1 : static_cast<int>(narrow.size());
    int wideResult = c.srcLen < 0 ? 6 : 5;
    std::vector<WCHAR> wout(16, u'#');
    SetLastError(0xdeadbeef);
    int n = MultiByteToWideChar(c.cp, 0, narrow.c_str(), narrowLen, c.cap ? wout.data() : nullptr, c.cap);
    if (c.cap == 0 || c.cap >= wideResult) {
      EXPECT_EQ(wideResult, n);
      EXPECT_EQ(0xdeadbeefu, GetLastError());
      if (c.cap) {
        EXPECT_EQ(0, memcmp(wout.data(), wide, wideResult * sizeof(WCHAR)));
      }
    } else {
      EXPECT_EQ(0, n);
      EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    }
    EXPECT_EQ(u'#', wout[c.cap]) << "wrote past the buffer";
  }
}

TEST_F(CodePageTest, ArgumentAndFlagErrors) {
  static WCHAR w[8];
  static char a[8];
  static BOOL used;
  static const struct {
    const char *name;
    int (*call)();
    DWORD error;
  } cases[] = {
      {"mb null source", [] { return MultiByteToWideChar(CP_ACP, 0, nullptr, 1, w, 8); }, ERROR_INVALID_PARAMETER},
      {"mb zero length", [] { return MultiByteToWideChar(CP_ACP, 0, "a", 0, w, 8); }, ERROR_INVALID_PARAMETER},
      {"mb negative capacity", [] { return MultiByteToWideChar(CP_ACP, 0, "a", 1, w, -1); },
       ERROR_INVALID_PARAMETER},
      {"mb null buffer with capacity", [] { return MultiByteToWideChar(CP_ACP, 0, "a", 1, nullptr, 8); },
       ERROR_INVALID_PARAMETER},
      {"mb same buffer", [] { return MultiByteToWideChar(CP_ACP, 0, a, 1, reinterpret_cast<LPWSTR>(a), 4); },
       ERROR_INVALID_PARAMETER},
      {"mb unknown page", [] { return MultiByteToWideChar(932, 0, "a", 1, w, 8); }, ERROR_INVALID_PARAMETER},
      {"mb utf8 glyph flag", [] { return MultiByteToWideChar(CP_UTF8, MB_USEGLYPHCHARS, "a", 1, w, 8); },
       ERROR_INVALID_FLAGS},
      {"mb composite and precomposed",
       [] { return MultiByteToWideChar(1252, MB_PRECOMPOSED | MB_COMPOSITE, "a", 1, w, 8); }, ERROR_INVALID_FLAGS},
      {"mb unknown flag", [] { return MultiByteToWideChar(1252, 0x100, "a", 1, w, 8); }, ERROR_INVALID_FLAGS},
      {"wc null source", [] { return WideCharToMultiByte(CP_ACP, 0, nullptr, 1, a, 8, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wc zero length", [] { return WideCharToMultiByte(CP_ACP, 0, u"a", 0, a, 8, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wc negative capacity", [] { return WideCharToMultiByte(CP_ACP, 0, u"a", 1, a, -1, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wc null buffer with capacity",
       [] { return WideCharToMultiByte(CP_ACP, 0, u"a", 1, nullptr, 8, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
      {"wc utf8 default char", [] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, a, 8, "?", nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wc utf8 used flag", [] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, a, 8, nullptr, &used); },
       ERROR_INVALID_PARAMETER},
      {"wc utf8 best-fit flag",
       [] { return WideCharToMultiByte(CP_UTF8, WC_NO_BEST_FIT_CHARS, u"a", 1, a, 8, nullptr, nullptr); },
       ERROR_INVALID_FLAGS},
      {"wc 1252 invalid-chars flag",
       [] { return WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, u"a", 1, a, 8, nullptr, nullptr); },
       ERROR_INVALID_FLAGS},
      {"wc unknown page", [] { return WideCharToMultiByte(65007, 0, u"a", 1, a, 8, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(0, c.call());
    EXPECT_EQ(c.error, GetLastError());
  }
}

TEST_F(CodePageTest, DefaultCharAndBestFit) {
  static const struct {
    const char *name;
    UINT cp;
    std::u16string text;
    DWORD flags;
    const char *defaultChar;
    std::string bytes;
    BOOL used;
  } cases[] = {
      {"exact", 1252, u"\u20AC\u00E9", 0, nullptr, "\x80\xE9", FALSE},
      {"latin best fit", 1252, u"\u0100\u0107", 0, nullptr, "Ac", FALSE},
      {"full-width best fit", 1252, u"\uFF21\uFF41", 0, nullptr, "Aa", FALSE},
      {"no best fit", 1252, u"\u0100x", WC_NO_BEST_FIT_CHARS, nullptr, "?x", TRUE},
      {"no mapping at all", 1252, u"\u4E2D", 0, nullptr, "?", TRUE},
      {"caller's default", 1252, u"\u4E2D", 0, "*", "*", TRUE},
      {"437 quotes best fit", 437, u"\u201Cq\u201D", 0, nullptr, "\"q\"", FALSE},
      {"437 euro unmapped", 437, u"\u20AC", 0, nullptr, "?", TRUE},
      {"437 glyph best fit", 437, u"\u263A", 0, nullptr, "\x01", FALSE},
      {"1250 has the letter", 1250, u"\u0104", WC_NO_BEST_FIT_CHARS, nullptr, "\xA5", FALSE},
      {"1251 cyrillic", 1251, u"\u0416", 0, nullptr, "\xC6", FALSE},
      {"surrogate pair", 1252, u"\U0001F600", 0, nullptr, "??", TRUE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    char out[16] = {};
    BOOL used = 7;
    SetLastError(0xdeadbeef);
    int n = WideCharToMultiByte(c.cp, c.flags, c.text.data(), static_cast<int>(c.text.size()), out, 16,
                                c.defaultChar, &used);
    EXPECT_EQ(Hex(c.bytes), Hex(std::string(out, n > 0 ? n : 0)));
    EXPECT_EQ(c.used, used);
    EXPECT_EQ(0xdeadbeefu, GetLastError());
  }
}

TEST_F(CodePageTest, GlyphCharsOf437) {
  WCHAR out[4];
  ASSERT_EQ(3, MultiByteToWideChar(437, MB_USEGLYPHCHARS, "\x01\x7F" "a", 3, out, 4));
  EXPECT_EQ(0x263A, out[0]);
  EXPECT_EQ(0x2302, out[1]);
  EXPECT_EQ(u'a', out[2]);
  ASSERT_EQ(1, MultiByteToWideChar(437, 0, "\x01", 1, out, 4));
  EXPECT_EQ(0x0001, out[0]);
}

TEST_F(CodePageTest, DefaultMachinePages) {
  EXPECT_EQ(1252u, GetACP());
  EXPECT_EQ(437u, GetOEMCP());
  EXPECT_FALSE(IsValidCodePage(CP_ACP));
  EXPECT_FALSE(IsValidCodePage(932));
  EXPECT_TRUE(IsValidCodePage(CP_UTF8));
  WCHAR w[2];
  ASSERT_EQ(1, MultiByteToWideChar(CP_ACP, 0, "\x80", 1, w, 2));
  EXPECT_EQ(0x20AC, w[0]);
  ASSERT_EQ(1, MultiByteToWideChar(CP_OEMCP, 0, "\x80", 1, w, 2));
  EXPECT_EQ(0x00C7, w[0]);
  ASSERT_EQ(1, MultiByteToWideChar(CP_THREAD_ACP, 0, "\x80", 1, w, 2));
  EXPECT_EQ(0x20AC, w[0]);
}

TEST(CodePageSettingsTest, RootSettingsChooseThePages) {
  static const struct {
    const char *acp;
    const char *oemcp;
    UINT wantAcp;
    UINT wantOem;
  } cases[] = {
      {"1251", "1252", 1251, 1252},
      {"1250", "437", 1250, 437},
      {"932", "x", 1252, 437},  // unsupported pages fall back to the defaults
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.acp);
    wintest::TestRoot root({{"ACP", c.acp}, {"OEMCP", c.oemcp}});
    EXPECT_EQ(c.wantAcp, GetACP());
    EXPECT_EQ(c.wantOem, GetOEMCP());
    WCHAR w[2];
    ASSERT_EQ(1, MultiByteToWideChar(CP_ACP, 0, "\xC0", 1, w, 2));
    WCHAR expect;
    ASSERT_EQ(1, MultiByteToWideChar(c.wantAcp, 0, "\xC0", 1, &expect, 1));
    EXPECT_EQ(expect, w[0]);
  }
}

TEST(CodePageSettingsTest, OutputDebugStringAConvertsFromTheAnsiPage) {
  wintest::TestRoot root(std::map<std::string, std::string>{{"ACP", "1251"}});
  std::vector<std::string> seen;
  winplat::SetDebugOutputCapture([&](const std::string &s) { seen.push_back(s); });
  OutputDebugStringA("\xC0\xC1 ok");
  winplat::SetDebugOutputCapture(nullptr);
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("\xD0\x90\xD0\x91 ok", seen[0]);
}

}  // namespace
