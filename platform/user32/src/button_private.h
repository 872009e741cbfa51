// The Button control's state and painter.
#pragma once

#include "dialog_private.h"

namespace user32 {

struct ButtonState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;  // drawn pressed (BST_PUSHED)
  bool focused = false;
  bool tracking = false;   // the mouse went down on it and it holds the capture
  bool spaceDown = false;  // the space bar went down on it
  HFONT font = nullptr;
  HANDLE image = nullptr;
  UINT imageType = IMAGE_BITMAP;
};

void PaintButton(HWND hwnd, HDC dc, const ButtonState &state);
// Draws a bitmap or icon centred in |box| (BS_BITMAP/BS_ICON buttons, SS_CENTERIMAGE statics).
void DrawImageCentered(HDC dc, HANDLE image, UINT type, const RECT &box);
SIZE ImageSize(HANDLE image, UINT type);

}  // namespace user32
