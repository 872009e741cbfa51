// SetupCFG.xml as a file: loading by path, the program's own copy (ending the process when it is
// missing or broken) and the copy for the uninstaller.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "setup_config.h"
#include "test_programs.h"
#include "wintest/test_root.h"

namespace {

const char kConfig[] = R"(<SERTUP_INFO>
  <MODEL><Model_Info type="3">TAMREL QUIVENT lumora 4K90MF</Model_Info></MODEL>
  <CreateFolder><Folder><Dir>TAMREL</Dir><Dir>TQ4K90</Dir></Folder><uisname>Sweep</uisname></CreateFolder>
</SERTUP_INFO>)";

bool WriteWindowsFile(const WideString &path, const std::string &text, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
  CloseHandle(file);
  return ok;
}

std::string ReadWindowsFile(const WideString &path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  char buffer[4096];
  DWORD got = 0;
  ReadFile(file, buffer, sizeof(buffer), &got, nullptr);
  CloseHandle(file);
  return std::string(buffer, got);
}

WideString ProgramFolder() {
  WCHAR path[1024];
  DWORD n = GetModuleFileNameW(nullptr, path, 1024);
  WideString folder(path, n);
  return folder.substr(0, folder.find_last_of(TEXT('\\')));
}

TEST(ConfigFile, LoadsWellFormedFilesOnly) {
  wintest::TestRoot root;
  ASSERT_TRUE(WriteWindowsFile(TEXT("C:\\good.xml"), kConfig));
  ASSERT_TRUE(WriteWindowsFile(TEXT("C:\\broken.xml"), "<SERTUP_INFO><MODEL></SERTUP_INFO>"));
  ASSERT_TRUE(WriteWindowsFile(TEXT("C:\\empty.xml"), ""));
  static const struct {
    const WCHAR *path;
    bool loads;
  } cases[] = {
      {TEXT("C:\\good.xml"), true},
      {TEXT("C:\\broken.xml"), false},
      {TEXT("C:\\empty.xml"), false},
      {TEXT("C:\\missing.xml"), false},
      {TEXT("C:\\"), false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(NarrowUtf8(c.path));
    ASSERT_TRUE(LoadSetupConfigText(kConfig, sizeof(kConfig) - 1));
    EXPECT_EQ(c.loads, LoadSetupConfigFile(c.path));
    // A failed load leaves no document behind.
    WideString model;
    EXPECT_EQ(c.loads, GetCfgText(TEXT("/SERTUP_INFO/MODEL/Model_Info"), model));
    EXPECT_EQ(c.loads ? WideString(TEXT("TAMREL QUIVENT lumora 4K90MF")) : WideString(), model);
  }
}

// Runs in the child process only: loads the configuration beside the program and prints its model.
TEST(ConfigFileChild, LoadsBesideTheProgram) {
  if (!std::getenv("SETUP_CONFIG_CHILD")) GTEST_SKIP() << "runs as a child of ConfigFile.ProgramEndsWithoutItsConfiguration";
  LoadSetupConfig();
  WideString model;
  GetCfgText(TEXT("/SERTUP_INFO/MODEL/Model_Info"), model);
  std::printf("model=%s\n", NarrowUtf8(model).c_str());
}

TEST(ConfigFile, ProgramEndsWithoutItsConfiguration) {
  wintest::TestRoot root;
  // The test program itself, started from a package folder of the root.
  const std::string program = root.HostPath("Package/setup_tests");
  setuptest::CopyHostFile("/proc/self/exe", program);
  const std::string debug = root.dir() + "/debug.txt";
  static const struct {
    const char *what;
    const char *config;  // nullptr: no file
    int exitCode;
  } cases[] = {
      {"no SetupCFG.xml", nullptr, 1},
      {"a broken SetupCFG.xml", "<SERTUP_INFO>", 1},
      {"a good SetupCFG.xml", kConfig, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(root.HostPath("Package/SetupCFG.xml"));
    std::filesystem::remove(debug);
    if (c.config) {
      ASSERT_TRUE(WriteWindowsFile(TEXT("C:\\Package\\SetupCFG.xml"), c.config));
    }
    setuptest::ProgramRun run = setuptest::RunProgram(
        {program, "--gtest_filter=ConfigFileChild.LoadsBesideTheProgram"},
        {{"SETUP_CONFIG_CHILD", "1"}, {"WINROOT", root.dir()}, {"WIN_DEBUG_OUTPUT", debug}}, 60);
    EXPECT_EQ(c.exitCode, run.exitCode);
    std::string output = setuptest::ReadHostFile(debug);
    if (c.exitCode) {
      EXPECT_NE(std::string::npos, output.find("XMLload fail"));
      EXPECT_EQ(std::string::npos, run.output.find("model="));
    } else {
      EXPECT_EQ(std::string::npos, output.find("XMLload fail"));
      EXPECT_NE(std::string::npos, run.output.find("model=TAMREL QUIVENT lumora 4K90MF"));
    }
  }
}

TEST(ConfigFile, CopyForTheUninstallerReplacesAReadOnlyCopyTheSecondTime) {
  wintest::TestRoot root;
  const WideString source = ProgramFolder() + TEXT("\\SetupCFG.xml");
  ASSERT_TRUE(WriteWindowsFile(source, kConfig));
  ASSERT_TRUE(LoadSetupConfigFile(source.c_str()));
  WCHAR system[MAX_PATH];
  WideString folder(system, GetSystemDirectoryW(system, MAX_PATH));
  for (const WCHAR *level : {TEXT("\\TAMREL"), TEXT("\\TQ4K90"), TEXT("\\Sweep")}) {
    folder += level;
    CreateDirectoryW(folder.c_str(), nullptr);
  }
  const WideString destination = folder + TEXT("\\SetupCFG.xml");

  CopySetupConfig();
  EXPECT_EQ(std::string(kConfig), ReadWindowsFile(destination));

  ASSERT_TRUE(SetFileAttributesW(destination.c_str(), FILE_ATTRIBUTE_NORMAL));
  ASSERT_TRUE(WriteWindowsFile(destination, "old", FILE_ATTRIBUTE_READONLY));
  CopySetupConfig();
  EXPECT_EQ("old", ReadWindowsFile(destination));
  EXPECT_EQ(0u, GetFileAttributesW(destination.c_str()) & FILE_ATTRIBUTE_READONLY);
  CopySetupConfig();
  EXPECT_EQ(std::string(kConfig), ReadWindowsFile(destination));
}

}  // namespace
