// The winreg tool: set, query, delete, export and import in the root named by WINROOT.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "reg_test_support.h"

namespace {

using regtest::Key;
using regtest::TextBytes;

struct ToolResult {
  int status = -1;
  std::string output;  // stdout and stderr
};

std::string Quote(const std::string &arg) {
  std::string out = "'";
  for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

ToolResult RunTool(const std::vector<std::string> &args) {
  std::string cmd = Quote(wintest::BuildPath("bin/winreg"));
  for (const std::string &a : args) cmd += " " + Quote(a);
  cmd += " 2>&1";
  ToolResult r;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

struct Expected {
  const WCHAR *name;
  DWORD type;
  std::vector<BYTE> data;
};

void ExpectKey(HKEY root, const WCHAR *path, const std::vector<Expected> &values) {
  Key k;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(root, path, 0, KEY_READ, k.put())) << winplat::ToUtf8(path);
  for (const Expected &e : values) {
    SCOPED_TRACE(winplat::ToUtf8(e.name));
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_EQ(ERROR_SUCCESS, regtest::ReadValue(k.get(), e.name, &type, &data));
    EXPECT_EQ(e.type, type);
    EXPECT_EQ(e.data, data);
  }
}

TEST(WinregToolTest, SetQueryAndDelete) {
  wintest::TestRoot root;
  static const struct {
    const char *type, *data;
    const WCHAR *name;
    DWORD expectedType;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"REG_SZ", "English", u"Language", REG_SZ, TextBytes(u"English")},
      {"REG_SZ", "hex:31,00,30,00", u"IP", REG_SZ, TextBytes(u"10", false)},
      {"REG_EXPAND_SZ", "%windir%", u"Path", REG_EXPAND_SZ, TextBytes(u"%windir%")},
      {"REG_MULTI_SZ", "a\\0b", u"List", REG_MULTI_SZ, TextBytes(std::u16string_view(u"a\0b\0", 4))},
      {"REG_DWORD", "0x0f", u"Flags", REG_DWORD, {15, 0, 0, 0}},
      {"REG_QWORD", "4294967296", u"Q", REG_QWORD, {0, 0, 0, 0, 1, 0, 0, 0}},
      {"REG_BINARY", "01,02,ff", u"Blob", REG_BINARY, {1, 2, 0xff}},
      {"7", "hex:", u"Nothing", REG_MULTI_SZ, {}},
      {"REG_SZ", "", u"", REG_SZ, TextBytes(u"")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type + std::string(" ") + c.data);
    ToolResult r = RunTool({"set", "HKLM\\SOFTWARE\\Model", winplat::ToUtf8(c.name), c.type, c.data});
    EXPECT_EQ(0, r.status) << r.output;
    ExpectKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Model", {{c.name, c.expectedType, c.bytes}});
  }
  ToolResult r = RunTool({"query", "hklm\\software\\model", "IP"});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("\"IP\"=str(1):\"10\"\n", r.output);
  r = RunTool({"query", "HKEY_LOCAL_MACHINE\\SOFTWARE"});
  EXPECT_EQ(0, r.status);
  EXPECT_NE(std::string::npos, r.output.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Model]\n")) << r.output;

  EXPECT_EQ(0, RunTool({"delete", "HKLM\\SOFTWARE\\Model", "IP"}).status);
  r = RunTool({"query", "HKLM\\SOFTWARE\\Model", "IP"});
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, r.output.find("not found")) << r.output;
  EXPECT_EQ(0, RunTool({"set", "HKLM\\SOFTWARE\\Model\\Sub", "v", "REG_DWORD", "1"}).status);
  EXPECT_EQ(0, RunTool({"delete", "HKLM\\SOFTWARE\\Model"}).status);
  Key k;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Model", 0, KEY_READ, k.put()));

  static const std::vector<std::string> bad[] = {
      {"set", "HKXX\\Software", "v", "REG_SZ", "x"}, {"set", "HKLM\\SOFTWARE\\M", "v", "REG_DWORD", "12x"},
      {"set", "HKLM\\SOFTWARE\\M", "v", "REG_WHAT", "1"}, {"set", "HKLM\\SOFTWARE\\M", "v", "REG_BINARY", "0g"},
      {"query"}, {"frobnicate", "HKLM"},
  };
  for (const auto &args : bad) EXPECT_NE(0, RunTool(args).status) << args[0];
}

TEST(WinregToolTest, ThirtyTwoBitViewOption) {
  wintest::TestRoot root;
  EXPECT_EQ(0, RunTool({"/reg:32", "set", "HKLM\\SOFTWARE\\Model", "Language", "REG_SZ", "English"}).status);
  ExpectKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Wow6432Node\\Model", {{u"Language", REG_SZ, TextBytes(u"English")}});
}

TEST(WinregToolTest, ExportAndImportKeepEveryByte) {
  std::vector<Expected> values = {
      {u"Language", REG_SZ, TextBytes(u"Русский")},
      {u"IP TIME", REG_SZ, TextBytes(u"123456", false)},
      {u"Odd", REG_SZ, {'a', 0, 'b'}},
      {u"List", REG_MULTI_SZ, TextBytes(std::u16string_view(u"x\0y z\0", 6))},
      {u"Blob", REG_BINARY, std::vector<BYTE>(300, 0x5a)},
      {u"Flags", REG_DWORD, {15, 0, 0, 0}},
      {u"Big", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
      {u"quote\"and\\slash", REG_EXPAND_SZ, TextBytes(u"line\nbreak")},
      {u"", REG_SZ, TextBytes(u"default")},
  };
  std::string file;
  {
    wintest::TestRoot source;
    file = std::filesystem::temp_directory_path().string() + "/winreg-export-" + std::to_string(getpid()) + ".reg";
    Key k, sub;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Model", 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, k.put(), nullptr));
    for (const Expected &e : values) ASSERT_EQ(ERROR_SUCCESS, regtest::SetBytes(k.get(), e.name, e.type, e.data));
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(k.get(), u"Printer\\Empty", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             sub.put(), nullptr));
    ToolResult r = RunTool({"export", "HKLM\\SOFTWARE\\Model", file});
    ASSERT_EQ(0, r.status) << r.output;
  }
  wintest::TestRoot target;
  ToolResult r = RunTool({"import", file});
  std::remove(file.c_str());
  ASSERT_EQ(0, r.status) << r.output;
  ExpectKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Model", values);
  Key k;
  EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Model\\Printer\\Empty", 0, KEY_READ, k.put()));
}

TEST(WinregToolTest, ImportDeletesAndReadsUtf16Files) {
  wintest::TestRoot root;
  ASSERT_EQ(0, RunTool({"set", "HKCU\\Software\\Old\\Sub", "v", "REG_DWORD", "1"}).status);
  ASSERT_EQ(0, RunTool({"set", "HKCU\\Software\\Keep", "gone", "REG_DWORD", "1"}).status);
  std::u16string text =
      u"\uFEFFWindows Registry Editor Version 5.00\r\n\r\n"
      u"[-HKEY_CURRENT_USER\\Software\\Old]\r\n\r\n"
      u"[HKEY_CURRENT_USER\\Software\\Keep]\r\n"
      u"\"gone\"=-\r\n"
      u"\"Name\"=\"Zoë\"\r\n"
      u"\"Bytes\"=hex(2):25,00,41,00,25,00,00,00\r\n";
  std::string file = root.dir() + "/utf16.reg";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(text.data()),
                                               static_cast<std::streamsize>(text.size() * 2));
  ToolResult r = RunTool({"import", file});
  ASSERT_EQ(0, r.status) << r.output;
  Key k;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Old", 0, KEY_READ, k.put()));
  ExpectKey(HKEY_CURRENT_USER, u"Software\\Keep",
            {{u"Name", REG_SZ, TextBytes(u"Zoë")}, {u"Bytes", REG_EXPAND_SZ, TextBytes(u"%A%")}});
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Keep", 0, KEY_READ, k.put()));
  DWORD size = 0;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(k.get(), u"gone", nullptr, nullptr, nullptr, &size));

  std::ofstream(file, std::ios::binary | std::ios::trunc)
      << "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\New]\n\"v\"=dword:xyz\n";
  r = RunTool({"import", file});
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, r.output.find("line 4")) << r.output;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\New", 0, KEY_READ, k.put()));
}

}  // namespace
