// The recorder of shell requests for tests.
#include "wintest/shell_requests.h"

#include <memory>
#include <mutex>

namespace wintest {

struct ShellRequests::State {
  mutable std::mutex lock;
  std::vector<winplat::OpenFolderRequest> folders;
  std::vector<winplat::HtmlHelpRequest> help;
  winplat::OpenFolderHandler previousFolder;
  winplat::HtmlHelpHandler previousHelp;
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
}

ShellRequests::~ShellRequests() {
  winplat::SetOpenFolderHandler(state_->previousFolder);
  winplat::SetHtmlHelpHandler(state_->previousHelp);
  delete state_;
}

std::vector<winplat::OpenFolderRequest> ShellRequests::Folders() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->folders;
}

std::vector<winplat::HtmlHelpRequest> ShellRequests::Help() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->help;
}

}  // namespace wintest
