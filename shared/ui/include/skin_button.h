// The fixed-skin bitmap push button: a normal skin, an over skin while the mouse is over it and a
// disabled skin, the caption centred on top. It ignores the keyboard and second clicks.
#pragma once

#include "afxcmn.h"
#include "afxwin.h"

class CxSkinButton : public CButton {
 public:
  enum { kPush = 0, kCheck = 2, kRadio = 4 };
  // Default skin ids of the installer's buttons.
  enum { kSkinNormal = 149, kSkinDown = 150, kSkinOver = 151, kSkinDisabled = 152 };

  CxSkinButton();
  ~CxSkinButton() override;

  // Loads the default skin from the current resource module: normal, down, over and disabled
  // bitmaps (149 to 152 unless SetDefaultSkinIds changed them), stretched, no border.
  void SetSkin();
  void SetDefaultSkinIds(UINT normal, UINT down, UINT over, UINT disabled);
  // The pressed look (down skin, sunken edge, shifted caption); the button also shows it while
  // it is pushed.
  void SetDown(BOOL down);
  void SetTextColor(COLORREF colour) { m_TextColor = colour; }
  void SetBorder(BOOL border) { m_Border = border ? 1 : 0; }

  BOOL IsHovering() const { return m_tracking; }
  int Kind() const { return m_Style; }

  BOOL PreTranslateMessage(MSG *pMsg) override;
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 protected:
  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT OnClearCheck(WPARAM wParam, LPARAM lParam);
  LRESULT OnSetCheck(WPARAM wParam, LPARAM lParam);
  LRESULT OnGetCheck(WPARAM wParam, LPARAM lParam);
  LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
  BOOL OnEraseBkgnd(CDC *pDC);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnKillFocus(CWnd *pNewWnd);
  DECLARE_MESSAGE_MAP()

 private:
  void DrawSkin(CDC *dc, CBitmap *bitmap, const RECT &rc);
  BOOL CursorOverButton() const;
  void RelayToolTip(UINT message, UINT nFlags, CPoint point);

  BYTE m_Checked = 0;
  BYTE m_button_down = 0;
  BYTE m_tracking = 0;
  BYTE m_down = 0;
  int m_Style = kPush;
  CToolTipCtrl m_tooltip;
  CBitmap m_bNormal, m_bDown, m_bDisabled, m_bMask, m_bOver, m_bFocus;
  short m_FocusRectMargin = 0;
  COLORREF m_TextColor;
  HRGN hClipRgn = nullptr;
  int m_Border = 0;
  short m_DrawMode = 1;
  UINT m_skinIds[4] = {kSkinNormal, kSkinDown, kSkinOver, kSkinDisabled};
};
