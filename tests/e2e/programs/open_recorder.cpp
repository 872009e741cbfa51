// What the shell opens in the scan tests: each start appends its arguments as one line to
// C:\opened.log.
#include <string>

#include "windows.h"
#include "winplat/text.h"

int main() {
  std::u16string line = GetCommandLineW();
  size_t end = line[0] == u'"' ? line.find(u'"', 1) : line.find(u' ');
  std::u16string arguments = end == std::u16string::npos ? u"" : line.substr(end + 1);
  while (!arguments.empty() && arguments[0] == u' ') arguments.erase(0, 1);
  std::string text = winplat::ToUtf8(arguments.c_str()) + "\n";
  HANDLE log = CreateFileW(u"C:\\opened.log", FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           0, nullptr);
  if (log == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(log, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(log);
  return 0;
}
