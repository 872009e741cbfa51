// Source locations and the error that stops a compilation.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

namespace winrc {

struct SourceLocation {
  std::shared_ptr<const std::string> file;  // path as shown in messages
  int line = 0;

  std::string ToString() const { return (file ? *file : std::string("<input>")) + ":" + std::to_string(line); }
};

// Thrown at the first error; the message names the file and line ("x.rc:12: error: ...").
class CompileError : public std::runtime_error {
 public:
  CompileError(const SourceLocation &where, const std::string &message)
      : std::runtime_error(where.ToString() + ": error: " + message) {}
  explicit CompileError(const std::string &message) : std::runtime_error("error: " + message) {}
};

}  // namespace winrc
