// A label drawn over its parent's background: transparent text background and no fill; an
// optional tooltip.
#pragma once

#include "afxcmn.h"
#include "afxwin.h"

class CStaticTrans : public CStatic {
 public:
  CStaticTrans();
  ~CStaticTrans() override;

  // Creates the tooltip on first use (max tip width 300), else updates its text.
  void SetToolTipText(LPCTSTR text);
  CToolTipCtrl *ToolTip() { return m_ToolTip.GetSafeHwnd() ? &m_ToolTip : nullptr; }

 protected:
  HBRUSH CtlColor(CDC *pDC, UINT nCtlColor);
  void OnMouseMove(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  CToolTipCtrl m_ToolTip;
};
