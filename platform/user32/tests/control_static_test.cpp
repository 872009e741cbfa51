// Statics: bitmaps and icons (STM_SETIMAGE/STM_SETICON), SS_NOTIFY clicks, text alignment,
// rectangles and frames, and a hollow WM_CTLCOLORSTATIC brush that shows the parent.
#include "dialog_test_util.h"

namespace {

using dialogtest::DialogTest;
using dialogtest::Recorder;

class StaticTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    dialog_ = Open(IDD_CLASSIC, &r_);
    ASSERT_NE(nullptr, dialog_);
    SetWindowPos(dialog_, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
  }
  HWND Add(LPCWSTR text, DWORD style, int id, int x = 10, int y = 100, int w = 120, int h = 30) {
    HWND s = CreateWindowExW(0, u"Static", text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, dialog_,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), module_, nullptr);
    wintest::PumpMessages();
    return s;
  }
  SIZE ClientSize(HWND hwnd) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    return SIZE{rc.right, rc.bottom};
  }
  // The columns holding text pixels (darker than the background) of a control.
  std::pair<int, int> InkColumns(HWND hwnd) {
    SIZE size = ClientSize(hwnd);
    HDC dc = GetDC(hwnd);
    int first = -1, last = -1;
    for (int x = 0; x < size.cx; ++x)
      for (int y = 0; y < size.cy; ++y)
        if (GetRValue(GetPixel(dc, x, y)) < 100) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    ReleaseDC(hwnd, dc);
    return {first, last};
  }
  Recorder r_;
  HWND dialog_ = nullptr;
};

TEST_F(StaticTest, ImagesSetTheirSize) {
  HWND picture = Add(nullptr, SS_BITMAP, 600);
  HBITMAP a = LoadBitmapW(module_, MAKEINTRESOURCEW(IDB_PICTURE)),
          b = LoadBitmapW(module_, MAKEINTRESOURCEW(IDB_PICTURE));
  EXPECT_EQ(0, SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(a)));
  EXPECT_EQ(24, ClientSize(picture).cx);
  EXPECT_EQ(16, ClientSize(picture).cy);
  EXPECT_EQ(reinterpret_cast<LRESULT>(a),
            SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(b)));
  EXPECT_EQ(reinterpret_cast<LRESULT>(b), SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
  EXPECT_EQ(0, SendMessageW(picture, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(LoadIconW(nullptr, IDI_HAND))));
  wintest::PumpMessages();
  HDC dc = GetDC(picture);
  EXPECT_EQ(RGB(255, 0, 255), GetPixel(dc, 0, 0));  // the bitmap's top-left corner
  EXPECT_EQ(RGB(0, 0, 255), GetPixel(dc, 20, 5));
  ReleaseDC(picture, dc);

  HWND icon = Add(nullptr, SS_ICON, 601);
  HICON hand = LoadIconW(nullptr, IDI_HAND), warn = LoadIconW(nullptr, IDI_WARNING);
  EXPECT_EQ(0, SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(hand), 0));
  EXPECT_EQ(GetSystemMetrics(SM_CXICON), ClientSize(icon).cx);
  EXPECT_EQ(reinterpret_cast<LRESULT>(hand),
            SendMessageW(icon, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(warn)));
  EXPECT_EQ(reinterpret_cast<LRESULT>(warn), SendMessageW(icon, STM_GETICON, 0, 0));

  // SS_CENTERIMAGE keeps the control's size and centres the image.
  HWND centred = Add(nullptr, SS_BITMAP | SS_CENTERIMAGE, 602, 200, 100, 60, 40);
  SendMessageW(centred, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(a));
  EXPECT_EQ(60, ClientSize(centred).cx);
  wintest::PumpMessages();
  dc = GetDC(centred);
  EXPECT_EQ(RGB(255, 0, 255), GetPixel(dc, 18, 12));  // the image's corner at ((60-24)/2, (40-16)/2)
  EXPECT_EQ(RGB(255, 0, 255), GetPixel(dc, 1, 1));    // the rest takes the corner's colour
  ReleaseDC(centred, dc);
  DestroyWindow(picture);
  DestroyWindow(centred);
  DeleteObject(a);
  DeleteObject(b);
}

TEST_F(StaticTest, NotifyStaticsReportClicks) {
  HWND notify = Add(u"Click me", SS_NOTIFY, 610), plain = Add(u"Not me", 0, 611, 200);
  EXPECT_EQ(HTTRANSPARENT, SendMessageW(plain, WM_NCHITTEST, 0, 0));
  EXPECT_EQ(DLGC_STATIC, SendMessageW(plain, WM_GETDLGCODE, 0, 0));
  Click(notify);
  Click(plain);
  EXPECT_EQ((std::vector<int>{STN_CLICKED}), r_.CodesFrom(610));
  EXPECT_TRUE(r_.CodesFrom(611).empty());
  r_.commands.clear();
  wintest::DoubleClick(notify, 3, 3);
  wintest::PumpMessages();
  EXPECT_EQ((std::vector<int>{STN_CLICKED, STN_DBLCLK}), r_.CodesFrom(610));
  r_.commands.clear();
  EnableWindow(notify, FALSE);
  EXPECT_EQ((std::vector<int>{STN_DISABLE}), r_.CodesFrom(610));
}

TEST_F(StaticTest, TextAlignmentFollowsTheStyle) {
  HWND left = Add(u"Text", SS_LEFT, 620, 10, 100, 200, 20), centre = Add(u"Text", SS_CENTER, 621, 10, 130, 200, 20),
       right = Add(u"Text", SS_RIGHT, 622, 10, 160, 200, 20);
  auto l = InkColumns(left), c = InkColumns(centre), r = InkColumns(right);
  EXPECT_LT(l.first, 3);
  EXPECT_GT(r.second, 196);
  EXPECT_NEAR(100, (c.first + c.second) / 2, 3);
  EXPECT_EQ(l.second - l.first, r.second - r.first);  // the same text, moved
  // A prefix underlines its letter unless SS_NOPREFIX shows the ampersand.
  HWND prefixed = Add(u"&&A", SS_LEFT, 623, 10, 190, 200, 20),
       raw = Add(u"&&A", SS_LEFT | SS_NOPREFIX, 624, 10, 220, 200, 20);
  EXPECT_LT(InkColumns(prefixed).second, InkColumns(raw).second);
}

TEST_F(StaticTest, RectanglesFramesAndEtchedLines) {
  HWND black = Add(nullptr, SS_BLACKRECT, 630, 10, 100, 20, 20),
       frame = Add(nullptr, SS_GRAYFRAME, 631, 40, 100, 20, 20),
       etched = Add(nullptr, SS_ETCHEDHORZ, 632, 70, 100, 60, 2);
  HDC dc = GetDC(black);
  EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), GetPixel(dc, 10, 10));
  ReleaseDC(black, dc);
  dc = GetDC(frame);
  EXPECT_EQ(GetSysColor(COLOR_3DSHADOW), GetPixel(dc, 0, 10));
  EXPECT_EQ(GetSysColor(COLOR_3DFACE), GetPixel(dc, 10, 10));  // the parent shows inside a frame
  ReleaseDC(frame, dc);
  dc = GetDC(etched);
  EXPECT_EQ(GetSysColor(COLOR_3DSHADOW), GetPixel(dc, 30, 0));
  EXPECT_EQ(GetSysColor(COLOR_3DHILIGHT), GetPixel(dc, 30, 1));
  ReleaseDC(etched, dc);
}

TEST_F(StaticTest, HollowBrushShowsTheParentsPixels) {
  static HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
  r_.handler = [&](HWND, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_CTLCOLORDLG) return reinterpret_cast<INT_PTR>(green);
    if (msg == WM_CTLCOLORSTATIC) {
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
      return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
    }
    return 0;
  };
  InvalidateRect(dialog_, nullptr, TRUE);
  HWND label = Add(u"Transparent label", SS_LEFT, 640, 10, 100, 200, 20);
  RedrawWindow(dialog_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  HDC dc = GetDC(label);
  EXPECT_EQ(RGB(0, 160, 0), GetPixel(dc, 190, 10));  // the dialog's green behind the label
  bool white = false;
  for (int x = 0; x < 100 && !white; ++x)
    for (int y = 0; y < 20 && !white; ++y) white = GetPixel(dc, x, y) == RGB(255, 255, 255);
  EXPECT_TRUE(white);  // and the text over it
  ReleaseDC(label, dc);
}

}  // namespace
