// The INI document behind the profile calls: lines kept as written, looked up as Windows does.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "winplat/text.h"

namespace winplat::profile {

enum class Encoding { Ansi, Utf16Le, Utf16Be, Utf8 };

struct Entry {
  wstring key;
  std::optional<wstring> value;  // nothing for a line without '='
};

class IniDocument {
 public:
  // Reads an INI file's bytes: UTF-16 (either order) or UTF-8 with their byte-order mark, else
  // the ANSI code page.
  static IniDocument FromBytes(const std::string &bytes);
  // A file that does not exist yet: written in ANSI unless its text does not fit.
  static IniDocument New();

  std::vector<wstring> SectionNames() const;
  // The entries of the first section of that name, or nothing.
  std::optional<std::vector<Entry>> Section(wstring_view section) const;
  // The trimmed value (quotes kept), nothing when the section or key is missing; an entry
  // without '=' gives an empty optional inside.
  std::optional<std::optional<wstring>> Value(wstring_view section, wstring_view key) const;

  void SetValue(wstring_view section, wstring_view key, wstring_view value);
  void DeleteKey(wstring_view section, wstring_view key);
  void DeleteSection(wstring_view section);

  // CRLF line ends, in the document's encoding (with its byte-order mark).
  std::string ToBytes() const;

 private:
  std::vector<wstring> lines_;
  Encoding encoding_ = Encoding::Ansi;
  bool isNew_ = false;
};

// Blanks a name or value loses at both ends.
wstring_view TrimBlanks(wstring_view s);

}  // namespace winplat::profile
