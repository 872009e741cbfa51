// CString and CStringA: editing, searching, trimming, formatting, buffers, ANSI conversion and
// strings from resources.
#include <gtest/gtest.h>

#include <string>

#include "afxwin.h"
#include "test_ids.h"
#include "winplat/text.h"
#include "wintest/test_root.h"

namespace {

std::string U8(const CString &s) { return winplat::ToUtf8(s.GetString()); }

class StringTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

TEST_F(StringTest, ExtractsWithTheFrameworksClamping) {
  const CString s(_T("abcdef"));
  static const struct {
    const char *label;
    CString got;
    const char *want;
  } cases[] = {
      {"Mid from 2", s.Mid(2), "cdef"},
      {"Mid 2,3", s.Mid(2, 3), "cde"},
      {"Mid count past end", s.Mid(4, 10), "ef"},
      {"Mid negative first", s.Mid(-3, 2), "ab"},
      {"Mid negative count", s.Mid(1, -1), ""},
      {"Mid first past end", s.Mid(9), ""},
      {"Left 2", s.Left(2), "ab"},
      {"Left past end", s.Left(40), "abcdef"},
      {"Left negative", s.Left(-1), ""},
      {"Right 2", s.Right(2), "ef"},
      {"Right past end", s.Right(7), "abcdef"},
      {"SpanIncluding", CString(_T("aabxa")).SpanIncluding(_T("ab")), "aab"},
      {"SpanExcluding", CString(_T("key=value")).SpanExcluding(_T("=;")), "key"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.want, U8(c.got));
  }
}

TEST_F(StringTest, SearchesAndCompares) {
  const CString s(_T("C:\\Dir\\file.Name.txt"));
  EXPECT_EQ(2, s.Find(_T('\\')));
  EXPECT_EQ(6, s.Find(_T('\\'), 3));
  EXPECT_EQ(-1, s.Find(_T('\\'), 100));
  EXPECT_EQ(-1, s.Find(_T('\\'), -1));
  EXPECT_EQ(7, s.Find(_T("file")));
  EXPECT_EQ(3, s.Find(_T(""), 3));
  EXPECT_EQ(-1, s.Find(_T("file"), 8));
  EXPECT_EQ(16, s.ReverseFind(_T('.')));
  EXPECT_EQ(-1, s.ReverseFind(_T('?')));
  EXPECT_EQ(1, s.FindOneOf(_T(".:")));
  EXPECT_EQ(-1, s.FindOneOf(_T("?*")));

  EXPECT_EQ(0, CString(_T("Same")).Compare(_T("Same")));
  EXPECT_GT(0, CString(_T("ABC")).Compare(_T("abc")));
  EXPECT_EQ(0, CString(_T("ABC")).CompareNoCase(_T("abc")));
  EXPECT_LT(0, CString(_T("abd")).CompareNoCase(_T("ABC")));
  EXPECT_TRUE(CString(_T("x")) == _T("x"));
  EXPECT_TRUE(_T("x") == CString(_T("x")));
  EXPECT_TRUE(CString(_T("a")) < CString(_T("b")));
  EXPECT_TRUE(CString(_T("a")) != _T("b"));
}

TEST_F(StringTest, EditsInPlaceAndCounts) {
  CString s(_T("a-b-c--d"));
  EXPECT_EQ(4, s.Replace(_T('-'), _T('+')));
  EXPECT_EQ("a+b+c++d", U8(s));
  EXPECT_EQ(0, s.Replace(_T('+'), _T('+')));
  EXPECT_EQ(1, s.Replace(_T("++"), _T("--")));
  EXPECT_EQ("a+b+c--d", U8(s));
  EXPECT_EQ(2, s.Replace(_T("+"), _T("")));
  EXPECT_EQ("abc--d", U8(s));
  EXPECT_EQ(0, s.Replace(_T(""), _T("x")));
  EXPECT_EQ(2, s.Remove(_T('-')));
  EXPECT_EQ("abcd", U8(s));
  EXPECT_EQ(5, s.Insert(2, _T('X')));
  EXPECT_EQ(8, s.Insert(99, _T("YYY")));
  EXPECT_EQ(9, s.Insert(-5, _T("Z")));
  EXPECT_EQ("ZabXcdYYY", U8(s));
  EXPECT_EQ(6, s.Delete(6, 10));
  EXPECT_EQ(6, s.Delete(20));
  EXPECT_EQ(5, s.Delete(-2));
  EXPECT_EQ("abXcd", U8(s));
  s.SetAt(0, _T('A'));
  s.SetAt(40, _T('!'));  // outside: ignored
  EXPECT_EQ(_T('A'), s.GetAt(0));
  EXPECT_EQ(0, s.GetAt(5));
  EXPECT_EQ("AbXcd", U8(s));
  EXPECT_EQ("ABXCD", U8(CString(s).MakeUpper()));
  EXPECT_EQ("abxcd", U8(CString(s).MakeLower()));
  EXPECT_EQ("dcXbA", U8(CString(s).MakeReverse()));
  // Only A-Z change case, as in the C runtime's "C" locale.
  EXPECT_EQ("\xC3\xA9T\xC3\xA9", U8(CString(_T("\u00E9t\u00E9")).MakeUpper()));
}

TEST_F(StringTest, TrimsWhiteSpaceCharactersAndSets) {
  static const struct {
    const char *label;
    CString got;
    const char *want;
  } cases[] = {
      {"Trim", CString(_T(" \t x y \r\n")).Trim(), "x y"},
      {"TrimLeft", CString(_T("  x ")).TrimLeft(), "x "},
      {"TrimRight", CString(_T("  x ")).TrimRight(), "  x"},
      {"TrimRight char", CString(_T("path\\\\")).TrimRight(_T('\\')), "path"},
      {"TrimLeft char", CString(_T("00012")).TrimLeft(_T('0')), "12"},
      {"TrimRight set", CString(_T("value;, ;")).TrimRight(_T(" ;,")), "value"},
      {"Trim set", CString(_T("[[x]]")).Trim(_T("[]")), "x"},
      {"Trim all", CString(_T("   ")).Trim(), ""},
      {"empty set keeps", CString(_T(" a ")).Trim(_T("")), " a "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.want, U8(c.got));
  }
}

TEST_F(StringTest, TokenizeWalksAndEnds) {
  CString s(_T(";;a;bb;;c;"));
  std::string seen;
  int pos = 0;
  for (CString token = s.Tokenize(_T(";"), pos); pos != -1; token = s.Tokenize(_T(";"), pos)) seen += U8(token) + "|";
  EXPECT_EQ("a|bb|c|", seen);
  pos = 0;
  EXPECT_TRUE(CString(_T(";;;")).Tokenize(_T(";"), pos).IsEmpty());
  EXPECT_EQ(-1, pos);
  pos = -3;
  EXPECT_TRUE(s.Tokenize(_T(";"), pos).IsEmpty());
  EXPECT_EQ(-1, pos);
}

TEST_F(StringTest, FormatsWithTheRuntimesConversions) {
  CString s;
  s.Format(_T("%s=%d [%5.2f] %c %ls %hs %x"), _T("n"), -42, 3.14159, _T('Z'), _T("wide"), "narrow", 255);
  EXPECT_EQ("n=-42 [ 3.14] Z wide narrow ff", U8(s));
  s.AppendFormat(_T("/%03u"), 7u);
  EXPECT_EQ("n=-42 [ 3.14] Z wide narrow ff/007", U8(s));
  // The format may be the string itself.
  s = _T("<%s>");
  s.Format(s, _T("in"));
  EXPECT_EQ("<in>", U8(s));
  // A long result grows the buffer.
  CString longer;
  longer.Format(_T("%0500d"), 1);
  EXPECT_EQ(500, longer.GetLength());
  EXPECT_EQ(_T('1'), longer[499]);
  // An invalid format leaves the string empty.
  longer.Format(_T("%"));
  EXPECT_TRUE(longer.IsEmpty());
  CStringA a;
  a.Format("%s:%d", "ansi", 5);
  EXPECT_STREQ("ansi:5", a);
}

TEST_F(StringTest, BuffersAndAliasing) {
  CString s;
  LPTSTR buf = s.GetBuffer(10);
  lstrcpyW(buf, _T("hello"));
  s.ReleaseBuffer();
  EXPECT_EQ(5, s.GetLength());
  buf = s.GetBufferSetLength(3);
  buf[0] = 'H';
  s.ReleaseBuffer();
  EXPECT_EQ("Hel", U8(s));
  buf = s.GetBuffer(0);
  buf[1] = 0;
  s.ReleaseBuffer(-1);
  EXPECT_EQ("H", U8(s));
  s.GetBuffer(4);
  s.ReleaseBuffer(0);
  EXPECT_TRUE(s.IsEmpty());

  CString t(_T("abc"));
  t.Append(t);
  EXPECT_EQ("abcabc", U8(t));
  t = t.GetString() + 2;
  EXPECT_EQ("cabc", U8(t));
  t.Insert(1, t);
  EXPECT_EQ("ccabcabc", U8(t));
  t += t;
  EXPECT_EQ(16, t.GetLength());
  CString u = _T("x") + t.Left(2) + _T('y') + CString(_T('z'), 3);
  EXPECT_EQ("xccyzzz", U8(u));
  t.Empty();
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_EQ(0, static_cast<LPCTSTR>(t)[0]);
}

TEST_F(StringTest, ConvertsThroughTheAnsiCodePage) {
  CString wide("Caf\xE9");  // CP_ACP is Windows-1252
  EXPECT_EQ("Caf\xC3\xA9", U8(wide));
  CStringA narrow(_T("na\u00EFve"));
  EXPECT_STREQ("na\xEFve", narrow);
  CStringA fromWide = CStringA(wide);
  EXPECT_STREQ("Caf\xE9", fromWide);
  CString back(fromWide);
  EXPECT_EQ(wide, back);
  wide += "!";
  EXPECT_EQ("Caf\xC3\xA9!", U8(wide));
  EXPECT_EQ("AB", std::string(CStringA("ab").MakeUpper()));
}

TEST_F(StringTest, LoadsStringsFromTheCurrentResourceModule) {
  CString s(_T("unchanged"));
  EXPECT_FALSE(s.LoadString(9999));
  EXPECT_EQ("unchanged", U8(s));
  ASSERT_TRUE(s.LoadString(IDS_PLAIN));
  EXPECT_EQ("resource text", U8(s));
  // A MAKEINTRESOURCE pointer loads the string.
  EXPECT_EQ("resource text", U8(CString(MAKEINTRESOURCE(IDS_PLAIN))));
  CString f;
  f.Format(IDS_GREETING, _T("world"));
  EXPECT_EQ("Hello, world!", U8(f));
  CStringA a;
  ASSERT_TRUE(a.LoadString(IDS_FORMAT_NUMBER));
  EXPECT_STREQ("%d items", a);
  // Another resource module: no such strings there.
  HINSTANCE previous = AfxGetResourceHandle();
  HMODULE other = GetModuleHandleW(u"kernel32.dll");
  ASSERT_NE(nullptr, other);
  AfxSetResourceHandle(other);
  EXPECT_FALSE(s.LoadString(IDS_PLAIN));
  AfxSetResourceHandle(previous);
}

}  // namespace
