// CPoint, CSize and CRect: POINT, SIZE and RECT with the framework's operations.
#pragma once

#include "windows.h"

class CPoint;
class CRect;

class CSize : public tagSIZE {
 public:
  CSize() noexcept { cx = cy = 0; }
  CSize(int initCX, int initCY) noexcept {
    cx = initCX;
    cy = initCY;
  }
  CSize(SIZE initSize) noexcept { *static_cast<SIZE *>(this) = initSize; }
  CSize(POINT initPt) noexcept {
    cx = initPt.x;
    cy = initPt.y;
  }
  // Low word cx, high word cy.
  explicit CSize(DWORD dwSize) noexcept {
    cx = static_cast<short>(LOWORD(dwSize));
    cy = static_cast<short>(HIWORD(dwSize));
  }

  BOOL operator==(SIZE size) const noexcept { return cx == size.cx && cy == size.cy; }
  BOOL operator!=(SIZE size) const noexcept { return !(*this == size); }
  void operator+=(SIZE size) noexcept {
    cx += size.cx;
    cy += size.cy;
  }
  void operator-=(SIZE size) noexcept {
    cx -= size.cx;
    cy -= size.cy;
  }
  void SetSize(int CX, int CY) noexcept {
    cx = CX;
    cy = CY;
  }
  CSize operator+(SIZE size) const noexcept { return CSize(cx + size.cx, cy + size.cy); }
  CSize operator-(SIZE size) const noexcept { return CSize(cx - size.cx, cy - size.cy); }
  CSize operator-() const noexcept { return CSize(-cx, -cy); }
  inline CPoint operator+(POINT point) const noexcept;
  inline CPoint operator-(POINT point) const noexcept;
  inline CRect operator+(const RECT *lpRect) const noexcept;
  inline CRect operator-(const RECT *lpRect) const noexcept;
};

class CPoint : public tagPOINT {
 public:
  CPoint() noexcept { x = y = 0; }
  CPoint(int initX, int initY) noexcept {
    x = initX;
    y = initY;
  }
  CPoint(POINT initPt) noexcept { *static_cast<POINT *>(this) = initPt; }
  CPoint(SIZE initSize) noexcept {
    x = initSize.cx;
    y = initSize.cy;
  }
  // Low word x, high word y, both signed (as in a mouse message's lParam).
  explicit CPoint(LPARAM dwPoint) noexcept {
    x = static_cast<short>(LOWORD(dwPoint));
    y = static_cast<short>(HIWORD(dwPoint));
  }

  void Offset(int xOffset, int yOffset) noexcept {
    x += xOffset;
    y += yOffset;
  }
  void Offset(POINT point) noexcept { Offset(point.x, point.y); }
  void Offset(SIZE size) noexcept { Offset(size.cx, size.cy); }
  void SetPoint(int X, int Y) noexcept {
    x = X;
    y = Y;
  }
  BOOL operator==(POINT point) const noexcept { return x == point.x && y == point.y; }
  BOOL operator!=(POINT point) const noexcept { return !(*this == point); }
  void operator+=(SIZE size) noexcept { Offset(size); }
  void operator-=(SIZE size) noexcept { Offset(-size.cx, -size.cy); }
  void operator+=(POINT point) noexcept { Offset(point); }
  void operator-=(POINT point) noexcept { Offset(-point.x, -point.y); }
  CPoint operator+(SIZE size) const noexcept { return CPoint(x + size.cx, y + size.cy); }
  CPoint operator-(SIZE size) const noexcept { return CPoint(x - size.cx, y - size.cy); }
  CPoint operator-() const noexcept { return CPoint(-x, -y); }
  CPoint operator+(POINT point) const noexcept { return CPoint(x + point.x, y + point.y); }
  CSize operator-(POINT point) const noexcept { return CSize(x - point.x, y - point.y); }
  inline CRect operator+(const RECT *lpRect) const noexcept;
  inline CRect operator-(const RECT *lpRect) const noexcept;
};

// Rectangle arithmetic as user32's rectangle functions do it: an empty rectangle (no width or
// no height) takes no part in a union, an intersection without overlap is (0,0,0,0).
class CRect : public tagRECT {
 public:
  CRect() noexcept { left = top = right = bottom = 0; }
  CRect(int l, int t, int r, int b) noexcept { SetRect(l, t, r, b); }
  CRect(const RECT &srcRect) noexcept { CopyRect(&srcRect); }
  CRect(LPCRECT lpSrcRect) noexcept { CopyRect(lpSrcRect); }
  CRect(POINT point, SIZE size) noexcept { SetRect(point.x, point.y, point.x + size.cx, point.y + size.cy); }
  CRect(POINT topLeft, POINT bottomRight) noexcept { SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y); }

  int Width() const noexcept { return right - left; }
  int Height() const noexcept { return bottom - top; }
  CSize Size() const noexcept { return CSize(Width(), Height()); }
  CPoint &TopLeft() noexcept { return *reinterpret_cast<CPoint *>(this); }
  CPoint &BottomRight() noexcept { return *(reinterpret_cast<CPoint *>(this) + 1); }
  const CPoint &TopLeft() const noexcept { return *reinterpret_cast<const CPoint *>(this); }
  const CPoint &BottomRight() const noexcept { return *(reinterpret_cast<const CPoint *>(this) + 1); }
  CPoint CenterPoint() const noexcept { return CPoint((left + right) / 2, (top + bottom) / 2); }
  void SwapLeftRight() noexcept { SwapLeftRight(this); }
  static void SwapLeftRight(LPRECT lpRect) noexcept {
    LONG temp = lpRect->left;
    lpRect->left = lpRect->right;
    lpRect->right = temp;
  }

  operator LPRECT() noexcept { return this; }
  operator LPCRECT() const noexcept { return this; }

  BOOL IsRectEmpty() const noexcept { return left >= right || top >= bottom; }
  BOOL IsRectNull() const noexcept { return left == 0 && right == 0 && top == 0 && bottom == 0; }
  BOOL PtInRect(POINT point) const noexcept {
    return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
  }

  void SetRect(int x1, int y1, int x2, int y2) noexcept {
    left = x1;
    top = y1;
    right = x2;
    bottom = y2;
  }
  void SetRect(POINT topLeft, POINT bottomRight) noexcept { SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y); }
  void SetRectEmpty() noexcept { SetRect(0, 0, 0, 0); }
  void CopyRect(LPCRECT lpSrcRect) noexcept {
    if (lpSrcRect)
      SetRect(lpSrcRect->left, lpSrcRect->top, lpSrcRect->right, lpSrcRect->bottom);
    else
      SetRectEmpty();
  }
  BOOL EqualRect(LPCRECT lpRect) const noexcept {
    return lpRect && left == lpRect->left && top == lpRect->top && right == lpRect->right && bottom == lpRect->bottom;
  }

  void InflateRect(int x, int y) noexcept {
    left -= x;
    top -= y;
    right += x;
    bottom += y;
  }
  void InflateRect(SIZE size) noexcept { InflateRect(size.cx, size.cy); }
  void InflateRect(LPCRECT lpRect) noexcept { InflateRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
  void InflateRect(int l, int t, int r, int b) noexcept {
    left -= l;
    top -= t;
    right += r;
    bottom += b;
  }
  void DeflateRect(int x, int y) noexcept { InflateRect(-x, -y); }
  void DeflateRect(SIZE size) noexcept { InflateRect(-size.cx, -size.cy); }
  void DeflateRect(LPCRECT lpRect) noexcept { DeflateRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
  void DeflateRect(int l, int t, int r, int b) noexcept { InflateRect(-l, -t, -r, -b); }

  void OffsetRect(int x, int y) noexcept {
    left += x;
    top += y;
    right += x;
    bottom += y;
  }
  void OffsetRect(SIZE size) noexcept { OffsetRect(size.cx, size.cy); }
  void OffsetRect(POINT point) noexcept { OffsetRect(point.x, point.y); }
  void NormalizeRect() noexcept {
    if (left > right) SwapLeftRight();
    if (top > bottom) {
      LONG temp = top;
      top = bottom;
      bottom = temp;
    }
  }
  void MoveToY(int y) noexcept {
    bottom = Height() + y;
    top = y;
  }
  void MoveToX(int x) noexcept {
    right = Width() + x;
    left = x;
  }
  void MoveToXY(int x, int y) noexcept {
    MoveToX(x);
    MoveToY(y);
  }
  void MoveToXY(POINT point) noexcept { MoveToXY(point.x, point.y); }

  BOOL IntersectRect(LPCRECT lpRect1, LPCRECT lpRect2) noexcept {
    CRect a(lpRect1), b(lpRect2);
    if (a.IsRectEmpty() || b.IsRectEmpty() || a.left >= b.right || b.left >= a.right || a.top >= b.bottom ||
        b.top >= a.bottom) {
      SetRectEmpty();
      return FALSE;
    }
    SetRect(a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top, a.right < b.right ? a.right : b.right,
            a.bottom < b.bottom ? a.bottom : b.bottom);
    return TRUE;
  }
  BOOL UnionRect(LPCRECT lpRect1, LPCRECT lpRect2) noexcept {
    CRect a(lpRect1), b(lpRect2);
    if (a.IsRectEmpty()) {
      if (b.IsRectEmpty()) {
        SetRectEmpty();
        return FALSE;
      }
      *this = b;
      return TRUE;
    }
    if (b.IsRectEmpty()) {
      *this = a;
      return TRUE;
    }
    SetRect(a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top, a.right > b.right ? a.right : b.right,
            a.bottom > b.bottom ? a.bottom : b.bottom);
    return TRUE;
  }
  // What is left of lpRectSrc1 when lpRectSrc2 covers it over its whole height or width.
  BOOL SubtractRect(LPCRECT lpRectSrc1, LPCRECT lpRectSrc2) noexcept {
    CRect a(lpRectSrc1), cut;
    if (a.IsRectEmpty()) {
      SetRectEmpty();
      return FALSE;
    }
    if (!cut.IntersectRect(&a, lpRectSrc2)) {
      *this = a;
      return TRUE;
    }
    if (cut.top == a.top && cut.bottom == a.bottom) {
      if (cut.left == a.left)
        a.left = cut.right;
      else if (cut.right == a.right)
        a.right = cut.left;
    } else if (cut.left == a.left && cut.right == a.right) {
      if (cut.top == a.top)
        a.top = cut.bottom;
      else if (cut.bottom == a.bottom)
        a.bottom = cut.top;
    }
    if (a.IsRectEmpty()) {
      SetRectEmpty();
      return FALSE;
    }
    *this = a;
    return TRUE;
  }

  void operator=(const RECT &srcRect) noexcept { CopyRect(&srcRect); }
  BOOL operator==(const RECT &rect) const noexcept { return EqualRect(&rect); }
  BOOL operator!=(const RECT &rect) const noexcept { return !EqualRect(&rect); }
  void operator+=(POINT point) noexcept { OffsetRect(point); }
  void operator+=(SIZE size) noexcept { OffsetRect(size); }
  void operator+=(LPCRECT lpRect) noexcept { InflateRect(lpRect); }
  void operator-=(POINT point) noexcept { OffsetRect(-point.x, -point.y); }
  void operator-=(SIZE size) noexcept { OffsetRect(-size.cx, -size.cy); }
  void operator-=(LPCRECT lpRect) noexcept { DeflateRect(lpRect); }
  void operator&=(const RECT &rect) noexcept { IntersectRect(this, &rect); }
  void operator|=(const RECT &rect) noexcept { UnionRect(this, &rect); }

  CRect operator+(POINT pt) const noexcept {
    CRect rect(*this);
    rect.OffsetRect(pt);
    return rect;
  }
  CRect operator-(POINT pt) const noexcept {
    CRect rect(*this);
    rect.OffsetRect(-pt.x, -pt.y);
    return rect;
  }
  CRect operator+(SIZE size) const noexcept {
    CRect rect(*this);
    rect.OffsetRect(size);
    return rect;
  }
  CRect operator-(SIZE size) const noexcept {
    CRect rect(*this);
    rect.OffsetRect(-size.cx, -size.cy);
    return rect;
  }
  CRect operator+(LPCRECT lpRect) const noexcept {
    CRect rect(this);
    rect.InflateRect(lpRect);
    return rect;
  }
  CRect operator-(LPCRECT lpRect) const noexcept {
    CRect rect(this);
    rect.DeflateRect(lpRect);
    return rect;
  }
  CRect operator&(const RECT &rect2) const noexcept {
    CRect rect;
    rect.IntersectRect(this, &rect2);
    return rect;
  }
  CRect operator|(const RECT &rect2) const noexcept {
    CRect rect;
    rect.UnionRect(this, &rect2);
    return rect;
  }
};

inline CPoint CSize::operator+(POINT point) const noexcept { return CPoint(cx + point.x, cy + point.y); }
inline CPoint CSize::operator-(POINT point) const noexcept { return CPoint(cx - point.x, cy - point.y); }
inline CRect CSize::operator+(const RECT *lpRect) const noexcept { return CRect(lpRect) + *this; }
inline CRect CSize::operator-(const RECT *lpRect) const noexcept { return CRect(lpRect) - *this; }
inline CRect CPoint::operator+(const RECT *lpRect) const noexcept { return CRect(lpRect) + *this; }
inline CRect CPoint::operator-(const RECT *lpRect) const noexcept { return CRect(lpRect) - *this; }

static_assert(sizeof(CRect) == sizeof(RECT) && sizeof(CPoint) == sizeof(POINT) && sizeof(CSize) == sizeof(SIZE));
