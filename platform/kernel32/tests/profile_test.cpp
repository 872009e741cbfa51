// INI files: Windows' reading rules, the copy and size rules, numbers, and writes that keep the
// file's encoding and layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "windows.h"
#include "winplat/path.h"
#include "wintest/test_root.h"

namespace {

std::string Narrow(const char16_t *s) {
  std::string out;
  for (; s && *s; ++s) out += *s < 0x80 ? static_cast<char>(*s) : '?';
  return s ? out : "NULL";
}

class ProfileTest : public ::testing::Test {
 protected:
  void WriteHost(const std::string &relUnderC, const std::string &bytes) {
    std::ofstream(root_.HostPath(relUnderC), std::ios::binary) << bytes;
  }
  std::string ReadHost(const std::string &relUnderC) {
    std::ifstream in(root_.HostPath(relUnderC), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::u16string Get(LPCWSTR app, LPCWSTR key, LPCWSTR def, LPCWSTR file, DWORD *ret = nullptr) {
    WCHAR buf[512];
    DWORD n = GetPrivateProfileStringW(app, key, def, buf, ARRAYSIZE(buf), file);
    if (ret) *ret = n;
    return std::u16string(buf, n);
  }
  wintest::TestRoot root_;
};

const char kScanIni[] =
    "; written by the installer\r\n"
    "[TWAIN]\r\n"
    "File Prefix = zvr8N20  \r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Mismatch=\"abc'\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    "Dup=first\r\n"
    "dup=second\r\n"
    "\t Indented Key  =  v = w \r\n"
    "Umlaut=Gr\xFC\xDF" "e\r\n"
    "\r\n"
    "[ Other Section ]\n"
    "key=other\n"
    "[Numbers]\r\n"
    "Dec=42\r\nNeg=-7\r\nHex=0x1A\r\nTail=12abc\r\nWord=abc\r\nBlankValue=\r\nPlus=+3\r\nQuotedNum='9'\r\n";

TEST_F(ProfileTest, ReadingRules) {
  WriteHost("Windows/scan.ini", kScanIni);
  static const struct {
    const char16_t *app, *key, *def, *expected;
    DWORD error;  // 0: not checked
  } cases[] = {
      {u"TWAIN", u"File Prefix", u"", u"zvr8N20", 0},
      {u"twain", u"FILE PREFIX", u"", u"zvr8N20", 0},
      {u"TWAIN", u"Quoted", u"", u"  spaced  ", 0},
      {u"TWAIN", u"Single", u"", u"x", 0},
      {u"TWAIN", u"Mismatch", u"", u"\"abc'", 0},
      {u"TWAIN", u"Empty", u"dflt", u"", 0},
      {u"TWAIN", u"NoEquals", u"dflt", u"dflt", 0},
      {u"TWAIN", u"Dup", u"", u"first", 0},
      {u"TWAIN", u"Indented Key", u"", u"v = w", 0},
      {u"TWAIN", u"Umlaut", u"", u"Grüße", 0},
      {u"Other Section", u"KEY", u"", u"other", 0},
      {u"TWAIN", u"Missing", u"def  ", u"def", ERROR_FILE_NOT_FOUND},
      {u"TWAIN", u"Missing", nullptr, u"", ERROR_FILE_NOT_FOUND},
      {u"NoSection", u"key", u" d ", u" d", ERROR_FILE_NOT_FOUND},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(Narrow(c.key));
    SetLastError(0xdeadbeef);
    DWORD ret = 0;
    EXPECT_EQ(c.expected, Get(c.app, c.key, c.def, u"scan.ini", &ret));
    EXPECT_EQ(std::u16string(c.expected).size(), ret);
    if (c.error) {
      EXPECT_EQ(c.error, GetLastError());
    }
  }
}

TEST_F(ProfileTest, ListsOfSectionsAndKeys) {
  WriteHost("Windows/scan.ini", kScanIni);
  DWORD ret;
  std::u16string sections = Get(nullptr, u"ignored", u"x", u"scan.ini", &ret);
  EXPECT_EQ(std::u16string(u"TWAIN\0Other Section\0Numbers\0", 28), sections);
  EXPECT_EQ(28u, ret);
  std::u16string keys = Get(u"other section", nullptr, u"x", u"scan.ini", &ret);
  EXPECT_EQ(std::u16string(u"key\0", 4), keys);
  EXPECT_EQ(std::u16string(u"", 0), Get(u"NoSection", nullptr, u"x", u"scan.ini"));

  WCHAR buf[64];
  GetPrivateProfileStringW(u"TWAIN", nullptr, u"", buf, ARRAYSIZE(buf), u"scan.ini");
  EXPECT_EQ(std::u16string(u"File Prefix"), buf);
  EXPECT_EQ(std::u16string(u"Quoted"), buf + 12);

  WCHAR entries[64];
  ret = GetPrivateProfileSectionW(u"Other Section", entries, ARRAYSIZE(entries), u"scan.ini");
  EXPECT_EQ(std::u16string(u"key=other\0", 10), std::u16string(entries, ret));
  EXPECT_EQ(0, entries[ret]);
}

TEST_F(ProfileTest, CopiesAreCutToTheBuffer) {
  WriteHost("Windows/scan.ini", kScanIni);
  static const struct {
    const char *name;
    const char16_t *app, *key;
    DWORD size, ret;
    const char16_t *expected;  // |ret| characters, then the NULs the rules put after them
    size_t expectedLength;
  } cases[] = {
      {"text fits", u"TWAIN", u"File Prefix", 8, 7, u"zvr8N20\0", 8},
      {"text cut", u"TWAIN", u"File Prefix", 4, 3, u"zvr\0", 4},
      {"text in one", u"TWAIN", u"File Prefix", 1, 0, u"\0", 1},
      {"default cut", u"TWAIN", u"Missing", 3, 2, u"de\0", 3},
      {"sections fit", nullptr, nullptr, 29, 28, u"TWAIN\0Other Section\0Numbers\0\0", 29},
      {"sections cut", nullptr, nullptr, 10, 8, u"TWAIN\0Ot\0\0", 10},
      {"sections in two", nullptr, nullptr, 2, 0, u"\0\0", 2},
      {"keys cut", u"Other Section", nullptr, 4, 2, u"ke\0\0", 4},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    WCHAR buf[64];
    for (auto &ch : buf) ch = u'#';
    EXPECT_EQ(c.ret, GetPrivateProfileStringW(c.app, c.key, u"def", buf, c.size, u"scan.ini"));
    EXPECT_EQ(std::u16string(c.expected, c.expectedLength), std::u16string(buf, c.expectedLength));
    EXPECT_EQ(u'#', buf[c.size]);
  }
  EXPECT_EQ(0u, GetPrivateProfileStringW(u"TWAIN", u"File Prefix", u"", nullptr, 0, u"scan.ini"));
}

TEST_F(ProfileTest, Numbers) {
  WriteHost("Windows/scan.ini", kScanIni);
  static const struct {
    const char16_t *key;
    INT def;
    INT expected;
  } cases[] = {
      {u"Dec", 5, 42},      {u"Neg", 5, -7},       {u"Hex", 5, 26},        {u"Tail", 5, 12},
      {u"Word", 5, 0},      {u"BlankValue", 5, 5}, {u"Missing", -3, -3},   {u"Plus", 5, 3},
      {u"QuotedNum", 5, 9},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(Narrow(c.key));
    EXPECT_EQ(c.expected, static_cast<INT>(GetPrivateProfileIntW(u"Numbers", c.key, c.def, u"scan.ini")));
  }
  EXPECT_EQ(42u, GetPrivateProfileIntA("numbers", "dec", 0, "scan.ini"));
  EXPECT_EQ(3u, GetPrivateProfileIntW(u"Numbers", u"Dec", 3, u"absent.ini"));
}

TEST_F(ProfileTest, WhereTheFileIs) {
  WriteHost("Windows/win.ini", "[W]\r\nk=windows\r\n");
  WriteHost("Users/Public/here.ini", "[W]\r\nk=public\r\n");
  WriteHost("here.ini", "[W]\r\nk=root\r\n");
  winplat::SetCurrentDirectoryPath(u"C:\\Users");
  static const struct {
    const char16_t *file;
    const char16_t *expected;
  } cases[] = {
      {nullptr, u"windows"},
      {u"WIN.INI", u"windows"},
      {u"C:\\Windows\\win.ini", u"windows"},
      {u"Public\\here.ini", u"public"},
      {u"\\here.ini", u"root"},
      {u"here.ini", u"none"},  // a bare name is looked for in the Windows folder only
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(Narrow(c.file));
    EXPECT_EQ(c.expected, Get(u"W", u"k", u"none", c.file));
  }
  SetLastError(0xdeadbeef);
  EXPECT_EQ(u"", Get(nullptr, nullptr, u"x", u"absent.ini"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST_F(ProfileTest, WritesKeepLayoutAndEncoding) {
  static const struct {
    const char *name;
    bool exists;
    std::string before;
    const char16_t *app, *key, *value;
    std::string after;
  } cases[] = {
      {"new file", false, "", u"Sec", u"a", u"1", "[Sec]\r\na=1\r\n"},
      {"new key after the last one", true, "; c\r\n[Sec]\r\na=1\r\n\r\n[Next]\r\nb=2", u"sec", u" n ", u"v",
       "; c\r\n[Sec]\r\na=1\r\nn=v\r\n\r\n[Next]\r\nb=2\r\n"},
      {"replace keeps the key's spelling", true, "[Sec]\nKeyName = old \nz=1\n", u"SEC", u"keyname", u" new",
       "[Sec]\r\nKeyName= new\r\nz=1\r\n"},
      {"new section at the end", true, "[A]\r\nx=1\r\n", u"B", u"y", u"2", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
      {"delete key", true, "[A]\r\nx=1\r\ny=2\r\n", u"a", u"X", nullptr, "[A]\r\ny=2\r\n"},
      {"delete missing key", true, "[A]\r\nx=1\r\n", u"A", u"none", nullptr, "[A]\r\nx=1\r\n"},
      {"delete section", true, "[A]\r\nx=1\r\n; note\r\n[B]\r\ny=2\r\n", u"A", nullptr, nullptr,
       "[B]\r\ny=2\r\n"},
      {"ANSI stays ANSI", true, "[A]\r\nx=1\r\n", u"A", u"x", u"Grüße", "[A]\r\nx=Gr\xFC\xDF" "e\r\n"},
      {"UTF-16 stays UTF-16", true, std::string("\xFF\xFE[\0A\0]\0\r\0\n\0", 12), u"A", u"k", u"é",
       std::string("\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0\xE9\0\r\0\n\0", 22)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(root_.HostPath("Windows/w.ini"));
    if (c.exists) WriteHost("Windows/w.ini", c.before);
    ASSERT_TRUE(WritePrivateProfileStringW(c.app, c.key, c.value, u"w.ini"));
    EXPECT_EQ(c.after, ReadHost("Windows/w.ini"));
  }
  // Nothing of the temporary file is left beside it.
  int files = 0;
  for (const auto &e : std::filesystem::directory_iterator(root_.HostPath("Windows")))
    files += e.path().filename().string().rfind("w.ini", 0) == 0;
  EXPECT_EQ(1, files);
}

TEST_F(ProfileTest, NewFileTakesUtf16WhenTheTextIsNotAnsi) {
  ASSERT_TRUE(WritePrivateProfileStringW(u"Язык", u"Имя", u"Иван", u"ru.ini"));
  std::string bytes = ReadHost("Windows/ru.ini");
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ("\xFF\xFE", bytes.substr(0, 2));
  EXPECT_EQ(u"Иван", Get(u"язык", u"имя", u"", u"ru.ini"));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Язык", u"Second", u"2", u"ru.ini"));
  EXPECT_EQ("\xFF\xFE", ReadHost("Windows/ru.ini").substr(0, 2));
  EXPECT_EQ(u"Иван", Get(u"язык", u"имя", u"", u"ru.ini"));
}

TEST_F(ProfileTest, ReadsUtf8AndBigEndianFiles) {
  WriteHost("Windows/u8.ini", "\xEF\xBB\xBF[S]\nk=\xD0\x96\n");
  WriteHost("Windows/be.ini", std::string("\xFE\xFF\0[\0S\0]\0\n\0k\0=\x04\x16", 16));
  EXPECT_EQ(u"Ж", Get(u"S", u"k", u"", u"u8.ini"));
  EXPECT_EQ(u"Ж", Get(u"S", u"k", u"", u"be.ini"));
}

TEST_F(ProfileTest, WriteFailures) {
  static const struct {
    const char *name;
    const char16_t *app, *key, *value, *file;
    DWORD error;
  } cases[] = {
      {"no section", nullptr, u"k", u"v", u"w.ini", ERROR_FILE_NOT_FOUND},
      {"line break in value", u"S", u"k", u"a\r\nb=c", u"w.ini", ERROR_INVALID_PARAMETER},
      {"line break in section", u"S]\n[T", u"k", u"v", u"w.ini", ERROR_INVALID_PARAMETER},
      {"missing folder", u"S", u"k", u"v", u"C:\\NoSuchFolder\\w.ini", ERROR_PATH_NOT_FOUND},
      {"leaves the root", u"S", u"k", u"v", u"C:\\..\\..\\w.ini", ERROR_ACCESS_DENIED},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(WritePrivateProfileStringW(c.app, c.key, c.value, c.file));
    EXPECT_EQ(c.error, GetLastError());
  }
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, u"w.ini"));  // the flush request
  EXPECT_FALSE(std::filesystem::exists(root_.HostPath("Windows/w.ini")));
}

TEST_F(ProfileTest, AnsiForms) {
  ASSERT_TRUE(WritePrivateProfileStringA("Sec", "Name", "J\xFCrgen", "a.ini"));
  EXPECT_EQ("[Sec]\r\nName=J\xFCrgen\r\n", ReadHost("Windows/a.ini"));
  char buf[16];
  EXPECT_EQ(6u, GetPrivateProfileStringA("sec", "name", "", buf, sizeof buf, "a.ini"));
  EXPECT_STREQ("J\xFCrgen", buf);
  EXPECT_EQ(3u, GetPrivateProfileStringA("sec", "name", "", buf, 4, "a.ini"));
  EXPECT_STREQ("J\xFCr", buf);
  EXPECT_EQ(4u, GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, "a.ini"));
  EXPECT_EQ(0, memcmp("Sec\0\0", buf, 5));
  ASSERT_TRUE(WritePrivateProfileStringA("Sec", nullptr, nullptr, "a.ini"));
  EXPECT_EQ("", ReadHost("Windows/a.ini"));
}

}  // namespace
