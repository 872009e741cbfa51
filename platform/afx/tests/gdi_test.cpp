// The drawing classes: which object SelectObject answers, what destructors and Detach do to
// GDI objects and DCs, fills, fonts by point size, bitmaps from resources and the DCs of windows.
#include <gtest/gtest.h>

#include "afxwin.h"
#include "wintest/test_root.h"

namespace {

class AfxGdiTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

TEST_F(AfxGdiTest, SelectObjectAnswersPermanentOrTemporaryObjects) {
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateBitmap(8, 8, 1, 32, nullptr));
  CPen red(PS_SOLID, 1, RGB(255, 0, 0));
  CBrush blue(RGB(0, 0, 255));

  // The DC's own objects come back as temporary wrappers of their class...
  CBitmap *oldBitmap = dc.SelectObject(&bitmap);
  ASSERT_NE(nullptr, oldBitmap);
  EXPECT_TRUE(oldBitmap->IsKindOf(RUNTIME_CLASS(CBitmap)));
  EXPECT_NE(&bitmap, oldBitmap);
  CPen *oldPen = dc.SelectObject(&red);
  ASSERT_NE(nullptr, oldPen);
  EXPECT_TRUE(oldPen->IsKindOf(RUNTIME_CLASS(CPen)));
  // ...and ours as ourselves.
  EXPECT_EQ(&red, dc.SelectObject(oldPen));
  EXPECT_EQ(&bitmap, dc.GetCurrentBitmap());
  CBrush *oldBrush = dc.SelectObject(&blue);
  EXPECT_EQ(&blue, dc.SelectObject(oldBrush));
  CGdiObject *stock = dc.SelectStockObject(BLACK_BRUSH);
  ASSERT_NE(nullptr, stock);
  EXPECT_EQ(oldBrush->m_hObject, stock->m_hObject);

  dc.FillSolidRect(CRect(0, 0, 8, 8), RGB(10, 20, 30));
  dc.FillSolidRect(2, 2, 3, 3, RGB(200, 100, 50));
  EXPECT_EQ(RGB(10, 20, 30), dc.GetPixel(1, 1));
  EXPECT_EQ(RGB(200, 100, 50), dc.GetPixel(2, 2));
  EXPECT_EQ(RGB(200, 100, 50), dc.GetPixel(4, 4));
  EXPECT_EQ(RGB(10, 20, 30), dc.GetPixel(5, 5));
  EXPECT_EQ(RGB(200, 100, 50), dc.GetBkColor());
  dc.Draw3dRect(CRect(0, 0, 8, 8), RGB(255, 255, 255), RGB(0, 0, 0));
  EXPECT_EQ(RGB(255, 255, 255), dc.GetPixel(0, 0));
  EXPECT_EQ(RGB(255, 255, 255), dc.GetPixel(0, 6));
  EXPECT_EQ(RGB(0, 0, 0), dc.GetPixel(7, 0));
  EXPECT_EQ(RGB(0, 0, 0), dc.GetPixel(3, 7));
  dc.SelectObject(oldBitmap);
}

TEST_F(AfxGdiTest, DestructorsDeleteWhatTheyHoldAndDetachKeepsIt) {
  HGDIOBJ deleted, kept;
  {
    CBrush brush(RGB(1, 2, 3));
    deleted = brush.m_hObject;
    CBrush other(RGB(4, 5, 6));
    kept = other.Detach();
    EXPECT_EQ(nullptr, other.m_hObject);
    EXPECT_EQ(&brush, CGdiObject::FromHandle(deleted));
  }
  EXPECT_EQ(0u, static_cast<UINT>(GetObjectType(deleted)));
  EXPECT_EQ(static_cast<DWORD>(OBJ_BRUSH), GetObjectType(kept));
  DeleteObject(kept);

  HDC memory = CreateCompatibleDC(nullptr);
  {
    CDC attached;
    ASSERT_TRUE(attached.Attach(memory));
    EXPECT_EQ(&attached, CDC::FromHandle(memory));
    EXPECT_EQ(memory, attached.Detach());
    EXPECT_NE(&attached, CDC::FromHandle(memory));  // a temporary one now
  }
  EXPECT_EQ(static_cast<DWORD>(OBJ_MEMDC), GetObjectType(memory));
  {
    CDC owning;
    ASSERT_TRUE(owning.Attach(memory));
  }
  EXPECT_EQ(0u, static_cast<UINT>(GetObjectType(memory)));
}

TEST_F(AfxGdiTest, PointFontsAndBitmapsFromResources) {
  CFont font;
  ASSERT_TRUE(font.CreatePointFont(90, _T("MS Shell Dlg")));
  LOGFONTW logFont{};
  ASSERT_EQ(static_cast<int>(sizeof(logFont)), font.GetLogFont(&logFont));
  CClientDC screen(nullptr);
  int dpi = screen.GetDeviceCaps(LOGPIXELSY);
  EXPECT_EQ(-((dpi * 9 + 36) / 72), logFont.lfHeight);

  CBitmap missing;
  EXPECT_FALSE(missing.LoadBitmap(4242));
  EXPECT_EQ(nullptr, missing.m_hObject);
}

class CPaintingWnd : public CWnd {
 public:
  COLORREF m_fill = RGB(0, 128, 0);
  int m_paints = 0;
  HDC m_paintDC = nullptr;

 protected:
  void OnPaint() {
    CPaintDC dc(this);
    ++m_paints;
    m_paintDC = dc.m_hDC;
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, m_fill);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPaintingWnd, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

TEST_F(AfxGdiTest, PaintAndClientDCsOfAWindow) {
  CPaintingWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), _T("paint"), WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr));
  wnd.UpdateWindow();
  wnd.Invalidate();
  wnd.UpdateWindow();
  EXPECT_LE(1, wnd.m_paints);
  EXPECT_NE(nullptr, wnd.m_paintDC);
  // The CPaintDC ended its paint: nothing is left to validate.
  RECT update;
  EXPECT_FALSE(wnd.GetUpdateRect(&update));
  CClientDC dc(&wnd);
  ASSERT_NE(nullptr, dc.m_hDC);
  EXPECT_EQ(RGB(0, 128, 0), dc.GetPixel(5, 5));
  EXPECT_EQ(&wnd, dc.GetWindow());
  wnd.DestroyWindow();
}

}  // namespace
