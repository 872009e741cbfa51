// Reading shortcut (.lnk) files in tests, independently of the shell that wrote them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wintest {

struct ShellLinkFile {
  std::string error;  // empty when the file was read whole
  uint32_t linkFlags = 0;
  uint32_t fileAttributes = 0;
  uint32_t fileSize = 0;
  int32_t iconIndex = 0;
  uint32_t showCommand = 0;
  uint16_t hotkey = 0;
  std::vector<uint8_t> idList;      // with its terminator; empty without HasLinkTargetIDList
  std::u16string idListPath;        // the path the item list spells ("" when it is no file-system path)
  uint32_t driveType = 0;           // of the LinkInfo's volume
  std::string localBasePath;        // ANSI form (Windows-1252 bytes)
  std::u16string localBasePathUnicode;
  std::u16string description, relativePath, workingDirectory, arguments, iconLocation;
  bool extraDataTerminated = false;
};

ShellLinkFile ParseShellLink(const std::vector<uint8_t> &bytes);
// Reads the host file first; a missing file gives an error.
ShellLinkFile ReadShellLinkFile(const std::string &hostPath);

}  // namespace wintest
