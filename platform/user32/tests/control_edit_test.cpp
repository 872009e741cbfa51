// Edit controls: typing with the style filters, the text limit, selection and replacement, undo,
// the clipboard, multi-line lines, password fields, read-only fields and the EN_* notifications.
#include "dialog_test_util.h"

namespace {

using dialogtest::DialogTest;
using dialogtest::Recorder;

class EditTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    dialog_ = Open(IDD_CLASSIC, &r_);
    ASSERT_NE(nullptr, dialog_);
    SetWindowPos(dialog_, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
  }
  HWND Add(DWORD style, int w = 200, int h = 24, LPCWSTR text = u"") {
    HWND e = CreateWindowExW(WS_EX_CLIENTEDGE, u"Edit", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 10, 100, w, h,
                             dialog_, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(700)), nullptr, nullptr);
    SendMessageW(e, WM_SETFONT, SendMessageW(dialog_, WM_GETFONT, 0, 0), FALSE);
    SetFocus(e);
    wintest::PumpMessages();
    r_.commands.clear();
    return e;
  }
  std::pair<DWORD, DWORD> Selection(HWND e) {
    DWORD start = 0, end = 0;
    SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
  }
  int Count(int code) {
    std::vector<int> codes = r_.CodesFrom(700);
    return static_cast<int>(std::count(codes.begin(), codes.end(), code));
  }
  Recorder r_;
  HWND dialog_ = nullptr;
};

TEST_F(EditTest, TypingFollowsTheStyle) {
  static const struct {
    const char *name;
    DWORD style;
    const char16_t *typed;
    const char16_t *text;
  } cases[] = {
      {"plain", ES_AUTOHSCROLL, u"Hello, World", u"Hello, World"},
      {"number", ES_AUTOHSCROLL | ES_NUMBER, u"12ab34", u"1234"},
      {"uppercase", ES_AUTOHSCROLL | ES_UPPERCASE, u"MixEd", u"MIXED"},
      {"lowercase", ES_AUTOHSCROLL | ES_LOWERCASE, u"MixEd", u"mixed"},
      {"backspace", ES_AUTOHSCROLL, u"abc\bd", u"abd"},
      {"read-only", ES_AUTOHSCROLL | ES_READONLY, u"abc", u""},
      // Without ES_AUTOHSCROLL a single line takes what fits its width.
      {"fits", 0, u"A long line of text that cannot fit", u"A long line"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    HWND e = Add(c.style, c.style & ES_AUTOHSCROLL ? 200 : 75);
    Type(c.typed);
    std::u16string text = Text(e);
    if (std::string(c.name) == "fits") {
      EXPECT_LT(text.size(), std::u16string(c.typed).size());
      EXPECT_EQ(std::u16string(c.typed).substr(0, text.size()), text);
      EXPECT_GE(Count(EN_MAXTEXT), 1);
    } else {
      EXPECT_EQ(c.text, text);
    }
    EXPECT_EQ(static_cast<int>(text.size()), GetWindowTextLengthW(e));
    DestroyWindow(e);
  }
}

TEST_F(EditTest, NotificationsAndModification) {
  HWND e = Add(ES_AUTOHSCROLL);
  EXPECT_FALSE(SendMessageW(e, EM_GETMODIFY, 0, 0));
  Type(u"ab");
  EXPECT_EQ(2, Count(EN_UPDATE));
  EXPECT_EQ(2, Count(EN_CHANGE));
  EXPECT_TRUE(SendMessageW(e, EM_GETMODIFY, 0, 0));
  // EN_UPDATE comes before EN_CHANGE for each change.
  std::vector<int> codes = r_.CodesFrom(700);
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(EN_UPDATE, codes[0]);
  EXPECT_EQ(EN_CHANGE, codes[1]);
  // WM_SETTEXT of a single-line edit notifies too and clears the modification flag.
  r_.commands.clear();
  SetWindowTextW(e, u"set");
  EXPECT_EQ(1, Count(EN_CHANGE));
  EXPECT_FALSE(SendMessageW(e, EM_GETMODIFY, 0, 0));
  // Focus changes.
  r_.commands.clear();
  SetFocus(GetDlgItem(dialog_, IDOK));
  SetFocus(e);
  EXPECT_EQ(1, Count(EN_KILLFOCUS));
  EXPECT_EQ(1, Count(EN_SETFOCUS));
}

TEST_F(EditTest, LimitSelectionReplaceAndUndo) {
  HWND e = Add(ES_AUTOHSCROLL);
  EXPECT_EQ(30000, SendMessageW(e, EM_GETLIMITTEXT, 0, 0));
  SendMessageW(e, EM_LIMITTEXT, 5, 0);
  Type(u"abcdefg");
  EXPECT_EQ(u"abcde", Text(e));
  EXPECT_EQ(2, Count(EN_MAXTEXT));
  SendMessageW(e, EM_LIMITTEXT, 0, 0);
  EXPECT_EQ(0x7FFFFFFE, SendMessageW(e, EM_GETLIMITTEXT, 0, 0));

  static const struct {
    int start, end;
    DWORD gotStart, gotEnd;
  } selections[] = {{1, 3, 1, 3}, {3, 1, 1, 3}, {0, -1, 0, 5}, {2, 99, 2, 5}, {-1, 0, 5, 5}};
  for (const auto &s : selections) {
    SCOPED_TRACE(std::to_string(s.start) + "," + std::to_string(s.end));
    SendMessageW(e, EM_SETSEL, static_cast<WPARAM>(s.start), s.end);
    EXPECT_EQ(s.gotStart, Selection(e).first);
    EXPECT_EQ(s.gotEnd, Selection(e).second);
  }
  SendMessageW(e, EM_SETSEL, 1, 4);
  EXPECT_EQ(MAKELRESULT(1, 4), SendMessageW(e, EM_GETSEL, 0, 0));
  SendMessageW(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"XY"));
  EXPECT_EQ(u"aXYe", Text(e));
  EXPECT_EQ(3u, Selection(e).first);
  EXPECT_TRUE(SendMessageW(e, EM_CANUNDO, 0, 0));
  SendMessageW(e, EM_UNDO, 0, 0);
  EXPECT_EQ(u"abcde", Text(e));
  SendMessageW(e, EM_UNDO, 0, 0);  // undoing the undo
  EXPECT_EQ(u"aXYe", Text(e));
  // Typed characters undo together.
  SendMessageW(e, EM_SETSEL, 4, 4);
  Type(u"123");
  Key('Z', wintest::kControl);
  EXPECT_EQ(u"aXYe", Text(e));
  SendMessageW(e, EM_EMPTYUNDOBUFFER, 0, 0);
  EXPECT_FALSE(SendMessageW(e, EM_CANUNDO, 0, 0));
}

TEST_F(EditTest, KeysMoveTheCaretAndSelect) {
  HWND e = Add(ES_AUTOHSCROLL);
  Type(u"one two three");
  Key(VK_HOME);
  EXPECT_EQ(0u, Selection(e).second);
  Key(VK_RIGHT, wintest::kControl);
  EXPECT_EQ(4u, Selection(e).first);
  Key(VK_END, wintest::kShift);
  EXPECT_EQ((std::pair<DWORD, DWORD>{4, 13}), Selection(e));
  Key(VK_DELETE);
  EXPECT_EQ(u"one ", Text(e));
  Key(VK_LEFT);
  Key(VK_LEFT, wintest::kShift);
  EXPECT_EQ((std::pair<DWORD, DWORD>{2, 3}), Selection(e));
  Type(u"X");
  EXPECT_EQ(u"onX ", Text(e));
  // A double click selects a word; a click later places the caret.
  SetWindowTextW(e, u"alpha beta");
  wintest::DoubleClick(e, 2, 5);
  wintest::PumpMessages();
  EXPECT_EQ((std::pair<DWORD, DWORD>{0, 5}), Selection(e));
  wintest::AdvanceClock(GetDoubleClickTime() + 1);
  wintest::ClickAt(e, 1, 5);
  wintest::PumpMessages();
  EXPECT_EQ((std::pair<DWORD, DWORD>{0, 0}), Selection(e));
}

TEST_F(EditTest, SelectionIsDrawnWhileFocused) {
  HWND e = Add(ES_AUTOHSCROLL, 200, 24, u"WWWWWWWWWW");
  SendMessageW(e, EM_SETSEL, 0, -1);
  wintest::PumpMessages();
  RECT rc;
  GetClientRect(e, &rc);
  int y = rc.bottom / 2;
  auto highlighted = [&] {
    HDC dc = GetDC(e);
    int count = 0;
    for (int x = 0; x < rc.right; ++x)
      if (GetPixel(dc, x, y) == GetSysColor(COLOR_HIGHLIGHT)) ++count;
    ReleaseDC(e, dc);
    return count;
  };
  EXPECT_GT(highlighted(), 20);
  SetFocus(GetDlgItem(dialog_, IDOK));
  wintest::PumpMessages();
  EXPECT_EQ(0, highlighted());  // hidden without the focus (no ES_NOHIDESEL)
}

TEST_F(EditTest, ClipboardCopyCutPaste) {
  HWND e = Add(ES_AUTOHSCROLL), second = Add(ES_AUTOHSCROLL | ES_NUMBER);
  SetFocus(e);
  SetWindowTextW(e, u"copy me");
  SendMessageW(e, EM_SETSEL, 0, 4);
  Key('C', wintest::kControl);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(nullptr, data);
  EXPECT_EQ(u"copy", std::u16string(static_cast<const WCHAR *>(GlobalLock(data))));
  GlobalUnlock(data);
  CloseClipboard();
  SendMessageW(e, WM_CUT, 0, 0);
  EXPECT_EQ(u" me", Text(e));
  SendMessageW(e, EM_SETSEL, 3, 3);
  SendMessageW(e, WM_PASTE, 0, 0);
  EXPECT_EQ(u" mecopy", Text(e));
  // Pasting into a single line stops at the first line break; ES_NUMBER filters typing only.
  SetFocus(second);
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 32);
  memcpy(GlobalLock(text), u"12ab\r\nzz", 18);
  GlobalUnlock(text);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, text);
  CloseClipboard();
  Key('V', wintest::kControl);
  EXPECT_EQ(u"12ab", Text(second));
  // A password field shows stars and keeps its text off the clipboard.
  HWND password = Add(ES_AUTOHSCROLL | ES_PASSWORD);
  EXPECT_EQ(u'*', SendMessageW(password, EM_GETPASSWORDCHAR, 0, 0));
  Type(u"secret");
  EXPECT_EQ(u"secret", Text(password));
  SendMessageW(password, EM_SETSEL, 0, -1);
  SendMessageW(password, WM_COPY, 0, 0);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(u"12ab\r\nzz", std::u16string(static_cast<const WCHAR *>(GlobalLock(GetClipboardData(CF_UNICODETEXT)))));
  GlobalUnlock(GetClipboardData(CF_UNICODETEXT));
  CloseClipboard();
}

TEST_F(EditTest, MultiLineLines) {
  HWND e = Add(ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL, 150, 60);
  Type(u"first\nsecond line\n\nlast");
  EXPECT_EQ(u"first\r\nsecond line\r\n\r\nlast", Text(e));
  EXPECT_EQ(4, SendMessageW(e, EM_GETLINECOUNT, 0, 0));
  static const struct {
    int line, index, length;
  } lines[] = {{0, 0, 5}, {1, 7, 11}, {2, 20, 0}, {3, 22, 4}};
  for (const auto &l : lines) {
    SCOPED_TRACE(l.line);
    EXPECT_EQ(l.index, SendMessageW(e, EM_LINEINDEX, l.line, 0));
    EXPECT_EQ(l.length, SendMessageW(e, EM_LINELENGTH, l.index, 0));
    EXPECT_EQ(l.line, SendMessageW(e, EM_LINEFROMCHAR, l.index, 0));
  }
  EXPECT_EQ(-1, SendMessageW(e, EM_LINEINDEX, 4, 0));
  WCHAR buffer[16] = {};
  buffer[0] = 16;
  EXPECT_EQ(11, SendMessageW(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buffer)));
  EXPECT_EQ(u"second line", std::u16string(buffer, 11));
  // Long text wraps at word boundaries within the width.
  SetWindowTextW(e, u"the quick brown fox jumps over the lazy dog again and again and again and again and "
                    u"again until the lines run past the bottom of the field");
  EXPECT_GT(SendMessageW(e, EM_GETLINECOUNT, 0, 0), 2);
  int second = static_cast<int>(SendMessageW(e, EM_LINEINDEX, 1, 0));
  WCHAR all[160];
  GetWindowTextW(e, all, 160);
  EXPECT_EQ(u' ', all[second - 1]);
  // The caret line is kept in view, and the scroll bar follows.
  SendMessageW(e, EM_SETSEL, 120, 120);
  SendMessageW(e, EM_SCROLLCARET, 0, 0);
  EXPECT_GT(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  SCROLLINFO si{sizeof(si), SIF_ALL};
  ASSERT_TRUE(GetScrollInfo(e, SB_VERT, &si));
  EXPECT_EQ(SendMessageW(e, EM_GETLINECOUNT, 0, 0) - 1, si.nMax);
  EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), si.nPos);
}

TEST_F(EditTest, ReadOnlyAndDialogCodes) {
  HWND e = Add(ES_AUTOHSCROLL, 200, 24, u"fixed");
  EXPECT_TRUE(SendMessageW(e, EM_SETREADONLY, TRUE, 0));
  EXPECT_TRUE(GetWindowLongPtrW(e, GWL_STYLE) & ES_READONLY);
  Type(u"x");
  Key(VK_BACK);
  EXPECT_EQ(u"fixed", Text(e));
  SendMessageW(e, EM_SETREADONLY, FALSE, 0);
  Key(VK_END);
  Type(u"!");
  EXPECT_EQ(u"fixed!", Text(e));
  EXPECT_EQ(DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS, SendMessageW(e, WM_GETDLGCODE, 0, 0));
  // A read-only edit asks its parent for the static colours.
  std::vector<UINT> asked;
  r_.handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> INT_PTR {
    if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORSTATIC) asked.push_back(msg);
    return 0;
  };
  SendMessageW(e, EM_SETREADONLY, TRUE, 0);
  UpdateWindow(e);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(static_cast<UINT>(WM_CTLCOLORSTATIC), asked.back());
  HDC dc = GetDC(e);
  EXPECT_EQ(GetSysColor(COLOR_3DFACE), GetPixel(dc, 190, 3));
  ReleaseDC(e, dc);
}

}  // namespace
