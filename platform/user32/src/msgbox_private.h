// Message boxes: what a box holds, and the dialog that shows it.
#pragma once

#include <vector>

#include "dialog_private.h"

namespace user32 {

struct MessageBoxSpec {
  HWND owner = nullptr;
  HINSTANCE instance = nullptr;
  winplat::wstring text;
  winplat::wstring caption;
  UINT style = 0;
  HICON icon = nullptr;
  std::vector<int> ids;  // buttons in their order
  int defaultIndex = 0;
  DWORD_PTR helpContext = 0;
  MSGBOXCALLBACK helpCallback = nullptr;
};

// The label of a button of a message box.
LPCWSTR MessageBoxButtonText(int id);
// Creates the box (not yet shown); nullptr on failure.
HWND CreateMessageBoxDialog(const MessageBoxSpec &spec);

}  // namespace user32
