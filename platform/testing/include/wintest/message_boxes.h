// Answering message boxes in tests: every box is recorded with what it showed, and answered by
// a chooser (by default as its default button, as a user pressing Enter would).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "windows.h"

namespace wintest {

struct MessageBoxRecord {
  HWND box = nullptr;  // the box's dialog, alive while the chooser runs
  HWND owner = nullptr;
  std::u16string caption;  // as shown, after a CBT hook changed it
  std::u16string text;
  UINT type = 0;  // MB_* flags
  std::vector<std::pair<int, std::u16string>> buttons;  // ids and texts, in order
  int defaultId = 0;
  int answer = 0;  // what the chooser pressed (0: left to the box's own loop)
  // The button text of |id| ("" when the box has no such button).
  std::u16string ButtonText(int id) const;
};

// While it lives, message boxes of the process are answered by it.
class MessageBoxes {
 public:
  using Chooser = std::function<int(const MessageBoxRecord &)>;
  MessageBoxes();
  explicit MessageBoxes(Chooser chooser);
  ~MessageBoxes();
  MessageBoxes(const MessageBoxes &) = delete;
  MessageBoxes &operator=(const MessageBoxes &) = delete;

  // Answers the next boxes with |chooser| (nullptr: the default button).
  void SetChooser(Chooser chooser);
  // Every box shown so far.
  std::vector<MessageBoxRecord> Boxes() const;

 private:
  struct State;
  State *state_;
};

}  // namespace wintest
