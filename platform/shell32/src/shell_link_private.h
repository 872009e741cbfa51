// Private pieces of shell links: what a shortcut holds and its .lnk file form.
#pragma once

#include <optional>
#include <vector>

#include "shlobj.h"
#include "winplat/text.h"

namespace shelllink {

using winplat::wstring;

struct LinkData {
  wstring path;               // the target's full path ("" when none)
  std::vector<BYTE> idList;   // the target's item list with its terminator (empty: none)
  WIN32_FIND_DATAW target{};  // the target's attributes, times and size when it was set
  wstring description;
  wstring relativePath;  // as set or loaded; Save works it out from the link's place when empty
  wstring workingDirectory;
  wstring arguments;
  wstring iconLocation;
  int iconIndex = 0;
  int showCommand = 1;  // SW_SHOWNORMAL
  WORD hotkey = 0;
};

// Strings longer than this do not fit a shortcut file's 16-bit character counts.
constexpr size_t kMaxLinkString = 0xFFFF;

// The .lnk file of |link| saved at |linkPath| (a full path).
std::vector<BYTE> EncodeLinkFile(const LinkData &link, const wstring &linkPath);
// nullopt when |bytes| is not a sound shortcut file.
std::optional<LinkData> DecodeLinkFile(const std::vector<BYTE> &bytes);

}  // namespace shelllink
