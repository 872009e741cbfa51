// The common controls' classes: creation (the common controls registered first, as the
// framework does), tooltips' tools, list view items and texts, SysLink items.
#include "afx_private.h"
#include "afxcmn.h"

IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CLinkCtrl, CWnd)

namespace {

template <class Control>
CWnd *MakeControl() {
  return new Control;
}

struct RegisterCommonControls {
  RegisterCommonControls() {
    afx::RegisterTempWndClass(PROGRESS_CLASSW, MakeControl<CProgressCtrl>);
    afx::RegisterTempWndClass(TRACKBAR_CLASSW, MakeControl<CSliderCtrl>);
    afx::RegisterTempWndClass(UPDOWN_CLASSW, MakeControl<CSpinButtonCtrl>);
    afx::RegisterTempWndClass(TOOLTIPS_CLASSW, MakeControl<CToolTipCtrl>);
    afx::RegisterTempWndClass(WC_LISTVIEWW, MakeControl<CListCtrl>);
    afx::RegisterTempWndClass(WC_LINK, MakeControl<CLinkCtrl>);
  }
} g_registerCommonControls;

void EnsureCommonControls() {
  static const bool done = [] {
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_WIN95_CLASSES | ICC_LINK_CLASS};
    return InitCommonControlsEx(&init) != FALSE;
  }();
  (void)done;
}

BOOL CreateControl(CWnd *control, LPCTSTR className, LPCTSTR text, DWORD dwStyle, const RECT &rect, CWnd *pParentWnd,
                   UINT nID) {
  EnsureCommonControls();
  return control->CWnd::Create(className, text, dwStyle, rect, pParentWnd, nID);
}

}  // namespace

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID) {
  return CreateControl(this, PROGRESS_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID) {
  return CreateControl(this, TRACKBAR_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CSpinButtonCtrl::Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID) {
  return CreateControl(this, UPDOWN_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CListCtrl::Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID) {
  return CreateControl(this, WC_LISTVIEWW, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CLinkCtrl::Create(LPCTSTR lpszLinkMarkup, DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID) {
  return CreateControl(this, WC_LINK, lpszLinkMarkup, dwStyle, rect, pParentWnd, nID);
}

// A pop-up owned by the parent.
BOOL CToolTipCtrl::Create(CWnd *pParentWnd, DWORD dwStyle) {
  EnsureCommonControls();
  return CWnd::CreateEx(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | dwStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, pParentWnd ? pParentWnd->m_hWnd : nullptr, nullptr);
}

void CToolTipCtrl::FillInToolInfo(TOOLINFO &ti, CWnd *pWnd, UINT_PTR nIDTool) const {
  ti = TOOLINFO{};
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  HWND hWnd = pWnd ? pWnd->m_hWnd : nullptr;
  if (nIDTool == 0) {
    ti.hwnd = ::GetParent(hWnd);
    ti.uFlags = TTF_IDISHWND;
    ti.uId = reinterpret_cast<UINT_PTR>(hWnd);
  } else {
    ti.hwnd = hWnd;
    ti.uId = nIDTool;
  }
}

BOOL CToolTipCtrl::AddTool(CWnd *pWnd, LPCTSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  if (lpRectTool) ti.rect = *lpRectTool;
  ti.lpszText = const_cast<LPTSTR>(lpszText);
  return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
}

BOOL CToolTipCtrl::AddTool(CWnd *pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  CString text;
  text.LoadString(nIDText);
  return AddTool(pWnd, text, lpRectTool, nIDTool);
}

void CToolTipCtrl::DelTool(CWnd *pWnd, UINT_PTR nIDTool) {
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(LPCTSTR lpszText, CWnd *pWnd, UINT_PTR nIDTool) {
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  ti.lpszText = const_cast<LPTSTR>(lpszText);
  SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(UINT nIDText, CWnd *pWnd, UINT_PTR nIDTool) {
  CString text;
  text.LoadString(nIDText);
  UpdateTipText(text, pWnd, nIDTool);
}

void CToolTipCtrl::GetText(CString &str, CWnd *pWnd, UINT_PTR nIDTool) const {
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  TCHAR text[1024] = {};
  ti.lpszText = text;
  SendMessage(TTM_GETTEXTW, _countof(text), reinterpret_cast<LPARAM>(&ti));
  str = text;
}

BOOL CToolTipCtrl::GetToolInfo(CToolInfo &ToolInfo, CWnd *pWnd, UINT_PTR nIDTool) const {
  FillInToolInfo(ToolInfo, pWnd, nIDTool);
  ToolInfo.szText[0] = 0;
  ToolInfo.lpszText = ToolInfo.szText;
  return static_cast<BOOL>(SendMessage(TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(static_cast<TOOLINFO *>(&ToolInfo))));
}

void CToolTipCtrl::SetToolRect(CWnd *pWnd, UINT_PTR nIDTool, LPCRECT lpRect) {
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  if (lpRect) ti.rect = *lpRect;
  SendMessage(TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
}

int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem) {
  LVCOLUMN column{};
  column.mask = LVCF_TEXT | LVCF_FMT;
  column.pszText = const_cast<LPTSTR>(lpszColumnHeading);
  column.fmt = nFormat;
  if (nWidth != -1) {
    column.mask |= LVCF_WIDTH;
    column.cx = nWidth;
  }
  if (nSubItem != -1) {
    column.mask |= LVCF_SUBITEM;
    column.iSubItem = nSubItem;
  }
  return InsertColumn(nCol, &column);
}

BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState,
                        UINT nStateMask, LPARAM lParam) {
  LVITEM item{};
  item.mask = nMask;
  item.iItem = nItem;
  item.iSubItem = nSubItem;
  item.stateMask = nStateMask;
  item.state = nState;
  item.pszText = const_cast<LPTSTR>(lpszItem);
  item.iImage = nImage;
  item.lParam = lParam;
  return SetItem(&item);
}

int CListCtrl::InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask, int nImage,
                          LPARAM lParam) {
  LVITEM item{};
  item.mask = nMask;
  item.iItem = nItem;
  item.state = nState;
  item.stateMask = nStateMask;
  item.pszText = const_cast<LPTSTR>(lpszItem);
  item.iImage = nImage;
  item.lParam = lParam;
  return InsertItem(&item);
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
  LVITEM item{};
  item.stateMask = nMask;
  item.state = nState;
  return SetItemState(nItem, &item);
}

int CListCtrl::GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const {
  LVITEM item{};
  item.iSubItem = nSubItem;
  item.cchTextMax = nLen;
  item.pszText = lpszText;
  return static_cast<int>(SendMessage(LVM_GETITEMTEXTW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

// Asks with ever larger buffers until the text fits.
CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
  CString text;
  for (int size = 256; size <= (1 << 20); size *= 2) {
    int n = GetItemText(nItem, nSubItem, text.GetBuffer(size), size + 1);
    text.ReleaseBuffer(n > 0 ? n : 0);
    if (n < size) break;
  }
  return text;
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText) {
  LVITEM item{};
  item.iSubItem = nSubItem;
  item.pszText = const_cast<LPTSTR>(lpszText);
  return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const {
  LVITEM item{};
  item.mask = LVIF_PARAM;
  item.iItem = nItem;
  GetItem(&item);
  return static_cast<DWORD_PTR>(item.lParam);
}

BOOL CLinkCtrl::SetItemUrl(int iLink, LPCWSTR szUrl) {
  LITEM item{};
  item.mask = LIF_ITEMINDEX | LIF_URL;
  item.iLink = iLink;
  if (szUrl) lstrcpynW(item.szUrl, szUrl, _countof(item.szUrl));
  return SetItem(&item);
}

BOOL CLinkCtrl::GetItemUrl(int iLink, CString &strUrl) const {
  LITEM item{};
  item.mask = LIF_ITEMINDEX | LIF_URL;
  item.iLink = iLink;
  if (!GetItem(&item)) return FALSE;
  strUrl = item.szUrl;
  return TRUE;
}

BOOL CLinkCtrl::SetItemState(int iLink, UINT state, UINT stateMask) {
  LITEM item{};
  item.mask = LIF_ITEMINDEX | LIF_STATE;
  item.iLink = iLink;
  item.state = state;
  item.stateMask = stateMask;
  return SetItem(&item);
}
