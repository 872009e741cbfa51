// What the shell opens in the scan tests: each start writes its arguments as one line to a file of
// its own, C:\Opened\<process id>.txt.
#include <string>

#include "windows.h"
#include "winplat/text.h"

int main() {
  std::u16string line = GetCommandLineW();
  size_t end = line[0] == u'"' ? line.find(u'"', 1) : line.find(u' ');
  std::u16string arguments = end == std::u16string::npos ? u"" : line.substr(end + 1);
  while (!arguments.empty() && arguments[0] == u' ') arguments.erase(0, 1);
  std::string text = winplat::ToUtf8(arguments.c_str()) + "\n";
  CreateDirectoryW(u"C:\\Opened", nullptr);
  std::u16string name = u"C:\\Opened\\" + winplat::FromUtf8(std::to_string(GetCurrentProcessId())) + u".txt";
  HANDLE log = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (log == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(log, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(log);
  return 0;
}
