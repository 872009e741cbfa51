// Line splitting, tokenizing and literal decoding for resource scripts.
#include "lexer.h"

#include <cctype>
#include <cstring>

#include "winplat/text.h"

namespace winrc {

bool Token::IsKeyword(const char *word) const {
  if (kind != TokenKind::Identifier || text.size() != std::strlen(word)) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(word[i])))
      return false;
  return true;
}

std::vector<LogicalLine> SplitLines(const std::string &source, const std::shared_ptr<const std::string> &file) {
  std::vector<LogicalLine> lines;
  LogicalLine current;
  int line = 1;
  current.firstLine = 1;
  enum { Code, LineComment, BlockComment, Quoted } state = Code;
  char quote = 0;
  int commentStart = 0;
  auto put = [&](char c) {
    current.text += c;
    current.lineOf.push_back(line);
  };
  auto endLine = [&] {
    lines.push_back(std::move(current));
    current = LogicalLine();
    current.firstLine = line;
  };
  for (size_t i = 0; i < source.size(); ++i) {
    char c = source[i];
    if (c == '\r') continue;
    if (c == '\\' && i + 1 < source.size() && (source[i + 1] == '\n' || source[i + 1] == '\r')) {
      // Line splice: the next physical line continues this one.
      size_t j = i + 1;
      if (source[j] == '\r') ++j;
      if (j < source.size() && source[j] == '\n') {
        ++line;
        i = j;
        continue;
      }
    }
    if (c == '\n') {
      ++line;
      if (state == BlockComment) continue;
      if (state == LineComment || state == Quoted) state = Code;
      endLine();
      continue;
    }
    switch (state) {
      case LineComment:
        break;
      case BlockComment:
        if (c == '*' && i + 1 < source.size() && source[i + 1] == '/') {
          ++i;
          state = Code;
          put(' ');
        }
        break;
      case Quoted:
        put(c);
        if (c == '\\' && i + 1 < source.size() && source[i + 1] != '\n' && source[i + 1] != '\r') {
          put(source[++i]);
        } else if (c == quote) {
          state = Code;
        }
        break;
      case Code:
        if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
          state = LineComment;
          ++i;
        } else if (c == '/' && i + 1 < source.size() && source[i + 1] == '*') {
          state = BlockComment;
          commentStart = line;
          ++i;
        } else {
          if (c == '"' || c == '\'') {
            state = Quoted;
            quote = c;
          }
          put(c);
        }
        break;
    }
  }
  if (state == BlockComment) throw CompileError(SourceLocation{file, commentStart}, "unterminated comment");
  if (!current.text.empty()) lines.push_back(std::move(current));
  return lines;
}

namespace {

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool ParseNumber(const std::string &spelling, uint32_t *value, bool *isLong) {
  size_t end = spelling.size();
  *isLong = false;
  while (end > 0 && std::strchr("LlUu", spelling[end - 1])) {
    if (spelling[end - 1] == 'L' || spelling[end - 1] == 'l') *isLong = true;
    --end;
  }
  std::string digits = spelling.substr(0, end);
  int base = 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits = digits.substr(2);
  }
  if (digits.empty()) return false;
  uint32_t v = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c)))
      d = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
    else
      return false;
    v = v * base + d;  // wraps at 32 bits as the resource compiler does
  }
  *value = v;
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Walks the body of a string literal. Calls text(run) for plain UTF-8 runs and unit(value) for
// escapes; narrow literals take up to 2 hex digits, wide ones up to 4.
template <class TextFn, class UnitFn>
void WalkLiteral(const Token &literal, bool wide, TextFn text, UnitFn unit) {
  const std::string &s = literal.text;
  size_t i = s.find('"') + 1;
  size_t end = s.size() - 1;  // closing quote
  std::string run;
  auto flush = [&] {
    if (!run.empty()) text(run);
    run.clear();
  };
  while (i < end) {
    char c = s[i];
    if (c == '"' && i + 1 < end && s[i + 1] == '"') {
      run += '"';
      i += 2;
      continue;
    }
    if (c != '\\' || i + 1 >= end) {
      run += c;
      ++i;
      continue;
    }
    char e = s[i + 1];
    const char *simple = "n\nt\tr\ra\007b\bf\fv\v\\\\\"\"''??";
    const char *hit = nullptr;
    for (const char *p = simple; *p; p += 2)
      if (*p == e) hit = p;
    if (hit) {
      run += hit[1];
      i += 2;
    } else if (e >= '0' && e <= '7') {
      uint32_t v = 0;
      size_t j = i + 1;
      for (int n = 0; n < 3 && j < end && s[j] >= '0' && s[j] <= '7'; ++n, ++j) v = v * 8 + (s[j] - '0');
      flush();
      unit(v);
      i = j;
    } else if ((e == 'x' || e == 'X') && i + 2 < end && HexValue(s[i + 2]) >= 0) {
      uint32_t v = 0;
      size_t j = i + 2;
      for (int n = 0; n < (wide ? 4 : 2) && j < end && HexValue(s[j]) >= 0; ++n, ++j) v = v * 16 + HexValue(s[j]);
      flush();
      unit(v);
      i = j;
    } else {
      // Unknown escapes keep their backslash, as the resource compiler does.
      run += c;
      ++i;
    }
  }
  flush();
}

bool IsValidUtf8(const std::string &s) { return winplat::ToUtf8(winplat::FromUtf8(s)) == s; }

}  // namespace

std::vector<Token> Tokenize(const LogicalLine &line, size_t begin, const std::shared_ptr<const std::string> &file) {
  std::vector<Token> out;
  const std::string &s = line.text;
  size_t i = begin;
  while (i < s.size()) {
    unsigned char c = s[i];
    if (c <= ' ') {
      ++i;
      continue;
    }
    Token t;
    t.where = SourceLocation{file, line.lineOf[i]};
    size_t start = i;
    bool wideString = (c == 'L' || c == 'l') && i + 1 < s.size() && s[i + 1] == '"';
    if (c == '"' || wideString) {
      i += wideString ? 2 : 1;
      bool closed = false;
      while (i < s.size()) {
        if (s[i] == '\\' && i + 1 < s.size()) {
          i += 2;
        } else if (s[i] == '"' && i + 1 < s.size() && s[i + 1] == '"') {
          i += 2;
        } else if (s[i] == '"') {
          ++i;
          closed = true;
          break;
        } else {
          ++i;
        }
      }
      if (!closed) throw CompileError(t.where, "unterminated string literal");
      t.kind = TokenKind::String;
      t.text = s.substr(start, i - start);
    } else if (IsIdentStart(c)) {
      while (i < s.size() && IsIdentChar(s[i])) ++i;
      t.kind = TokenKind::Identifier;
      t.text = s.substr(start, i - start);
    } else if (std::isdigit(c)) {
      while (i < s.size() && IsIdentChar(s[i])) ++i;
      t.kind = TokenKind::Number;
      t.text = s.substr(start, i - start);
      if (!ParseNumber(t.text, &t.value, &t.isLong)) throw CompileError(t.where, "invalid number '" + t.text + "'");
    } else if (c == '\'') {
      // Character constants only appear in headers' #if and #define lines.
      size_t j = i + 1;
      uint32_t v = 0;
      if (j < s.size() && s[j] == '\\' && j + 1 < s.size()) {
        char e = s[j + 1];
        v = e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == '0' ? 0 : static_cast<unsigned char>(e);
        j += 2;
      } else if (j < s.size()) {
        v = static_cast<unsigned char>(s[j++]);
      }
      if (j >= s.size() || s[j] != '\'') throw CompileError(t.where, "bad character constant");
      i = j + 1;
      t.kind = TokenKind::Number;
      t.text = s.substr(start, i - start);
      t.value = v;
    } else {
      static const char *const twoChar[] = {"<<", ">>", "<=", ">=", "==", "!=", "&&", "||", "##"};
      t.kind = TokenKind::Punct;
      for (const char *op : twoChar)
        if (s.compare(i, 2, op) == 0) t.text = op;
      if (t.text.empty()) {
        if (!std::strchr(",|&+-*/%^~!(){}<>=?:#[].;", c) || c == 0)
          throw CompileError(t.where, std::string("unexpected character '") + static_cast<char>(c) + "'");
        t.text = std::string(1, static_cast<char>(c));
      }
      i += t.text.size();
    }
    out.push_back(std::move(t));
  }
  return out;
}

std::string DecodeNarrow(const Token &literal) {
  std::string bytes;
  WalkLiteral(
      literal, false, [&](const std::string &run) { bytes += run; },
      [&](uint32_t v) { bytes += static_cast<char>(v & 0xFF); });
  return bytes;
}

std::u16string DecodeString(const Token &literal) {
  if (!literal.IsWideString()) {
    std::string bytes = DecodeNarrow(literal);
    if (!IsValidUtf8(bytes)) throw CompileError(literal.where, "string is not valid UTF-8");
    return winplat::FromUtf8(bytes);
  }
  std::u16string out;
  WalkLiteral(
      literal, true, [&](const std::string &run) { out += winplat::FromUtf8(run); },
      [&](uint32_t v) { out += static_cast<char16_t>(v & 0xFFFF); });
  return out;
}

}  // namespace winrc
