// Tokens of resource scripts and headers, and the decoding of their literals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics.h"

namespace winrc {

enum class TokenKind { Identifier, Number, String, Punct };

struct Token {
  TokenKind kind = TokenKind::Punct;
  std::string text;     // spelling; a String keeps its quotes and L prefix
  uint32_t value = 0;   // Number: value (wrapping at 32 bits)
  bool isLong = false;  // Number: L suffix
  SourceLocation where;

  bool Is(const char *punct) const { return kind == TokenKind::Punct && text == punct; }
  // Identifiers compare without regard to case, as the resource compiler's keywords do.
  bool IsKeyword(const char *word) const;
  bool IsWideString() const { return kind == TokenKind::String && !text.empty() && (text[0] == 'L' || text[0] == 'l'); }
};

// One logical line (continuations joined, comments removed) with the physical line of each byte.
struct LogicalLine {
  std::string text;
  std::vector<int> lineOf;  // same size as text
  int firstLine = 0;
};

// Splits UTF-8 source into logical lines. Throws on an unterminated block comment.
std::vector<LogicalLine> SplitLines(const std::string &source, const std::shared_ptr<const std::string> &file);

// Tokenizes text[begin, end) of a line. Throws on a bad number, an unterminated string or a
// character that starts no token.
std::vector<Token> Tokenize(const LogicalLine &line, size_t begin, const std::shared_ptr<const std::string> &file);

// The bytes of a narrow literal "..." after escapes and "" doubling (source code page: UTF-8).
std::string DecodeNarrow(const Token &literal);
// The UTF-16 text of a literal: L"..." units as written; "..." decoded from UTF-8.
std::u16string DecodeString(const Token &literal);

}  // namespace winrc
