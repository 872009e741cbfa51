// Recording the shell's requests to show things (folders with selected items, help topics) in tests.
#pragma once

#include <vector>

#include "winplat/shell_requests.h"

namespace wintest {

// While it lives, SHOpenFolderAndSelectItems, HtmlHelpW and ShellExecute(Ex)W of the process are
// recorded here and open nothing.
class ShellRequests {
 public:
  ShellRequests();
  ~ShellRequests();
  ShellRequests(const ShellRequests &) = delete;
  ShellRequests &operator=(const ShellRequests &) = delete;

  std::vector<winplat::OpenFolderRequest> Folders() const;
  std::vector<winplat::HtmlHelpRequest> Help() const;
  std::vector<winplat::ShellExecuteRequest> Executes() const;

 private:
  struct State;
  State *state_;
};

}  // namespace wintest
