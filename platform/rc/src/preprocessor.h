// The C-style preprocessor of resource scripts: #include, #define, conditionals, macro expansion.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lexer.h"

namespace winrc {

struct PreprocessOptions {
  std::vector<std::string> includeDirs;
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
  };
  struct Conditional {
    bool active;        // lines of the current branch are processed
    bool taken;         // some branch of this #if was active
    bool parentActive;  // the #if itself sits in an active region
    bool sawElse;
    SourceLocation where;
  };

  void ProcessText(const std::string &text, const std::string &displayName, const std::string &dir,
                   bool directivesOnly, int depth);
  void Directive(const LogicalLine &line, size_t hash, const std::shared_ptr<const std::string> &file,
                 const std::string &dir, std::vector<Conditional> &conds, int depth);
  void Define(const LogicalLine &line, size_t pos, const std::shared_ptr<const std::string> &file,
              const SourceLocation &where);
  void Include(const LogicalLine &line, size_t pos, const SourceLocation &where, const std::string &dir, int depth);
  bool EvaluateCondition(std::vector<Token> tokens, const SourceLocation &where);
  std::vector<Token> Expand(const std::vector<Token> &in, std::set<std::string> &active, int depth);
  void DefineBuiltins();

  PreprocessOptions options_;
  std::map<std::string, Macro> macros_;
  std::set<std::string> onceFiles_;
  bool builtinsDefined_ = false;
  std::vector<std::string> dependencies_;
  std::vector<Token> out_;
};

// The constants of the Windows headers a script may include (windows.h, winres.h, afxres.h,
// commctrl.h ...), as #define lines; the compiler uses these instead of reading any header.
extern const char *const kBuiltinDefines;
// True for the include names that kBuiltinDefines stands for.
bool IsBuiltinHeader(const std::string &name);

}  // namespace winrc
