// GetFileVersionInfoSizeW, GetFileVersionInfoW and VerQueryValueW on module files in the root.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "windows.h"
#include "wintest/test_root.h"

namespace {

namespace fs = std::filesystem;

class FileVersionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test program carries a VERSIONINFO; a copy of it stands for an installed module.
    fs::copy_file("/proc/self/exe", root_.HostPath("Windows/System32/fixture.dll"));
  }
  std::vector<uint8_t> Info(LPCWSTR file) {
    DWORD handle = 0xdeadbeef;
    DWORD size = GetFileVersionInfoSizeW(file, &handle);
    EXPECT_EQ(0u, handle);
    std::vector<uint8_t> data(size);
    if (size) {
      EXPECT_TRUE(GetFileVersionInfoW(file, 0, size, data.data()));
    }
    return data;
  }
  wintest::TestRoot root_;
};

TEST_F(FileVersionTest, QueriesFixedInfoTranslationsAndStrings) {
  std::vector<uint8_t> info = Info(u"C:\\Windows\\System32\\FIXTURE.dll");
  ASSERT_FALSE(info.empty());

  LPVOID value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), u"\\", &value, &length));
  ASSERT_EQ(sizeof(VS_FIXEDFILEINFO), length);
  const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(value);
  EXPECT_EQ(static_cast<DWORD>(VS_FFI_SIGNATURE), fixed->dwSignature);
  EXPECT_EQ(0x00010002u, fixed->dwFileVersionMS);
  EXPECT_EQ(0x00030004u, fixed->dwFileVersionLS);
  EXPECT_EQ(0x00050006u, fixed->dwProductVersionMS);
  EXPECT_EQ(static_cast<DWORD>(VFT_DLL), fixed->dwFileType);

  ASSERT_TRUE(VerQueryValueW(info.data(), u"\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(4u, length);  // bytes
  const auto *pair = static_cast<const WORD *>(value);
  EXPECT_EQ(0x0409, pair[0]);
  EXPECT_EQ(1200, pair[1]);

  static const struct {
    const char16_t *path;
    const char16_t *text;
  } strings[] = {
      {u"\\StringFileInfo\\040904b0\\FileVersion", u"1.2.3.4"},
      {u"\\stringfileinfo\\040904B0\\companyname", u"Fixture Company"},
      {u"StringFileInfo\\040904b0\\ProductName", u"Fixture"},
  };
  for (const auto &s : strings) {
    SCOPED_TRACE(std::string(s.path, s.path + std::char_traits<char16_t>::length(s.path)));
    ASSERT_TRUE(VerQueryValueW(info.data(), s.path, &value, &length));
    EXPECT_EQ(std::char_traits<char16_t>::length(s.text) + 1, length);  // characters, with the NUL
    EXPECT_EQ(std::u16string(s.text), std::u16string(static_cast<const WCHAR *>(value)));
  }

  for (LPCWSTR missing : {u"\\StringFileInfo\\040704b0\\FileVersion", u"\\StringFileInfo\\040904b0\\Comments",
                          u"\\Nothing"}) {
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(VerQueryValueW(info.data(), missing, &value, &length));
    EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND), GetLastError());
  }
}

TEST_F(FileVersionTest, FilesWithoutVersionInformation) {
  std::ofstream(root_.HostPath("Windows/notes.txt")) << "just text, not a module";
  fs::copy_file(wintest::BuildPath("lib/libkernel32.so"), root_.HostPath("Windows/plain.dll"));
  fs::copy_file(wintest::BuildPath("modules/resfixture.dll"), root_.HostPath("Windows/resfixture.dll"));
  {
    // The first 4 KB of a module: its section headers are gone.
    std::ifstream in("/proc/self/exe", std::ios::binary);
    std::vector<char> head(4096);
    in.read(head.data(), head.size());
    std::ofstream(root_.HostPath("Windows/cut.dll"), std::ios::binary).write(head.data(), head.size());
  }
  static const struct {
    const char16_t *file;
    DWORD error;
  } cases[] = {
      {u"C:\\Windows\\missing.dll", ERROR_FILE_NOT_FOUND},
      {u"C:\\Windows\\notes.txt", ERROR_RESOURCE_DATA_NOT_FOUND},
      {u"C:\\Windows\\plain.dll", ERROR_RESOURCE_DATA_NOT_FOUND},
      {u"C:\\Windows\\cut.dll", ERROR_RESOURCE_DATA_NOT_FOUND},
      {u"C:\\Windows\\resfixture.dll", ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.file, c.file + std::char_traits<char16_t>::length(c.file)));
    DWORD handle = 0xdeadbeef;
    SetLastError(0xdeadbeef);
    EXPECT_EQ(0u, GetFileVersionInfoSizeW(c.file, &handle));
    EXPECT_EQ(c.error, GetLastError());
    EXPECT_EQ(0u, handle);
    uint8_t buffer[64];
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(GetFileVersionInfoW(c.file, 0, sizeof buffer, buffer));
    EXPECT_EQ(c.error, GetLastError());
  }
}

// A short buffer gets the start of the data; queries then find only what was copied.
TEST_F(FileVersionTest, ShortBuffersAndMalformedBlocks) {
  std::vector<uint8_t> full = Info(u"C:\\Windows\\System32\\fixture.dll");
  ASSERT_GT(full.size(), 120u);
  std::vector<uint8_t> part(120, 0xCC);
  ASSERT_TRUE(GetFileVersionInfoW(u"C:\\Windows\\System32\\fixture.dll", 0, part.size(), part.data()));
  LPVOID value = nullptr;
  UINT length = 0;
  EXPECT_TRUE(VerQueryValueW(part.data(), u"\\", &value, &length));
  EXPECT_FALSE(VerQueryValueW(part.data(), u"\\StringFileInfo\\040904b0\\FileVersion", &value, &length));
  EXPECT_FALSE(VerQueryValueW(part.data(), u"\\VarFileInfo\\Translation", &value, &length));

  static const struct {
    const char *label;
    std::vector<uint8_t> block;
  } bad[] = {
      {"zero length", {0, 0, 0, 0, 0, 0, 0, 0}},
      {"key without end", {12, 0, 0, 0, 1, 0, 'A', 0, 'B', 0, 'C', 0}},
      {"child longer than parent", {24, 0, 0, 0, 1, 0, 'A', 0, 0, 0, 0, 0, 200, 0, 0, 0, 1, 0, 'B', 0, 0, 0, 0, 0}},
  };
  for (const auto &b : bad) {
    SCOPED_TRACE(b.label);
    std::vector<uint8_t> block = b.block;
    EXPECT_FALSE(VerQueryValueW(block.data(), u"\\B", &value, &length));
  }
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetFileVersionInfoW(u"C:\\Windows\\System32\\fixture.dll", 0, 0, part.data()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

}  // namespace
