// The common controls' classes over the real controls: list view items, check boxes, selection
// and custom draw reflected to the list's own object; progress, trackbar with its WM_HSCROLL,
// tooltips' tools, and SysLink's URL with its click.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "afxcmn.h"
#include "winplat/text.h"
#include "wintest/test_root.h"
#include "wintest/ui.h"

namespace {

std::string U8(const CString &s) { return winplat::ToUtf8(s.GetString()); }

class CDrawnList : public CListCtrl {
 public:
  std::vector<DWORD> m_stages;

 protected:
  void OnCustomDraw(NMHDR *pNMHDR, LRESULT *pResult) {
    auto *draw = reinterpret_cast<NMLVCUSTOMDRAW *>(pNMHDR);
    m_stages.push_back(draw->nmcd.dwDrawStage);
    *pResult = draw->nmcd.dwDrawStage == CDDS_PREPAINT ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CDrawnList, CListCtrl)
  ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &CDrawnList::OnCustomDraw)
END_MESSAGE_MAP()

class CHostWnd : public CWnd {
 public:
  std::vector<UINT> m_scrollCodes;
  CWnd *m_scroller = nullptr;
  std::string m_linkClicked;

 protected:
  void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar *pScrollBar) {
    m_scrollCodes.push_back(nSBCode);
    m_scroller = reinterpret_cast<CWnd *>(pScrollBar);
  }
  void OnLinkClick(NMHDR *pNMHDR, LRESULT *pResult) {
    m_linkClicked = winplat::ToUtf8(reinterpret_cast<NMLINK *>(pNMHDR)->item.szUrl);
    *pResult = 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CHostWnd, CWnd)
  ON_WM_HSCROLL()
  ON_NOTIFY(NM_CLICK, 40, &CHostWnd::OnLinkClick)
END_MESSAGE_MAP()

class AfxCommonControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host_.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), _T("host"),
                               WS_POPUP | WS_VISIBLE, 30, 30, 420, 320, nullptr, nullptr));
  }
  void TearDown() override {
    if (host_.m_hWnd) host_.DestroyWindow();
  }
  wintest::TestRoot root_;
  CHostWnd host_;
};

TEST_F(AfxCommonControlsTest, ListControlItemsChecksSelectionAndCustomDraw) {
  CDrawnList list;
  // Made as an icon view and switched to a report, as the installer's list is.
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_ICON, CRect(5, 5, 300, 150), &host_, 30));
  list.ModifyStyle(LVS_TYPEMASK, LVS_REPORT);
  EXPECT_EQ(static_cast<DWORD>(LVS_REPORT), list.GetStyle() & LVS_TYPEMASK);
  list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  EXPECT_EQ(0, list.InsertColumn(0, _T("Printer Name"), LVCFMT_LEFT, 150));
  EXPECT_EQ(1, list.InsertColumn(1, _T("Port"), LVCFMT_LEFT, 100));
  EXPECT_EQ(150, list.GetColumnWidth(0));
  EXPECT_EQ(0, list.InsertItem(0, _T("First")));
  EXPECT_EQ(1, list.InsertItem(1, _T("Second")));
  EXPECT_TRUE(list.SetItemText(1, 1, _T("USB001")));
  EXPECT_TRUE(list.SetItemData(1, 0x1234));
  EXPECT_EQ(2, list.GetItemCount());
  EXPECT_EQ("Second", U8(list.GetItemText(1, 0)));
  EXPECT_EQ("USB001", U8(list.GetItemText(1, 1)));
  EXPECT_EQ("", U8(list.GetItemText(0, 1)));
  EXPECT_EQ(0x1234u, list.GetItemData(1));

  EXPECT_FALSE(list.GetCheck(0));
  EXPECT_TRUE(list.SetCheck(0));
  EXPECT_TRUE(list.GetCheck(0));
  EXPECT_FALSE(list.GetCheck(1));

  EXPECT_EQ(0u, list.GetSelectedCount());
  EXPECT_EQ(nullptr, list.GetFirstSelectedItemPosition());
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(1u, list.GetSelectedCount());
  POSITION pos = list.GetFirstSelectedItemPosition();
  ASSERT_NE(nullptr, pos);
  EXPECT_EQ(1, list.GetNextSelectedItem(pos));
  EXPECT_EQ(nullptr, pos);

  // The list's own object answers its custom draw, which the host reflects to it.
  list.RedrawWindow();
  ASSERT_FALSE(list.m_stages.empty());
  EXPECT_EQ(static_cast<DWORD>(CDDS_PREPAINT), list.m_stages.front());
  EXPECT_NE(std::find(list.m_stages.begin(), list.m_stages.end(), static_cast<DWORD>(CDDS_ITEMPREPAINT)),
            list.m_stages.end());

  // A temporary object of a list view is a CListCtrl.
  CWnd *byId = host_.GetDlgItem(30);
  EXPECT_EQ(&list, byId);
  list.UnsubclassWindow();
  CWnd *temp = host_.GetDlgItem(30);
  EXPECT_TRUE(temp->IsKindOf(RUNTIME_CLASS(CListCtrl)));
  EXPECT_EQ(2, static_cast<CListCtrl *>(temp)->GetItemCount());
}

TEST_F(AfxCommonControlsTest, ProgressAndTrackbar) {
  CProgressCtrl progress;
  ASSERT_TRUE(progress.Create(WS_CHILD | WS_VISIBLE, CRect(5, 5, 200, 25), &host_, 31));
  progress.SetRange(0, 100);
  progress.SetStep(1);
  progress.SetPos(0);
  progress.StepIt();
  progress.StepIt();
  EXPECT_EQ(2, progress.GetPos());
  int lower = -1, upper = -1;
  progress.GetRange(lower, upper);
  EXPECT_EQ(0, lower);
  EXPECT_EQ(100, upper);

  CSliderCtrl slider;
  ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ, CRect(5, 40, 305, 70), &host_, 32));
  slider.SetRange(0, 10, TRUE);
  slider.SetPos(3);
  EXPECT_EQ(3, slider.GetPos());
  EXPECT_EQ(10, slider.GetRangeMax());
  // A click on the channel right of the thumb pages right, with WM_HSCROLL to the parent.
  wintest::ClickAt(slider.m_hWnd, 290, 15);
  wintest::PumpMessages();
  EXPECT_LT(3, slider.GetPos());
  ASSERT_FALSE(host_.m_scrollCodes.empty());
  EXPECT_EQ(static_cast<UINT>(TB_PAGEDOWN), host_.m_scrollCodes.front());
  EXPECT_EQ(&slider, host_.m_scroller);
}

TEST_F(AfxCommonControlsTest, TooltipToolsAndTexts) {
  CButton button;
  ASSERT_TRUE(button.Create(_T("Press"), WS_CHILD | WS_VISIBLE, CRect(5, 5, 80, 30), &host_, 33));
  CToolTipCtrl unmade;
  MSG msg{button.m_hWnd, WM_MOUSEMOVE, 0, 0, 0, {0, 0}};
  unmade.RelayEvent(&msg);  // no window yet: nothing happens

  CToolTipCtrl tip;
  ASSERT_TRUE(tip.Create(&host_));
  EXPECT_EQ(host_.m_hWnd, ::GetWindow(tip.m_hWnd, GW_OWNER));
  EXPECT_TRUE(tip.AddTool(&button, _T("Presses the button")));
  EXPECT_EQ(1, tip.GetToolCount());
  CString text;
  tip.GetText(text, &button);
  EXPECT_EQ("Presses the button", U8(text));
  tip.UpdateTipText(_T("New text"), &button);
  tip.GetText(text, &button);
  EXPECT_EQ("New text", U8(text));
  tip.SetMaxTipWidth(200);
  EXPECT_EQ(200, tip.GetMaxTipWidth());
  tip.RelayEvent(&msg);
  tip.DelTool(&button);
  EXPECT_EQ(0, tip.GetToolCount());
  tip.DestroyWindow();
}

TEST_F(AfxCommonControlsTest, LinkUrlAndClick) {
  CLinkCtrl link;
  ASSERT_TRUE(link.Create(_T("<a href=\"https://example.test/help\">Help</a>"), WS_CHILD | WS_VISIBLE,
                          CRect(5, 5, 200, 30), &host_, 40));
  CString url;
  ASSERT_TRUE(link.GetItemUrl(0, url));
  EXPECT_EQ("https://example.test/help", U8(url));
  EXPECT_TRUE(link.SetItemUrl(0, _T("https://example.test/other")));
  wintest::ClickAt(link.m_hWnd, 5, 5);
  wintest::PumpMessages();
  EXPECT_EQ("https://example.test/other", host_.m_linkClicked);
}

}  // namespace
