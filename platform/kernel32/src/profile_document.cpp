// INI documents: decoding, the line rules of Windows' profile functions, edits and encoding.
#include "profile_private.h"

#include "winplat/text.h"

namespace winplat::profile {
namespace {

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f'; }

enum class LineKind { Other, Section, Key };

struct ParsedLine {
  LineKind kind = LineKind::Other;
  wstring name;  // section or key name, trimmed
  std::optional<wstring> value;
};

// Blank lines and ';' comments are Other; "[name]" opens a section (text after the last ']' is
// ignored, a missing ']' takes the rest of the line); anything else is a key, with or without '='.
ParsedLine Parse(const wstring &line) {
  ParsedLine p;
  wstring_view t = line;
  while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
  if (t.empty() || t.front() == u';') return p;
  if (t.front() == u'[') {
    size_t close = t.rfind(u']');
    wstring_view name = close == wstring_view::npos ? t.substr(1) : t.substr(1, close - 1);
    p.kind = LineKind::Section;
    p.name = wstring(TrimBlanks(name));
    return p;
  }
  p.kind = LineKind::Key;
  size_t eq = t.find(u'=');
  if (eq == wstring_view::npos) {
    p.name = wstring(TrimBlanks(t));
  } else {
    p.name = wstring(TrimBlanks(t.substr(0, eq)));
    p.value = wstring(TrimBlanks(t.substr(eq + 1)));
  }
  return p;
}

std::vector<wstring> SplitLines(const wstring &text) {
  std::vector<wstring> lines;
  wstring cur;
  for (size_t i = 0; i < text.size(); ++i) {
    WCHAR c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines.push_back(cur);
      cur.clear();
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

wstring DecodeUtf16(const std::string &bytes, size_t start, bool bigEndian) {
  wstring out;
  for (size_t i = start; i + 1 < bytes.size(); i += 2) {
    unsigned char a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    out += static_cast<WCHAR>(bigEndian ? (a << 8) | b : (b << 8) | a);
  }
  return out;
}

std::string EncodeUtf16(const wstring &text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (WCHAR c : text) {
    char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

// Line index range [first, end) of a section's body; first is the header's index + 1.
struct SectionRange {
  size_t header, first, end;
};

std::vector<SectionRange> Sections(const std::vector<wstring> &lines, std::vector<ParsedLine> *parsed) {
  std::vector<SectionRange> out;
  parsed->clear();
  for (size_t i = 0; i < lines.size(); ++i) {
    parsed->push_back(Parse(lines[i]));
    if (parsed->back().kind == LineKind::Section) {
      if (!out.empty()) out.back().end = i;
      out.push_back({i, i + 1, lines.size()});
    }
  }
  return out;
}

std::optional<SectionRange> FindSection(const std::vector<SectionRange> &sections,
                                        const std::vector<ParsedLine> &parsed, wstring_view name) {
  wstring_view wanted = TrimBlanks(name);
  for (const auto &s : sections)
    if (EqualNoCase(parsed[s.header].name, wanted)) return s;
  return std::nullopt;
}

std::optional<size_t> FindKey(const SectionRange &s, const std::vector<ParsedLine> &parsed, wstring_view key) {
  wstring_view wanted = TrimBlanks(key);
  for (size_t i = s.first; i < s.end; ++i)
    if (parsed[i].kind == LineKind::Key && EqualNoCase(parsed[i].name, wanted)) return i;
  return std::nullopt;
}

}  // namespace

wstring_view TrimBlanks(wstring_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

IniDocument IniDocument::FromBytes(const std::string &bytes) {
  IniDocument doc;
  wstring text;
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    doc.encoding_ = Encoding::Utf16Le;
    text = DecodeUtf16(bytes, 2, false);
  } else if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
    doc.encoding_ = Encoding::Utf16Be;
    text = DecodeUtf16(bytes, 2, true);
  } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    doc.encoding_ = Encoding::Utf8;
    text = FromUtf8(std::string_view(bytes).substr(3));
  } else {
    doc.encoding_ = Encoding::Ansi;
    text = FromAnsi(bytes);
  }
  doc.lines_ = SplitLines(text);
  return doc;
}

IniDocument IniDocument::New() {
  IniDocument doc;
  doc.isNew_ = true;
  return doc;
}

std::vector<wstring> IniDocument::SectionNames() const {
  std::vector<ParsedLine> parsed;
  std::vector<wstring> names;
  for (const auto &s : Sections(lines_, &parsed)) names.push_back(parsed[s.header].name);
  return names;
}

std::optional<std::vector<Entry>> IniDocument::Section(wstring_view section) const {
  std::vector<ParsedLine> parsed;
  auto s = FindSection(Sections(lines_, &parsed), parsed, section);
  if (!s) return std::nullopt;
  std::vector<Entry> entries;
  for (size_t i = s->first; i < s->end; ++i)
    if (parsed[i].kind == LineKind::Key) entries.push_back({parsed[i].name, parsed[i].value});
  return entries;
}

std::optional<std::optional<wstring>> IniDocument::Value(wstring_view section, wstring_view key) const {
  std::vector<ParsedLine> parsed;
  auto s = FindSection(Sections(lines_, &parsed), parsed, section);
  if (!s) return std::nullopt;
  auto k = FindKey(*s, parsed, key);
  if (!k) return std::nullopt;
  return parsed[*k].value;
}

void IniDocument::SetValue(wstring_view section, wstring_view key, wstring_view value) {
  std::vector<ParsedLine> parsed;
  auto sections = Sections(lines_, &parsed);
  auto s = FindSection(sections, parsed, section);
  if (!s) {
    lines_.push_back(u"[" + wstring(TrimBlanks(section)) + u"]");
    lines_.push_back(wstring(TrimBlanks(key)) + u"=" + wstring(value));
    return;
  }
  if (auto k = FindKey(*s, parsed, key)) {
    lines_[*k] = parsed[*k].name + u"=" + wstring(value);  // the key keeps its spelling
    return;
  }
  // A new key goes after the section's last key, before the blank lines that end it.
  size_t at = s->first;
  for (size_t i = s->first; i < s->end; ++i)
    if (parsed[i].kind != LineKind::Other || !TrimBlanks(lines_[i]).empty()) at = i + 1;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), wstring(TrimBlanks(key)) + u"=" + wstring(value));
}

void IniDocument::DeleteKey(wstring_view section, wstring_view key) {
  std::vector<ParsedLine> parsed;
  auto s = FindSection(Sections(lines_, &parsed), parsed, section);
  if (!s) return;
  if (auto k = FindKey(*s, parsed, key)) lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*k));
}

void IniDocument::DeleteSection(wstring_view section) {
  std::vector<ParsedLine> parsed;
  auto s = FindSection(Sections(lines_, &parsed), parsed, section);
  if (!s) return;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(s->header),
               lines_.begin() + static_cast<std::ptrdiff_t>(s->end));
}

std::string IniDocument::ToBytes() const {
  wstring text;
  for (const auto &line : lines_) text += line + u"\r\n";
  Encoding encoding = encoding_;
  if (isNew_ && FromAnsi(ToAnsi(text)) != text) encoding = Encoding::Utf16Le;
  switch (encoding) {
    case Encoding::Utf16Le:
      return EncodeUtf16(text, false);
    case Encoding::Utf16Be:
      return EncodeUtf16(text, true);
    case Encoding::Utf8:
      return "\xEF\xBB\xBF" + ToUtf8(text);
    case Encoding::Ansi:
      break;
  }
  return ToAnsi(text);
}

}  // namespace winplat::profile
