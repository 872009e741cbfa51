// CommandLineToArgvW's quote and backslash rules, and GetCommandLineW of a program the host started.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <vector>

#include "windows.h"
#include "shellapi.h"
#include "wintest/test_root.h"

extern char **environ;

namespace {

std::vector<std::u16string> Split(const char16_t *line) {
  int argc = -1;
  LPWSTR *argv = CommandLineToArgvW(line, &argc);
  std::vector<std::u16string> out;
  if (!argv) return out;
  for (int i = 0; i < argc; ++i) out.emplace_back(argv[i]);
  EXPECT_EQ(nullptr, argv[argc]);
  LocalFree(argv);
  return out;
}

std::string Show(const std::vector<std::u16string> &args) {
  std::string s;
  for (const auto &a : args) {
    s += "[";
    for (char16_t c : a) s += static_cast<char>(c);
    s += "]";
  }
  return s;
}

TEST(CommandLineToArgvWTest, QuotesAndBackslashes) {
  static const struct {
    const char16_t *line;
    std::vector<std::u16string> args;
  } cases[] = {
      {u"prog a b", {u"prog", u"a", u"b"}},
      {u"prog  \t a\t\tb  ", {u"prog", u"a", u"b"}},
      {u"\"C:\\Program Files\\x.exe\" -install", {u"C:\\Program Files\\x.exe", u"-install"}},
      {u"C:\\dir\\x.exe \"a b\" c", {u"C:\\dir\\x.exe", u"a b", u"c"}},
      // The program name knows no escapes and ends at its closing quote.
      {u"\"C:\\a\\\"b c", {u"C:\\a\\", u"b", u"c"}},
      {u"\"prog\"rest x", {u"prog", u"rest", u"x"}},
      {u"pr\"og x\" y", {u"pr\"og", u"x y"}},
      {u" prog x", {u"", u"prog", u"x"}},
      // Backslashes are literal unless they precede a quote.
      {u"p a\\\\b\\c", {u"p", u"a\\\\b\\c"}},
      {u"p \"a\\\\\" b", {u"p", u"a\\", u"b"}},
      {u"p a\\\"b", {u"p", u"a\"b"}},
      {u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},
      {u"p a\\\\\\\\\"b c\"", {u"p", u"a\\\\b c"}},
      {u"p \"C:\\dir\\\\\" next", {u"p", u"C:\\dir\\", u"next"}},
      // "" inside quotes gives a quote and ends the quoting.
      {u"p \"a\"\"b c\"", {u"p", u"a\"b", u"c"}},
      {u"p \"\"\"a\"\"\" b", {u"p", u"\"a\"", u"b"}},
      {u"p \"\" x", {u"p", u"", u"x"}},
      {u"p a\"\"b", {u"p", u"ab"}},
      {u"p \"unterminated arg", {u"p", u"unterminated arg"}},
      {u"p /StiDevice:{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0000 /StiEvent:{A28BBADE-64B6-11D2-A231-00C04FA31809}",
       {u"p", u"/StiDevice:{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0000",
        u"/StiEvent:{A28BBADE-64B6-11D2-A231-00C04FA31809}"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(Show({c.line}));
    EXPECT_EQ(Show(c.args), Show(Split(c.line)));
  }
}

TEST(CommandLineToArgvWTest, EmptyLineAndBadArguments) {
  wintest::TestRoot root;
  auto args = Split(u"");
  ASSERT_EQ(1u, args.size());
  WCHAR program[MAX_PATH];
  ASSERT_NE(0u, GetModuleFileNameW(nullptr, program, MAX_PATH));
  EXPECT_EQ(std::u16string(program), args[0]);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, CommandLineToArgvW(u"a b", nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

// A program the host started (not CreateProcessW) gets a command line that splits back into its
// host arguments.
TEST(CommandLineToArgvWTest, GetCommandLineRebuildsHostArguments) {
  wintest::TestRoot root;
  std::vector<std::string> args = {"report", "C:\\host.txt", "a b", "c\"d", "e\\", "", "f\\\"g", "\\\\", "tab\there", "x"};
  std::string program = wintest::BuildPath("modules/child.exe");
  std::vector<char *> argv{program.data()};
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  ASSERT_EQ(0, posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ));
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));

  std::ifstream in(root.HostPath("host.txt"));
  std::string line, commandLine;
  while (std::getline(in, line))
    if (line.rfind("cmdline=", 0) == 0) commandLine = line.substr(8);
  ASSERT_FALSE(commandLine.empty());
  std::u16string wide;
  for (char c : commandLine) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
  auto split = Split(wide.c_str());
  ASSERT_EQ(args.size() + 1, split.size()) << commandLine;
  for (size_t i = 0; i < args.size(); ++i) {
    std::u16string expected;
    for (char c : args[i]) expected += static_cast<char16_t>(c);
    EXPECT_EQ(expected, split[i + 1]) << i;
  }
}

}  // namespace
