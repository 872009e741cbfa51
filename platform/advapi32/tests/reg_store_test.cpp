// Hive files: other processes' writes, concurrent writers, the readable text, damaged files.
#include <fstream>
#include <sstream>
#include <thread>

#include "reg_test_support.h"

namespace {

using regtest::Key;
using regtest::TextBytes;

std::string ReadFile(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void WriteFile(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

DWORD ReadDword(HKEY root, const WCHAR *path, const WCHAR *name) {
  Key k;
  DWORD value = 0, size = 4;
  if (RegOpenKeyExW(root, path, 0, KEY_READ, k.put()) ||
      RegQueryValueExW(k.get(), name, nullptr, nullptr, reinterpret_cast<BYTE *>(&value), &size))
    return 0xFFFFFFFF;
  return value;
}

LSTATUS WriteDword(HKEY root, const WCHAR *path, const WCHAR *name, DWORD value) {
  Key k;
  LSTATUS err = RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, k.put(), nullptr);
  return err ? err : RegSetValueExW(k.get(), name, 0, REG_DWORD, reinterpret_cast<BYTE *>(&value), 4);
}

TEST(RegStoreTest, ProcessesSeeEachOthersWrites) {
  wintest::TestRoot root;
  ASSERT_EQ(ERROR_SUCCESS, WriteDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Shared", u"FromParent", 1));
  Key open;  // a handle held across the other process's changes
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Shared", 0, KEY_READ, open.put()));
  EXPECT_EQ(1u, ReadDword(open.get(), nullptr, u"FromParent"));
  ASSERT_EQ(0, regtest::RunChild("RegStoreChild.ReadsAndWrites"));
  EXPECT_EQ(2u, ReadDword(open.get(), nullptr, u"FromChild"));
  EXPECT_EQ(0xFFFFFFFF, ReadDword(open.get(), nullptr, u"FromParent"));  // the child deleted it
  Key sub;
  EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(open.get(), u"ChildKey", 0, KEY_READ, sub.put()));
}

TEST(RegStoreChild, ReadsAndWrites) {
  REG_CHILD_ONLY();
  Key k;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Shared", 0, KEY_ALL_ACCESS, k.put()));
  EXPECT_EQ(1u, ReadDword(k.get(), nullptr, u"FromParent"));
  EXPECT_EQ(ERROR_SUCCESS, WriteDword(k.get(), nullptr, u"FromChild", 2));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueW(k.get(), u"FromParent"));
  Key sub;
  EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(k.get(), u"ChildKey", 0, nullptr, 0, KEY_READ, nullptr, sub.put(), nullptr));
}

constexpr int kWriters = 4;
constexpr int kValuesPerWriter = 40;

TEST(RegStoreTest, ConcurrentWritersLoseNothing) {
  wintest::TestRoot root;
  ASSERT_EQ(ERROR_SUCCESS, WriteDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Busy", u"start", 0));
  // Start every writer before waiting for any.
  std::vector<std::thread> threads;
  std::vector<int> results(kWriters, -1);
  for (int w = 0; w < kWriters; ++w)
    threads.emplace_back([w, &results] { results[w] = regtest::RunChild("RegStoreChild.WritesValues", {"REG_WRITER=" + std::to_string(w)}); });
  for (auto &t : threads) t.join();
  for (int w = 0; w < kWriters; ++w) EXPECT_EQ(0, results[w]) << "writer " << w;
  Key k;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Busy", 0, KEY_READ, k.put()));
  DWORD values = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(k.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                                            nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(static_cast<DWORD>(1 + kWriters * kValuesPerWriter), values);
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kValuesPerWriter; ++i) {
      std::u16string name = winplat::FromUtf8("w" + std::to_string(w) + "-" + std::to_string(i));
      EXPECT_EQ(static_cast<DWORD>(w * 1000 + i), ReadDword(k.get(), nullptr, name.c_str()));
    }
  }
}

TEST(RegStoreChild, WritesValues) {
  REG_CHILD_ONLY();
  int w = std::atoi(std::getenv("REG_WRITER"));
  for (int i = 0; i < kValuesPerWriter; ++i) {
    std::u16string name = winplat::FromUtf8("w" + std::to_string(w) + "-" + std::to_string(i));
    ASSERT_EQ(ERROR_SUCCESS, WriteDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Busy", name.c_str(), static_cast<DWORD>(w * 1000 + i)));
  }
}

TEST(RegStoreTest, HiveFilesAreReadableText) {
  wintest::TestRoot root(regtest::Settings{{"UserName", "Ivan"}});
  Key k;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Model", 0, nullptr, 0, KEY_ALL_ACCESS,
                                           nullptr, k.put(), nullptr));
  ASSERT_EQ(ERROR_SUCCESS, regtest::SetBytes(k.get(), u"Language", REG_SZ, TextBytes(u"English")));
  ASSERT_EQ(ERROR_SUCCESS, regtest::SetBytes(k.get(), u"IP", REG_SZ, TextBytes(u"10.0.0.7", false)));
  ASSERT_EQ(ERROR_SUCCESS, regtest::SetBytes(k.get(), u"Flags", REG_DWORD, {15, 0, 0, 0}));
  ASSERT_EQ(ERROR_SUCCESS, regtest::SetBytes(k.get(), u"Blob", REG_BINARY, {1, 2, 0xff}));
  ASSERT_EQ(ERROR_SUCCESS, RegFlushKey(k.get()));
  std::string text = ReadFile(root.dir() + "/registry/machine.reg");
  EXPECT_EQ(0u, text.find("Windows Registry Editor Version 5.00\n")) << text;
  EXPECT_NE(std::string::npos, text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Model]\n"
                                         "\"Language\"=\"English\"\n"
                                         "\"IP\"=str(1):\"10.0.0.7\"\n"
                                         "\"Flags\"=dword:0000000f\n"
                                         "\"Blob\"=hex:01,02,ff\n"))
      << text;
  ASSERT_EQ(ERROR_SUCCESS, WriteDword(HKEY_CURRENT_USER, u"Software\\Mine", u"v", 1));
  EXPECT_NE(std::string::npos, ReadFile(root.dir() + "/registry/user-Ivan.reg").find("[HKEY_USERS\\Ivan\\Software\\Mine]"));
  EXPECT_EQ(1u, ReadDword(HKEY_USERS, u"ivan\\Software\\Mine", u"v"));
}

TEST(RegStoreTest, EditedHiveFilesAreReadAgain) {
  wintest::TestRoot root;
  ASSERT_EQ(ERROR_SUCCESS, WriteDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Edit", u"v", 1));
  EXPECT_EQ(1u, ReadDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Edit", u"v"));
  std::string path = root.dir() + "/registry/machine.reg";
  WriteFile(path + ".new",
            "Windows Registry Editor Version 5.00\r\n"
            "; edited by hand, with CRLF line ends\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Edit]\r\n"
            "\"v\"=dword:00000002\r\n"
            "\"long\"=hex:01,02,\\\r\n"
            "  03\r\n");
  ASSERT_EQ(0, std::rename((path + ".new").c_str(), path.c_str()));
  EXPECT_EQ(2u, ReadDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Edit", u"v"));
  Key k;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Edit", 0, KEY_READ, k.put()));
  DWORD type;
  std::vector<BYTE> data;
  ASSERT_EQ(ERROR_SUCCESS, regtest::ReadValue(k.get(), u"long", &type, &data));
  EXPECT_EQ((std::vector<BYTE>{1, 2, 3}), data);
  // The built-in keys come back even when the file lacks them.
  EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Wow6432Node", 0, KEY_READ, k.put()));
}

TEST(RegStoreTest, DamagedHiveFilesAreRefusedAndKept) {
  static const struct {
    const char *what;
    const char *text;
  } cases[] = {
      {"no header", "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n"},
      {"REGEDIT4 header", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\n"},
      {"key line without ]", "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\SOFTWARE\n"},
      {"key of another hive", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Software]\n"},
      {"value before a key", "Windows Registry Editor Version 5.00\n\"v\"=dword:1\n"},
      {"unclosed text", "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\X]\n\"v\"=\"abc\n"},
      {"bad escape", "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\X]\n\"v\"=\"a\\qb\"\n"},
      {"bad dword", "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\X]\n\"v\"=dword:123456789\n"},
      {"bad hex", "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\X]\n\"v\"=hex:01,zz\n"},
      {"hex going past the end", "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\X]\n\"v\"=hex:01,\\\n"},
      {"unknown data", "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\X]\n\"v\"=word:1\n"},
      {"stray line", "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\X]\nv=1\n"},
      {"binary garbage", "\x01\x02\xff\xfe garbage"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    wintest::TestRoot root;
    std::string path = root.dir() + "/registry/machine.reg";
    WriteFile(path, c.text);
    Key k;
    EXPECT_EQ(ERROR_REGISTRY_CORRUPT, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, k.put()));
    EXPECT_EQ(ERROR_REGISTRY_CORRUPT, WriteDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\X", u"v", 1));
    EXPECT_EQ(c.text, ReadFile(path));
    EXPECT_EQ(ERROR_SUCCESS, WriteDword(HKEY_CURRENT_USER, u"Software\\X", u"v", 1));  // other hives work on
  }
}

}  // namespace
