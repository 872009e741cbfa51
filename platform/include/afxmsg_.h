// Message maps: the tables that route window messages, commands and notifications to handlers.
#pragma once

#include "windows.h"

class CCmdTarget;
class CWnd;
class CWinThread;

typedef void (CCmdTarget::*AFX_PMSG)(void);
typedef void (CWnd::*AFX_PMSGW)(void);
typedef void (CWinThread::*AFX_PMSGT)(void);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // window message, or 0xC000 for a registered message
  UINT nCode;     // control notification or WM_NOTIFY code
  UINT nID;       // first control id (0 for window messages)
  UINT nLastID;   // last control id of a range
  UINT_PTR nSig;  // the handler's signature (AfxSig), or the registered message's variable
  AFX_PMSG pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP *(PASCAL *pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY *lpEntries;
};

// Notification codes and messages the framework adds.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))
#define WM_REFLECT_BASE 0xBC00
#define WM_CTLCOLOR 0x0019
#define WM_QUERYAFXWNDPROC 0x0360
#define WM_SIZEPARENT 0x0361
#define WM_IDLEUPDATECMDUI 0x0363
#define WM_COMMANDHELP 0x0365
#define WM_HELPHITTEST 0x0366
#define WM_KICKIDLE 0x036A

// A reflected WM_CTLCOLOR* carries this in its lParam.
struct AFX_CTLCOLOR {
  HWND hWnd;
  HDC hDC;
  UINT nCtlType;
};

// The extra data of a WM_NOTIFY routed through OnCmdMsg.
struct AFX_NOTIFY {
  LRESULT *pResult;
  NMHDR *pNMHDR;
};

// What a handler looks like: how the message's wParam and lParam reach it.
enum AfxSig : UINT_PTR {
  AfxSig_end = 0,
  // commands and notifications (OnCmdMsg)
  AfxSigCmd_v,          // void ()
  AfxSigCmd_b,          // BOOL ()
  AfxSigCmd_RANGE,      // void (UINT nID)
  AfxSigCmd_EX,         // BOOL (UINT nID)
  AfxSigNotify_v,       // void (NMHDR*, LRESULT*)
  AfxSigNotify_b,       // BOOL (NMHDR*, LRESULT*)
  AfxSigNotify_RANGE,   // void (UINT nID, NMHDR*, LRESULT*)
  AfxSigNotify_EX,      // BOOL (UINT nID, NMHDR*, LRESULT*)
  // window messages (OnWndMsg)
  AfxSig_vv,            // void ()
  AfxSig_bv,            // BOOL ()
  AfxSig_lwl,           // LRESULT (WPARAM, LPARAM)
  AfxSig_vwl,           // void (UINT, LPARAM), also thread messages void (WPARAM, LPARAM)
  AfxSig_is,            // int (LPCREATESTRUCT)
  AfxSig_bs,            // BOOL (LPCREATESTRUCT)
  AfxSig_bD,            // BOOL (CDC*)
  AfxSig_vD,            // void (CDC*)
  AfxSig_hDWw,          // HBRUSH (CDC*, CWnd*, UINT nCtlColor)
  AfxSig_hDw,           // HBRUSH (CDC*, UINT nCtlColor): reflected WM_CTLCOLOR
  AfxSig_vwww,          // void (UINT nChar, UINT nRepCnt, UINT nFlags)
  AfxSig_vwp,           // void (UINT nFlags, CPoint)
  AfxSig_vW,            // void (CWnd*)
  AfxSig_vwW,           // void (UINT, CWnd*)
  AfxSig_vWp,           // void (CWnd*, CPoint)
  AfxSig_vwwx,          // void (UINT nSBCode, UINT nPos, CScrollBar*)
  AfxSig_vww,           // void (UINT, UINT)
  AfxSig_vbw,           // void (BOOL, UINT)
  AfxSig_vb,            // void (BOOL)
  AfxSig_vDRAW,         // void (int nIDCtl, LPDRAWITEMSTRUCT)
  AfxSig_vMEASURE,      // void (int nIDCtl, LPMEASUREITEMSTRUCT)
  AfxSig_vDELETE,       // void (int nIDCtl, LPDELETEITEMSTRUCT)
  AfxSig_vDRAWr,        // void (LPDRAWITEMSTRUCT): reflected
  AfxSig_vMEASUREr,     // void (LPMEASUREITEMSTRUCT): reflected
  AfxSig_bHELPINFO,     // BOOL (HELPINFO*)
  AfxSig_hv,            // HCURSOR ()
  AfxSig_bWww,          // BOOL (CWnd*, UINT nHitTest, UINT message)
  AfxSig_iWww,          // int (CWnd*, UINT nHitTest, UINT message)
  AfxSig_vwWb,          // void (UINT nState, CWnd* pWndOther, BOOL bMinimized)
  AfxSig_bwp,           // BOOL (UINT nEventType, DWORD_PTR dwData)
  AfxSig_vwii,          // void (UINT nType, int cx, int cy)
  AfxSig_vii,           // void (int x, int y)
  AfxSig_vPTR,          // void (UINT_PTR nIDEvent)
  AfxSig_lp,            // LRESULT (CPoint)
  AfxSig_wv,            // UINT ()
  AfxSig_bwsp,          // BOOL (UINT nFlags, short zDelta, CPoint)
  AfxSig_vMwb,          // void (CMenu*, UINT nIndex, BOOL bSysMenu)
  AfxSig_vPOS,          // void (WINDOWPOS*)
  AfxSig_vMINMAX,       // void (MINMAXINFO*)
  AfxSig_vwl_parent,    // void (UINT message, LPARAM): WM_PARENTNOTIFY
  AfxSig_vwwl_reflect,  // void (UINT message, LPARAM): reflected WM_PARENTNOTIFY
};

#define DECLARE_MESSAGE_MAP()                             \
 protected:                                               \
  static const AFX_MSGMAP *PASCAL GetThisMessageMap();    \
  virtual const AFX_MSGMAP *GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                               \
  const AFX_MSGMAP *theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP *PASCAL theClass::GetThisMessageMap() {                   \
    typedef theClass ThisClass;                                              \
    typedef baseClass TheBaseClass;                                          \
    (void)sizeof(ThisClass);                                                 \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                   \
  {0, 0, 0, 0, AfxSig_end, (AFX_PMSG)0}                                     \
  }                                                                         \
  ;                                                                         \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                       \
  }

// A window handler of function type F, as the map entry checks it.
template <typename F>
using AFX_WND_FN = F CWnd::*;

// Commands and control notifications.
#define ON_COMMAND(id, memberFxn) \
  {WM_COMMAND, CN_COMMAND, (WORD)(id), (WORD)(id), AfxSigCmd_v, ((AFX_PMSG)(static_cast<void (CCmdTarget::*)(void)>(memberFxn)))},
#define ON_COMMAND_EX(id, memberFxn) \
  {WM_COMMAND, CN_COMMAND, (WORD)(id), (WORD)(id), AfxSigCmd_EX, (AFX_PMSG)(static_cast<BOOL (CCmdTarget::*)(UINT)>(memberFxn))},
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
  {WM_COMMAND, CN_COMMAND, (WORD)(id), (WORD)(idLast), AfxSigCmd_RANGE, (AFX_PMSG)(static_cast<void (CCmdTarget::*)(UINT)>(memberFxn))},
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn) \
  {WM_COMMAND, CN_COMMAND, (WORD)(id), (WORD)(idLast), AfxSigCmd_EX, (AFX_PMSG)(static_cast<BOOL (CCmdTarget::*)(UINT)>(memberFxn))},
#define ON_CONTROL(wNotifyCode, id, memberFxn) \
  {WM_COMMAND, (WORD)(wNotifyCode), (WORD)(id), (WORD)(id), AfxSigCmd_v, ((AFX_PMSG)(static_cast<void (CCmdTarget::*)(void)>(memberFxn)))},
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn) \
  {WM_COMMAND, (WORD)(wNotifyCode), (WORD)(id), (WORD)(idLast), AfxSigCmd_RANGE, (AFX_PMSG)(static_cast<void (CCmdTarget::*)(UINT)>(memberFxn))},
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                                         \
  {WM_NOTIFY, (WORD)(int)(wNotifyCode), (WORD)(id), (WORD)(id), AfxSigNotify_v,                     \
   (AFX_PMSG)(static_cast<void (CCmdTarget::*)(NMHDR *, LRESULT *)>(memberFxn))},
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                                           \
  {WM_NOTIFY, (WORD)(int)(wNotifyCode), (WORD)(id), (WORD)(idLast), AfxSigNotify_RANGE,             \
   (AFX_PMSG)(static_cast<void (CCmdTarget::*)(UINT, NMHDR *, LRESULT *)>(memberFxn))},
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn)                                                      \
  {WM_NOTIFY, (WORD)(int)(wNotifyCode), (WORD)(id), (WORD)(id), AfxSigNotify_EX,                    \
   (AFX_PMSG)(static_cast<BOOL (CCmdTarget::*)(UINT, NMHDR *, LRESULT *)>(memberFxn))},
#define ON_NOTIFY_EX_RANGE(wNotifyCode, id, idLast, memberFxn)                                        \
  {WM_NOTIFY, (WORD)(int)(wNotifyCode), (WORD)(id), (WORD)(idLast), AfxSigNotify_EX,                \
   (AFX_PMSG)(static_cast<BOOL (CCmdTarget::*)(UINT, NMHDR *, LRESULT *)>(memberFxn))},

// Notifications a control handles itself (reflected from its parent).
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn) \
  {WM_COMMAND + WM_REFLECT_BASE, (WORD)(wNotifyCode), 0, 0, AfxSigCmd_v, ((AFX_PMSG)(static_cast<void (CCmdTarget::*)(void)>(memberFxn)))},
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn) \
  {WM_COMMAND + WM_REFLECT_BASE, (WORD)(wNotifyCode), 0, 0, AfxSigCmd_b, ((AFX_PMSG)(static_cast<BOOL (CCmdTarget::*)(void)>(memberFxn)))},
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                                         \
  {WM_NOTIFY + WM_REFLECT_BASE, (WORD)(int)(wNotifyCode), 0, 0, AfxSigNotify_v,         \
   (AFX_PMSG)(static_cast<void (CCmdTarget::*)(NMHDR *, LRESULT *)>(memberFxn))},
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn)                                      \
  {WM_NOTIFY + WM_REFLECT_BASE, (WORD)(int)(wNotifyCode), 0, 0, AfxSigNotify_b,         \
   (AFX_PMSG)(static_cast<BOOL (CCmdTarget::*)(NMHDR *, LRESULT *)>(memberFxn))},

// Any message, registered messages and thread messages.
#define ON_MESSAGE(message, memberFxn) \
  {(UINT)(message), 0, 0, 0, AfxSig_lwl, (AFX_PMSG)(AFX_PMSGW)(static_cast<LRESULT (CWnd::*)(WPARAM, LPARAM)>(memberFxn))},
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                               \
  {0xC000, 0, 0, 0, (UINT_PTR)(UINT *)(&nMessageVariable),                               \
   (AFX_PMSG)(AFX_PMSGW)(static_cast<LRESULT (CWnd::*)(WPARAM, LPARAM)>(memberFxn))},
#define ON_THREAD_MESSAGE(message, memberFxn) \
  {(UINT)(message), 0, 0, 0, AfxSig_vwl, (AFX_PMSG)(AFX_PMSGT)(static_cast<void (CWinThread::*)(WPARAM, LPARAM)>(memberFxn))},
#define ON_REGISTERED_THREAD_MESSAGE(nMessageVariable, memberFxn)                        \
  {0xC000, 0, 0, 0, (UINT_PTR)(UINT *)(&nMessageVariable),                               \
   (AFX_PMSG)(AFX_PMSGT)(static_cast<void (CWinThread::*)(WPARAM, LPARAM)>(memberFxn))},

// Window messages to the handler of the usual name.
#define AFX_ON_WM(message, sig, type, name) {message, 0, 0, 0, sig, (AFX_PMSG)(AFX_PMSGW)(static_cast<AFX_WND_FN<type>>(&ThisClass::name))},
#define ON_WM_CREATE() AFX_ON_WM(WM_CREATE, AfxSig_is, int(LPCREATESTRUCT), OnCreate)
#define ON_WM_NCCREATE() AFX_ON_WM(WM_NCCREATE, AfxSig_bs, BOOL(LPCREATESTRUCT), OnNcCreate)
#define ON_WM_DESTROY() AFX_ON_WM(WM_DESTROY, AfxSig_vv, void(), OnDestroy)
#define ON_WM_NCDESTROY() AFX_ON_WM(WM_NCDESTROY, AfxSig_vv, void(), OnNcDestroy)
#define ON_WM_CLOSE() AFX_ON_WM(WM_CLOSE, AfxSig_vv, void(), OnClose)
#define ON_WM_PAINT() AFX_ON_WM(WM_PAINT, AfxSig_vv, void(), OnPaint)
#define ON_WM_NCPAINT() AFX_ON_WM(WM_NCPAINT, AfxSig_vv, void(), OnNcPaint)
#define ON_WM_ERASEBKGND() AFX_ON_WM(WM_ERASEBKGND, AfxSig_bD, BOOL(CDC *), OnEraseBkgnd)
#define ON_WM_ICONERASEBKGND() AFX_ON_WM(WM_ICONERASEBKGND, AfxSig_vD, void(CDC *), OnIconEraseBkgnd)
#define ON_WM_CTLCOLOR() AFX_ON_WM(WM_CTLCOLOR, AfxSig_hDWw, HBRUSH(CDC *, CWnd *, UINT), OnCtlColor)
#define ON_WM_DRAWITEM() AFX_ON_WM(WM_DRAWITEM, AfxSig_vDRAW, void(int, LPDRAWITEMSTRUCT), OnDrawItem)
#define ON_WM_MEASUREITEM() AFX_ON_WM(WM_MEASUREITEM, AfxSig_vMEASURE, void(int, LPMEASUREITEMSTRUCT), OnMeasureItem)
#define ON_WM_DELETEITEM() AFX_ON_WM(WM_DELETEITEM, AfxSig_vDELETE, void(int, LPDELETEITEMSTRUCT), OnDeleteItem)
#define ON_WM_TIMER() AFX_ON_WM(WM_TIMER, AfxSig_vPTR, void(UINT_PTR), OnTimer)
#define ON_WM_SIZE() AFX_ON_WM(WM_SIZE, AfxSig_vwii, void(UINT, int, int), OnSize)
#define ON_WM_MOVE() AFX_ON_WM(WM_MOVE, AfxSig_vii, void(int, int), OnMove)
#define ON_WM_SHOWWINDOW() AFX_ON_WM(WM_SHOWWINDOW, AfxSig_vbw, void(BOOL, UINT), OnShowWindow)
#define ON_WM_ENABLE() AFX_ON_WM(WM_ENABLE, AfxSig_vb, void(BOOL), OnEnable)
#define ON_WM_ACTIVATE() AFX_ON_WM(WM_ACTIVATE, AfxSig_vwWb, void(UINT, CWnd *, BOOL), OnActivate)
#define ON_WM_SETFOCUS() AFX_ON_WM(WM_SETFOCUS, AfxSig_vW, void(CWnd *), OnSetFocus)
#define ON_WM_KILLFOCUS() AFX_ON_WM(WM_KILLFOCUS, AfxSig_vW, void(CWnd *), OnKillFocus)
#define ON_WM_CAPTURECHANGED() AFX_ON_WM(WM_CAPTURECHANGED, AfxSig_vW, void(CWnd *), OnCaptureChanged)
#define ON_WM_KEYDOWN() AFX_ON_WM(WM_KEYDOWN, AfxSig_vwww, void(UINT, UINT, UINT), OnKeyDown)
#define ON_WM_KEYUP() AFX_ON_WM(WM_KEYUP, AfxSig_vwww, void(UINT, UINT, UINT), OnKeyUp)
#define ON_WM_CHAR() AFX_ON_WM(WM_CHAR, AfxSig_vwww, void(UINT, UINT, UINT), OnChar)
#define ON_WM_SYSKEYDOWN() AFX_ON_WM(WM_SYSKEYDOWN, AfxSig_vwww, void(UINT, UINT, UINT), OnSysKeyDown)
#define ON_WM_SYSKEYUP() AFX_ON_WM(WM_SYSKEYUP, AfxSig_vwww, void(UINT, UINT, UINT), OnSysKeyUp)
#define ON_WM_SYSCHAR() AFX_ON_WM(WM_SYSCHAR, AfxSig_vwww, void(UINT, UINT, UINT), OnSysChar)
#define ON_WM_MOUSEMOVE() AFX_ON_WM(WM_MOUSEMOVE, AfxSig_vwp, void(UINT, CPoint), OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_ON_WM(WM_LBUTTONDOWN, AfxSig_vwp, void(UINT, CPoint), OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_ON_WM(WM_LBUTTONUP, AfxSig_vwp, void(UINT, CPoint), OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_ON_WM(WM_LBUTTONDBLCLK, AfxSig_vwp, void(UINT, CPoint), OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_ON_WM(WM_RBUTTONDOWN, AfxSig_vwp, void(UINT, CPoint), OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_ON_WM(WM_RBUTTONUP, AfxSig_vwp, void(UINT, CPoint), OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_ON_WM(WM_RBUTTONDBLCLK, AfxSig_vwp, void(UINT, CPoint), OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_ON_WM(WM_MBUTTONDOWN, AfxSig_vwp, void(UINT, CPoint), OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_ON_WM(WM_MBUTTONUP, AfxSig_vwp, void(UINT, CPoint), OnMButtonUp)
#define ON_WM_MOUSEHOVER() AFX_ON_WM(WM_MOUSEHOVER, AfxSig_vwp, void(UINT, CPoint), OnMouseHover)
#define ON_WM_MOUSELEAVE() AFX_ON_WM(WM_MOUSELEAVE, AfxSig_vv, void(), OnMouseLeave)
#define ON_WM_MOUSEWHEEL() AFX_ON_WM(WM_MOUSEWHEEL, AfxSig_bwsp, BOOL(UINT, short, CPoint), OnMouseWheel)
#define ON_WM_NCLBUTTONDOWN() AFX_ON_WM(WM_NCLBUTTONDOWN, AfxSig_vwp, void(UINT, CPoint), OnNcLButtonDown)
#define ON_WM_NCMOUSEMOVE() AFX_ON_WM(WM_NCMOUSEMOVE, AfxSig_vwp, void(UINT, CPoint), OnNcMouseMove)
#define ON_WM_NCHITTEST() AFX_ON_WM(WM_NCHITTEST, AfxSig_lp, LRESULT(CPoint), OnNcHitTest)
#define ON_WM_SETCURSOR() AFX_ON_WM(WM_SETCURSOR, AfxSig_bWww, BOOL(CWnd *, UINT, UINT), OnSetCursor)
#define ON_WM_MOUSEACTIVATE() AFX_ON_WM(WM_MOUSEACTIVATE, AfxSig_iWww, int(CWnd *, UINT, UINT), OnMouseActivate)
#define ON_WM_CONTEXTMENU() AFX_ON_WM(WM_CONTEXTMENU, AfxSig_vWp, void(CWnd *, CPoint), OnContextMenu)
#define ON_WM_HSCROLL() AFX_ON_WM(WM_HSCROLL, AfxSig_vwwx, void(UINT, UINT, CScrollBar *), OnHScroll)
#define ON_WM_VSCROLL() AFX_ON_WM(WM_VSCROLL, AfxSig_vwwx, void(UINT, UINT, CScrollBar *), OnVScroll)
#define ON_WM_GETDLGCODE() AFX_ON_WM(WM_GETDLGCODE, AfxSig_wv, UINT(), OnGetDlgCode)
#define ON_WM_HELPINFO() AFX_ON_WM(WM_HELP, AfxSig_bHELPINFO, BOOL(HELPINFO *), OnHelpInfo)
#define ON_WM_QUERYDRAGICON() AFX_ON_WM(WM_QUERYDRAGICON, AfxSig_hv, HCURSOR(), OnQueryDragIcon)
#define ON_WM_SYSCOMMAND() AFX_ON_WM(WM_SYSCOMMAND, AfxSig_vwl, void(UINT, LPARAM), OnSysCommand)
#define ON_WM_INITMENUPOPUP() AFX_ON_WM(WM_INITMENUPOPUP, AfxSig_vMwb, void(CMenu *, UINT, BOOL), OnInitMenuPopup)
#define ON_WM_ENTERSIZEMOVE() AFX_ON_WM(WM_ENTERSIZEMOVE, AfxSig_vv, void(), OnEnterSizeMove)
#define ON_WM_EXITSIZEMOVE() AFX_ON_WM(WM_EXITSIZEMOVE, AfxSig_vv, void(), OnExitSizeMove)
#define ON_WM_WINDOWPOSCHANGING() AFX_ON_WM(WM_WINDOWPOSCHANGING, AfxSig_vPOS, void(WINDOWPOS *), OnWindowPosChanging)
#define ON_WM_WINDOWPOSCHANGED() AFX_ON_WM(WM_WINDOWPOSCHANGED, AfxSig_vPOS, void(WINDOWPOS *), OnWindowPosChanged)
#define ON_WM_GETMINMAXINFO() AFX_ON_WM(WM_GETMINMAXINFO, AfxSig_vMINMAX, void(MINMAXINFO *), OnGetMinMaxInfo)
#define ON_WM_QUERYENDSESSION() AFX_ON_WM(WM_QUERYENDSESSION, AfxSig_bv, BOOL(), OnQueryEndSession)
#define ON_WM_ENDSESSION() AFX_ON_WM(WM_ENDSESSION, AfxSig_vb, void(BOOL), OnEndSession)
#define ON_WM_DEVICECHANGE() AFX_ON_WM(WM_DEVICECHANGE, AfxSig_bwp, BOOL(UINT, DWORD_PTR), OnDeviceChange)
#define ON_WM_ENTERIDLE() AFX_ON_WM(WM_ENTERIDLE, AfxSig_vwW, void(UINT, CWnd *), OnEnterIdle)
#define ON_WM_PARENTNOTIFY() AFX_ON_WM(WM_PARENTNOTIFY, AfxSig_vwl_parent, void(UINT, LPARAM), OnParentNotify)

// Reflected window messages: handled by the control they are about.
#define ON_WM_CTLCOLOR_REFLECT() \
  {WM_CTLCOLOR + WM_REFLECT_BASE, 0, 0, 0, AfxSig_hDw, (AFX_PMSG)(AFX_PMSGW)(static_cast<HBRUSH (CWnd::*)(CDC *, UINT)>(&ThisClass::CtlColor))},
#define ON_WM_DRAWITEM_REFLECT() \
  {WM_DRAWITEM + WM_REFLECT_BASE, 0, 0, 0, AfxSig_vDRAWr, (AFX_PMSG)(AFX_PMSGW)(static_cast<void (CWnd::*)(LPDRAWITEMSTRUCT)>(&ThisClass::DrawItem))},
#define ON_WM_MEASUREITEM_REFLECT()                                                              \
  {WM_MEASUREITEM + WM_REFLECT_BASE, 0, 0, 0, AfxSig_vMEASUREr,                                 \
   (AFX_PMSG)(AFX_PMSGW)(static_cast<void (CWnd::*)(LPMEASUREITEMSTRUCT)>(&ThisClass::MeasureItem))},
#define ON_WM_HSCROLL_REFLECT() \
  {WM_HSCROLL + WM_REFLECT_BASE, 0, 0, 0, AfxSig_vww, (AFX_PMSG)(AFX_PMSGW)(static_cast<void (CWnd::*)(UINT, UINT)>(&ThisClass::HScroll))},
#define ON_WM_VSCROLL_REFLECT() \
  {WM_VSCROLL + WM_REFLECT_BASE, 0, 0, 0, AfxSig_vww, (AFX_PMSG)(AFX_PMSGW)(static_cast<void (CWnd::*)(UINT, UINT)>(&ThisClass::VScroll))},
#define ON_WM_PARENTNOTIFY_REFLECT()                                                             \
  {WM_PARENTNOTIFY + WM_REFLECT_BASE, 0, 0, 0, AfxSig_vwwl_reflect,                             \
   (AFX_PMSG)(AFX_PMSGW)(static_cast<void (CWnd::*)(UINT, LPARAM)>(&ThisClass::ParentNotify))},

// Control notifications by control kind.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_EN_ERRSPACE(id, memberFxn) ON_CONTROL(EN_ERRSPACE, id, memberFxn)
#define ON_EN_HSCROLL(id, memberFxn) ON_CONTROL(EN_HSCROLL, id, memberFxn)
#define ON_EN_VSCROLL(id, memberFxn) ON_CONTROL(EN_VSCROLL, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
#define ON_LBN_SELCANCEL(id, memberFxn) ON_CONTROL(LBN_SELCANCEL, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)
#define ON_STN_ENABLE(id, memberFxn) ON_CONTROL(STN_ENABLE, id, memberFxn)
#define ON_STN_DISABLE(id, memberFxn) ON_CONTROL(STN_DISABLE, id, memberFxn)
