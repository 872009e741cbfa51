// Progress bar, trackbar, up-down, tooltips and SysLink driven through their messages and input.
#include <gtest/gtest.h>

#include <string>

#include "parent_window.h"
#include "wintest/test_root.h"
#include "wintest/ui.h"

namespace {

using cctest::Parent;

class ControlsTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

TEST_F(ControlsTest, InitCommonControlsExChecksItsSize) {
  INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_LINK_CLASS};
  SetLastError(0xdeadbeef);
  EXPECT_TRUE(InitCommonControlsEx(&icc));
  icc.dwSize = 4;
  EXPECT_FALSE(InitCommonControlsEx(&icc));
  WNDCLASSEXW wc = {sizeof(wc)};
  for (LPCWSTR cls : {PROGRESS_CLASSW, TRACKBAR_CLASSW, UPDOWN_CLASSW, TOOLTIPS_CLASSW, WC_LISTVIEWW, WC_LINK}) {
    SCOPED_TRACE(std::string(cls, cls + std::char_traits<char16_t>::length(cls)));
    EXPECT_TRUE(GetClassInfoExW(nullptr, cls, &wc));
  }
}

TEST_F(ControlsTest, ProgressBarRangeStepAndPosition) {
  Parent p;
  HWND bar = p.Child(PROGRESS_CLASSW, u"", 0, 10, 10, 200, 18, 1);
  ASSERT_NE(nullptr, bar);
  static const struct {
    const char *name;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    LRESULT result;
    int posAfter;
  } cases[] = {
      {"default range is 0..100", PBM_GETRANGE, FALSE, 0, 100, 0},
      {"set position", PBM_SETPOS, 40, 0, 0, 40},
      {"position past the range is clamped", PBM_SETPOS, 500, 0, 40, 100},
      {"new range keeps old one in the result", PBM_SETRANGE, 0, MAKELPARAM(10, 20), MAKELONG(0, 100), 20},
      {"step size is returned", PBM_SETSTEP, 3, 0, 10, 20},
      {"stepping past the top wraps", PBM_STEPIT, 0, 0, 20, 13},
      {"delta", PBM_DELTAPOS, 2, 0, 13, 15},
      {"32-bit range", PBM_SETRANGE32, 1000, 70000, MAKELONG(10, 20), 1000},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result, SendMessageW(bar, c.msg, c.wp, c.lp));
    EXPECT_EQ(c.posAfter, SendMessageW(bar, PBM_GETPOS, 0, 0));
  }
  PBRANGE r = {};
  EXPECT_EQ(1000, SendMessageW(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r)));
  EXPECT_EQ(70000, r.iHigh);
}

// The scroll messages a parent got, without its notifications.
std::vector<cctest::Received> Scrolls(const Parent &p) {
  std::vector<cctest::Received> out;
  for (auto &r : p.received)
    if (r.message != WM_NOTIFY) out.push_back(r);
  return out;
}

TEST_F(ControlsTest, TrackbarSendsScrollCodesForKeysClicksAndDrags) {
  Parent p;
  HWND tb = p.Child(TRACKBAR_CLASSW, u"", TBS_AUTOTICKS | WS_TABSTOP, 10, 10, 220, 30, 7);
  SendMessageW(tb, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
  SendMessageW(tb, TBM_SETPAGESIZE, 0, 3);
  SendMessageW(tb, TBM_SETPOS, TRUE, 5);
  EXPECT_EQ(5, SendMessageW(tb, TBM_GETPOS, 0, 0));
  SendMessageW(tb, TBM_SETPOS, TRUE, 50);
  EXPECT_EQ(10, SendMessageW(tb, TBM_GETPOS, 0, 0));
  SendMessageW(tb, TBM_SETPOS, TRUE, 5);

  SetFocus(tb);
  wintest::KeyPress(VK_RIGHT);
  wintest::PumpMessages();
  EXPECT_EQ(6, SendMessageW(tb, TBM_GETPOS, 0, 0));
  ASSERT_EQ(2u, Scrolls(p).size());
  EXPECT_EQ(static_cast<UINT>(WM_HSCROLL), Scrolls(p)[0].message);
  EXPECT_EQ(static_cast<UINT>(TB_LINEDOWN), Scrolls(p)[0].code);
  EXPECT_EQ(static_cast<UINT>(TB_ENDTRACK), Scrolls(p)[1].code);

  // A click on the channel left of the thumb pages down the value.
  p.received.clear();
  RECT thumb;
  SendMessageW(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  wintest::ClickAt(tb, thumb.left - 20, (thumb.top + thumb.bottom) / 2);
  wintest::PumpMessages();
  EXPECT_EQ(3, SendMessageW(tb, TBM_GETPOS, 0, 0));
  ASSERT_EQ(2u, Scrolls(p).size());
  EXPECT_EQ(static_cast<UINT>(TB_PAGEUP), Scrolls(p)[0].code);
  EXPECT_EQ(static_cast<UINT>(TB_ENDTRACK), Scrolls(p)[1].code);

  // Dragging the thumb to the right end tracks and then sets the position.
  p.received.clear();
  SendMessageW(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  RECT channel;
  SendMessageW(tb, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  int y = (thumb.top + thumb.bottom) / 2;
  wintest::Drag(tb, POINT{(thumb.left + thumb.right) / 2, y}, POINT{channel.right + 5, y});
  wintest::PumpMessages();
  EXPECT_EQ(10, SendMessageW(tb, TBM_GETPOS, 0, 0));
  ASSERT_GE(Scrolls(p).size(), 3u);
  EXPECT_EQ(static_cast<UINT>(TB_THUMBTRACK), Scrolls(p).front().code);
  EXPECT_EQ(static_cast<UINT>(TB_THUMBPOSITION), Scrolls(p)[Scrolls(p).size() - 2].code);
  EXPECT_EQ(10, Scrolls(p)[Scrolls(p).size() - 2].pos);
  EXPECT_EQ(static_cast<UINT>(TB_ENDTRACK), Scrolls(p).back().code);
}

TEST_F(ControlsTest, TrackbarCustomDrawStages) {
  Parent p;
  HWND tb = p.Child(TRACKBAR_CLASSW, u"", 0, 10, 10, 200, 30, 7);
  std::vector<std::pair<DWORD, DWORD_PTR>> stages;
  p.onNotify = [&](NMHDR *hdr) -> LRESULT {
    if (hdr->code != NM_CUSTOMDRAW) return 0;
    auto *cd = reinterpret_cast<NMCUSTOMDRAW *>(hdr);
    stages.emplace_back(cd->dwDrawStage, cd->dwItemSpec);
    if (cd->dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    return cd->dwItemSpec == TBCD_THUMB ? CDRF_SKIPDEFAULT : CDRF_DODEFAULT;
  };
  UpdateWindow(p.hwnd());
  RedrawWindow(tb, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  std::vector<std::pair<DWORD, DWORD_PTR>> want = {
      {CDDS_PREPAINT, 0}, {CDDS_ITEMPREPAINT, TBCD_TICS}, {CDDS_ITEMPREPAINT, TBCD_CHANNEL}, {CDDS_ITEMPREPAINT, TBCD_THUMB}};
  ASSERT_GE(stages.size(), want.size());
  std::vector<std::pair<DWORD, DWORD_PTR>> last(stages.end() - 4, stages.end());
  EXPECT_EQ(want, last);
}

TEST_F(ControlsTest, UpDownStepsItsBuddyAndAsksTheParent) {
  Parent p;
  HWND edit = p.Child(u"Edit", u"", WS_BORDER, 10, 10, 80, 22, 10);
  HWND ud = p.Child(UPDOWN_CLASSW, u"", UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 0, 16, 22, 11);
  EXPECT_EQ(nullptr, reinterpret_cast<HWND>(SendMessageW(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0)));
  EXPECT_EQ(edit, reinterpret_cast<HWND>(SendMessageW(ud, UDM_GETBUDDY, 0, 0)));
  RECT e, u;
  GetWindowRect(edit, &e);
  GetWindowRect(ud, &u);
  EXPECT_EQ(e.top, u.top);
  EXPECT_LE(e.right, u.left + 2);

  SendMessageW(ud, UDM_SETRANGE32, 0, 2000);
  SendMessageW(ud, UDM_SETPOS32, 0, 1500);
  WCHAR text[32];
  GetWindowTextW(edit, text, 32);
  EXPECT_EQ(std::u16string(u"1,500"), text);

  RECT rc;
  GetClientRect(ud, &rc);
  wintest::ClickAt(ud, rc.right / 2, 3);  // the up arrow
  wintest::PumpMessages();
  EXPECT_EQ(1501, SendMessageW(ud, UDM_GETPOS32, 0, 0));
  ASSERT_GE(p.received.size(), 3u);
  EXPECT_EQ(static_cast<UINT>(UDN_DELTAPOS), p.received[0].code);
  EXPECT_EQ(1500, p.received[0].pos);
  EXPECT_EQ(1, p.received[0].sub);
  EXPECT_EQ(static_cast<UINT>(SB_THUMBPOSITION), p.received[1].code);
  EXPECT_EQ(static_cast<UINT>(SB_ENDSCROLL), p.received.back().code);

  // A parent that answers UDN_DELTAPOS with TRUE keeps the value; the acceleration table sets the step.
  p.received.clear();
  p.onNotify = [](NMHDR *hdr) -> LRESULT { return hdr->code == UDN_DELTAPOS; };
  wintest::ClickAt(ud, rc.right / 2, rc.bottom - 3);
  wintest::PumpMessages();
  EXPECT_EQ(1501, SendMessageW(ud, UDM_GETPOS32, 0, 0));
  p.onNotify = nullptr;
  UDACCEL accel[] = {{0, 100}};
  EXPECT_TRUE(SendMessageW(ud, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(accel)));
  wintest::ClickAt(ud, rc.right / 2, rc.bottom - 3);
  wintest::PumpMessages();
  EXPECT_EQ(1401, SendMessageW(ud, UDM_GETPOS32, 0, 0));

  // The buddy's text is read back; a word there is an error.
  SetWindowTextW(edit, u"12");
  BOOL error = TRUE;
  EXPECT_EQ(12, SendMessageW(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)));
  EXPECT_FALSE(error);
  SetWindowTextW(edit, u"twelve");
  SendMessageW(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error));
  EXPECT_TRUE(error);
  EXPECT_NE(0, HIWORD(SendMessageW(ud, UDM_GETPOS, 0, 0)));
}

TEST_F(ControlsTest, TooltipAppearsAfterTheHoverDelayWithCallbackText) {
  wintest::FreezeClock();
  Parent p;
  HWND button = p.Child(u"Button", u"Hover me", BS_PUSHBUTTON, 20, 20, 100, 30, 5);
  HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, p.hwnd(), nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, tip);
  TTTOOLINFOW ti = {sizeof(ti)};
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = p.hwnd();
  ti.uId = reinterpret_cast<UINT_PTR>(button);
  ti.lpszText = LPSTR_TEXTCALLBACKW;
  ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
  EXPECT_EQ(1, SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0));
  SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 300);
  int asked = 0;
  p.onNotify = [&](NMHDR *hdr) -> LRESULT {
    if (hdr->code == TTN_GETDISPINFOW) {
      ++asked;
      auto *di = reinterpret_cast<NMTTDISPINFOW *>(hdr);
      EXPECT_EQ(reinterpret_cast<UINT_PTR>(button), hdr->idFrom);
      EXPECT_TRUE(di->uFlags & TTF_IDISHWND);
      di->lpszText = const_cast<LPWSTR>(u"Starts the scan");
    }
    return 0;
  };

  wintest::MoveMouse(button, 30, 10);
  wintest::PumpMessages();
  EXPECT_FALSE(IsWindowVisible(tip));
  wintest::AdvanceClock(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0) - 50);
  wintest::PumpMessages();
  EXPECT_FALSE(IsWindowVisible(tip));
  wintest::AdvanceClock(100);
  wintest::PumpMessages();
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_EQ(1, asked);
  std::vector<UINT> codes = p.Codes();
  EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), static_cast<UINT>(TTN_SHOW)));
  RECT tr, br;
  GetWindowRect(tip, &tr);
  GetWindowRect(button, &br);
  EXPECT_GT(tr.top, br.top + 10);  // under the cursor
  wintest::CaptureWindowToPng(tip, wintest::ScreenshotPath("comctl_tooltip"));

  // A click hides it; the text can be changed to a fixed one.
  wintest::ClickAt(button, 30, 10);
  wintest::PumpMessages();
  EXPECT_FALSE(IsWindowVisible(tip));
  ti.lpszText = const_cast<LPWSTR>(u"Fixed");
  SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  WCHAR text[80] = {};
  TTTOOLINFOW get = ti;
  get.lpszText = text;
  SendMessageW(tip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&get));
  EXPECT_EQ(std::u16string(u"Fixed"), text);

  // An inactive tooltip stays hidden.
  SendMessageW(tip, TTM_ACTIVATE, FALSE, 0);
  wintest::MoveMouse(p.hwnd(), 300, 200);
  wintest::MoveMouse(button, 40, 12);
  wintest::AdvanceClock(2000);
  wintest::PumpMessages();
  EXPECT_FALSE(IsWindowVisible(tip));
  DestroyWindow(tip);
}

TEST_F(ControlsTest, SysLinkClickSendsTheLinksUrl) {
  Parent p;
  HWND link = p.Child(WC_LINK, u"See <a href=\"https://example.test/help\" id=\"help\">the help</a> or <a>nothing</a>.",
                      0, 10, 10, 300, 20, 9);
  ASSERT_NE(nullptr, link);
  std::u16string url, id;
  int index = -1;
  p.onNotify = [&](NMHDR *hdr) -> LRESULT {
    if (hdr->code == NM_CLICK) {
      auto *nm = reinterpret_cast<NMLINK *>(hdr);
      url = nm->item.szUrl;
      id = nm->item.szID;
      index = nm->item.iLink;
    }
    return 0;
  };
  // Find the link's position by hit testing along the line.
  int x = 0;
  for (; x < 300; ++x) {
    LHITTESTINFO h = {};
    h.pt = {x, 5};
    if (SendMessageW(link, LM_HITTEST, 0, reinterpret_cast<LPARAM>(&h)) && h.item.iLink == 0) break;
  }
  ASSERT_LT(x, 300);
  wintest::ClickAt(link, x + 3, 5);
  wintest::PumpMessages();
  EXPECT_EQ(0, index);
  EXPECT_EQ(u"https://example.test/help", url);
  EXPECT_EQ(u"help", id);
  // A click on plain text sends nothing.
  index = -1;
  wintest::ClickAt(link, 2, 5);
  wintest::PumpMessages();
  EXPECT_EQ(-1, index);
  LITEM item = {};
  item.mask = LIF_ITEMINDEX | LIF_URL;
  item.iLink = 1;
  EXPECT_TRUE(SendMessageW(link, LM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(std::u16string(), item.szUrl);
  item.iLink = 2;
  EXPECT_FALSE(SendMessageW(link, LM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_GT(SendMessageW(link, LM_GETIDEALHEIGHT, 0, 0), 8);
}

}  // namespace
