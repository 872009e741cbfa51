// CxSkinButton: the fixed-skin bitmap button (skins by state, hover, check and radio kinds).
#include "skin_button.h"

namespace {

// Posted to the other buttons of a radio group when one of them becomes checked.
constexpr UINT kClearCheck = WM_USER + 256;

// The system owns this brush, so it is not deleted here.
void FillFace(HDC dc, const RECT &rc) { ::FillRect(dc, &rc, ::GetSysColorBrush(COLOR_BTNFACE)); }

}  // namespace

// Once the button is owner drawn, the system no longer keeps a check state for it, so BM_SETCHECK
// and BM_GETCHECK are answered here from m_Checked.
BEGIN_MESSAGE_MAP(CxSkinButton, CButton)
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_KILLFOCUS()
  ON_MESSAGE(WM_MOUSELEAVE, &CxSkinButton::OnMouseLeave)
  ON_MESSAGE(kClearCheck, &CxSkinButton::OnClearCheck)
  ON_MESSAGE(BM_SETCHECK, &CxSkinButton::OnSetCheck)
  ON_MESSAGE(BM_GETCHECK, &CxSkinButton::OnGetCheck)
END_MESSAGE_MAP()

CxSkinButton::CxSkinButton() : m_TextColor(::GetSysColor(COLOR_BTNTEXT)) {}

CxSkinButton::~CxSkinButton() {
  if (hClipRgn) ::DeleteObject(hClipRgn);
}

// This only stores the ids. The bitmaps in use stay until the next SetSkin, so call this first.
void CxSkinButton::SetDefaultSkinIds(UINT normal, UINT down, UINT over, UINT disabled) {
  m_skinIds[0] = normal;
  m_skinIds[1] = down;
  m_skinIds[2] = over;
  m_skinIds[3] = disabled;
}

void CxSkinButton::SetSkin() {
  // Each slot is emptied before loading because LoadBitmap attaches a new handle to the object.
  // This lets SetSkin be called again to change skins.
  for (CBitmap *b : {&m_bNormal, &m_bDown, &m_bDisabled, &m_bMask, &m_bOver, &m_bFocus}) b->DeleteObject();
  // A bitmap that does not load leaves its slot empty; the face is then filled.
  m_bNormal.LoadBitmap(m_skinIds[0]);
  m_bDown.LoadBitmap(m_skinIds[1]);
  m_bOver.LoadBitmap(m_skinIds[2]);
  m_bDisabled.LoadBitmap(m_skinIds[3]);
  // Mode 1 makes DrawSkin stretch the bitmap. The border is reset here too, so a caller who wants
  // one must call SetBorder after SetSkin.
  m_DrawMode = 1;
  m_Border = 0;
  m_FocusRectMargin = 0;
  if (m_hWnd) Invalidate(FALSE);
}

void CxSkinButton::SetDown(BOOL down) {
  m_down = down ? 1 : 0;
  if (m_hWnd) Invalidate(TRUE);
}

void CxSkinButton::PreSubclassWindow() {
  // The kind must be read before BS_OWNERDRAW is added. That style is 0xB and contains the bits of
  // both BS_AUTOCHECKBOX (3) and BS_AUTORADIOBUTTON (9), so a later look would take every button
  // for a check box.
  const UINT style = GetButtonStyle();
  if ((style & BS_AUTOCHECKBOX) == BS_AUTOCHECKBOX)
    m_Style = kCheck;
  else if ((style & BS_AUTORADIOBUTTON) == BS_AUTORADIOBUTTON)
    m_Style = kRadio;
  else
    m_Style = kPush;
  CButton::PreSubclassWindow();
  ModifyStyle(0, BS_OWNERDRAW);
}

BOOL CxSkinButton::PreTranslateMessage(MSG *pMsg) {
  // TRUE drops the message before the dialog can treat Enter as its default button. Other key
  // presses, Space among them, pass here and are stopped in WindowProc.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) return TRUE;
  return pMsg->message == WM_KEYUP;
}

LRESULT CxSkinButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The button does not react to the keyboard, and a double click is only its first click.
  if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_LBUTTONDBLCLK) return 1;
  // The base call runs the message map and then the system's button procedure, so the messages
  // returned above reach neither.
  return CButton::WindowProc(message, wParam, lParam);
}

BOOL CxSkinButton::CursorOverButton() const {
  POINT pt;
  if (!::GetCursorPos(&pt)) return FALSE;
  // This asks for the topmost window at the cursor, so a part of the button covered by another
  // window does not count as over it.
  return ::WindowFromPoint(pt) == m_hWnd;
}

void CxSkinButton::DrawSkin(CDC *dc, CBitmap *bitmap, const RECT &rc) {
  BITMAP info{};
  HDC mem = ::CreateCompatibleDC(dc->GetSafeHdc());
  if (!mem) return;
  // The previous bitmap is kept so that it can be put back before the DC is deleted. A bitmap can
  // be selected into only one DC at a time, so the skin must not stay in this one. Callers make
  // sure that the bitmap holds a handle.
  HGDIOBJ old = ::SelectObject(mem, static_cast<HBITMAP>(*bitmap));
  ::GetObjectW(static_cast<HBITMAP>(*bitmap), sizeof info, &info);
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  if (m_DrawMode == 1)
    ::StretchBlt(dc->GetSafeHdc(), rc.left, rc.top, w, h, mem, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  else
    ::BitBlt(dc->GetSafeHdc(), rc.left, rc.top, w, h, mem, 0, 0, SRCCOPY);
  ::SelectObject(mem, old);
  ::DeleteDC(mem);
}

void CxSkinButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  // While the mouse holds the button, its pushed state follows the cursor; the state change
  // draws again.
  if (m_button_down && ::GetCapture() == m_hWnd) {
    POINT pt;
    if (::GetCursorPos(&pt)) {
      const BOOL over = ::WindowFromPoint(pt) == m_hWnd;
      const BOOL pushed = (GetState() & BST_PUSHED) != 0;
      if (over && !pushed) {
        // SetState draws the button again with the new state, and that nested call finds state and
        // cursor in agreement and goes on to paint. Returning here keeps this call from painting
        // over it with its older itemState.
        SetState(TRUE);
        return;
      }
      if (!over && pushed) {
        SetState(FALSE);
        return;
      }
    }
  }

  CDC *dc = CDC::FromHandle(lpDrawItemStruct->hDC);
  HDC hdc = lpDrawItemStruct->hDC;
  const UINT state = lpDrawItemStruct->itemState;
  RECT item = lpDrawItemStruct->rcItem;
  RECT text = item;
  // With a margin of 0 the caption keeps 2 pixels free at each side: an item from 0 to 100 leaves
  // 2 to 98.
  text.left += m_FocusRectMargin + 2;
  text.right -= m_FocusRectMargin + 2;
  CString caption;
  GetWindowText(caption);
  const int oldMode = ::SetBkMode(hdc, TRANSPARENT);
  HGDIOBJ oldFont = nullptr;
  // A null font means that the control uses the system font; the DC is then left as it is and
  // there is nothing to restore at the end.
  if (HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))) oldFont = ::SelectObject(hdc, font);
  const UINT textFlags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;

  // Disabled is tested first, so a set m_down or a leftover hover does not show on a disabled
  // button.
  if (state & ODS_DISABLED) {
    if (m_bDisabled.GetSafeHandle())
      DrawSkin(dc, &m_bDisabled, item);
    else
      FillFace(hdc, item);
    if (m_Border) ::DrawEdge(hdc, &item, EDGE_RAISED, BF_RECT);
    // An etched caption.
    ::SetTextColor(hdc, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    ::DrawTextW(hdc, caption.GetString(), -1, &text, textFlags);
    ::OffsetRect(&text, -1, -1);
    ::SetTextColor(hdc, ::GetSysColor(COLOR_GRAYTEXT));
    ::DrawTextW(hdc, caption.GetString(), -1, &text, textFlags);
  } else {
    UINT edge = EDGE_RAISED;
    // The looks are tried in the order down, over, focus, normal. A missing over or focus skin
    // falls through to the next one, but a missing down skin fills the face at once, so a pressed
    // button never shows the normal skin.
    if (m_down || (state & ODS_SELECTED)) {
      if (m_bDown.GetSafeHandle())
        DrawSkin(dc, &m_bDown, item);
      else
        FillFace(hdc, item);
      ::OffsetRect(&text, 1, 1);
      edge = EDGE_SUNKEN;
    } else if (m_tracking && m_bOver.GetSafeHandle()) {
      DrawSkin(dc, &m_bOver, item);
    } else if ((state & ODS_FOCUS) && m_bFocus.GetSafeHandle()) {
      DrawSkin(dc, &m_bFocus, item);
    } else if (m_bNormal.GetSafeHandle()) {
      DrawSkin(dc, &m_bNormal, item);
    } else {
      FillFace(hdc, item);
    }
    if (m_Border) ::DrawEdge(hdc, &item, edge, BF_RECT);
    if ((state & ODS_FOCUS) && m_FocusRectMargin > 0) {
      RECT focus = item;
      ::InflateRect(&focus, -m_FocusRectMargin, -m_FocusRectMargin);
      ::DrawFocusRect(hdc, &focus);
    }
    ::SetTextColor(hdc, m_TextColor);
    ::DrawTextW(hdc, caption.GetString(), -1, &text, textFlags);
  }
  if (oldFont) ::SelectObject(hdc, oldFont);
  ::SetBkMode(hdc, oldMode);
}

// TRUE reports the background as erased. DrawItem covers the whole item with a skin or the face
// colour, so erasing first would only flicker.
BOOL CxSkinButton::OnEraseBkgnd(CDC *) { return TRUE; }

void CxSkinButton::RelayToolTip(UINT message, UINT nFlags, CPoint point) {
  if (!m_tooltip.GetSafeHwnd()) return;
  // The tooltip learns of the mouse only through relayed messages, so one is rebuilt from the
  // handler's arguments.
  MSG msg{m_hWnd, message, nFlags, MAKELPARAM(point.x, point.y), 0, point};
  m_tooltip.RelayEvent(&msg);
}

void CxSkinButton::OnMouseMove(UINT nFlags, CPoint point) {
  RelayToolTip(WM_MOUSEMOVE, nFlags, point);
  // During a press, the pushed state follows the cursor on and off the button, and hover tracking
  // is not started.
  if (m_button_down && ::GetCapture() == m_hWnd) {
    const BOOL over = CursorOverButton();
    if (over != ((GetState() & BST_PUSHED) != 0)) {
      SetState(over);
      Invalidate(FALSE);
    }
  } else if (!m_tracking) {
    // One request yields one WM_MOUSELEAVE. m_tracking therefore marks both the hover look and a
    // pending request, and the first move after a leave asks again.
    TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, m_hWnd, 0};
    if (::TrackMouseEvent(&tme)) {
      m_tracking = 1;
      Invalidate(FALSE);
    }
  }
  CButton::OnMouseMove(nFlags, point);
}

LRESULT CxSkinButton::OnMouseLeave(WPARAM, LPARAM) {
  m_tracking = 0;
  Invalidate(FALSE);
  return 0;
}

void CxSkinButton::OnLButtonDown(UINT nFlags, CPoint point) {
  RelayToolTip(WM_LBUTTONDOWN, nFlags, point);
  // A press ends the hover look. The flag is cleared only if the request was really cancelled; the
  // next move without a press starts tracking again.
  if (m_tracking) {
    TRACKMOUSEEVENT tme{sizeof tme, TME_CANCEL | TME_LEAVE, m_hWnd, 0};
    if (::TrackMouseEvent(&tme)) m_tracking = 0;
  }
  CButton::OnLButtonDown(nFlags, point);
  // Set after the base class has taken the capture, since DrawItem and OnMouseMove act on this
  // flag only together with the capture.
  m_button_down = 1;
}

void CxSkinButton::OnLButtonUp(UINT nFlags, CPoint point) {
  // The check changes before the base class handles the release and notifies the parent, so a
  // click handler already reads the new value. A check box toggles; a radio button is only ever
  // set by a click.
  if (m_Style == kCheck || m_Style == kRadio) {
    POINT screen = point;
    ClientToScreen(&screen);
    if (::WindowFromPoint(screen) == m_hWnd)
      SendMessage(BM_SETCHECK, m_Style == kCheck ? !m_Checked : 1);
  }
  RelayToolTip(WM_LBUTTONUP, nFlags, point);
  m_button_down = 0;
  CButton::OnLButtonUp(nFlags, point);
}

void CxSkinButton::OnKillFocus(CWnd *pNewWnd) {
  // Losing the focus during a press gives up the capture and ends the press.
  if (::GetCapture() == m_hWnd) {
    ::ReleaseCapture();
    m_button_down = 0;
  }
  CButton::OnKillFocus(pNewWnd);
}

LRESULT CxSkinButton::OnClearCheck(WPARAM, LPARAM) {
  if (m_Checked) {
    m_Checked = 0;
    Invalidate(FALSE);
  }
  return 0;
}

LRESULT CxSkinButton::OnSetCheck(WPARAM wParam, LPARAM) {
  // A push button stays at 0 whatever is asked for.
  m_Checked = (m_Style == kCheck || m_Style == kRadio) && wParam != 0;
  if (m_Style == kRadio && m_Checked) {
    if (HWND dialog = ::GetParent(m_hWnd)) {
      // The walk starts after this button and ends when it comes back round to it, or on null. The
      // message is posted, so the other buttons still report their old check until their messages
      // are handled.
      for (HWND other = ::GetNextDlgGroupItem(dialog, m_hWnd, FALSE); other && other != m_hWnd;
           other = ::GetNextDlgGroupItem(dialog, other, FALSE))
        ::PostMessageW(other, kClearCheck, 0, 0);
    }
  }
  Invalidate(FALSE);
  return 0;
}

LRESULT CxSkinButton::OnGetCheck(WPARAM, LPARAM) { return m_Checked; }
