// The parser's core: tokens, expressions, top-level statements and raw-data resources.
#include "parser.h"

#include <algorithm>
#include <cstdio>

#include "host_files.h"
#include "winplat/text.h"

namespace winrc {

Parser::Parser(std::vector<Token> tokens, const ParseOptions &options, std::vector<std::string> *dependencies)
    : tokens_(std::move(tokens)), options_(options), dependencies_(dependencies), language_(options.defaultLanguage) {}

std::vector<Resource> Parser::Parse() {
  while (!AtEnd()) Statement();
  EmitStringTables();
  return std::move(resources_);
}

const Token *Parser::Peek(size_t ahead) const {
  return pos_ + ahead < tokens_.size() ? &tokens_[pos_ + ahead] : nullptr;
}

const Token &Parser::Next(const char *expected) {
  if (AtEnd()) {
    SourceLocation where = tokens_.empty() ? SourceLocation{} : tokens_.back().where;
    FailAt(where, std::string("unexpected end of file; expected ") + expected);
  }
  return tokens_[pos_++];
}

void Parser::Fail(const std::string &message) const {
  FailAt(AtEnd() ? (tokens_.empty() ? SourceLocation{} : tokens_.back().where) : tokens_[pos_].where, message);
}

void Parser::FailAt(const SourceLocation &where, const std::string &message) const { throw CompileError(where, message); }

bool Parser::AcceptPunct(const char *punct) {
  if (Peek() && Peek()->Is(punct)) {
    ++pos_;
    return true;
  }
  return false;
}

// A missing token is reported on the line of the token before it.
void Parser::ExpectPunct(const char *punct, const char *context) {
  if (!AcceptPunct(punct)) {
    std::string found = AtEnd() ? "end of file" : "'" + Peek()->text + "'";
    std::string message = std::string("expected '") + punct + "' " + context + ", found " + found;
    if (pos_ > 0) FailAt(tokens_[pos_ - 1].where, message);
    Fail(message);
  }
}

bool Parser::PeekKeyword(const char *word) const { return Peek() && Peek()->IsKeyword(word); }

bool Parser::AcceptKeyword(const char *word) {
  if (!PeekKeyword(word)) return false;
  ++pos_;
  return true;
}

bool Parser::AtBegin() const { return Peek() && (Peek()->Is("{") || Peek()->IsKeyword("BEGIN")); }

void Parser::ExpectBegin(const char *context) {
  if (!AtBegin()) {
    std::string found = AtEnd() ? "end of file" : "'" + Peek()->text + "'";
    std::string message = std::string("expected BEGIN ") + context + ", found " + found;
    if (pos_ > 0) FailAt(tokens_[pos_ - 1].where, message);
    Fail(message);
  }
  ++pos_;
}

bool Parser::AcceptEnd() {
  if (AtEnd()) Fail("missing END");
  if (Peek()->Is("}") || Peek()->IsKeyword("END")) {
    ++pos_;
    return true;
  }
  return false;
}

std::u16string Parser::StringValue(const char *context) {
  if (!PeekString()) Fail(std::string("expected a string ") + context);
  std::u16string s;
  while (PeekString()) s += DecodeString(Next("a string"));
  return s;
}

// ---- Expressions ----

bool Parser::StartsNumber() const {
  const Token *t = Peek();
  return t && (t->kind == TokenKind::Number || t->Is("(") || t->Is("-") || t->Is("~") || t->Is("+"));
}

Parser::Number Parser::Expr() { return BinaryExpr(0); }

Parser::Number Parser::BinaryExpr(int level) {
  static const char *const levels[][3] = {{"|"}, {"^"}, {"&"}, {"+", "-"}, {"*", "/", "%"}};
  if (level == 5) return UnaryExpr();
  Number v = BinaryExpr(level + 1);
  for (;;) {
    const char *op = nullptr;
    for (const char *candidate : levels[level])
      if (candidate && Peek() && Peek()->Is(candidate)) op = candidate;
    if (!op) return v;
    const Token &opToken = Next("an operator");
    Number r = BinaryExpr(level + 1);
    std::string o = op;
    if (o == "|") v.value |= r.value;
    else if (o == "^") v.value ^= r.value;
    else if (o == "&") v.value &= r.value;
    else if (o == "+") v.value += r.value;
    else if (o == "-") v.value -= r.value;
    else if (o == "*") v.value *= r.value;
    else {
      if (r.value == 0) FailAt(opToken.where, "division by zero");
      // Signed, as the Windows resource compiler divides.
      int32_t a = static_cast<int32_t>(v.value), b = static_cast<int32_t>(r.value);
      if (a == INT32_MIN && b == -1) v.value = o == "/" ? v.value : 0;
      else v.value = static_cast<uint32_t>(o == "/" ? a / b : a % b);
    }
    v.isLong = v.isLong || r.isLong;
  }
}

Parser::Number Parser::UnaryExpr() {
  if (++unaryDepth_ > kMaxNesting * 4) Fail("expression nested too deeply");
  struct Leave {
    int &depth;
    ~Leave() { --depth; }
  } leave{unaryDepth_};
  if (AcceptPunct("-")) {
    Number v = UnaryExpr();
    v.value = 0u - v.value;
    return v;
  }
  if (AcceptPunct("~")) {
    Number v = UnaryExpr();
    v.value = ~v.value;
    return v;
  }
  if (AcceptPunct("+")) return UnaryExpr();
  if (AcceptPunct("(")) {
    if (++nesting_ > kMaxNesting) Fail("expression nested too deeply");
    Number v = Expr();
    --nesting_;
    ExpectPunct(")", "to close the expression");
    return v;
  }
  const Token &t = Next("a number");
  if (t.kind == TokenKind::Number) return Number{t.value, t.isLong};
  if (t.kind == TokenKind::Identifier) FailAt(t.where, "'" + t.text + "' is not defined (expected a number)");
  FailAt(t.where, "expected a number, found '" + t.text + "'");
}

int16_t Parser::Coordinate() { return static_cast<int16_t>(Expr().value & 0xFFFF); }

uint16_t Parser::Word(const char *what) {
  SourceLocation where = Peek() ? Peek()->where : SourceLocation{};
  Number n = Expr();
  if (n.value > 0xFFFF) FailAt(where, std::string(what) + " " + std::to_string(n.value) + " does not fit in 16 bits");
  return static_cast<uint16_t>(n.value);
}

uint32_t Parser::Flags(uint32_t initial) {
  uint32_t value = initial;
  do {
    if (AcceptKeyword("NOT"))
      value &= ~UnaryExpr().value;
    else
      value |= BinaryExpr(1).value;
  } while (AcceptPunct("|"));
  return value;
}

// ---- Statements ----

void Parser::Statement() {
  const Token &t = *Peek();
  if (AcceptKeyword("LANGUAGE")) {
    language_ = LanguageArgs();
    return;
  }
  if (AcceptKeyword("STRINGTABLE")) {
    StringTable();
    return;
  }
  if (t.IsKeyword("VERSION") || t.IsKeyword("CHARACTERISTICS")) {
    ++pos_;
    Expr();
    return;
  }
  SourceLocation where = t.where;
  ResId name = ResourceName();
  if (AtEnd()) FailAt(where, "resource " + name.Describe() + " has no type");
  const Token &type = *Peek();
  if (type.kind == TokenKind::Identifier) {
    static const char *const unsupported[] = {"MENU",      "MENUEX",  "ACCELERATORS", "MESSAGETABLE",
                                              "TOOLBAR",   "FONT",    "DLGINCLUDE",   "ANICURSOR",
                                              "ANIICON",   "PLUGPLAY", "VXD",         "TEXTINCLUDE"};
    for (const char *u : unsupported)
      if (type.IsKeyword(u)) FailAt(type.where, std::string(u) + " resources are not supported");
    ++pos_;
    if (type.IsKeyword("DIALOG") || type.IsKeyword("DIALOGEX")) return Dialog(name, type.IsKeyword("DIALOGEX"), where);
    if (type.IsKeyword("VERSIONINFO")) return VersionInfo(name, where);
    if (type.IsKeyword("BITMAP")) return Bitmap(name, where);
    if (type.IsKeyword("ICON")) return IconOrCursor(name, where, false);
    if (type.IsKeyword("CURSOR")) return IconOrCursor(name, where, true);
    if (type.IsKeyword("RCDATA")) return RawData(ResId::Ordinal(kRtRcdata), name, where);
    if (type.IsKeyword("HTML")) return RawData(ResId::Ordinal(kRtHtml), name, where);
    if (type.IsKeyword("DLGINIT")) return RawData(ResId::Ordinal(kRtDlgInit), name, where);
    return RawData(ResId::Name(winplat::FromUtf8(type.text)), name, where);
  }
  if (type.kind == TokenKind::String) {
    ++pos_;
    return RawData(ResId::Name(DecodeString(type)), name, where);
  }
  if (StartsNumber()) return RawData(ResId::Ordinal(Word("resource type")), name, where);
  FailAt(type.where, "expected a resource type after " + name.Describe() + ", found '" + type.text + "'");
}

ResId Parser::ResourceName() {
  const Token &t = *Peek();
  if (StartsNumber()) return ResId::Ordinal(Word("resource id"));
  if (t.kind == TokenKind::String) {
    ++pos_;
    std::u16string s = DecodeString(t);
    if (s.empty()) FailAt(t.where, "a resource name cannot be empty");
    return ResId::Name(s);
  }
  if (t.kind == TokenKind::Identifier) {
    ++pos_;
    return ResId::Name(winplat::FromUtf8(t.text));
  }
  FailAt(t.where, "expected a resource statement, found '" + t.text + "'");
}

void Parser::SkipMemoryFlags() {
  static const char *const flags[] = {"PRELOAD", "LOADONCALL", "MOVEABLE", "FIXED",       "PURE",
                                      "IMPURE",  "SHARED",     "NONSHARED", "DISCARDABLE"};
  for (bool again = true; again;) {
    again = false;
    for (const char *f : flags)
      if (AcceptKeyword(f)) again = true;
  }
}

uint16_t Parser::LanguageArgs() {
  SourceLocation where = Peek() ? Peek()->where : SourceLocation{};
  uint32_t primary = Expr().value;
  ExpectPunct(",", "between language and sublanguage");
  uint32_t sub = Expr().value;
  if (primary > 0x3FF || sub > 0x3F) FailAt(where, "language or sublanguage out of range");
  return static_cast<uint16_t>(sub << 10 | primary);
}

bool Parser::CommonOptionalStatement(uint16_t *language) {
  if (AcceptKeyword("LANGUAGE")) {
    *language = LanguageArgs();
    return true;
  }
  if (AcceptKeyword("CHARACTERISTICS") || AcceptKeyword("VERSION")) {
    Expr();  // kept by resource tools only
    return true;
  }
  return false;
}

void Parser::AddResource(ResId type, ResId name, uint16_t language, std::vector<uint8_t> data,
                         const SourceLocation &where) {
  auto [it, added] = defined_.emplace(std::make_tuple(type, name, language), where);
  if (!added) {
    char lang[8];
    std::snprintf(lang, sizeof lang, "%04x", language);
    FailAt(where, "resource " + name.Describe() + " of type " + type.Describe() + " (language 0x" + lang +
                      ") is already defined at " + it->second.ToString());
  }
  resources_.push_back(Resource{std::move(type), std::move(name), language, std::move(data), where});
}

std::string Parser::ReadResourceFile(const Token &literal) {
  if (literal.kind != TokenKind::String) FailAt(literal.where, "expected a file name in quotes, found '" + literal.text + "'");
  std::string name = winplat::ToUtf8(DecodeString(literal));
  std::vector<std::string> dirs;
  if (literal.where.file) dirs.push_back(host::DirName(*literal.where.file));
  dirs.insert(dirs.end(), options_.fileDirs.begin(), options_.fileDirs.end());
  for (const std::string &dir : dirs) {
    std::string found = host::FindFile(dir, name);
    if (found.empty()) continue;
    std::string bytes;
    if (!host::ReadFile(found, &bytes)) FailAt(literal.where, "cannot read '" + found + "'");
    if (dependencies_) {
      std::string absolute = host::AbsolutePath(found);
      if (std::find(dependencies_->begin(), dependencies_->end(), absolute) == dependencies_->end())
        dependencies_->push_back(absolute);
    }
    return bytes;
  }
  FailAt(literal.where, "cannot find file '" + name + "'");
}

std::vector<uint8_t> Parser::RawItems(const char *context) {
  ByteWriter w;
  while (!AcceptEnd()) {
    if (PeekString()) {
      const Token &s = Next("a string");
      if (s.IsWideString())
        w.Text(DecodeString(s), false);
      else
        w.Bytes(DecodeNarrow(s));  // narrow strings keep their bytes, without a terminator
    } else if (StartsNumber()) {
      Number n = Expr();
      if (n.isLong)
        w.U32(n.value);
      else
        w.U16(n.value);
    } else {
      Fail(std::string("expected a number, a string or END ") + context + ", found '" + Peek()->text + "'");
    }
    AcceptPunct(",");
  }
  return std::move(w.bytes());
}

void Parser::RawData(const ResId &type, const ResId &name, const SourceLocation &where) {
  SkipMemoryFlags();
  uint16_t language = language_;
  if (PeekString()) {
    std::string bytes = ReadResourceFile(Next("a file name"));
    AddResource(type, name, language, std::vector<uint8_t>(bytes.begin(), bytes.end()), where);
    return;
  }
  while (CommonOptionalStatement(&language)) {
  }
  ExpectBegin("or a file name for the resource data");
  AddResource(type, name, language, RawItems("in the resource data"), where);
}

}  // namespace winrc
