// The recorder of shell requests for tests.
#include "wintest/shell_requests.h"

#include <memory>
#include <mutex>

namespace wintest {

struct ShellRequests::State {
  mutable std::mutex lock;
  std::vector<winplat::OpenFolderRequest> folders;
  std::vector<winplat::HtmlHelpRequest> help;
  std::vector<winplat::ShellExecuteRequest> executes;
  winplat::OpenFolderHandler previousFolder;
  winplat::HtmlHelpHandler previousHelp;
  winplat::ShellExecuteHandler previousExecute;
};

ShellRequests::ShellRequests() : state_(new State) {
  State *state = state_;
  state->previousFolder = winplat::SetOpenFolderHandler([state](const winplat::OpenFolderRequest &r) {
    std::lock_guard<std::mutex> hold(state->lock);
    state->folders.push_back(r);
    return true;
  });
  state->previousHelp = winplat::SetHtmlHelpHandler([state](const winplat::HtmlHelpRequest &r) {
    std::lock_guard<std::mutex> hold(state->lock);
    state->help.push_back(r);
    return true;
  });
  state->previousExecute = winplat::SetShellExecuteHandler([state](const winplat::ShellExecuteRequest &r) {
    std::lock_guard<std::mutex> hold(state->lock);
    state->executes.push_back(r);
    return true;
  });
}

ShellRequests::~ShellRequests() {
  winplat::SetOpenFolderHandler(state_->previousFolder);
  winplat::SetHtmlHelpHandler(state_->previousHelp);
  winplat::SetShellExecuteHandler(state_->previousExecute);
  delete state_;
}

std::vector<winplat::OpenFolderRequest> ShellRequests::Folders() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->folders;
}

std::vector<winplat::ShellExecuteRequest> ShellRequests::Executes() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->executes;
}

std::vector<winplat::HtmlHelpRequest> ShellRequests::Help() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->help;
}

}  // namespace wintest
