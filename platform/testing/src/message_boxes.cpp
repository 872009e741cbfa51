// Test answers to message boxes through the platform's message-box handler.
#include "wintest/message_boxes.h"

#include <mutex>

#include "winplat/message_box.h"

namespace wintest {

std::u16string MessageBoxRecord::ButtonText(int id) const {
  for (const auto &b : buttons)
    if (b.first == id) return b.second;
  return {};
}

struct MessageBoxes::State {
  mutable std::mutex lock;
  Chooser chooser;
  std::vector<MessageBoxRecord> boxes;
  winplat::MessageBoxHandler previous;
};

MessageBoxes::MessageBoxes() : MessageBoxes(nullptr) {}

MessageBoxes::MessageBoxes(Chooser chooser) : state_(new State) {
  state_->chooser = std::move(chooser);
  State *state = state_;
  state_->previous = winplat::SetMessageBoxHandler([state](const winplat::MessageBoxShown &shown) {
    MessageBoxRecord record;
    record.box = shown.box;
    record.owner = shown.owner;
    record.caption = shown.caption;
    record.text = shown.text;
    record.type = shown.type;
    for (const auto &b : shown.buttons) record.buttons.emplace_back(b.id, b.text);
    record.defaultId = shown.defaultId;
    Chooser chooser;
    {
      std::lock_guard<std::mutex> guard(state->lock);
      chooser = state->chooser;
    }
    record.answer = chooser ? chooser(record) : record.defaultId;
    std::lock_guard<std::mutex> guard(state->lock);
    state->boxes.push_back(record);
    return record.answer;
  });
}

MessageBoxes::~MessageBoxes() {
  winplat::SetMessageBoxHandler(std::move(state_->previous));
  delete state_;
}

void MessageBoxes::SetChooser(Chooser chooser) {
  std::lock_guard<std::mutex> guard(state_->lock);
  state_->chooser = std::move(chooser);
}

std::vector<MessageBoxRecord> MessageBoxes::Boxes() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->boxes;
}

}  // namespace wintest
