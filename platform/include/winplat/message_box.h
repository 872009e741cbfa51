// Platform-internal: who answers message boxes when no person is there (tests install a
// handler; by default a box answers as its default button would).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "../windef.h"

namespace winplat {

struct MessageBoxButton {
  int id;
  std::u16string text;  // as the box shows it, after any CBT hook changed it
};

// A message box once it is shown and activated (a WH_CBT hook has seen HCBT_ACTIVATE).
struct MessageBoxShown {
  HWND box;
  HWND owner;
  std::u16string caption;  // as shown
  std::u16string text;
  UINT type;  // the MB_* flags
  std::vector<MessageBoxButton> buttons;
  int defaultId;
};

// Answers a shown box: the id of the button to press, or 0 to leave the box to its modal loop
// (input or a timer will end it).
using MessageBoxHandler = std::function<int(const MessageBoxShown &)>;

// Installs |handler| for the process (nullptr: the default) and returns the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace winplat
