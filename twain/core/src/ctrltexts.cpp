// Resource texts into controls: window titles and combo-box lists.
#include "dshelpers.h"

void SetCtrlTexts(const CtrlText *pairs, int count) {
  for (int i = 0; pairs && i < count; ++i) SetWindowTextW(pairs[i].hwnd, LoadResString(pairs[i].id));
}

void FillComboBox(HWND combo, const UINT *ids, int count) {
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (int i = 0; ids && i < count; ++i)
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadResString(ids[i]).GetString()));
}
