// Script handling: preprocessing, source encodings, rejected scripts, the table and the tool.
#include <sys/wait.h>

#include <cstdio>
#include <cstring>

#include "host_files.h"
#include "rc_test_util.h"
#include "winplat/resource_table.h"
#include "wintest/test_root.h"

namespace {

using winrc::ResId;

class ScriptTest : public ::testing::Test {
 protected:
  rctest::ScratchDir dir_;
};

std::u16string FirstString(const winrc::Compilation &c, uint16_t block = 1) {
  std::vector<uint8_t> data = rctest::DataOf(c, 6, block);
  for (size_t at = 0; at + 2 <= data.size();) {
    uint32_t n = rctest::Le16(data, at);
    if (n) {
      std::u16string s;
      for (uint32_t i = 0; i < n; ++i) s += static_cast<char16_t>(rctest::Le16(data, at + 2 + 2 * i));
      return s;
    }
    at += 2;
  }
  return u"<none>";
}

TEST_F(ScriptTest, HeadersGiveDefinesAndConditionsSelectText) {
  dir_.Write("inc/Resource.h", R"(
// Only the directives of a header count; C declarations are skipped.
typedef struct { int a; } IGNORED;
#define IDS_FIRST 1
#define IDS_SUM (IDS_FIRST + 1)
#define PICK(a, b) b
#ifdef APSTUDIO_INVOKED
#define IDS_FIRST 999
#endif
)");
  winrc::CompileOptions options;
  options.includeDirs.push_back(dir_.dir() + "/inc");
  options.defines.emplace_back("X64", "");
  static const struct {
    const char *body;
    const char16_t *text;
  } cases[] = {
      {"#if 0\nIDS_FIRST \"no\"\n#else\nIDS_FIRST \"yes\"\n#endif", u"yes"},
      {"#ifdef X64\nIDS_FIRST \"x64\"\n#else\nIDS_FIRST \"x86\"\n#endif", u"x64"},
      {"#ifndef RC_INVOKED\nIDS_FIRST \"no\"\n#elif defined(_WIN32) && IDS_SUM == 2\nIDS_FIRST \"elif\"\n#endif",
       u"elif"},
      {"#define TEXT_OF_ONE \"macro\"\nIDS_FIRST TEXT_OF_ONE", u"macro"},
      {"PICK(IDS_SUM, IDS_FIRST) PICK(\"a\", \"b\")", u"b"},
      {"#if 1\n#if 0\n#error not here\n#endif\nIDS_SUM - 1 \"nested\"\n#endif", u"nested"},
      {"/* block\n comment */ IDS_FIRST // line comment\n \"after comments\"", u"after comments"},
      {"IDS_FIRST \"line \\\n spliced\"", u"line  spliced"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.body);
    std::string script = std::string("#include \"resource.h\"\nSTRINGTABLE\nBEGIN\n") + c.body + "\nEND\n";
    winrc::Compilation compiled = rctest::Compile(dir_, script, options);
    EXPECT_EQ(std::u16string(c.text), FirstString(compiled));
  }
}

TEST_F(ScriptTest, SourceEncodings) {
  const std::string script = "STRINGTABLE { 1, \"\xC3\xA9t\xC3\xA9\" }\n";
  winrc::Compilation utf8 = rctest::Compile(dir_, script);
  EXPECT_EQ(u"\u00e9t\u00e9", FirstString(utf8));
  winrc::Compilation bom = rctest::Compile(dir_, "\xEF\xBB\xBF" + script);
  EXPECT_EQ(u"\u00e9t\u00e9", FirstString(bom));
  std::string utf16 = "\xFF\xFE";
  for (char16_t c : std::u16string(u"STRINGTABLE { 1, \"\u00e9t\u00e9\" }\n")) {
    utf16 += static_cast<char>(c & 0xFF);
    utf16 += static_cast<char>(c >> 8);
  }
  dir_.Write("wide.rc", utf16);
  winrc::Compilation wide = winrc::CompileScript(dir_.dir() + "/wide.rc", {});
  EXPECT_EQ(u"\u00e9t\u00e9", FirstString(wide));
}

// Bad scripts fail with the file and line of the fault and a message that says what is wrong.
TEST_F(ScriptTest, BadScriptsAreRejectedWithTheirLine) {
  dir_.Write("bad.ico", "not an icon");
  static const struct {
    const char *script;
    int line;
    const char *message;
  } cases[] = {
      {"1 DIALOGEX 0, 0, 1, 1\nBEGIN\n  LTEXT \"a\", IDC_MISSING, 0, 0, 1, 1\nEND", 3, "'IDC_MISSING' is not defined"},
      {"STRINGTABLE\nBEGIN\n  1 \"open", 3, "unterminated string"},
      {"STRINGTABLE\nBEGIN\n  1 \"a\"\n", 3, "missing END"},
      {"STRINGTABLE\nBEGIN\n  1 \"a\"\n  1 \"b\"\nEND", 4, "string id 1 is already defined at test.rc:4"},
      {"5 RCDATA { 1 }\n\n5 RCDATA { 2 }", 3, "already defined at test.rc:2"},
      {"1 DIALOGEX 0, 0, 1, 1\nBEGIN\n  SLIDER 1, 0, 0, 1, 1\nEND", 3, "unknown control statement 'SLIDER'"},
      {"\n1 MENU\nBEGIN\nEND", 2, "MENU resources are not supported"},
      {"1 BITMAP \"missing.bmp\"", 1, "cannot find file 'missing.bmp'"},
      {"1 ICON \"bad.ico\"", 1, "is not an icon file"},
      {"#if 1\n1 RCDATA { 1 }\n", 1, "#if without #endif"},
      {"#endif", 1, "#endif without #if"},
      {"\n#error stop here", 2, "#error stop here"},
      {"1 RCDATA { 1 }\n2 RCDATA { \"\xff\" }", 2, "not valid UTF-8"},
      {"1 RCDATA { 4 / (2 - 2) }", 1, "division by zero"},
      {"#include \"nowhere.h\"", 1, "cannot find include file 'nowhere.h'"},
      {"STRINGTABLE { 70000 \"x\" }", 1, "does not fit in 16 bits"},
      {"1 DIALOG 0, 0, 1, 1, 5\nBEGIN\nEND", 1, "a help id needs DIALOGEX"},
      {"1 DIALOG 0, 0, 1, 1\nFONT 8, \"X\", 700\nBEGIN\nEND", 2, "takes only a point size and a typeface"},
      {"1 DIALOGEX 0, 0, 1, 1\nBEGIN\n  PUSHBUTTON \"a\" 1, 0, 0\nEND", 3, "expected ','"},
      {"1 VERSIONINFO\nFILEVERSION 1\nBEGIN\n  VALUE \"A\", \"x\", 1\nEND", 4, "either strings or numbers"},
      {"/* open comment\n", 1, "unterminated comment"},
      {"1 RCDATA { @ }", 1, "unexpected character '@'"},
      {"#define F(a) a\n1 RCDATA { F(1, 2) }", 2, "takes 1 arguments"},
      {"#include <windows.h>\n1 RCDATA { WS_CHILD }\n2 RCDATA { WIN_CONCAT_(1, 2) }", 3,
       "macro WIN_CONCAT_ cannot be used here"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.script);
    std::string error = rctest::CompileFailure(dir_, std::string("#include <windows.h>\n") + c.script);
    EXPECT_NE(std::string::npos, error.find("test.rc:" + std::to_string(c.line + 1) + ": error: ")) << error;
    EXPECT_NE(std::string::npos, error.find(c.message)) << error;
  }
}

TEST_F(ScriptTest, TableIsSortedAlignedAndSelfContained) {
  winrc::Compilation c = rctest::Compile(dir_, R"(
2 RCDATA { "b" }
"ZED" RCDATA { "c" }
1 RCDATA { "abc" }
"ALPHA" 7 { "d" }
LANGUAGE 7, 1
1 RCDATA { "de" }
)");
  std::vector<uint8_t> table = winrc::BuildTable(c.resources);
  ASSERT_GE(table.size(), 16u);
  EXPECT_EQ(0, std::memcmp(table.data(), winplat::kResourceTableMagic, 8));
  EXPECT_EQ(table.size(), rctest::Le32(table, 8));
  ASSERT_EQ(5u, rctest::Le32(table, 12));
  struct Row {
    uint32_t type, name, language;
  };
  std::vector<Row> rows;
  for (size_t i = 0; i < 5; ++i) {
    size_t e = 16 + 20 * i;
    rows.push_back({rctest::Le32(table, e), rctest::Le32(table, e + 4), rctest::Le32(table, e + 8)});
    uint32_t offset = rctest::Le32(table, e + 12), size = rctest::Le32(table, e + 16);
    EXPECT_EQ(0u, offset % 8);
    EXPECT_LE(offset + size, table.size());
  }
  auto nameAt = [&](uint32_t field) {
    std::u16string s;
    for (size_t at = field & ~winplat::kResourceNameIsString; rctest::Le16(table, at); at += 2)
      s += static_cast<char16_t>(rctest::Le16(table, at));
    return s;
  };
  // Types 7 then 10; within type 10, names before ordinals, then ordinals by number, then language.
  EXPECT_EQ(7u, rows[0].type);
  EXPECT_EQ(u"ALPHA", nameAt(rows[0].name));
  EXPECT_EQ(10u, rows[1].type);
  EXPECT_EQ(u"ZED", nameAt(rows[1].name));
  EXPECT_EQ(1u, rows[2].name);
  EXPECT_EQ(0x407u, rows[2].language);
  EXPECT_EQ(1u, rows[3].name);
  EXPECT_EQ(0x409u, rows[3].language);
  EXPECT_EQ(2u, rows[4].name);
}

// The tool fails the build with the script's line on stderr and leaves no output behind.
TEST_F(ScriptTest, ToolReportsErrorsAndWritesSourceAndDepfile) {
  std::string winrc = wintest::BuildPath("bin/winrc");
  std::string bad = dir_.Write("bad.rc", "STRINGTABLE\nBEGIN\n  1 NOT_DEFINED\nEND\n");
  std::string out = dir_.dir() + "/out.cpp";
  std::string command = winrc + " -o " + out + " " + bad + " 2>" + dir_.dir() + "/err.txt";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(1, WEXITSTATUS(status));
  std::string err;
  ASSERT_TRUE(winrc::host::ReadFile(dir_.dir() + "/err.txt", &err));
  EXPECT_NE(std::string::npos, err.find("bad.rc:3: error: expected a string")) << err;
  EXPECT_FALSE(std::filesystem::exists(out));

  dir_.Write("inc/ids.h", "#define IDS_A 5\n");
  std::string good = dir_.Write("good.rc", "#include \"ids.h\"\nSTRINGTABLE { IDS_A \"five\" }\n");
  command = winrc + " -I " + dir_.dir() + "/inc --depfile " + out + ".d -o " + out + " " + good;
  ASSERT_EQ(0, std::system(command.c_str()));
  std::string source, deps;
  ASSERT_TRUE(winrc::host::ReadFile(out, &source));
  EXPECT_NE(std::string::npos, source.find("section(\".winrsrc\")"));
  EXPECT_NE(std::string::npos, source.find("winplat_resources["));
  ASSERT_TRUE(winrc::host::ReadFile(out + ".d", &deps));
  EXPECT_EQ(0u, deps.find(out + ":"));
  EXPECT_NE(std::string::npos, deps.find("good.rc"));
  EXPECT_NE(std::string::npos, deps.find("inc/ids.h"));
}

}  // namespace
