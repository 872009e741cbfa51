// The C-style preprocessor of resource scripts: #include, #define, conditionals, macro expansion.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lexer.h"

namespace winrc {

// The platform include folder this tool was built with.
std::string DefaultSystemIncludeDir();

struct PreprocessOptions {
  std::vector<std::string> includeDirs;
  // The platform's own headers (windows.h, commctrl.h, afxres.h ...), read for their #defines
  // when a script includes one of the Windows header names.
  std::string systemIncludeDir = DefaultSystemIncludeDir();
  std::vector<std::pair<std::string, std::string>> defines;  // -D name[=value]
};

class Preprocessor {
 public:
  explicit Preprocessor(const PreprocessOptions &options);

  // The script and everything it includes, as one stream of macro-expanded tokens.
  std::vector<Token> Run(const std::string &path);
  // Same for script text given in memory; quoted includes are searched from |baseDir|.
  std::vector<Token> RunSource(const std::string &text, const std::string &displayName, const std::string &baseDir);

  // Every file read, in the order first read (the script first).
  const std::vector<std::string> &Dependencies() const { return dependencies_; }

 private:
  struct Macro {
    bool functionLike = false;
    std::vector<std::string> params;
    std::vector<Token> body;
    std::string unsupported;  // why it cannot be expanded here (# or ##, variadic): refused when used
  };
  struct Conditional {
    bool active;        // lines of the current branch are processed
    bool taken;         // some branch of this #if was active
    bool parentActive;  // the #if itself sits in an active region
    bool sawElse;
    SourceLocation where;
  };

  // How a text's lines count: a script's are tokens, a header's only directives, and a
  // platform header may also include C/C++ headers that a resource script never needs.
  enum class TextKind { Script, Header, SystemHeader };
  void ProcessText(const std::string &text, const std::string &displayName, const std::string &dir, TextKind kind,
                   int depth);
  void ProcessFile(const std::string &path, const SourceLocation &where, TextKind kind, int depth);
  void Directive(const LogicalLine &line, size_t hash, const std::shared_ptr<const std::string> &file,
                 const std::string &dir, std::vector<Conditional> &conds, TextKind kind, int depth);
  void Define(const LogicalLine &line, size_t pos, const std::shared_ptr<const std::string> &file,
              const SourceLocation &where, TextKind kind);
  void Include(const LogicalLine &line, size_t pos, const SourceLocation &where, const std::string &dir,
               TextKind kind, int depth);
  bool EvaluateCondition(std::vector<Token> tokens, const SourceLocation &where);
  std::vector<Token> Expand(const std::vector<Token> &in, std::set<std::string> &active, int depth);

  PreprocessOptions options_;
  std::map<std::string, Macro> macros_;
  std::set<std::string> onceFiles_;
  std::vector<std::string> dependencies_;
  std::vector<Token> out_;
};

// A Windows header name a script may include (windows.h, winres.h, afxres.h, commctrl.h ...):
// true, with the platform headers that stand for it in *files (names within the system include
// folder; none for the framework's standard .rc files, whose resources the framework provides).
bool FindSystemHeader(const std::string &name, std::vector<std::string> *files);

}  // namespace winrc
