// Test answers to the common dialogs through the platform's common-dialog handler.
#include "wintest/common_dialogs.h"

#include <mutex>

namespace wintest {

struct CommonDialogs::State {
  mutable std::mutex lock;
  Chooser chooser;
  std::vector<CommonDialogRecord> dialogs;
  winplat::CommonDialogHandler previous;
};

CommonDialogs::CommonDialogs() : CommonDialogs(nullptr) {}

CommonDialogs::CommonDialogs(Chooser chooser) : state_(new State) {
  state_->chooser = std::move(chooser);
  State *state = state_;
  state_->previous = winplat::SetCommonDialogHandler([state](const winplat::CommonDialogShown &shown) {
    CommonDialogRecord record;
    static_cast<winplat::CommonDialogShown &>(record) = shown;
    Chooser chooser;
    {
      std::lock_guard<std::mutex> guard(state->lock);
      chooser = state->chooser;
    }
    record.answer = chooser ? chooser(record) : Cancel();
    std::lock_guard<std::mutex> guard(state->lock);
    state->dialogs.push_back(record);
    return record.answer;
  });
}

CommonDialogs::~CommonDialogs() {
  winplat::SetCommonDialogHandler(std::move(state_->previous));
  delete state_;
}

void CommonDialogs::SetChooser(Chooser chooser) {
  std::lock_guard<std::mutex> guard(state_->lock);
  state_->chooser = std::move(chooser);
}

void CommonDialogs::AnswerPath(const std::u16string &path) {
  SetChooser([path](const CommonDialogRecord &) { return Ok(path); });
}

void CommonDialogs::AnswerColor(COLORREF color) {
  SetChooser([color](const CommonDialogRecord &) { return OkColor(color); });
}

void CommonDialogs::AnswerCancel() { SetChooser(nullptr); }

std::vector<CommonDialogRecord> CommonDialogs::Dialogs() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->dialogs;
}

CommonDialogAnswer CommonDialogs::Ok(const std::u16string &path) {
  CommonDialogAnswer a;
  a.action = CommonDialogAnswer::kOk;
  a.path = path;
  return a;
}

CommonDialogAnswer CommonDialogs::OkColor(COLORREF color) {
  CommonDialogAnswer a;
  a.action = CommonDialogAnswer::kOk;
  a.color = color;
  return a;
}

CommonDialogAnswer CommonDialogs::Cancel() { return CommonDialogAnswer{}; }

CommonDialogAnswer CommonDialogs::Leave() {
  CommonDialogAnswer a;
  a.action = CommonDialogAnswer::kLeave;
  return a;
}

}  // namespace wintest
