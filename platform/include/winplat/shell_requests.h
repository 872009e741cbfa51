// Platform-internal: who takes the shell's requests to show things to a person (a folder with items
// selected, a help topic). Tests install handlers; without one the shell opens the target through
// its document handler (ShellExecuteW).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "../windef.h"

namespace winplat {

struct OpenFolderRequest {
  std::u16string folder;                 // full path
  std::vector<std::u16string> selected;  // full paths of the items to select
  DWORD flags = 0;                       // OFASI_*
};
// Returns true when it took the request; false lets the shell open the folder.
using OpenFolderHandler = std::function<bool(const OpenFolderRequest &)>;
// In shell32. Installs |handler| for the process (nullptr: none) and returns the previous one.
OpenFolderHandler SetOpenFolderHandler(OpenFolderHandler handler);

struct ShellExecuteRequest {
  HWND owner = nullptr;
  std::u16string verb;  // "" for the default verb
  std::u16string file;  // as given
  std::u16string parameters;
  std::u16string directory;
  int show = 0;  // SW_*
};
using ShellExecuteHandler = std::function<bool(const ShellExecuteRequest &)>;
// In shell32. ShellExecuteW and ShellExecuteExW ask |handler| first; when it takes the request
// they succeed without starting anything.
ShellExecuteHandler SetShellExecuteHandler(ShellExecuteHandler handler);

struct HtmlHelpRequest {
  HWND caller = nullptr;
  std::u16string file;  // as given, with any "::/topic" or ">window" part
  UINT command = 0;     // HH_*
  DWORD_PTR data = 0;   // the context number of HH_HELP_CONTEXT; other commands' pointers as numbers
  std::u16string topic;  // HH_DISPLAY_TOPIC: the topic text that data pointed at ("" when none)
};
using HtmlHelpHandler = std::function<bool(const HtmlHelpRequest &)>;
// In hhctrl.
HtmlHelpHandler SetHtmlHelpHandler(HtmlHelpHandler handler);

}  // namespace winplat
