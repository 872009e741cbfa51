// Message routing: window messages through the message maps, commands and notifications
// through OnCmdMsg, and reflection of a parent's messages about a child to the child's object.
#include "afx_private.h"

namespace {

template <typename R, typename... A>
R Call(CCmdTarget *target, AFX_PMSG pfn, A... args) {
  auto handler = reinterpret_cast<R (CCmdTarget::*)(A...)>(pfn);
  return (target->*handler)(args...);
}

CPoint PointOf(LPARAM lParam) { return CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))); }

HWND HwndOf(WPARAM w) { return reinterpret_cast<HWND>(w); }
HWND HwndOf(LPARAM l) { return reinterpret_cast<HWND>(l); }

}  // namespace

const AFX_MSGMAP *PASCAL CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP *CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY *PASCAL CCmdTarget::FindMessageEntry(const AFX_MSGMAP_ENTRY *lpEntry, UINT nMsg, UINT nCode,
                                                            UINT nID) {
  for (; lpEntry->nSig != AfxSig_end; ++lpEntry)
    if (lpEntry->nMessage == nMsg && lpEntry->nCode == nCode && nID >= lpEntry->nID && nID <= lpEntry->nLastID)
      return lpEntry;
  return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) {
  UINT message = 0;
  UINT code = static_cast<UINT>(nCode);
  if (code != CN_UPDATE_COMMAND_UI) {
    message = HIWORD(code);
    code = LOWORD(code);
  }
  if (message == 0) message = WM_COMMAND;
  for (const AFX_MSGMAP *map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    const AFX_MSGMAP_ENTRY *e = FindMessageEntry(map->lpEntries, message, code, nID);
    if (!e) continue;
    if (pHandlerInfo) {
      pHandlerInfo->pTarget = this;
      pHandlerInfo->pmf = e->pfn;
      return TRUE;
    }
    auto *notify = static_cast<AFX_NOTIFY *>(pExtra);
    switch (e->nSig) {
      case AfxSigCmd_v:
        Call<void>(this, e->pfn);
        return TRUE;
      case AfxSigCmd_b:
        return Call<BOOL>(this, e->pfn);
      case AfxSigCmd_RANGE:
        Call<void, UINT>(this, e->pfn, nID);
        return TRUE;
      case AfxSigCmd_EX:
        return Call<BOOL, UINT>(this, e->pfn, nID);
      case AfxSigNotify_v:
        if (!notify) return FALSE;
        Call<void, NMHDR *, LRESULT *>(this, e->pfn, notify->pNMHDR, notify->pResult);
        return TRUE;
      case AfxSigNotify_b:
        return notify ? Call<BOOL, NMHDR *, LRESULT *>(this, e->pfn, notify->pNMHDR, notify->pResult) : FALSE;
      case AfxSigNotify_RANGE:
        if (!notify) return FALSE;
        Call<void, UINT, NMHDR *, LRESULT *>(this, e->pfn, nID, notify->pNMHDR, notify->pResult);
        return TRUE;
      case AfxSigNotify_EX:
        return notify ? Call<BOOL, UINT, NMHDR *, LRESULT *>(this, e->pfn, nID, notify->pNMHDR, notify->pResult) : FALSE;
      default:
        return FALSE;
    }
  }
  return FALSE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT lResult = 0;
  if (!OnWndMsg(message, wParam, lParam, &lResult)) lResult = DefWindowProc(message, wParam, lParam);
  return lResult;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC super = m_pfnSuper ? m_pfnSuper : *GetSuperWndProcAddr();
  if (super) return ::CallWindowProcW(super, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
  const MSG &msg = afx::Thread().lastSentMsg;
  return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) {
  LRESULT lResult = 0;
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    if (pResult) *pResult = 1;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    auto *nmhdr = reinterpret_cast<NMHDR *>(lParam);
    if (!nmhdr || !nmhdr->hwndFrom || !OnNotify(wParam, lParam, &lResult)) return FALSE;
    if (pResult) *pResult = lResult;
    return TRUE;
  }
  // The WM_CTLCOLOR* messages share the WM_CTLCOLOR entry.
  UINT lookup = message;
  AFX_CTLCOLOR ctl{};
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    lookup = WM_CTLCOLOR;
    ctl = {HwndOf(lParam), reinterpret_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX};
  }
  const AFX_MSGMAP_ENTRY *e = nullptr;
  for (const AFX_MSGMAP *map = GetMessageMap(); map && !e; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    if (lookup < 0xC000) {
      e = FindMessageEntry(map->lpEntries, lookup, 0, 0);
    } else {
      for (const AFX_MSGMAP_ENTRY *r = map->lpEntries; r->nSig != AfxSig_end; ++r)
        if (r->nMessage == 0xC000 && *reinterpret_cast<const UINT *>(r->nSig) == lookup) {
          e = r;
          break;
        }
    }
  }
  if (!e) return FALSE;
  // A registered message's entry holds the message variable where others hold the signature.
  UINT_PTR sig = lookup >= 0xC000 ? AfxSig_lwl : e->nSig;
  AFX_PMSG pfn = e->pfn;
  switch (sig) {
    case AfxSig_vv:
      Call<void>(this, pfn);
      break;
    case AfxSig_bv:
      lResult = Call<BOOL>(this, pfn);
      break;
    case AfxSig_lwl:
      lResult = Call<LRESULT, WPARAM, LPARAM>(this, pfn, wParam, lParam);
      break;
    case AfxSig_vwl:
    case AfxSig_vwl_parent:
    case AfxSig_vwwl_reflect:
      Call<void, UINT, LPARAM>(this, pfn, static_cast<UINT>(wParam), lParam);
      break;
    case AfxSig_is:
      lResult = Call<int, LPCREATESTRUCTW>(this, pfn, reinterpret_cast<LPCREATESTRUCTW>(lParam));
      break;
    case AfxSig_bs:
      lResult = Call<BOOL, LPCREATESTRUCTW>(this, pfn, reinterpret_cast<LPCREATESTRUCTW>(lParam));
      break;
    case AfxSig_bD:
      lResult = Call<BOOL, CDC *>(this, pfn, CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
      break;
    case AfxSig_vD:
      Call<void, CDC *>(this, pfn, CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
      break;
    case AfxSig_hDWw:
      if (lookup != WM_CTLCOLOR) return FALSE;
      lResult = reinterpret_cast<LRESULT>(Call<HBRUSH, CDC *, CWnd *, UINT>(
          this, pfn, CDC::FromHandle(ctl.hDC), CWnd::FromHandle(ctl.hWnd), ctl.nCtlType));
      break;
    case AfxSig_hDw: {
      auto *reflected = reinterpret_cast<AFX_CTLCOLOR *>(lParam);
      if (!reflected) return FALSE;
      lResult = reinterpret_cast<LRESULT>(
          Call<HBRUSH, CDC *, UINT>(this, pfn, CDC::FromHandle(reflected->hDC), reflected->nCtlType));
      break;
    }
    case AfxSig_vwww:
      Call<void, UINT, UINT, UINT>(this, pfn, static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
      break;
    case AfxSig_vwp:
      Call<void, UINT, CPoint>(this, pfn, static_cast<UINT>(wParam), PointOf(lParam));
      break;
    case AfxSig_vW:
      Call<void, CWnd *>(this, pfn, CWnd::FromHandle(HwndOf(wParam)));
      break;
    case AfxSig_vwW:
      Call<void, UINT, CWnd *>(this, pfn, static_cast<UINT>(wParam), CWnd::FromHandle(HwndOf(lParam)));
      break;
    case AfxSig_vWp:
      Call<void, CWnd *, CPoint>(this, pfn, CWnd::FromHandle(HwndOf(wParam)), PointOf(lParam));
      break;
    case AfxSig_vwwx:  // the control may be any that scrolls, a trackbar too
      Call<void, UINT, UINT, CScrollBar *>(this, pfn, LOWORD(wParam), HIWORD(wParam),
                                           reinterpret_cast<CScrollBar *>(CWnd::FromHandle(HwndOf(lParam))));
      break;
    case AfxSig_vww:
      Call<void, UINT, UINT>(this, pfn, LOWORD(wParam), HIWORD(wParam));
      break;
    case AfxSig_vbw:
      Call<void, BOOL, UINT>(this, pfn, static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
      break;
    case AfxSig_vb:
      Call<void, BOOL>(this, pfn, static_cast<BOOL>(wParam));
      break;
    case AfxSig_vDRAW:
      Call<void, int, LPDRAWITEMSTRUCT>(this, pfn, static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
      lResult = TRUE;
      break;
    case AfxSig_vMEASURE:
      Call<void, int, LPMEASUREITEMSTRUCT>(this, pfn, static_cast<int>(wParam),
                                           reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
      lResult = TRUE;
      break;
    case AfxSig_vDELETE:
      Call<void, int, LPDELETEITEMSTRUCT>(this, pfn, static_cast<int>(wParam),
                                          reinterpret_cast<LPDELETEITEMSTRUCT>(lParam));
      lResult = TRUE;
      break;
    case AfxSig_vDRAWr:
      Call<void, LPDRAWITEMSTRUCT>(this, pfn, reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
      lResult = TRUE;
      break;
    case AfxSig_vMEASUREr:
      Call<void, LPMEASUREITEMSTRUCT>(this, pfn, reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
      lResult = TRUE;
      break;
    case AfxSig_bHELPINFO:
      lResult = Call<BOOL, HELPINFO *>(this, pfn, reinterpret_cast<HELPINFO *>(lParam));
      break;
    case AfxSig_hv:
      lResult = reinterpret_cast<LRESULT>(Call<HCURSOR>(this, pfn));
      break;
    case AfxSig_bWww:
      lResult = Call<BOOL, CWnd *, UINT, UINT>(this, pfn, CWnd::FromHandle(HwndOf(wParam)),
                                               static_cast<UINT>(static_cast<short>(LOWORD(lParam))), HIWORD(lParam));
      break;
    case AfxSig_iWww:
      lResult = Call<int, CWnd *, UINT, UINT>(this, pfn, CWnd::FromHandle(HwndOf(wParam)),
                                              static_cast<UINT>(static_cast<short>(LOWORD(lParam))), HIWORD(lParam));
      break;
    case AfxSig_vwWb:
      Call<void, UINT, CWnd *, BOOL>(this, pfn, LOWORD(wParam), CWnd::FromHandle(HwndOf(lParam)), HIWORD(wParam));
      break;
    case AfxSig_bwp:
      lResult = Call<BOOL, UINT, DWORD_PTR>(this, pfn, static_cast<UINT>(wParam), static_cast<DWORD_PTR>(lParam));
      break;
    case AfxSig_vwii:
      Call<void, UINT, int, int>(this, pfn, static_cast<UINT>(wParam), static_cast<short>(LOWORD(lParam)),
                                 static_cast<short>(HIWORD(lParam)));
      break;
    case AfxSig_vii:
      Call<void, int, int>(this, pfn, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      break;
    case AfxSig_vPTR:
      Call<void, UINT_PTR>(this, pfn, static_cast<UINT_PTR>(wParam));
      break;
    case AfxSig_lp:
      lResult = Call<LRESULT, CPoint>(this, pfn, PointOf(lParam));
      break;
    case AfxSig_wv:
      lResult = Call<UINT>(this, pfn);
      break;
    case AfxSig_bwsp:
      lResult = Call<BOOL, UINT, short, CPoint>(this, pfn, LOWORD(wParam), static_cast<short>(HIWORD(wParam)),
                                                PointOf(lParam));
      break;
    case AfxSig_vMwb:
      Call<void, CMenu *, UINT, BOOL>(this, pfn, CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)), LOWORD(lParam),
                                      HIWORD(lParam));
      break;
    case AfxSig_vPOS:
      Call<void, WINDOWPOS *>(this, pfn, reinterpret_cast<WINDOWPOS *>(lParam));
      break;
    case AfxSig_vMINMAX:
      Call<void, MINMAXINFO *>(this, pfn, reinterpret_cast<MINMAXINFO *>(lParam));
      break;
    default:
      return FALSE;
  }
  if (pResult) *pResult = lResult;
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT nID = LOWORD(wParam);
  HWND hWndCtrl = HwndOf(lParam);
  int nCode = HIWORD(wParam);
  if (hWndCtrl) {
    if (afx::Thread().lockoutNotifyWindow == m_hWnd) return TRUE;  // UpdateData is setting the controls
    if (ReflectLastMsg(hWndCtrl)) return TRUE;                      // the control handled it
    if (nID == 0) return FALSE;
  } else {
    nCode = CN_COMMAND;  // menus and accelerators
  }
  return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT *pResult) {
  auto *nmhdr = reinterpret_cast<NMHDR *>(lParam);
  HWND hWndCtrl = nmhdr->hwndFrom;
  UINT nID = static_cast<WORD>(::GetDlgCtrlID(hWndCtrl));
  if (afx::Thread().lockoutNotifyWindow == m_hWnd) return TRUE;
  if (ReflectLastMsg(hWndCtrl, pResult)) return TRUE;
  AFX_NOTIFY notify{pResult, nmhdr};
  return OnCmdMsg(nID, MAKELONG(static_cast<WORD>(nmhdr->code), WM_NOTIFY), &notify, nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) {
  switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_PARENTNOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
      return CWnd::OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, pResult);
    case WM_COMMAND:
      if (CCmdTarget::OnCmdMsg(0, MAKELONG(HIWORD(wParam), WM_REFLECT_BASE + WM_COMMAND), nullptr, nullptr)) {
        if (pResult) *pResult = 1;
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      auto *nmhdr = reinterpret_cast<NMHDR *>(lParam);
      if (!nmhdr) return FALSE;
      LRESULT ignored = 0;
      AFX_NOTIFY notify{pResult ? pResult : &ignored, nmhdr};
      return CCmdTarget::OnCmdMsg(0, MAKELONG(static_cast<WORD>(nmhdr->code), WM_REFLECT_BASE + WM_NOTIFY), &notify,
                                  nullptr);
    }
    default:
      if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        AFX_CTLCOLOR ctl{m_hWnd, reinterpret_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX};
        LRESULT brush = 0;
        BOOL handled = CWnd::OnWndMsg(WM_REFLECT_BASE + WM_CTLCOLOR, 0, reinterpret_cast<LPARAM>(&ctl), &brush);
        if (pResult) *pResult = brush;
        // No brush from the control: the parent colours it.
        return handled && brush != 0;
      }
      return FALSE;
  }
}

BOOL PASCAL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT *pResult) {
  CWnd *child = FromHandlePermanent(hWndChild);
  return child ? child->SendChildNotifyLastMsg(pResult) : FALSE;
}

BOOL CWnd::SendChildNotifyLastMsg(LRESULT *pResult) {
  const MSG &msg = afx::Thread().lastSentMsg;
  return OnChildNotify(msg.message, msg.wParam, msg.lParam, pResult);
}

BOOL CWnd::PreTranslateMessage(MSG *) { return FALSE; }

// Only the windows of the module whose loop this is take part, as each module's loop knows only
// its own windows: a DLL's dialogs inside another program's loop see its messages through a
// hook of their own.
BOOL PASCAL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG *pMsg) {
  AFX_MODULE_STATE *state = AfxGetModuleState();
  for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd)) {
    CWnd *pWnd = FromHandlePermanent(hWnd);
    if (pWnd && pWnd->m_pModuleState == state && pWnd->PreTranslateMessage(pMsg)) return TRUE;
    if (hWnd == hWndStop) break;
  }
  return FALSE;
}
