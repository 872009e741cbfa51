// Preprocessing of resource scripts: directives, includes (headers give only their directives,
// as with the Windows resource compiler; the Windows header names read the platform's own
// headers) and macro expansion.
#include "preprocessor.h"

#include <cctype>
#include <functional>

#include "host_files.h"
#include "winplat/text.h"

namespace winrc {
namespace {

constexpr int kMaxIncludeDepth = 32;
constexpr int kMaxExpansionDepth = 256;

std::string Lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Headers (.h, .c ...) contribute only their preprocessor directives.
bool IsHeaderName(const std::string &path) {
  std::string lower = Lower(path);
  for (const char *ext : {".h", ".hh", ".hpp", ".hxx", ".c", ".cpp", ".cxx", ".cc", ".inl"}) {
    size_t n = std::char_traits<char>::length(ext);
    if (lower.size() >= n && lower.compare(lower.size() - n, n, ext) == 0) return true;
  }
  return false;
}

// Source text as UTF-8: a UTF-8 BOM is dropped, UTF-16LE (with BOM) converted; anything that
// is not valid UTF-8 is refused.
std::string DecodeSource(const std::string &bytes, const std::shared_ptr<const std::string> &file) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::u16string units;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    return winplat::ToUtf8(units);
  }
  std::string text = bytes;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  if (winplat::ToUtf8(winplat::FromUtf8(text)) != text) {
    int line = 1;
    for (size_t start = 0; start < text.size(); ++line) {
      size_t end = text.find('\n', start);
      std::string one = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (winplat::ToUtf8(winplat::FromUtf8(one)) != one) break;
      if (end == std::string::npos) break;
      start = end + 1;
    }
    throw CompileError(SourceLocation{file, line}, "source is not valid UTF-8");
  }
  return text;
}

size_t SkipSpace(const std::string &s, size_t i) {
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  return i;
}

std::string ReadWord(const std::string &s, size_t *i) {
  size_t start = *i;
  while (*i < s.size() && (std::isalnum(static_cast<unsigned char>(s[*i])) || s[*i] == '_')) ++*i;
  return s.substr(start, *i - start);
}

// Evaluation of #if expressions with the usual C precedence.
class ConditionParser {
 public:
  ConditionParser(const std::vector<Token> &tokens, const SourceLocation &where) : t_(tokens), where_(where) {}

  int64_t Parse() {
    int64_t v = Ternary();
    if (pos_ != t_.size()) Fail("unexpected '" + t_[pos_].text + "' in #if expression");
    return v;
  }

 private:
  [[noreturn]] void Fail(const std::string &message) {
    throw CompileError(pos_ < t_.size() ? t_[pos_].where : where_, message);
  }
  bool Accept(const char *op) {
    if (pos_ < t_.size() && t_[pos_].Is(op)) {
      ++pos_;
      return true;
    }
    return false;
  }
  int64_t Ternary() {
    int64_t c = Binary(0);
    if (!Accept("?")) return c;
    int64_t a = Ternary();
    if (!Accept(":")) Fail("expected ':' in #if expression");
    int64_t b = Ternary();
    return c ? a : b;
  }
  int64_t Binary(int level) {
    static const std::vector<std::vector<const char *>> levels = {
        {"||"}, {"&&"}, {"|"}, {"^"}, {"&"}, {"==", "!="}, {"<", ">", "<=", ">="}, {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"}};
    if (level == static_cast<int>(levels.size())) return Unary();
    int64_t v = Binary(level + 1);
    for (;;) {
      const char *op = nullptr;
      for (const char *candidate : levels[level])
        if (pos_ < t_.size() && t_[pos_].Is(candidate)) op = candidate;
      if (!op) return v;
      ++pos_;
      int64_t r = Binary(level + 1);
      std::string o = op;
      if (o == "||") v = v || r;
      else if (o == "&&") v = v && r;
      else if (o == "|") v |= r;
      else if (o == "^") v ^= r;
      else if (o == "&") v &= r;
      else if (o == "==") v = v == r;
      else if (o == "!=") v = v != r;
      else if (o == "<") v = v < r;
      else if (o == ">") v = v > r;
      else if (o == "<=") v = v <= r;
      else if (o == ">=") v = v >= r;
      else if (o == "<<") v = static_cast<int64_t>(static_cast<uint64_t>(v) << (r & 63));
      else if (o == ">>") v >>= (r & 63);
      else if (o == "+") v = static_cast<int64_t>(static_cast<uint64_t>(v) + static_cast<uint64_t>(r));
      else if (o == "-") v = static_cast<int64_t>(static_cast<uint64_t>(v) - static_cast<uint64_t>(r));
      else if (o == "*") v = static_cast<int64_t>(static_cast<uint64_t>(v) * static_cast<uint64_t>(r));
      else {
        if (r == 0) Fail("division by zero in #if expression");
        if (v == INT64_MIN && r == -1) v = o == "/" ? v : 0;
        else v = o == "/" ? v / r : v % r;
      }
    }
  }
  int64_t Unary() {
    if (++unary_ > 1024) Fail("#if expression nested too deeply");
    if (Accept("!")) return !Unary();
    if (Accept("~")) return ~Unary();
    if (Accept("-")) return static_cast<int64_t>(0 - static_cast<uint64_t>(Unary()));
    if (Accept("+")) return Unary();
    if (Accept("(")) {
      if (++depth_ > 64) Fail("#if expression nested too deeply");
      int64_t v = Ternary();
      --depth_;
      if (!Accept(")")) Fail("expected ')' in #if expression");
      return v;
    }
    if (pos_ >= t_.size()) Fail("incomplete #if expression");
    const Token &t = t_[pos_++];
    if (t.kind == TokenKind::Number) return t.value;
    if (t.kind == TokenKind::Identifier) return 0;  // undefined names are 0
    --pos_;
    Fail("unexpected '" + t.text + "' in #if expression");
  }

  const std::vector<Token> &t_;
  SourceLocation where_;
  size_t pos_ = 0;
  int depth_ = 0;
  int unary_ = 0;  // unary operators and operands read so far (bounds the recursion)
};

}  // namespace

Preprocessor::Preprocessor(const PreprocessOptions &options) : options_(options) {
  auto define = [&](const std::string &name, const std::string &value) {
    LogicalLine line;
    line.text = value;
    line.lineOf.assign(value.size(), 0);
    Macro m;
    m.body = Tokenize(line, 0, std::make_shared<const std::string>("<command line>"));
    macros_[name] = std::move(m);
  };
  define("RC_INVOKED", "1");
  define("_WIN32", "1");
  for (const auto &[name, value] : options_.defines) define(name, value.empty() ? "1" : value);
}

std::vector<Token> Preprocessor::Run(const std::string &path) {
  std::string bytes;
  if (!host::ReadFile(path, &bytes)) throw CompileError("cannot read '" + path + "'");
  dependencies_.push_back(host::AbsolutePath(path));
  ProcessText(bytes, path, host::DirName(path), IsHeaderName(path) ? TextKind::Header : TextKind::Script, 0);
  return std::move(out_);
}

std::vector<Token> Preprocessor::RunSource(const std::string &text, const std::string &displayName,
                                           const std::string &baseDir) {
  ProcessText(text, displayName, baseDir, TextKind::Script, 0);
  return std::move(out_);
}

void Preprocessor::ProcessText(const std::string &bytes, const std::string &displayName, const std::string &dir,
                               TextKind kind, int depth) {
  auto file = std::make_shared<const std::string>(displayName);
  std::string text = DecodeSource(bytes, file);
  std::vector<LogicalLine> lines = SplitLines(text, file);
  std::vector<Conditional> conds;
  for (const LogicalLine &line : lines) {
    size_t first = SkipSpace(line.text, 0);
    if (first >= line.text.size()) continue;
    if (line.text[first] == '#') {
      Directive(line, first, file, dir, conds, kind, depth);
      continue;
    }
    if (kind != TextKind::Script || (!conds.empty() && !conds.back().active)) continue;
    std::vector<Token> tokens = Tokenize(line, first, file);
    std::set<std::string> active;
    std::vector<Token> expanded = Expand(tokens, active, 0);
    out_.insert(out_.end(), std::make_move_iterator(expanded.begin()), std::make_move_iterator(expanded.end()));
  }
  if (!conds.empty()) throw CompileError(conds.back().where, "#if without #endif");
}

void Preprocessor::Directive(const LogicalLine &line, size_t hash, const std::shared_ptr<const std::string> &file,
                             const std::string &dir, std::vector<Conditional> &conds, TextKind kind, int depth) {
  const std::string &s = line.text;
  SourceLocation where{file, line.lineOf[hash]};
  size_t pos = SkipSpace(s, hash + 1);
  std::string name = ReadWord(s, &pos);
  bool active = conds.empty() || conds.back().active;
  auto rest = [&] { return Tokenize(line, pos, file); };

  if (name == "if" || name == "ifdef" || name == "ifndef") {
    Conditional c{false, false, active, false, where};
    if (active) {
      if (name == "if") {
        c.active = EvaluateCondition(rest(), where);
      } else {
        std::vector<Token> t = rest();
        if (t.empty() || t[0].kind != TokenKind::Identifier) throw CompileError(where, "#" + name + " needs a name");
        c.active = (macros_.count(t[0].text) != 0) == (name == "ifdef");
      }
      c.taken = c.active;
    }
    conds.push_back(c);
    return;
  }
  if (name == "elif" || name == "else" || name == "endif") {
    if (conds.empty()) throw CompileError(where, "#" + name + " without #if");
    Conditional &c = conds.back();
    if (name == "endif") {
      conds.pop_back();
      return;
    }
    if (c.sawElse) throw CompileError(where, "#" + name + " after #else");
    if (name == "else") {
      c.sawElse = true;
      c.active = c.parentActive && !c.taken;
    } else {
      c.active = c.parentActive && !c.taken && EvaluateCondition(rest(), where);
    }
    c.taken = c.taken || c.active;
    return;
  }
  if (!active) return;  // other directives in skipped regions are ignored

  if (name.empty() && pos >= s.size()) return;  // null directive
  if (name == "define") {
    Define(line, pos, file, where, kind);
  } else if (name == "undef") {
    std::vector<Token> t = rest();
    if (t.empty() || t[0].kind != TokenKind::Identifier) throw CompileError(where, "#undef needs a name");
    macros_.erase(t[0].text);
  } else if (name == "include") {
    Include(line, pos, where, dir, kind, depth);
  } else if (name == "pragma") {
    size_t p = SkipSpace(s, pos);
    if (ReadWord(s, &p) == "once") onceFiles_.insert(host::AbsolutePath(*file));
    // code_page and every other pragma: the source is always UTF-8 here.
  } else if (name == "error") {
    throw CompileError(where, "#error" + s.substr(pos));
  } else if (name == "line" || name == "warning" || name == "ident") {
    // accepted and ignored
  } else {
    throw CompileError(where, "unknown directive '#" + name + "'");
  }
}

void Preprocessor::Define(const LogicalLine &line, size_t pos, const std::shared_ptr<const std::string> &file,
                          const SourceLocation &where, TextKind kind) {
  const std::string &s = line.text;
  pos = SkipSpace(s, pos);
  if (pos >= s.size() || !(std::isalpha(static_cast<unsigned char>(s[pos])) || s[pos] == '_'))
    throw CompileError(where, "#define needs a name");
  size_t namePos = pos;
  std::string name = ReadWord(s, &pos);
  if (kind == TextKind::SystemHeader) {
    // The platform headers are written for C++: a macro this preprocessor cannot take is kept
    // as a name that fails only where a script uses it.
    try {
      Define(line, namePos, file, where, TextKind::Header);
    } catch (const CompileError &e) {
      Macro m;
      m.unsupported = e.what();
      macros_[name] = std::move(m);
    }
    return;
  }
  Macro m;
  if (pos < s.size() && s[pos] == '(') {
    m.functionLike = true;
    size_t close = s.find(')', pos);
    if (close == std::string::npos) throw CompileError(where, "missing ')' in parameters of macro " + name);
    LogicalLine paramLine;
    paramLine.text = s.substr(pos + 1, close - pos - 1);
    paramLine.lineOf.assign(paramLine.text.size(), where.line);
    bool expectName = true;
    for (const Token &t : Tokenize(paramLine, 0, file)) {
      if (expectName && t.kind == TokenKind::Identifier) {
        m.params.push_back(t.text);
        expectName = false;
      } else if (!expectName && t.Is(",")) {
        expectName = true;
      } else {
        throw CompileError(where, "bad parameter list of macro " + name);
      }
    }
    if (expectName && !m.params.empty()) throw CompileError(where, "bad parameter list of macro " + name);
    pos = close + 1;
  }
  m.body = Tokenize(line, pos, file);
  for (const Token &t : m.body)
    if (t.Is("#") || t.Is("##")) throw CompileError(where, "the # and ## operators are not supported (macro " + name + ")");
  macros_[name] = std::move(m);
}

void Preprocessor::Include(const LogicalLine &line, size_t pos, const SourceLocation &where, const std::string &dir,
                           TextKind kind, int depth) {
  const std::string &s = line.text;
  pos = SkipSpace(s, pos);
  char open = pos < s.size() ? s[pos] : 0;
  char close = open == '"' ? '"' : open == '<' ? '>' : 0;
  size_t end = close ? s.find(close, pos + 1) : std::string::npos;
  if (end == std::string::npos) throw CompileError(where, "#include expects \"file\" or <file>");
  std::string name = s.substr(pos + 1, end - pos - 1);
  if (depth >= kMaxIncludeDepth) throw CompileError(where, "#include nested too deeply");
  std::vector<std::string> systemFiles;
  if (kind != TextKind::SystemHeader && FindSystemHeader(name, &systemFiles)) {
    for (const std::string &f : systemFiles) {
      std::string found = host::FindFile(options_.systemIncludeDir, f);
      if (found.empty()) throw CompileError(where, "cannot find platform header '" + f + "' in '" + options_.systemIncludeDir + "'");
      ProcessFile(found, where, TextKind::SystemHeader, depth + 1);
    }
    return;
  }
  std::string found;
  if (open == '"') found = host::FindFile(dir, name);
  if (kind == TextKind::SystemHeader) {
    // Within the platform headers: their own siblings; the C and C++ headers they include
    // hold nothing for a resource script.
    if (found.empty()) found = host::FindFile(options_.systemIncludeDir, name);
    if (found.empty()) return;
  }
  for (size_t i = 0; found.empty() && i < options_.includeDirs.size(); ++i) found = host::FindFile(options_.includeDirs[i], name);
  if (found.empty()) throw CompileError(where, "cannot find include file '" + name + "'");
  ProcessFile(found, where, kind == TextKind::SystemHeader ? kind : IsHeaderName(found) ? TextKind::Header : TextKind::Script,
              depth + 1);
}

void Preprocessor::ProcessFile(const std::string &path, const SourceLocation &where, TextKind kind, int depth) {
  std::string absolute = host::AbsolutePath(path);
  if (onceFiles_.count(absolute)) return;
  std::string bytes;
  if (!host::ReadFile(path, &bytes)) throw CompileError(where, "cannot read include file '" + path + "'");
  bool seen = false;
  for (const std::string &d : dependencies_) seen = seen || d == absolute;
  if (!seen) dependencies_.push_back(absolute);
  ProcessText(bytes, path, host::DirName(path), kind, depth);
}

bool Preprocessor::EvaluateCondition(std::vector<Token> tokens, const SourceLocation &where) {
  // defined X and defined(X) are answered before macros are expanded.
  std::vector<Token> resolved;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != TokenKind::Identifier || tokens[i].text != "defined") {
      resolved.push_back(tokens[i]);
      continue;
    }
    bool paren = i + 1 < tokens.size() && tokens[i + 1].Is("(");
    size_t n = i + (paren ? 2 : 1);
    if (n >= tokens.size() || tokens[n].kind != TokenKind::Identifier || (paren && (n + 1 >= tokens.size() || !tokens[n + 1].Is(")"))))
      throw CompileError(where, "bad use of 'defined'");
    Token v = tokens[i];
    v.kind = TokenKind::Number;
    v.value = macros_.count(tokens[n].text) ? 1 : 0;
    v.text = v.value ? "1" : "0";
    resolved.push_back(v);
    i = n + (paren ? 1 : 0);
  }
  std::set<std::string> active;
  std::vector<Token> expanded = Expand(resolved, active, 0);
  if (expanded.empty()) throw CompileError(where, "#if with no expression");
  return ConditionParser(expanded, where).Parse() != 0;
}

std::vector<Token> Preprocessor::Expand(const std::vector<Token> &in, std::set<std::string> &active, int depth) {
  if (depth > kMaxExpansionDepth) throw CompileError(in.empty() ? SourceLocation{} : in[0].where, "macro expansion too deep");
  std::vector<Token> out;
  for (size_t i = 0; i < in.size(); ++i) {
    const Token &t = in[i];
    auto it = t.kind == TokenKind::Identifier ? macros_.find(t.text) : macros_.end();
    if (it == macros_.end() || active.count(t.text)) {
      out.push_back(t);
      continue;
    }
    const Macro &m = it->second;
    if (!m.unsupported.empty()) throw CompileError(t.where, "macro " + t.text + " cannot be used here: " + m.unsupported);
    std::vector<Token> body;
    if (!m.functionLike) {
      body = m.body;
    } else {
      if (i + 1 >= in.size() || !in[i + 1].Is("(")) {
        out.push_back(t);
        continue;
      }
      std::vector<std::vector<Token>> args(1);
      size_t j = i + 2;
      int nesting = 1;
      for (; j < in.size(); ++j) {
        if (in[j].Is("(")) ++nesting;
        if (in[j].Is(")") && --nesting == 0) break;
        if (nesting == 1 && in[j].Is(","))
          args.emplace_back();
        else
          args.back().push_back(in[j]);
      }
      if (j >= in.size()) throw CompileError(t.where, "unterminated call of macro " + t.text);
      if (m.params.empty() && args.size() == 1 && args[0].empty()) args.clear();
      if (args.size() != m.params.size())
        throw CompileError(t.where, "macro " + t.text + " takes " + std::to_string(m.params.size()) + " arguments");
      for (auto &arg : args) arg = Expand(arg, active, depth + 1);
      for (const Token &b : m.body) {
        size_t p = 0;
        while (p < m.params.size() && !(b.kind == TokenKind::Identifier && b.text == m.params[p])) ++p;
        if (p < m.params.size())
          body.insert(body.end(), args[p].begin(), args[p].end());
        else
          body.push_back(b);
      }
      i = j;
    }
    for (Token &b : body) b.where = t.where;
    active.insert(t.text);
    std::vector<Token> expanded = Expand(body, active, depth + 1);
    active.erase(t.text);
    out.insert(out.end(), expanded.begin(), expanded.end());
  }
  return out;
}

}  // namespace winrc
