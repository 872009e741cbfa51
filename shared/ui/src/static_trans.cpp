// CStaticTrans: the transparent label and its tooltip.
#include "static_trans.h"

// The parent reflects the colour request back to the label, so the label chooses its own
// background.
BEGIN_MESSAGE_MAP(CStaticTrans, CStatic)
  ON_WM_CTLCOLOR_REFLECT()
  ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CStaticTrans::CStaticTrans() {}
CStaticTrans::~CStaticTrans() {}

void CStaticTrans::SetToolTipText(LPCTSTR text) {
  if (m_ToolTip.GetSafeHwnd()) {
    m_ToolTip.UpdateTipText(text, this);
    return;
  }
  // If creation fails, ToolTip() stays null and the next call tries again.
  if (!m_ToolTip.Create(this)) return;
  m_ToolTip.AddTool(this, text);
  m_ToolTip.Activate(TRUE);
  m_ToolTip.SetMaxTipWidth(300);
}

HBRUSH CStaticTrans::CtlColor(CDC *pDC, UINT) {
  pDC->SetBkMode(TRANSPARENT);
  // A stock brush is not to be deleted. Its handle is not null, so the reflected request counts as
  // answered.
  return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

void CStaticTrans::OnMouseMove(UINT nFlags, CPoint point) {
  if (m_ToolTip.GetSafeHwnd()) {
    MSG msg{m_hWnd, WM_MOUSEMOVE, nFlags, MAKELPARAM(point.x, point.y), 0, point};
    m_ToolTip.RelayEvent(&msg);
  }
  CStatic::OnMouseMove(nFlags, point);
}
