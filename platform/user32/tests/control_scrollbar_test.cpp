// Scroll bars: SetScrollInfo's clamping, window bars that come and go with their range, the
// functions' errors, and clicks and drags that send the SB_* codes, on windows and controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows.h"
#include "wintest/test_root.h"
#include "wintest/ui.h"

namespace {

struct Scroll {
  UINT message;
  WORD code;
  HWND from;
};

std::vector<Scroll> g_scrolls;

LRESULT CALLBACK ScrollParent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_VSCROLL || msg == WM_HSCROLL) {
    g_scrolls.push_back(Scroll{msg, LOWORD(wParam), reinterpret_cast<HWND>(lParam)});
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class ScrollBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_scrolls.clear();
    WNDCLASSW wc{};
    wc.lpfnWndProc = ScrollParent;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = u"ScrollParent";
    ASSERT_NE(0, RegisterClassW(&wc));
    window_ = CreateWindowExW(0, u"ScrollParent", u"Scroll", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 300, 240,
                              nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window_);
    wintest::PumpMessages();
  }
  void TearDown() override {
    DestroyWindow(window_);
    UnregisterClassW(u"ScrollParent", nullptr);
  }
  std::vector<WORD> Codes() {
    std::vector<WORD> codes;
    for (const Scroll &s : g_scrolls) codes.push_back(s.code);
    return codes;
  }
  wintest::TestRoot root_;
  HWND window_ = nullptr;
};

TEST_F(ScrollBarTest, SetScrollInfoClampsPageAndPosition) {
  HWND bar = CreateWindowExW(0, u"ScrollBar", nullptr, WS_CHILD | WS_VISIBLE | SBS_VERT, 0, 0, 17, 150, window_,
                             nullptr, nullptr, nullptr);
  static const struct {
    UINT mask;
    int min, max;
    UINT page;
    int pos;
    int gotPos;
    UINT gotPage;
  } cases[] = {
      {SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 50, 50, 10},
      {SIF_POS, 0, 0, 0, 95, 91, 10},   // the last position is max - page + 1
      {SIF_POS, 0, 0, 0, -5, 0, 10},
      {SIF_PAGE, 0, 0, 500, 0, 0, 101},  // no page larger than the range
      {SIF_RANGE | SIF_PAGE | SIF_POS, 10, 20, 0, 25, 20, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.pos);
    SCROLLINFO si{sizeof(si), c.mask, c.min, c.max, c.page, c.pos, 0};
    EXPECT_EQ(c.gotPos, SetScrollInfo(bar, SB_CTL, &si, TRUE));
    SCROLLINFO got{sizeof(got), SIF_ALL};
    ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &got));
    EXPECT_EQ(c.gotPos, got.nPos);
    EXPECT_EQ(c.gotPage, got.nPage);
  }
  EXPECT_EQ(20, SetScrollPos(bar, SB_CTL, 12, TRUE));
  EXPECT_EQ(12, GetScrollPos(bar, SB_CTL));
  EXPECT_TRUE(SetScrollRange(bar, SB_CTL, 5, 8, TRUE));
  int min = 0, max = 0;
  EXPECT_TRUE(GetScrollRange(bar, SB_CTL, &min, &max));
  EXPECT_EQ(5, min);
  EXPECT_EQ(8, max);
  EXPECT_EQ(8, GetScrollPos(bar, SB_CTL));
  EXPECT_EQ(8, SendMessageW(bar, SBM_GETPOS, 0, 0));

  SCROLLINFO bad{sizeof(bad) + 4, SIF_ALL};
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0, SetScrollInfo(bar, SB_CTL, &bad, TRUE));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetScrollInfo(reinterpret_cast<HWND>(0x9999), SB_VERT, &bad));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
}

TEST_F(ScrollBarTest, WindowBarsComeWithTheirRange) {
  SCROLLINFO si{sizeof(si), SIF_ALL};
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetScrollInfo(window_, SB_VERT, &si));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NO_SCROLLBARS), GetLastError());
  RECT before;
  GetClientRect(window_, &before);

  SCROLLINFO range{sizeof(range), SIF_RANGE | SIF_PAGE, 0, 99, 20, 0, 0};
  SetScrollInfo(window_, SB_VERT, &range, TRUE);
  EXPECT_TRUE(GetWindowLongPtrW(window_, GWL_STYLE) & WS_VSCROLL);
  RECT with;
  GetClientRect(window_, &with);
  EXPECT_EQ(before.right - GetSystemMetrics(SM_CXVSCROLL), with.right);
  ASSERT_TRUE(GetScrollInfo(window_, SB_VERT, &si));
  EXPECT_EQ(99, si.nMax);
  EXPECT_EQ(20u, si.nPage);

  // A page that holds the whole range hides the bar, unless SIF_DISABLENOSCROLL keeps it disabled.
  range.nPage = 100;
  SetScrollInfo(window_, SB_VERT, &range, TRUE);
  EXPECT_FALSE(GetWindowLongPtrW(window_, GWL_STYLE) & WS_VSCROLL);
  range.fMask |= SIF_DISABLENOSCROLL;
  SetScrollInfo(window_, SB_VERT, &range, TRUE);
  EXPECT_TRUE(GetWindowLongPtrW(window_, GWL_STYLE) & WS_VSCROLL);
  EXPECT_TRUE(ShowScrollBar(window_, SB_BOTH, FALSE));
  EXPECT_FALSE(GetWindowLongPtrW(window_, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL));
  EXPECT_TRUE(ShowScrollBar(window_, SB_HORZ, TRUE));
  EXPECT_TRUE(GetWindowLongPtrW(window_, GWL_STYLE) & WS_HSCROLL);
  GetClientRect(window_, &with);
  EXPECT_EQ(before.bottom - GetSystemMetrics(SM_CYHSCROLL), with.bottom);
  EXPECT_TRUE(EnableScrollBar(window_, SB_HORZ, ESB_DISABLE_BOTH));
  EXPECT_FALSE(EnableScrollBar(window_, SB_HORZ, ESB_DISABLE_BOTH));  // already so
}

TEST_F(ScrollBarTest, ClicksOnAWindowBarSendCodes) {
  SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 20, 0, 0};
  SetScrollInfo(window_, SB_VERT, &si, TRUE);
  wintest::PumpMessages();
  RECT client;
  GetClientRect(window_, &client);
  int x = client.right + GetSystemMetrics(SM_CXVSCROLL) / 2;  // the bar is right of the client area
  int arrow = GetSystemMetrics(SM_CYVSCROLL);
  wintest::ClickAt(window_, x, client.bottom - arrow / 2);  // the down arrow
  wintest::PumpMessages();
  wintest::ClickAt(window_, x, client.bottom - arrow - 3);  // the track below the thumb
  wintest::PumpMessages();
  wintest::ClickAt(window_, x, arrow / 2);  // the up arrow
  wintest::PumpMessages();
  EXPECT_EQ((std::vector<WORD>{SB_LINEDOWN, SB_ENDSCROLL, SB_PAGEDOWN, SB_ENDSCROLL, SB_LINEUP, SB_ENDSCROLL}),
            Codes());
  for (const Scroll &s : g_scrolls) {
    EXPECT_EQ(static_cast<UINT>(WM_VSCROLL), s.message);
    EXPECT_EQ(nullptr, s.from);
  }
}

TEST_F(ScrollBarTest, DraggingTheThumbTracks) {
  HWND bar = CreateWindowExW(0, u"ScrollBar", nullptr, WS_CHILD | WS_VISIBLE | SBS_HORZ, 10, 10, 200, 17, window_,
                             nullptr, nullptr, nullptr);
  SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 0, 0};
  SetScrollInfo(bar, SB_CTL, &si, TRUE);
  wintest::PumpMessages();
  int arrow = 17;
  // The thumb starts right after the left arrow; drag it half the track to the right.
  int track = 200 - 2 * arrow;
  wintest::Drag(bar, POINT{arrow + 5, 8}, POINT{arrow + 5 + track / 2, 8});
  wintest::PumpMessages();
  std::vector<WORD> codes = Codes();
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ(SB_THUMBTRACK, codes.front());
  EXPECT_EQ(SB_THUMBPOSITION, codes[codes.size() - 2]);
  EXPECT_EQ(SB_ENDSCROLL, codes.back());
  for (const Scroll &s : g_scrolls) {
    EXPECT_EQ(static_cast<UINT>(WM_HSCROLL), s.message);
    EXPECT_EQ(bar, s.from);
  }
  // The position is the parent's to set; the control only reported where the thumb went.
  EXPECT_EQ(0, GetScrollPos(bar, SB_CTL));
  // Keys on a focused control.
  g_scrolls.clear();
  SetFocus(bar);
  wintest::KeyPress(VK_RIGHT);
  wintest::KeyPress(VK_HOME);
  wintest::PumpMessages();
  EXPECT_EQ((std::vector<WORD>{SB_LINERIGHT, SB_ENDSCROLL, SB_LEFT, SB_ENDSCROLL}), Codes());
}

}  // namespace
