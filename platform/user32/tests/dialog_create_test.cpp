// Dialogs made from compiled templates: controls with their classes, ids, styles, places and
// font; the order of WM_SETFONT and WM_INITDIALOG; the CLASS statement; missing classes and
// templates; child dialogs; dialog units.
#include <algorithm>
#include <string>

#include "dialog_template.h"
#include "dialog_test_util.h"

namespace {

using dialogtest::DialogTest;
using dialogtest::MulDivRound;
using dialogtest::Recorder;

std::u16string ClassOf(HWND hwnd) {
  WCHAR name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return name;
}

RECT DialogUnits(HWND dialog, int x, int y, int cx, int cy) {
  RECT r{x, y, x + cx, y + cy};
  MapDialogRect(dialog, &r);
  return r;
}

RECT PlaceInParent(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT *>(&r), 2);
  return r;
}

TEST_F(DialogTest, ControlsComeFromTheTemplate) {
  Recorder r;
  HWND dialog = Open(IDD_SAMPLE, &r);
  ASSERT_NE(nullptr, dialog);
  EXPECT_EQ(u"#32770", ClassOf(dialog));
  EXPECT_EQ(u"Sample Dialog", dialogtest::DialogTest::Text(dialog));
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  ASSERT_NE(nullptr, font);

  static const struct {
    int id;
    const char16_t *cls;
    DWORD styleBits;  // must be set
    int x, y, cx, cy;  // dialog units
    const char16_t *text;
  } cases[] = {
      {IDC_OPTIONS, u"Button", BS_GROUPBOX, 7, 7, 120, 74, u"Options"},
      {IDC_FIRST, u"Button", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14, 19, 100, 10, u"&First choice"},
      {IDC_SECOND, u"Button", BS_AUTORADIOBUTTON, 14, 32, 100, 10, u"&Second choice"},
      {IDC_ENABLE, u"Button", BS_AUTOCHECKBOX | WS_TABSTOP, 14, 62, 100, 10, u"&Enable the thing"},
      {IDC_NAME_LABEL, u"Static", SS_LEFT | WS_GROUP, 135, 9, 40, 8, u"&Name:"},
      {IDC_NAME, u"Edit", ES_AUTOHSCROLL | WS_TABSTOP, 135, 19, 120, 14, u""},
      {IDC_TRISTATE, u"Button", BS_AUTO3STATE, 135, 68, 110, 10, u"&Tri-state option"},
      {IDC_SCROLL, u"ScrollBar", SBS_HORZ, 160, 92, 95, 10, u""},
      {IDOK, u"Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 151, 150, 50, 14, u"OK"},
      {IDCANCEL, u"Button", BS_PUSHBUTTON | WS_TABSTOP, 205, 150, 50, 14, u"Cancel"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    HWND control = GetDlgItem(dialog, c.id);
    ASSERT_NE(nullptr, control);
    EXPECT_EQ(c.cls, ClassOf(control));
    EXPECT_EQ(c.id, GetDlgCtrlID(control));
    DWORD style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
    EXPECT_EQ(c.styleBits, style & c.styleBits);
    EXPECT_TRUE(style & WS_CHILD);
    EXPECT_TRUE(GetWindowLongPtrW(control, GWL_EXSTYLE) & WS_EX_NOPARENTNOTIFY);
    RECT want = DialogUnits(dialog, c.x, c.y, c.cx, c.cy), got = PlaceInParent(control);
    EXPECT_EQ(want.left, got.left);
    EXPECT_EQ(want.top, got.top);
    EXPECT_EQ(want.right, got.right);
    if (c.id != IDC_SCROLL) {
      EXPECT_EQ(font, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    }
    EXPECT_EQ(c.text, dialogtest::DialogTest::Text(control));
  }
  // The edit field's WS_BORDER became a 3-D client edge.
  HWND edit = GetDlgItem(dialog, IDC_NAME);
  EXPECT_FALSE(GetWindowLongPtrW(edit, GWL_STYLE) & WS_BORDER);
  EXPECT_TRUE(GetWindowLongPtrW(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  // The icon static holds the module's icon and took its size.
  HICON icon = reinterpret_cast<HICON>(SendDlgItemMessageW(dialog, IDC_PICTURE, STM_GETICON, 0, 0));
  ASSERT_NE(nullptr, icon);
  RECT pictureRect;
  GetClientRect(GetDlgItem(dialog, IDC_PICTURE), &pictureRect);
  EXPECT_EQ(GetSystemMetrics(SM_CXICON), pictureRect.right);
  // The client area is the template's size; DS_CENTER put the frame in the middle of the work area.
  RECT client, frame, work;
  GetClientRect(dialog, &client);
  EXPECT_EQ(DialogUnits(dialog, 0, 0, 262, 176).right, client.right);
  EXPECT_EQ(DialogUnits(dialog, 0, 0, 262, 176).bottom, client.bottom);
  GetWindowRect(dialog, &frame);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_NEAR((work.left + work.right) / 2, (frame.left + frame.right) / 2, 1);
  EXPECT_NEAR((work.top + work.bottom) / 2, (frame.top + frame.bottom) / 2, 1);
  EXPECT_TRUE(GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
}

TEST_F(DialogTest, InitDialogComesAfterTheFontAndTheControls) {
  Recorder r;
  int controlsAtInit = -1;
  r.onInit = [&](HWND dialog) {
    controlsAtInit = 0;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++controlsAtInit;
  };
  HWND dialog = Open(IDD_NAV, &r);
  ASSERT_NE(nullptr, dialog);
  auto setFont = std::find(r.messages.begin(), r.messages.end(), static_cast<UINT>(WM_SETFONT));
  auto init = std::find(r.messages.begin(), r.messages.end(), static_cast<UINT>(WM_INITDIALOG));
  ASSERT_NE(r.messages.end(), setFont);
  ASSERT_NE(r.messages.end(), init);
  EXPECT_LT(setFont - r.messages.begin(), init - r.messages.begin());
  EXPECT_EQ(11, controlsAtInit);
  // wParam names the first tab stop, which gets the focus when the procedure returns TRUE.
  EXPECT_EQ(GetDlgItem(dialog, IDC_NAV_EDIT), r.initFocus);
  EXPECT_EQ(GetDlgItem(dialog, IDC_NAV_EDIT), GetFocus());
  EXPECT_EQ(MAKELRESULT(IDOK, DC_HASDEFID), SendMessageW(dialog, DM_GETDEFID, 0, 0));
}

TEST_F(DialogTest, ProcedureKeepsTheFocusWhenInitDialogReturnsFalse) {
  Recorder r;
  r.initResult = FALSE;
  r.onInit = [](HWND dialog) { SetFocus(GetDlgItem(dialog, IDC_NAV_CHECK)); };
  HWND dialog = Open(IDD_NAV, &r);
  ASSERT_NE(nullptr, dialog);
  EXPECT_EQ(GetDlgItem(dialog, IDC_NAV_CHECK), GetFocus());
}

TEST_F(DialogTest, ClassStatementNamesTheDialogClass) {
  static WNDPROC base;
  WNDCLASSW wc{};
  ASSERT_TRUE(GetClassInfoW(nullptr, u"#32770", &wc));
  base = wc.lpfnWndProc;
  wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == WM_APP) return 0x5EED;
    return CallWindowProcW(base, hwnd, msg, wParam, lParam);
  };
  wc.hInstance = module_;
  wc.lpszClassName = u"UserCtlDialogClass";
  ASSERT_NE(0, RegisterClassW(&wc));
  Recorder r;
  HWND dialog = Open(IDD_OWN_CLASS, &r);
  ASSERT_NE(nullptr, dialog);
  EXPECT_EQ(u"UserCtlDialogClass", ClassOf(dialog));
  EXPECT_EQ(0x5EED, SendMessageW(dialog, WM_APP, 0, 0));
  EXPECT_NE(r.messages.end(), std::find(r.messages.begin(), r.messages.end(), static_cast<UINT>(WM_INITDIALOG)));
  SetWindowLongPtrW(dialog, DWLP_USER, 0x1234);
  EXPECT_EQ(0x1234, GetWindowLongPtrW(dialog, DWLP_USER));
}

TEST_F(DialogTest, MissingClassOrTemplateFailsTheDialog) {
  Recorder r;
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, CreateDialogParamW(module_, MAKEINTRESOURCEW(IDD_MISSING_CLASS), nullptr,
                                        dialogtest::RecordingProc, reinterpret_cast<LPARAM>(&r)));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS), GetLastError());
  EXPECT_TRUE(r.messages.empty());  // no WM_INITDIALOG for a dialog that failed
  EXPECT_EQ(nullptr, FindWindowW(nullptr, u"Missing"));

  SetLastError(0xdeadbeef);
  EXPECT_EQ(-1, DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_MISSING_CLASS), nullptr, dialogtest::RecordingProc,
                                reinterpret_cast<LPARAM>(&r)));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS), GetLastError());

  SetLastError(0xdeadbeef);
  EXPECT_EQ(-1, DialogBoxParamW(module_, MAKEINTRESOURCEW(999), nullptr, dialogtest::RecordingProc, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND), GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, CreateDialogParamW(module_, u"NoSuchDialog", nullptr, dialogtest::RecordingProc, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND), GetLastError());

  // An invalid parent fails before anything is made.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0, DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_NAV), reinterpret_cast<HWND>(0x1234), nullptr, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
}

TEST_F(DialogTest, ChildDialogJoinsItsParentsTabOrder) {
  Recorder host, child;
  HWND dialog = Open(IDD_HOST, &host);
  ASSERT_NE(nullptr, dialog);
  HWND page = CreateDialogParamW(module_, MAKEINTRESOURCEW(IDD_CHILD), dialog, dialogtest::RecordingProc,
                                 reinterpret_cast<LPARAM>(&child));
  ASSERT_NE(nullptr, page);
  windows_.push_back(page);
  DWORD style = static_cast<DWORD>(GetWindowLongPtrW(page, GWL_STYLE));
  EXPECT_TRUE(style & WS_CHILD);
  EXPECT_FALSE(style & WS_CAPTION);  // DS_CONTROL drops the caption
  EXPECT_TRUE(GetWindowLongPtrW(page, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
  EXPECT_EQ(dialog, GetParent(page));
  EXPECT_TRUE(IsWindowVisible(page));
  SetWindowPos(page, GetDlgItem(dialog, IDC_HOST_EDIT), 0, 30, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);

  // Tab order: the host's edit, the page's edit and check box, then the host's button.
  HWND order[] = {GetDlgItem(dialog, IDC_HOST_EDIT), GetDlgItem(page, IDC_CHILD_EDIT),
                  GetDlgItem(page, IDC_CHILD_CHECK), GetDlgItem(dialog, IDC_HOST_BUTTON)};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(order[(i + 1) % 4], GetNextDlgTabItem(dialog, order[i], FALSE));
    EXPECT_EQ(order[i], GetNextDlgTabItem(dialog, order[(i + 1) % 4], TRUE));
  }
  SetFocus(order[0]);
  Key(VK_TAB);
  EXPECT_EQ(order[1], GetFocus());
  Key(VK_TAB);
  EXPECT_EQ(order[2], GetFocus());
  // A mnemonic inside the page works from the host's keyboard loop.
  SetFocus(order[0]);
  Key('K', wintest::kAlt);
  EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page, IDC_CHILD_CHECK));
}

TEST_F(DialogTest, DialogUnitsFollowTheTemplateFont) {
  Recorder r;
  HWND dialog = Open(IDD_CLASSIC, &r);
  ASSERT_NE(nullptr, dialog);
  // The base units of the dialog's font: average width of the alphabet and the font's height.
  HDC dc = GetDC(dialog);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
  SIZE alphabet;
  GetTextExtentPoint32W(dc, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &alphabet);
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  int baseX = (alphabet.cx / 26 + 1) / 2, baseY = tm.tmHeight;

  static const struct {
    RECT in;
  } cases[] = {{{0, 0, 4, 8}}, {{4, 8, 100, 50}}, {{-4, -8, 3, 7}}, {{1, 1, 1, 1}}};
  for (const auto &c : cases) {
    RECT r2 = c.in;
    SCOPED_TRACE(std::to_string(r2.left) + "," + std::to_string(r2.top));
    SetLastError(0xdeadbeef);
    ASSERT_TRUE(MapDialogRect(dialog, &r2));
    EXPECT_EQ(0xdeadbeefu, GetLastError());
    EXPECT_EQ(MulDivRound(c.in.left, baseX, 4), r2.left);
    EXPECT_EQ(MulDivRound(c.in.right, baseX, 4), r2.right);
    EXPECT_EQ(MulDivRound(c.in.top, baseY, 8), r2.top);
    EXPECT_EQ(MulDivRound(c.in.bottom, baseY, 8), r2.bottom);
  }
  // A DIALOG (not DIALOGEX) template keeps WORD ids and places its label in those units.
  HWND label = GetDlgItem(dialog, IDC_CLASSIC_LABEL);
  ASSERT_NE(nullptr, label);
  EXPECT_EQ(DialogUnits(dialog, 5, 5, 100, 8).left, PlaceInParent(label).left);

  LONG units = GetDialogBaseUnits();
  EXPECT_GT(LOWORD(units), 0);
  EXPECT_GT(HIWORD(units), LOWORD(units));
  RECT none{0, 0, 4, 8};
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(MapDialogRect(GetDesktopWindow(), &none));
}

}  // namespace

namespace {

TEST_F(DialogTest, ItemTextsAndNumbers) {
  Recorder r;
  HWND dialog = Open(IDD_NAV, &r);
  ASSERT_NE(nullptr, dialog);
  static const struct {
    const char16_t *text;
    BOOL isSigned;
    UINT value;
    BOOL translated;
  } cases[] = {
      {u"42", FALSE, 42, TRUE},
      {u"  17  ", FALSE, 17, TRUE},
      {u"-5", TRUE, static_cast<UINT>(-5), TRUE},
      {u"-5", FALSE, 0, FALSE},
      {u"12ab", FALSE, 0, FALSE},
      {u"", FALSE, 0, FALSE},
      {u"4294967295", FALSE, 4294967295u, TRUE},
      {u"4294967296", FALSE, 0, FALSE},
      {u"2147483648", TRUE, 0, FALSE},
      {u"-2147483648", TRUE, 0x80000000u, TRUE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::u16string(c.text).size());
    ASSERT_TRUE(SetDlgItemTextW(dialog, IDC_NAV_EDIT, c.text));
    BOOL translated = 99;
    EXPECT_EQ(c.value, GetDlgItemInt(dialog, IDC_NAV_EDIT, &translated, c.isSigned));
    EXPECT_EQ(c.translated, translated);
  }
  EXPECT_TRUE(SetDlgItemInt(dialog, IDC_NAV_EDIT, static_cast<UINT>(-12), TRUE));
  WCHAR text[16];
  EXPECT_EQ(3u, GetDlgItemTextW(dialog, IDC_NAV_EDIT, text, 16));
  EXPECT_EQ(u"-12", std::u16string(text));
  EXPECT_TRUE(SetDlgItemInt(dialog, IDC_NAV_EDIT, static_cast<UINT>(-12), FALSE));
  EXPECT_EQ(u"4294967284", Text(GetDlgItem(dialog, IDC_NAV_EDIT)));
  EXPECT_EQ(2u, GetDlgItemTextW(dialog, IDC_NAV_EDIT, text, 3));  // truncated to the buffer
  EXPECT_EQ(u"42", std::u16string(text));

  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, GetDlgItem(dialog, 4242));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND), GetLastError());
  text[0] = u'x';
  EXPECT_EQ(0u, GetDlgItemTextW(dialog, 4242, text, 16));
  EXPECT_EQ(u'\0', text[0]);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, GetDlgItem(reinterpret_cast<HWND>(0x7777), IDOK));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
  EXPECT_EQ(0, GetDlgCtrlID(dialog));  // a top-level window has no control id
  EXPECT_EQ(0, SendDlgItemMessageW(dialog, 4242, WM_GETTEXTLENGTH, 0, 0));
}

TEST_F(DialogTest, ProcedureAnswersThroughMsgResult) {
  Recorder r;
  r.handler = [](HWND d, UINT msg, WPARAM, LPARAM) -> INT_PTR {
    if (msg == WM_APP) {
      SetWindowLongPtrW(d, DWLP_MSGRESULT, 0x1234);
      return TRUE;
    }
    if (msg == WM_APP + 1) return 0x55;  // not handled: the value is lost
    if (msg == WM_CTLCOLORDLG) return reinterpret_cast<INT_PTR>(GetStockObject(BLACK_BRUSH));  // returned as is
    return 0;
  };
  HWND dialog = Open(IDD_NAV, &r);
  ASSERT_NE(nullptr, dialog);
  EXPECT_EQ(0x1234, SendMessageW(dialog, WM_APP, 0, 0));
  EXPECT_EQ(0x1234, GetWindowLongPtrW(dialog, DWLP_MSGRESULT));
  HDC dc = GetDC(dialog);
  EXPECT_EQ(reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH)),
            SendMessageW(dialog, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(dialog)));
  ReleaseDC(dialog, dc);
  EXPECT_NE(0, GetWindowLongPtrW(dialog, DWLP_DLGPROC));
}

// The bytes the resource compiler wrote for a template read back with every field.
TEST_F(DialogTest, CompiledTemplateReadsBack) {
  HRSRC res = FindResourceW(module_, MAKEINTRESOURCEW(IDD_SAMPLE), RT_DIALOG);
  ASSERT_NE(nullptr, res);
  auto *bytes = static_cast<const BYTE *>(LockResource(LoadResource(module_, res)));
  user32::DialogTemplate t;
  ASSERT_TRUE(user32::ParseDialogTemplate(bytes, SizeofResource(module_, res), &t));
  EXPECT_TRUE(t.extended);
  EXPECT_EQ(static_cast<DWORD>(DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU), t.style);
  EXPECT_EQ(u"Sample Dialog", t.title);
  EXPECT_EQ(u"MS Shell Dlg", t.faceName);
  EXPECT_EQ(8, t.pointSize);
  EXPECT_EQ(262, t.cx);
  ASSERT_EQ(17u, t.items.size());
  EXPECT_EQ(static_cast<DWORD>(IDC_OPTIONS), t.items[0].id);
  EXPECT_TRUE(t.items[0].className.isOrdinal);
  EXPECT_EQ(0x80, t.items[0].className.ordinal);
  const user32::DialogItemTemplate &icon = t.items[11];
  EXPECT_EQ(static_cast<DWORD>(IDC_PICTURE), icon.id);
  EXPECT_TRUE(icon.title.isOrdinal);
  EXPECT_EQ(IDI_APP, icon.title.ordinal);
  const user32::DialogItemTemplate &rule = t.items[14];
  EXPECT_EQ(0x82, rule.className.ordinal);  // "Static" by name became its atom
  EXPECT_EQ(static_cast<DWORD>(SS_ETCHEDHORZ), rule.style & SS_TYPEMASK);
}

}  // namespace
