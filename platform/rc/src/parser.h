// The resource-script parser: statements of a preprocessed script become compiled resources.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "lexer.h"
#include "resource.h"

namespace winrc {

struct ParseOptions {
  uint16_t defaultLanguage = 0x0409;
  std::vector<std::string> fileDirs;  // where files named by resources are searched, in order
};

class Parser {
 public:
  Parser(std::vector<Token> tokens, const ParseOptions &options, std::vector<std::string> *dependencies);
  std::vector<Resource> Parse();

 private:
  struct Number {
    uint32_t value = 0;
    bool isLong = false;
  };
  struct StringBlock {
    std::array<std::optional<std::u16string>, 16> strings;
    std::array<SourceLocation, 16> where;
  };
  struct DialogControl;
  struct DialogFont;

  // Tokens.
  bool AtEnd() const { return pos_ >= tokens_.size(); }
  const Token *Peek(size_t ahead = 0) const;
  const Token &Next(const char *expected);
  [[noreturn]] void Fail(const std::string &message) const;
  [[noreturn]] void FailAt(const SourceLocation &where, const std::string &message) const;
  bool AcceptPunct(const char *punct);
  void ExpectPunct(const char *punct, const char *context);
  bool PeekKeyword(const char *word) const;
  bool AcceptKeyword(const char *word);
  bool AtBegin() const;
  void ExpectBegin(const char *context);
  bool AcceptEnd();
  bool PeekString() const { return Peek() && Peek()->kind == TokenKind::String; }
  // One or more adjacent string literals, joined.
  std::u16string StringValue(const char *context);

  // Numbers: C-like expressions of + - * / % & ^ | ~ and parentheses.
  Number Expr();
  Number BinaryExpr(int level);
  Number UnaryExpr();
  int16_t Coordinate();
  uint16_t Word(const char *what);
  // Style expressions: |-joined terms starting from |initial|; NOT x removes x's bits.
  uint32_t Flags(uint32_t initial);
  bool StartsNumber() const;

  // Statements.
  void Statement();
  ResId ResourceName();
  void SkipMemoryFlags();
  uint16_t LanguageArgs();
  // LANGUAGE, CHARACTERISTICS, VERSION before a BEGIN.
  bool CommonOptionalStatement(uint16_t *language);
  void AddResource(ResId type, ResId name, uint16_t language, std::vector<uint8_t> data, const SourceLocation &where);
  std::string ReadResourceFile(const Token &literal);
  std::vector<uint8_t> RawItems(const char *context);
  void RawData(const ResId &type, const ResId &name, const SourceLocation &where);

  void StringTable();
  void EmitStringTables();
  void Dialog(const ResId &name, bool extended, const SourceLocation &where);
  DialogControl Control(bool extended);
  void VersionInfo(const ResId &name, const SourceLocation &where);
  void VersionChildren(ByteWriter &w);
  void Bitmap(const ResId &name, const SourceLocation &where);
  void IconOrCursor(const ResId &name, const SourceLocation &where, bool cursor);

  static constexpr int kMaxNesting = 64;  // parentheses and version blocks

  std::vector<Token> tokens_;
  size_t pos_ = 0;
  int nesting_ = 0;
  int unaryDepth_ = 0;
  ParseOptions options_;
  std::vector<std::string> *dependencies_;
  uint16_t language_;
  uint32_t nextImageId_ = 1;
  std::vector<Resource> resources_;
  std::map<std::tuple<ResId, ResId, uint16_t>, SourceLocation> defined_;
  std::map<std::pair<uint16_t, uint16_t>, StringBlock> stringBlocks_;  // (language, block id)
};

}  // namespace winrc
