// The Edit control's state, text layout and painter.
#pragma once

#include <vector>

#include "dialog_private.h"

namespace user32 {

// One displayed line: |length| characters from |start|; the next line starts at |next| (after
// a CR LF for a hard break).
struct EditLine {
  int start = 0;
  int length = 0;
  int next = 0;
  std::vector<int> x;  // x[i]: width of the line's first i characters (length + 1 entries)
};

struct EditState {
  winplat::wstring text;
  int anchor = 0;  // the selection runs from anchor to caret
  int caret = 0;
  UINT limit = 30000;
  bool modified = false;
  bool canUndo = false;
  winplat::wstring undoText;
  int undoAnchor = 0;
  int undoCaret = 0;
  WCHAR passwordChar = 0;
  HFONT font = nullptr;
  bool focused = false;
  bool tracking = false;
  int leftMargin = 1;
  int rightMargin = 1;
  bool customRect = false;
  RECT formatRect{};
  int scrollX = 0;    // pixels scrolled to the left
  int firstLine = 0;  // first visible line
  int lineHeight = 13;
  std::vector<EditLine> lines;
  HWND combo = nullptr;  // the combo box this edit belongs to
  DWORD scrollBars = 0;  // WS_HSCROLL/WS_VSCROLL at creation
  bool typingRun = false;  // typed characters since the last undo point, ending at runEnd
  int runEnd = 0;

  int SelStart() const { return anchor < caret ? anchor : caret; }
  int SelEnd() const { return anchor < caret ? caret : anchor; }
  int Length() const { return static_cast<int>(text.size()); }
};

inline bool IsMultiLine(HWND hwnd) { return (StyleOf(hwnd) & ES_MULTILINE) != 0; }
// Multi-line edits wrap words unless they scroll horizontally.
inline bool WrapsWords(HWND hwnd) {
  DWORD style = StyleOf(hwnd);
  return (style & ES_MULTILINE) && !(style & ES_AUTOHSCROLL);
}

// Recomputes the format rectangle and the lines from the text and font.
void EditLayout(HWND hwnd, EditState &s);
int EditLineOf(const EditState &s, int index);
// Client coordinates of the character cell at |index| (its top-left).
POINT EditCharPosition(HWND hwnd, const EditState &s, int index);
// The character boundary nearest to a client point.
int EditCharAt(HWND hwnd, const EditState &s, POINT pt);
int EditVisibleLines(const EditState &s);
// Scrolls so that the caret is visible; true when the view moved.
bool EditScrollToCaret(HWND hwnd, EditState &s);
// Moves the system caret to the caret position.
void EditPlaceCaret(HWND hwnd, const EditState &s);
void PaintEdit(HWND hwnd, HDC dc, const EditState &s);
// The text as displayed (password characters in place of the text).
winplat::wstring EditDisplayText(const EditState &s);

// Editing (edit_text.cpp). Typing obeys ES_NUMBER; what the user types or pastes must fit a
// single line without ES_AUTOHSCROLL; everything obeys the text limit (EN_MAXTEXT). False
// when nothing changed.
enum class EditInput { kTyped, kPasted, kProgram };
bool EditReplaceSelection(HWND hwnd, EditState &s, winplat::wstring insert, bool canUndo, EditInput input);
void EditSetText(HWND hwnd, EditState &s, LPCWSTR text);
bool EditUndo(HWND hwnd, EditState &s);
void EditCopy(HWND hwnd, const EditState &s);
void EditPaste(HWND hwnd, EditState &s);
// Moves the selection (clamped to the text), keeping the caret in view when |scroll|.
void EditSetSelection(HWND hwnd, EditState &s, int anchor, int caret, bool scroll);
// The EM_* messages; false when |msg| is not one of them.
bool EditMessage(HWND hwnd, EditState &s, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *result);
// Relayout and repaint after the view or the selection changed.
void EditRefresh(HWND hwnd, EditState &s, bool scroll);
void EditUpdateScrollBars(HWND hwnd, const EditState &s);

// The combo box owning an edit field forwards its list keys there.
void SetEditCombo(HWND edit, HWND combo);

}  // namespace user32
