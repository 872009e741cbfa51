// The list view in report view: items and sub-items, check boxes, selection, clicks and custom draw.
#include <gtest/gtest.h>

#include <string>

#include "parent_window.h"
#include "wintest/test_root.h"
#include "wintest/ui.h"

namespace {

using cctest::Parent;

class ListViewTest : public ::testing::Test {
 protected:
  HWND Create(Parent &p, DWORD style = LVS_REPORT | LVS_SHOWSELALWAYS) {
    HWND lv = p.Child(WC_LISTVIEWW, u"", style | WS_BORDER | WS_TABSTOP, 10, 10, 320, 200, 100);
    LVCOLUMNW col = {LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM};
    const char16_t *names[] = {u"Name", u"Size", u"State"};
    for (int i = 0; i < 3; ++i) {
      col.pszText = const_cast<LPWSTR>(names[i]);
      col.cx = i == 0 ? 120 : 80;
      col.iSubItem = i;
      EXPECT_EQ(i, ListView_InsertColumn(lv, i, &col));
    }
    const char16_t *rows[][3] = {{u"alpha", u"1 KB", u"ready"}, {u"beta", u"2 KB", u"busy"}, {u"gamma", u"3 KB", u"off"}};
    for (int i = 0; i < 3; ++i) {
      LVITEMW item = {LVIF_TEXT | LVIF_PARAM};
      item.iItem = i;
      item.pszText = const_cast<LPWSTR>(rows[i][0]);
      item.lParam = 1000 + i;
      EXPECT_EQ(i, ListView_InsertItem(lv, &item));
      for (int s = 1; s < 3; ++s) ListView_SetItemText(lv, i, s, const_cast<LPWSTR>(rows[i][s]));
    }
    return lv;
  }
  POINT CellCentre(HWND lv, int item, int sub) {
    RECT r = {};
    ListView_GetSubItemRect(lv, item, sub, LVIR_BOUNDS, &r);
    if (sub == 0) ListView_GetSubItemRect(lv, item, 0, LVIR_LABEL, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  wintest::TestRoot root_;
};

TEST_F(ListViewTest, ItemsSubItemsAndTheirText) {
  Parent p;
  HWND lv = Create(p);
  EXPECT_EQ(3, ListView_GetItemCount(lv));
  static const struct {
    int item, sub;
    const char16_t *text;
  } cases[] = {{0, 0, u"alpha"}, {1, 1, u"2 KB"}, {2, 2, u"off"}, {1, 5, u""}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.item * 10 + c.sub);
    WCHAR buf[32] = {u'x'};
    ListView_GetItemText(lv, c.item, c.sub, buf, 32);
    EXPECT_EQ(std::u16string(c.text), buf);
  }
  // A short buffer gets what fits, terminated.
  WCHAR small[3];
  LVITEMW get = {};
  get.iSubItem = 0;
  get.pszText = small;
  get.cchTextMax = 3;
  EXPECT_EQ(2, SendMessageW(lv, LVM_GETITEMTEXTW, 2, reinterpret_cast<LPARAM>(&get)));
  EXPECT_EQ(std::u16string(u"ga"), small);
  LVITEMW item = {LVIF_PARAM};
  item.iItem = 1;
  EXPECT_TRUE(ListView_GetItem(lv, &item));
  EXPECT_EQ(1001, item.lParam);
  item.iItem = 7;
  EXPECT_FALSE(ListView_GetItem(lv, &item));
  // Inserting a sub-item, or past the end, behaves as the system's list view does.
  LVITEMW bad = {LVIF_TEXT};
  bad.iSubItem = 1;
  bad.pszText = const_cast<LPWSTR>(u"x");
  EXPECT_EQ(-1, ListView_InsertItem(lv, &bad));
  LVITEMW end = {LVIF_TEXT};
  end.iItem = 99;
  end.pszText = const_cast<LPWSTR>(u"delta");
  EXPECT_EQ(3, ListView_InsertItem(lv, &end));
  EXPECT_TRUE(ListView_DeleteItem(lv, 0));
  WCHAR buf[32];
  ListView_GetItemText(lv, 0, 0, buf, 32);
  EXPECT_EQ(std::u16string(u"beta"), buf);
  EXPECT_EQ(80, ListView_GetColumnWidth(lv, 1));
  ListView_SetColumnWidth(lv, 1, LVSCW_AUTOSIZE_USEHEADER);
  EXPECT_GT(ListView_GetColumnWidth(lv, 1), 20);
}

TEST_F(ListViewTest, CheckBoxesToggleOnClickAndSpace) {
  Parent p;
  HWND lv = Create(p);
  ListView_SetExtendedListViewStyle(lv, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  EXPECT_EQ(static_cast<DWORD>(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT), ListView_GetExtendedListViewStyle(lv));
  EXPECT_EQ(0u, ListView_GetCheckState(lv, 1));
  std::vector<UINT> changed;
  p.onNotify = [&](NMHDR *hdr) -> LRESULT {
    if (hdr->code == LVN_ITEMCHANGED) changed.push_back(reinterpret_cast<NMLISTVIEW *>(hdr)->uNewState);
    return 0;
  };
  RECT icon;
  ListView_GetItemRect(lv, 1, &icon, LVIR_BOUNDS);
  LVHITTESTINFO hit = {};
  hit.pt = {icon.left + 8, (icon.top + icon.bottom) / 2};
  EXPECT_EQ(1, ListView_SubItemHitTest(lv, &hit));
  EXPECT_EQ(static_cast<UINT>(LVHT_ONITEMSTATEICON), hit.flags);
  wintest::ClickAt(lv, hit.pt.x, hit.pt.y);
  wintest::PumpMessages();
  EXPECT_EQ(1u, ListView_GetCheckState(lv, 1));
  ASSERT_EQ(1u, changed.size());
  EXPECT_EQ(static_cast<UINT>(INDEXTOSTATEIMAGEMASK(2)), changed[0] & LVIS_STATEIMAGEMASK);
  // The click on the box does not select the row; space on the focused row toggles its box.
  EXPECT_EQ(0u, ListView_GetSelectedCount(lv));
  ListView_SetItemState(lv, 2, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  SetFocus(lv);
  wintest::KeyPress(VK_SPACE);
  wintest::PumpMessages();
  EXPECT_EQ(1u, ListView_GetCheckState(lv, 2));
  ListView_SetCheckState(lv, 2, FALSE);
  EXPECT_EQ(0u, ListView_GetCheckState(lv, 2));
  // A parent may refuse a change.
  p.onNotify = [](NMHDR *hdr) -> LRESULT { return hdr->code == LVN_ITEMCHANGING; };
  wintest::ClickAt(lv, hit.pt.x, hit.pt.y + 1);
  wintest::PumpMessages();
  EXPECT_EQ(1u, ListView_GetCheckState(lv, 1));
}

TEST_F(ListViewTest, ClicksSelectAndActivateWithTheSubItem) {
  Parent p;
  HWND lv = Create(p);
  ListView_SetExtendedListViewStyle(lv, LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE);
  POINT cell = CellCentre(lv, 2, 1);
  wintest::ClickAt(lv, cell.x, cell.y);
  wintest::PumpMessages();
  EXPECT_EQ(1u, ListView_GetSelectedCount(lv));
  EXPECT_EQ(2, ListView_GetNextItem(lv, -1, LVNI_SELECTED));
  EXPECT_EQ(-1, ListView_GetNextItem(lv, 2, LVNI_SELECTED));
  EXPECT_EQ(2, ListView_GetNextItem(lv, -1, LVNI_FOCUSED));
  bool sawClick = false, sawActivate = false;
  for (auto &r : p.received) {
    if (r.message != WM_NOTIFY) continue;
    if (r.code == static_cast<UINT>(NM_CLICK) || r.code == static_cast<UINT>(LVN_ITEMACTIVATE)) {
      EXPECT_EQ(2, r.pos);
      EXPECT_EQ(1, r.sub);
      EXPECT_EQ(cell.x, r.pt.x);
      EXPECT_EQ(cell.y, r.pt.y);
      (r.code == static_cast<UINT>(NM_CLICK) ? sawClick : sawActivate) = true;
    }
  }
  EXPECT_TRUE(sawClick);
  EXPECT_TRUE(sawActivate);
  // Ctrl+click adds a row; a click on empty space clears the selection.
  POINT first = CellCentre(lv, 0, 0);
  wintest::KeyDown(VK_CONTROL);
  wintest::ClickAt(lv, first.x, first.y);
  wintest::KeyUp(VK_CONTROL);
  wintest::PumpMessages();
  EXPECT_EQ(2u, ListView_GetSelectedCount(lv));
  wintest::ClickAt(lv, 100, 180);
  wintest::PumpMessages();
  EXPECT_EQ(0u, ListView_GetSelectedCount(lv));
  // Keys move the selection.
  SetFocus(lv);
  ListView_SetItemState(lv, 0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  wintest::KeyPress(VK_DOWN);
  wintest::PumpMessages();
  EXPECT_EQ(1, ListView_GetNextItem(lv, -1, LVNI_SELECTED));
  EXPECT_EQ(0, ListView_GetTopIndex(lv));
}

TEST_F(ListViewTest, ReportStyleLaterAndRectangles) {
  Parent p;
  HWND lv = Create(p, LVS_LIST);
  SetWindowLongW(lv, GWL_STYLE, (GetWindowLongW(lv, GWL_STYLE) & ~LVS_TYPEMASK) | LVS_REPORT);
  SetWindowPos(lv, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  RECT row0, row1, label, sub;
  ASSERT_TRUE(ListView_GetItemRect(lv, 0, &row0, LVIR_BOUNDS));
  ASSERT_TRUE(ListView_GetItemRect(lv, 1, &row1, LVIR_BOUNDS));
  EXPECT_EQ(row0.bottom, row1.top);
  EXPECT_EQ(280, row0.right - row0.left);  // the three columns
  EXPECT_GT(row0.top, 0);                  // under the header
  ASSERT_TRUE(ListView_GetItemRect(lv, 0, &label, LVIR_LABEL));
  EXPECT_EQ(120, label.right);
  ASSERT_TRUE(ListView_GetSubItemRect(lv, 0, 2, LVIR_BOUNDS, &sub));
  EXPECT_EQ(200, sub.left);
  EXPECT_EQ(280, sub.right);
  EXPECT_FALSE(ListView_GetItemRect(lv, 9, &row0, LVIR_BOUNDS));
}

TEST_F(ListViewTest, CustomDrawReachesSubItemsAndTakesTheirFont) {
  Parent p;
  HWND lv = Create(p);
  HFONT bold = CreateFontW(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
  std::vector<std::pair<DWORD, int>> stages;
  HGDIOBJ fontInSub2 = nullptr;
  p.onNotify = [&](NMHDR *hdr) -> LRESULT {
    if (hdr->code != NM_CUSTOMDRAW) return 0;
    auto *cd = reinterpret_cast<NMLVCUSTOMDRAW *>(hdr);
    stages.emplace_back(cd->nmcd.dwDrawStage, cd->iSubItem);
    switch (cd->nmcd.dwDrawStage) {
      case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
      case CDDS_ITEMPREPAINT: return cd->nmcd.dwItemSpec == 1 ? CDRF_NOTIFYSUBITEMDRAW : CDRF_DODEFAULT;
      case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
        if (cd->iSubItem == 2) fontInSub2 = GetCurrentObject(cd->nmcd.hdc, OBJ_FONT);
        if (cd->iSubItem == 1) {
          SelectObject(cd->nmcd.hdc, bold);
          cd->clrText = RGB(200, 0, 0);
          return CDRF_NEWFONT;
        }
        return CDRF_DODEFAULT;
    }
    return 0;
  };
  RedrawWindow(lv, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  std::vector<std::pair<DWORD, int>> want = {{CDDS_PREPAINT, 0},
                                             {CDDS_ITEMPREPAINT, 0},
                                             {CDDS_ITEMPREPAINT, 0},
                                             {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 0},
                                             {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 1},
                                             {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 2},
                                             {CDDS_ITEMPREPAINT, 0}};
  ASSERT_GE(stages.size(), want.size());
  std::vector<std::pair<DWORD, int>> last(stages.end() - static_cast<std::ptrdiff_t>(want.size()), stages.end());
  EXPECT_EQ(want, last);
  // The font a sub-item chose does not carry over to the next one.
  EXPECT_NE(static_cast<HGDIOBJ>(bold), fontInSub2);
  // The sub-item's text is red somewhere in its cell.
  RECT cell;
  ListView_GetSubItemRect(lv, 1, 1, LVIR_BOUNDS, &cell);
  HDC dc = GetDC(lv);
  bool red = false;
  for (int y = cell.top; y < cell.bottom && !red; ++y)
    for (int x = cell.left; x < cell.right && !red; ++x) red = GetPixel(dc, x, y) == RGB(200, 0, 0);
  ReleaseDC(lv, dc);
  EXPECT_TRUE(red);
  p.onNotify = nullptr;
  DestroyWindow(lv);
  DeleteObject(bold);
}

}  // namespace
