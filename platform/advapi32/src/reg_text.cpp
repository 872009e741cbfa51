// Reading and writing the registry text format (see reg_text.h).
#include "reg_text.h"

#include <cstdio>

#include "winnt.h"

namespace winplat::regtext {
namespace {

bool IsHigh(WCHAR c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(WCHAR c) { return c >= 0xDC00 && c <= 0xDFFF; }

// True when s[i] is half of a surrogate pair that is not complete.
bool IsLoneSurrogate(wstring_view s, size_t i) {
  WCHAR c = s[i];
  if (IsHigh(c)) return i + 1 >= s.size() || !IsLow(s[i + 1]);
  if (IsLow(c)) return i == 0 || !IsHigh(s[i - 1]);
  return false;
}

std::string Hex(uint32_t v, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*x", width, v);
  return buf;
}

std::string QuoteText(wstring_view s) {
  std::string out = "\"";
  size_t run = 0;  // start of the characters not yet written
  auto flush = [&](size_t end) {
    if (end > run) out += ToUtf8(s.substr(run, end - run));
    run = end + 1;
  };
  for (size_t i = 0; i < s.size(); ++i) {
    WCHAR c = s[i];
    const char *esc = nullptr;
    if (c == u'\\') esc = "\\\\";
    else if (c == u'"') esc = "\\\"";
    else if (c == 0) esc = "\\0";
    else if (c == u'\n') esc = "\\n";
    else if (c == u'\r') esc = "\\r";
    if (esc) {
      flush(i);
      out += esc;
    } else if ((c < 0x20 && c != u'\t') || IsLoneSurrogate(s, i)) {
      flush(i);
      out += "\\u" + Hex(c, 4);
    }
  }
  flush(s.size());
  return out + "\"";
}

wstring Units(const BYTE *data, size_t size) {
  wstring units(size / 2, 0);
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<WCHAR>(data[2 * i] | (data[2 * i + 1] << 8));
  return units;
}

// Data that reads well as text: whole UTF-16 units, no unpaired surrogates, no control
// characters but tab, line breaks and NUL.
bool TextFormFits(const BYTE *data, size_t size) {
  if (size % 2) return false;
  wstring units = Units(data, size);
  for (size_t i = 0; i < units.size(); ++i) {
    WCHAR c = units[i];
    if (c < 0x20 && c != 0 && c != u'\t' && c != u'\n' && c != u'\r') return false;
    if (IsLoneSurrogate(units, i)) return false;
  }
  return true;
}

std::string HexList(std::string line, const BYTE *data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    line += Hex(data[i], 2);
    if (i + 1 < size) {
      line += ',';
      size_t lineStart = line.rfind('\n');
      size_t column = lineStart == std::string::npos ? line.size() : line.size() - lineStart - 1;
      if (column > 76) line += "\\\n  ";
    }
  }
  return line;
}

// ---- parsing ----

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseHexNumber(std::string_view s, uint32_t *out) {
  if (s.empty() || s.size() > 8) return false;
  uint32_t v = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) return false;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  *out = v;
  return true;
}

std::string_view Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// Parses the quoted text at s[*pos] (which is '"'); on success *pos is past the closing quote.
bool ParseQuoted(std::string_view s, size_t *pos, wstring *out, std::string *error) {
  out->clear();
  std::string pending;
  auto flush = [&] {
    *out += FromUtf8(pending);
    pending.clear();
  };
  for (size_t i = *pos + 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      flush();
      *pos = i + 1;
      return true;
    }
    if (c != '\\') {
      pending += c;
      continue;
    }
    if (++i >= s.size()) break;
    WCHAR unit;
    switch (s[i]) {
      case '\\': unit = u'\\'; break;
      case '"': unit = u'"'; break;
      case '0': unit = 0; break;
      case 'n': unit = u'\n'; break;
      case 'r': unit = u'\r'; break;
      case 'u': {
        uint32_t v;
        std::string_view digits = s.substr(i + 1, 4);
        if (digits.size() != 4 || !ParseHexNumber(digits, &v)) {
          *error = "bad \\u escape";
          return false;
        }
        unit = static_cast<WCHAR>(v);
        i += 4;
        break;
      }
      default:
        *error = std::string("unknown escape \\") + s[i];
        return false;
    }
    flush();
    *out += unit;
  }
  *error = "text without its closing quote";
  return false;
}

void AppendUnits(const wstring &text, std::vector<BYTE> *data) {
  for (WCHAR c : text) {
    data->push_back(static_cast<BYTE>(c & 0xFF));
    data->push_back(static_cast<BYTE>(c >> 8));
  }
}

bool ParseHexBytes(std::string_view list, std::vector<BYTE> *out, std::string *error) {
  out->clear();
  list = Trim(list);
  if (list.empty()) return true;
  size_t start = 0;
  for (;;) {
    size_t comma = list.find(',', start);
    std::string_view token = Trim(list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    bool last = comma == std::string_view::npos;
    if (token.empty() && last && !out->empty()) return true;  // a trailing comma
    uint32_t v;
    if (token.size() > 2 || !ParseHexNumber(token, &v)) {
      *error = "bad byte \"" + std::string(token) + "\" in a hex list";
      return false;
    }
    out->push_back(static_cast<BYTE>(v));
    if (last) return true;
    start = comma + 1;
  }
}

std::string ToUtf8Text(std::string_view raw) {
  if (raw.size() >= 3 && raw.substr(0, 3) == "\xEF\xBB\xBF") return std::string(raw.substr(3));
  if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF && static_cast<unsigned char>(raw[1]) == 0xFE) {
    wstring w((raw.size() - 2) / 2, 0);
    for (size_t i = 0; i < w.size(); ++i)
      w[i] = static_cast<WCHAR>(static_cast<unsigned char>(raw[2 + 2 * i]) |
                                static_cast<unsigned char>(raw[3 + 2 * i]) << 8);
    return ToUtf8(w);
  }
  return std::string(raw);
}

class Parser {
 public:
  explicit Parser(std::string_view text) {
    size_t start = 0;
    while (start <= text.size()) {
      size_t nl = text.find('\n', start);
      std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (nl == std::string_view::npos && start == text.size()) break;  // nothing after the last line end
      lines_.push_back(line);
      if (nl == std::string_view::npos) break;
      start = nl + 1;
    }
  }

  ParseResult Run() {
    bool header = false;
    for (index_ = 0; index_ < lines_.size(); ++index_) {
      std::string_view line = Trim(lines_[index_]);
      if (line.empty() || line[0] == ';') continue;
      if (!header) {
        if (line != kHeader) return Fail(std::string("not a registry file: the first line must be \"") + kHeader + "\"");
        header = true;
      } else if (line[0] == '[') {
        if (!KeyLine(line)) return result_;
      } else if (line[0] == '"' || line[0] == '@') {
        if (!ValueLine(line)) return result_;
      } else {
        return Fail("a line that is neither a key nor a value");
      }
    }
    if (!header) return Fail("empty file: no \"Windows Registry Editor Version 5.00\" line");
    result_.ok = true;
    return result_;
  }

 private:
  ParseResult Fail(std::string message) {
    result_.ok = false;
    result_.errorLine = index_ + 1;
    result_.error = std::move(message);
    return result_;
  }
  bool FailB(std::string message) {
    Fail(std::move(message));
    return false;
  }

  bool KeyLine(std::string_view line) {
    if (line.back() != ']') return FailB("a key line must end with ']'");
    std::string_view inner = line.substr(1, line.size() - 2);
    TextKey key;
    if (!inner.empty() && inner[0] == '-') {
      key.remove = true;
      inner.remove_prefix(1);
    }
    if (inner.empty()) return FailB("a key line without a key");
    key.path = FromUtf8(inner);
    result_.keys.push_back(std::move(key));
    return true;
  }

  bool ValueLine(std::string_view line) {
    if (result_.keys.empty()) return FailB("a value before the first key line");
    TextValue value;
    size_t pos = 1;
    std::string error;
    if (line[0] == '"' && (pos = 0, !ParseQuoted(line, &pos, &value.name, &error))) return FailB(error);
    std::string_view rest = Trim(line.substr(pos));
    if (rest.empty() || rest[0] != '=') return FailB("a value name must be followed by '='");
    rest = Trim(rest.substr(1));
    if (rest == "-") {
      value.remove = true;
    } else if (!ValueData(rest, &value)) {
      return false;
    }
    result_.keys.back().values.push_back(std::move(value));
    return true;
  }

  bool ValueData(std::string_view rest, TextValue *value) {
    std::string error;
    if (!rest.empty() && rest[0] == '"') {
      wstring text;
      size_t pos = 0;
      if (!ParseQuoted(rest, &pos, &text, &error)) return FailB(error);
      if (pos != rest.size()) return FailB("text after the closing quote");
      value->type = REG_SZ;
      AppendUnits(text + u'\0', &value->data);
      return true;
    }
    if (rest.substr(0, 6) == "dword:") {
      uint32_t v;
      if (!ParseHexNumber(rest.substr(6), &v)) return FailB("dword: needs 1 to 8 hex digits");
      value->type = REG_DWORD;
      for (int i = 0; i < 4; ++i) value->data.push_back(static_cast<BYTE>(v >> (8 * i)));
      return true;
    }
    bool isStr = rest.substr(0, 4) == "str(";
    if (isStr || rest.substr(0, 4) == "hex(") {
      size_t close = rest.find(')');
      if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':' ||
          !ParseHexNumber(rest.substr(4, close - 4), &value->type))
        return FailB("a type must be written as (hex digits) followed by ':'");
      rest = rest.substr(close + 2);
    } else if (rest.substr(0, 4) == "hex:") {
      value->type = REG_BINARY;
      rest = rest.substr(4);
    } else {
      return FailB("unknown value data (expected \"text\", str(N):, dword:, hex: or hex(N):)");
    }
    if (isStr) {
      wstring text;
      size_t pos = 0;
      if (rest.empty() || rest[0] != '"') return FailB("str(N): must be followed by quoted text");
      if (!ParseQuoted(rest, &pos, &text, &error)) return FailB(error);
      if (pos != rest.size()) return FailB("text after the closing quote");
      AppendUnits(text, &value->data);
      return true;
    }
    std::string list(rest);
    while (!list.empty() && list.back() == '\\') {
      list.pop_back();
      if (index_ + 1 >= lines_.size()) return FailB("a hex list goes on past the end of the file");
      list += Trim(lines_[++index_]);
    }
    if (!ParseHexBytes(list, &value->data, &error)) return FailB(error);
    return true;
  }

  std::vector<std::string_view> lines_;
  size_t index_ = 0;
  ParseResult result_;
};

}  // namespace

ParseResult Parse(std::string_view text) {
  std::string utf8 = ToUtf8Text(text);
  return Parser(utf8).Run();
}

std::string FormatKeyLine(wstring_view path) { return "[" + ToUtf8(path) + "]\n"; }

std::string FormatValueLine(wstring_view name, DWORD type, const BYTE *data, size_t size) {
  std::string line = name.empty() ? "@=" : QuoteText(name) + "=";
  bool isString = type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
  if (isString && TextFormFits(data, size)) {
    wstring units = Units(data, size);
    bool oneNul = !units.empty() && units.back() == 0 && units.find(u'\0') == units.size() - 1;
    if (type == REG_SZ && oneNul) return line + QuoteText(wstring_view(units).substr(0, units.size() - 1)) + "\n";
    return line + "str(" + Hex(type, 1) + "):" + QuoteText(units) + "\n";
  }
  if (type == REG_DWORD && size == 4) {
    uint32_t v = data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
    return line + "dword:" + Hex(v, 8) + "\n";
  }
  line += type == REG_BINARY ? "hex:" : "hex(" + Hex(type, 1) + "):";
  return HexList(line, data, size) + "\n";
}

bool IsWritableKeyName(wstring_view name) {
  for (size_t i = 0; i < name.size(); ++i)
    if (name[i] == u'\n' || name[i] == u'\r' || IsLoneSurrogate(name, i)) return false;
  return true;
}

}  // namespace winplat::regtext
