// Drawing and control helpers the pages share: the owner-drawn combo items, transparent pictures,
// the warning icon and the tooltips of a page.
#pragma once

#include "windows.h"

namespace driverui {

constexpr int kComboControl = 1046;
constexpr COLORREF kPictureTransparent = 0xCED3D6;

struct ComboRow {
  UINT stringId;  // in the language module
  LPARAM data;    // the item's data
};

// Resets combo 1046 of |page| to the language strings of |rows|, each with its data; item 0 chosen.
void FillComboFromTable(HWND page, int count, const ComboRow *rows);
// Item height: 12 points at the screen's resolution, at least 16 pixels.
void MeasureComboItem(HWND page, MEASUREITEMSTRUCT *item);
// An owner-drawn combo item: its colours by state, |picture| (may be null) left of |text| (null:
// the item's own text).
void DrawComboItem(const DRAWITEMSTRUCT *item, HBITMAP picture, LPCWSTR text);
// Stretches the whole of |bitmap| into |rect|; its pixels of colour |transparent| are not drawn.
void DrawTransparentBitmap(HDC dc, HBITMAP bitmap, const RECT &rect, COLORREF transparent);
// The warning icon (0x435, 18 x 18) of the session's bitmap module into static |control|, hidden
// until a page shows it. Each page loads its own copy, so no page holds another session's icon.
void SetWarningIcon(HWND page, int control);
// A tooltip window for |control| of |page|, its text asked of the page (TTN_GETDISPINFOW).
HWND CreateToolTips(HWND page, int control);
// Refreshes the tool of an enabled |control| after it moved or changed.
void AddToolTip(HWND page, HWND tooltip, int control);

}  // namespace driverui
