// Modules: the search order, exports by name and ordinal, reference counts and DllMain, module
// handles and file names, data-file loads, and modules used by programs that know no platform.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "windows.h"
#include "winplat/debug.h"
#include "winplat/module.h"
#include "winplat/path.h"
#include "winplat/root.h"
#include "winplat/text.h"
#include "wintest/test_root.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;

std::u16string ModuleName(HMODULE module) {
  WCHAR buffer[MAX_PATH];
  DWORD n = GetModuleFileNameW(module, buffer, MAX_PATH);
  return std::u16string(buffer, n);
}

// Runs a program and gives its standard output.
std::string RunProgram(const std::vector<std::string> &args) {
  int out[2];
  if (pipe(out) != 0) return "pipe failed";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buf[512];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  if (err != 0) return "spawn failed";
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += "exit status " + std::to_string(status);
  return text;
}

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winplat::SetDebugOutputCapture([this](const std::string &text) {
      std::lock_guard<std::mutex> lock(debugLock_);
      debug_ += text;
    });
  }
  void TearDown() override { winplat::SetDebugOutputCapture(nullptr); }

  // Copies a fixture module or program into the root, under drive C:.
  void Install(const char *fixture, const std::string &relUnderC) {
    fs::path target = root_.HostPath(relUnderC);
    fs::create_directories(target.parent_path());
    fs::copy_file(wintest::BuildPath(std::string("modules/") + fixture), target, fs::copy_options::overwrite_existing);
  }
  std::string TakeDebug() {
    std::lock_guard<std::mutex> lock(debugLock_);
    return std::exchange(debug_, std::string());
  }

  wintest::TestRoot root_;
  std::mutex debugLock_;
  std::string debug_;
};

TEST_F(ModuleTest, LoadsByPathWithExportsAndReferenceCounts) {
  Install("probe.dll", "Program Files/Probe/probe.dll");
  const char16_t *path = u"C:\\Program Files\\Probe\\Probe.dll";
  HMODULE module = LoadLibraryW(path);
  ASSERT_NE(nullptr, module);
  EXPECT_EQ("probe: reason 1 exit 0\n", TakeDebug());
  EXPECT_EQ(path, ModuleName(module));

  auto instance = reinterpret_cast<HINSTANCE (*)()>(GetProcAddress(module, "ProbeInstance"));
  auto program = reinterpret_cast<HMODULE (*)()>(GetProcAddress(module, "ProbeProgram"));
  ASSERT_TRUE(instance && program);
  EXPECT_EQ(module, instance());
  EXPECT_EQ(GetModuleHandleW(nullptr), program());
  EXPECT_NE(module, program());

  static const struct {
    const char *what;
    LPCSTR name;
    int result;  // 0: not found
  } exports[] = {
      {"by name", "ProbeFirst", 1},
      {"by ordinal 1", MAKEINTRESOURCEA(1), 1},
      {"by ordinal 7", MAKEINTRESOURCEA(7), 7},
      {"ordinal not in the table", MAKEINTRESOURCEA(2), 0},
      {"unknown name", "ProbeNothing", 0},
      {"name case matters", "probefirst", 0},
      {"an export of a library the module uses", "GetModuleHandleW", 0},
  };
  for (const auto &e : exports) {
    SCOPED_TRACE(e.what);
    SetLastError(0xdeadbeef);
    auto fn = reinterpret_cast<int (*)()>(GetProcAddress(module, e.name));
    if (e.result) {
      ASSERT_NE(nullptr, fn);
      EXPECT_EQ(e.result, fn());
    } else {
      EXPECT_EQ(nullptr, fn);
      EXPECT_EQ(static_cast<DWORD>(ERROR_PROC_NOT_FOUND), GetLastError());
    }
  }

  static const char16_t *names[] = {u"probe", u"PROBE.DLL", u"c:\\program files\\probe\\probe.dll",
                                    u"C:\\Program Files\\Probe\\..\\Probe\\probe"};
  for (const char16_t *name : names) {
    SCOPED_TRACE(winplat::ToUtf8(name));
    EXPECT_EQ(module, GetModuleHandleW(name));
  }

  EXPECT_EQ(module, LoadLibraryW(u"probe.dll"));  // a bare name finds the loaded module
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(module, GetModuleHandleW(u"probe.dll"));
  EXPECT_EQ("", TakeDebug());
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ("probe: reason 0 exit 0\n", TakeDebug());
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, GetModuleHandleW(u"probe.dll"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(FreeLibrary(module));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
}

TEST_F(ModuleTest, BareNamesFollowTheSearchOrder) {
  static const struct {
    const char *what;
    std::vector<const char *> places;  // folders under C: holding a copy
    const char16_t *expected;
  } cases[] = {
      {"Windows folder", {"Windows"}, u"C:\\Windows\\probe.dll"},
      {"System32 before Windows", {"Windows", "Windows/System32"}, u"C:\\Windows\\System32\\probe.dll"},
      {"current directory before System32", {"Windows/System32", "Work"}, u"C:\\Work\\probe.dll"},
      {"Windows folder before PATH", {"Tools", "Windows"}, u"C:\\Windows\\probe.dll"},
      {"PATH folders in their order", {"Tools", "Tools/Bin"}, u"C:\\Tools\\Bin\\probe.dll"},
  };
  ASSERT_TRUE(SetEnvironmentVariableW(u"PATH", u"C:\\Windows\\System32;;\"C:\\Tools\\Bin\";C:\\Tools"));
  ASSERT_TRUE(fs::create_directories(root_.HostPath("Work")));
  winplat::SetCurrentDirectoryPath(u"C:\\Work");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    for (const char *place : c.places) Install("probe.dll", std::string(place) + "/probe.dll");
    HMODULE module = LoadLibraryW(u"probe");
    ASSERT_NE(nullptr, module);
    EXPECT_EQ(c.expected, ModuleName(module));
    EXPECT_TRUE(FreeLibrary(module));
    for (const char *place : c.places) fs::remove(root_.HostPath(std::string(place) + "/probe.dll"));
  }
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, LoadLibraryW(u"probe"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
}

TEST_F(ModuleTest, ProgramFolderComesFirst) {
  Install("loader.exe", "App/loader.exe");
  Install("probe.dll", "App/probe.dll");
  Install("probe.dll", "Windows/System32/probe.dll");
  EXPECT_EQ("program C:\\App\\loader.exe\nloaded C:\\App\\probe.dll\n",
            RunProgram({root_.HostPath("App/loader.exe"), "probe.dll"}));
}

TEST_F(ModuleTest, RootSettingMapsANameToAHostLibrary) {
  ASSERT_TRUE(winplat::SetRootSetting("ModuleMap.twain_32.dll", wintest::BuildPath("modules/probe.dll")));
  HMODULE module = LoadLibraryW(u"TWAIN_32.DLL");
  ASSERT_NE(nullptr, module);
  EXPECT_EQ(u"C:\\Windows\\System32\\TWAIN_32.DLL", ModuleName(module));
  EXPECT_EQ(module, GetModuleHandleW(u"twain_32"));
  EXPECT_NE(nullptr, GetProcAddress(module, MAKEINTRESOURCEA(1)));
  EXPECT_EQ(fs::canonical(wintest::BuildPath("modules/probe.dll")).string(),
            fs::canonical(winplat::ModuleHostPath(module)).string());
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModuleTest, SystemLibrariesOfThePlatformLoadByName) {
  // This program is not linked with the still-image library; it is there as System32 would hold it.
  HMODULE module = LoadLibraryW(u"STI.DLL");
  ASSERT_NE(nullptr, module);
  EXPECT_EQ(u"C:\\Windows\\System32\\STI.DLL", ModuleName(module));
  EXPECT_NE(nullptr, GetProcAddress(module, "StiCreateInstance"));
  EXPECT_EQ(module, LoadLibraryW(u"sti"));
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_TRUE(FreeLibrary(module));
  // Only plain names are looked up; one of no platform library is not found.
  for (LPCWSTR name : {u"nosuchlib.dll", u"st-i.dll", u"sti.exe"}) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(nullptr, LoadLibraryW(name)) << winplat::ToUtf8(name);
    EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
  }
}

TEST_F(ModuleTest, LoadFailures) {
  Install("refuse.dll", "Windows/System32/refuse.dll");
  Install("needs.dll", "Windows/System32/needs.dll");
  std::ofstream(root_.HostPath("Windows/System32/text.dll")) << "not a module\n";
  static const struct {
    const char *what;
    const char16_t *name;
    DWORD flags;
    DWORD error;
  } cases[] = {
      {"no such file", u"C:\\Windows\\nothing.dll", 0, ERROR_MOD_NOT_FOUND},
      {"no such folder", u"C:\\Nowhere\\nothing.dll", 0, ERROR_MOD_NOT_FOUND},
      {"bare name found nowhere", u"nothing", 0, ERROR_MOD_NOT_FOUND},
      {"not a module", u"text.dll", 0, ERROR_BAD_EXE_FORMAT},
      {"not a module, as data", u"text.dll", LOAD_LIBRARY_AS_DATAFILE, ERROR_BAD_EXE_FORMAT},
      {"an import is missing", u"needs.dll", 0, ERROR_PROC_NOT_FOUND},
      {"DllMain refuses", u"refuse.dll", 0, ERROR_DLL_INIT_FAILED},
      {"unknown flag", u"refuse.dll", 0x80000000, ERROR_INVALID_PARAMETER},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(nullptr, LoadLibraryExW(c.name, nullptr, c.flags));
    EXPECT_EQ(c.error, GetLastError());
  }
  EXPECT_NE(std::string::npos, TakeDebug().find("refuse: attach\nrefuse: detach\n"));
  EXPECT_EQ(nullptr, GetModuleHandleW(u"refuse.dll"));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, LoadLibraryW(nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());

  // Without resolving imports nor calling DllMain, both modules load.
  for (const char16_t *name : {u"needs.dll", u"refuse.dll"}) {
    HMODULE module = LoadLibraryExW(name, nullptr, DONT_RESOLVE_DLL_REFERENCES);
    EXPECT_NE(nullptr, module);
    EXPECT_TRUE(FreeLibrary(module));
  }
  EXPECT_EQ("", TakeDebug());
}

TEST_F(ModuleTest, DataFileLoadsGiveResourcesOnly) {
  Install("probe.dll", "Windows/System32/probe.dll");
  Install("loader.exe", "App/loader.exe");
  static const struct {
    const char16_t *name;
    DWORD flags;
    uintptr_t mark;
  } cases[] = {
      {u"probe.dll", LOAD_LIBRARY_AS_DATAFILE, 1},
      {u"probe.dll", LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE, 2},
      {u"C:\\App\\loader.exe", 0, 2},  // a program loads for its resources only
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(winplat::ToUtf8(c.name));
    HMODULE module = LoadLibraryExW(c.name, nullptr, c.flags);
    ASSERT_NE(nullptr, module);
    EXPECT_EQ(c.mark, reinterpret_cast<uintptr_t>(module) & 3);
    EXPECT_TRUE(LDR_IS_RESOURCE(module));
    if (c.flags) {
      auto *data = static_cast<const char *>(winplat::ModuleSymbol(module, "ProbeData"));
      ASSERT_NE(nullptr, data);
      EXPECT_STREQ("probe data bytes", data);
    }
    EXPECT_FALSE(winplat::ModuleHostPath(module).empty());
    SetLastError(0xdeadbeef);
    EXPECT_EQ(nullptr, GetProcAddress(module, "ProbeFirst"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
    WCHAR buffer[MAX_PATH];
    SetLastError(0xdeadbeef);
    EXPECT_EQ(0u, GetModuleFileNameW(module, buffer, MAX_PATH));
    EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
    EXPECT_TRUE(FreeLibrary(module));
  }
  EXPECT_EQ(nullptr, GetModuleHandleW(u"probe.dll"));
  EXPECT_EQ("", TakeDebug());  // nothing of the module ran
}

TEST_F(ModuleTest, ModuleFileNameBufferRules) {
  Install("probe.dll", "Windows/System32/probe.dll");
  HMODULE module = LoadLibraryW(u"probe.dll");
  ASSERT_NE(nullptr, module);
  const std::u16string full = u"C:\\Windows\\System32\\probe.dll";
  const DWORD len = static_cast<DWORD>(full.size());
  const struct {
    const char *what;
    DWORD size;
    DWORD result;
    DWORD error;  // 0xdeadbeef: left as it was
  } cases[] = {
      {"room for the terminator", len + 1, len, 0xdeadbeef},
      {"one short: truncated and terminated", len, len, ERROR_INSUFFICIENT_BUFFER},
      {"one character: only the terminator", 1, 1, ERROR_INSUFFICIENT_BUFFER},
      {"no room", 0, 0, ERROR_INSUFFICIENT_BUFFER},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<WCHAR> wide(len + 2, u'#');
    std::vector<char> narrow(len + 2, '#');
    SetLastError(0xdeadbeef);
    EXPECT_EQ(c.result, GetModuleFileNameW(module, wide.data(), c.size));
    EXPECT_EQ(c.error, GetLastError());
    SetLastError(0xdeadbeef);
    EXPECT_EQ(c.result, GetModuleFileNameA(module, narrow.data(), c.size));
    EXPECT_EQ(c.error, GetLastError());
    if (c.size > 0) {
      const DWORD kept = std::min(c.size - 1, len);
      EXPECT_EQ(full.substr(0, kept), std::u16string(wide.data()));
      EXPECT_EQ(winplat::ToUtf8(full.substr(0, kept)), std::string(narrow.data()));
    }
    EXPECT_EQ(u'#', wide[c.size]);  // nothing written past the buffer
    EXPECT_EQ('#', narrow[c.size]);
  }
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModuleTest, ProgramAndPlatformModules) {
  HMODULE program = GetModuleHandleW(nullptr);
  ASSERT_NE(nullptr, program);
  EXPECT_EQ(program, GetModuleHandleA(nullptr));
  // The test program lies outside the machine root: it is named as if it lay in System32.
  EXPECT_EQ(u"C:\\Windows\\System32\\kernel32_tests", ModuleName(nullptr));
  EXPECT_EQ(ModuleName(nullptr), ModuleName(program));

  // Programs look platform calls up by name in the Windows DLLs that hold them.
  HMODULE kernel32 = GetModuleHandleW(u"KERNEL32.DLL");
  ASSERT_NE(nullptr, kernel32);
  EXPECT_EQ(kernel32, LoadLibraryW(u"kernel32.dll"));
  EXPECT_EQ(reinterpret_cast<void *>(&GetModuleHandleW), reinterpret_cast<void *>(GetProcAddress(kernel32, "GetModuleHandleW")));
  EXPECT_EQ(u"C:\\Windows\\System32\\kernel32.dll", ModuleName(kernel32));
  EXPECT_TRUE(FreeLibrary(kernel32));
  EXPECT_EQ(kernel32, GetModuleHandleW(u"kernel32"));

  HMODULE fromAddress = nullptr;
  EXPECT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCWSTR>(&CreateFileMappingW), &fromAddress));
  EXPECT_EQ(kernel32, fromAddress);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                  nullptr, &fromAddress));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_EQ(nullptr, fromAddress);
}

TEST_F(ModuleTest, GetModuleHandleExCountsAndPins) {
  Install("probe.dll", "Windows/System32/probe.dll");
  HMODULE module = LoadLibraryW(u"probe.dll");
  ASSERT_NE(nullptr, module);
  HMODULE counted = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(0, u"probe.dll", &counted));
  EXPECT_EQ(module, counted);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(module, GetModuleHandleW(u"probe.dll"));  // the second reference holds it
  HMODULE pinned = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, u"probe.dll", &pinned));
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(module, GetModuleHandleW(u"probe.dll"));
  EXPECT_EQ("probe: reason 1 exit 0\n", TakeDebug());
}

// DLL_PROCESS_DETACH reaches modules still loaded when a program exits.
TEST_F(ModuleTest, ProcessExitDetachesLoadedModules) {
  Install("loader.exe", "App/loader.exe");
  Install("probe.dll", "App/probe.dll");
  const std::string log = root_.dir() + "/debug.txt";
  setenv("WIN_DEBUG_OUTPUT", log.c_str(), 1);
  std::string out = RunProgram({root_.HostPath("App/loader.exe"), "probe"});
  unsetenv("WIN_DEBUG_OUTPUT");
  EXPECT_EQ("program C:\\App\\loader.exe\nloaded C:\\App\\probe.dll\n", out);
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ("probe: reason 1 exit 0\nprobe: reason 0 exit 1\n", text);
}

// A module built on the platform works in a host program that never set the platform up.
TEST_F(ModuleTest, WorksInAProgramThatKnowsNoPlatform) {
  EXPECT_EQ("result 0\n", RunProgram({wintest::BuildPath("bin/fixture_foreign_host"), wintest::BuildPath("modules/probe.dll"),
                               "ProbeSelfTest"}));
}

}  // namespace
