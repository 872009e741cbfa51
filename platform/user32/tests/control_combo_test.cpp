// Combo boxes and list boxes: items, sorting, searching, choosing with the mouse in the dropped
// list and with the keyboard, the CBN_*/LBN_* notifications, the edit field of drop-down combos,
// owner drawing, and list selection styles.
#include "dialog_test_util.h"

namespace {

using dialogtest::DialogTest;
using dialogtest::Recorder;

class ComboTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    dialog_ = Open(IDD_CLASSIC, &r_);
    ASSERT_NE(nullptr, dialog_);
    SetWindowPos(dialog_, nullptr, 0, 0, 420, 320, SWP_NOMOVE | SWP_NOZORDER);
  }
  HWND Add(LPCWSTR cls, DWORD style, int id, int height = 120) {
    HWND c = CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | style, 10, 80, 200, height,
                             dialog_, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    SendMessageW(c, WM_SETFONT, SendMessageW(dialog_, WM_GETFONT, 0, 0), FALSE);
    wintest::PumpMessages();
    return c;
  }
  void Fill(HWND c, UINT message, std::initializer_list<LPCWSTR> items) {
    for (LPCWSTR item : items) SendMessageW(c, message, 0, reinterpret_cast<LPARAM>(item));
  }
  std::u16string ComboItem(HWND c, int i) {
    WCHAR text[64] = {};
    SendMessageW(c, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    return text;
  }
  Recorder r_;
  HWND dialog_ = nullptr;
};

TEST_F(ComboTest, ItemsSortAndSearch) {
  HWND combo = Add(u"ComboBox", CBS_DROPDOWNLIST | CBS_SORT, 800);
  Fill(combo, CB_ADDSTRING, {u"pear", u"Apple", u"banana", u"apricot"});
  static const char16_t *const sorted[] = {u"Apple", u"apricot", u"banana", u"pear"};
  ASSERT_EQ(4, SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sorted[i], ComboItem(combo, i));
  EXPECT_EQ(7, SendMessageW(combo, CB_GETLBTEXTLEN, 1, 0));
  static const struct {
    UINT message;
    int start;
    const char16_t *text;
    LRESULT found;
  } searches[] = {
      {CB_FINDSTRING, -1, u"ap", 0},
      {CB_FINDSTRING, 0, u"ap", 1},
      {CB_FINDSTRING, 1, u"ap", 0},  // wraps
      {CB_FINDSTRING, -1, u"x", CB_ERR},
      {CB_FINDSTRINGEXACT, -1, u"BANANA", 2},
      {CB_FINDSTRINGEXACT, -1, u"ban", CB_ERR},
  };
  for (const auto &s : searches) {
    SCOPED_TRACE(std::u16string(s.text).size());
    EXPECT_EQ(s.found, SendMessageW(combo, s.message, static_cast<WPARAM>(s.start), reinterpret_cast<LPARAM>(s.text)));
  }
  EXPECT_EQ(CB_ERR, SendMessageW(combo, CB_GETCURSEL, 0, 0));
  EXPECT_EQ(2, SendMessageW(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"b")));
  EXPECT_EQ(u"banana", Text(combo));
  EXPECT_EQ(3, SendMessageW(combo, CB_SETCURSEL, 3, 0));
  EXPECT_EQ(u"pear", Text(combo));
  EXPECT_EQ(CB_ERR, SendMessageW(combo, CB_SETCURSEL, 9, 0));
  EXPECT_EQ(CB_ERR, SendMessageW(combo, CB_GETCURSEL, 0, 0));
  EXPECT_TRUE(SendMessageW(combo, CB_SETITEMDATA, 1, 0xBEEF) != CB_ERR);
  EXPECT_EQ(0xBEEF, SendMessageW(combo, CB_GETITEMDATA, 1, 0));
  EXPECT_EQ(2, SendMessageW(combo, CB_INSERTSTRING, 2, reinterpret_cast<LPARAM>(u"zzz")));  // no sorting
  EXPECT_EQ(4, SendMessageW(combo, CB_DELETESTRING, 0, 0));
  EXPECT_EQ(CB_ERR, SendMessageW(combo, CB_DELETESTRING, 9, 0));
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(0, SendMessageW(combo, CB_GETCOUNT, 0, 0));
  EXPECT_TRUE(r_.CodesFrom(800).empty());  // programs' changes are not notified
}

TEST_F(ComboTest, ChoosingWithTheMouse) {
  HWND combo = Add(u"ComboBox", CBS_DROPDOWNLIST, 801);
  Fill(combo, CB_ADDSTRING, {u"Red", u"Green", u"Blue", u"White"});
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  RECT window;
  GetWindowRect(combo, &window);
  EXPECT_LT(window.bottom - window.top, 40);  // as tall as its field: the list drops down
  COMBOBOXINFO info{sizeof(info)};
  ASSERT_TRUE(GetComboBoxInfo(combo, &info));
  EXPECT_EQ(combo, info.hwndCombo);
  ASSERT_NE(nullptr, info.hwndList);
  EXPECT_FALSE(IsWindowVisible(info.hwndList));

  wintest::ClickAt(combo, (info.rcButton.left + info.rcButton.right) / 2,
                   (info.rcButton.top + info.rcButton.bottom) / 2);
  wintest::PumpMessages();
  EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_TRUE(IsWindowVisible(info.hwndList));
  EXPECT_EQ(combo, GetFocus());
  RECT list;
  GetWindowRect(info.hwndList, &list);
  EXPECT_EQ(window.bottom, list.top);  // below the field
  // The third item of the list.
  RECT item;
  SendMessageW(info.hwndList, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
  wintest::ClickAt(info.hwndList, item.left + 5, (item.top + item.bottom) / 2);
  wintest::PumpMessages();
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_FALSE(IsWindowVisible(info.hwndList));
  EXPECT_EQ(2, SendMessageW(combo, CB_GETCURSEL, 0, 0));
  EXPECT_EQ(u"Blue", Text(combo));
  EXPECT_EQ((std::vector<int>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}),
            r_.CodesFrom(801));

  // A click outside the dropped list cancels: the selection stays.
  r_.commands.clear();
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  wintest::ClickAt(dialog_, 300, 250);
  wintest::PumpMessages();
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(2, SendMessageW(combo, CB_GETCURSEL, 0, 0));
  EXPECT_EQ((std::vector<int>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}), r_.CodesFrom(801));
}

TEST_F(ComboTest, ChoosingWithTheKeyboard) {
  HWND combo = Add(u"ComboBox", CBS_DROPDOWNLIST, 802);
  Fill(combo, CB_ADDSTRING, {u"One", u"Two", u"Three", u"Four"});
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  SetFocus(combo);
  r_.commands.clear();
  Key(VK_DOWN);
  EXPECT_EQ(1, SendMessageW(combo, CB_GETCURSEL, 0, 0));
  Key('F');  // the next item starting with the letter
  EXPECT_EQ(3, SendMessageW(combo, CB_GETCURSEL, 0, 0));
  Key(VK_HOME);
  EXPECT_EQ(0, SendMessageW(combo, CB_GETCURSEL, 0, 0));
  EXPECT_EQ((std::vector<int>{CBN_SELCHANGE, CBN_SELCHANGE, CBN_SELCHANGE}), r_.CodesFrom(802));
  // F4 drops the list; Escape closes it and the dialog stays (its Enter and Esc go to the list).
  r_.commands.clear();
  Key(VK_F4);
  EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(1, SendMessageW(combo, CB_GETCURSEL, 0, 0));
  EXPECT_TRUE(r_.Clicks().empty());
  EXPECT_EQ((std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}), r_.CodesFrom(802));
}

TEST_F(ComboTest, DropDownEditsItsText) {
  HWND combo = Add(u"ComboBox", CBS_DROPDOWN | CBS_AUTOHSCROLL, 803);
  Fill(combo, CB_ADDSTRING, {u"Letter", u"Legal", u"A4"});
  COMBOBOXINFO info{sizeof(info)};
  ASSERT_TRUE(GetComboBoxInfo(combo, &info));
  ASSERT_NE(combo, info.hwndItem);  // the edit field
  EXPECT_TRUE(SendMessageW(combo, CB_LIMITTEXT, 4, 0));
  SetFocus(combo);
  EXPECT_EQ(info.hwndItem, GetFocus());
  r_.commands.clear();
  Type(u"Custom");
  EXPECT_EQ(u"Cust", Text(combo));
  std::vector<int> codes = r_.CodesFrom(803);
  EXPECT_EQ(4, std::count(codes.begin(), codes.end(), CBN_EDITCHANGE));
  EXPECT_EQ(4, std::count(codes.begin(), codes.end(), CBN_EDITUPDATE));
  // Choosing an item puts its text in the field without CBN_EDITCHANGE.
  r_.commands.clear();
  Key(VK_DOWN);
  EXPECT_EQ(u"Letter", Text(combo));
  EXPECT_EQ((std::vector<int>{CBN_SELCHANGE}), r_.CodesFrom(803));
  DWORD start = 9, end = 9;
  SendMessageW(combo, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(0u, start);
  EXPECT_EQ(6u, end);
  // A drop-down list has no edit field to limit.
  HWND list = Add(u"ComboBox", CBS_DROPDOWNLIST, 804);
  EXPECT_EQ(CB_ERR, SendMessageW(list, CB_LIMITTEXT, 4, 0));
}

TEST_F(ComboTest, OwnerDrawnComboMeasuresAndDrawsItems) {
  std::vector<MEASUREITEMSTRUCT> measured;
  std::vector<DRAWITEMSTRUCT> drawn;
  r_.handler = [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> INT_PTR {
    if (msg == WM_MEASUREITEM) {
      auto *mis = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam);
      measured.push_back(*mis);
      mis->itemHeight = 20;
      return TRUE;
    }
    if (msg == WM_DRAWITEM) {
      drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT *>(lParam));
      return TRUE;
    }
    return 0;
  };
  HWND combo = Add(u"ComboBox", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 805);
  ASSERT_GE(measured.size(), 2u);
  EXPECT_EQ(static_cast<UINT>(ODT_COMBOBOX), measured[0].CtlType);
  EXPECT_EQ(805u, measured[0].CtlID);
  EXPECT_EQ(static_cast<UINT>(-1), measured[0].itemID);  // the selection field
  EXPECT_EQ(0u, measured[1].itemID);                     // the list's items
  EXPECT_EQ(20, SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
  EXPECT_EQ(20, SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
  // Without CBS_HASSTRINGS the items are data.
  EXPECT_EQ(0, SendMessageW(combo, CB_ADDSTRING, 0, 111));
  EXPECT_EQ(1, SendMessageW(combo, CB_ADDSTRING, 0, 222));
  EXPECT_EQ(222, SendMessageW(combo, CB_GETITEMDATA, 1, 0));
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  drawn.clear();
  SetFocus(combo);
  wintest::PumpMessages();
  ASSERT_FALSE(drawn.empty());
  const DRAWITEMSTRUCT &field = drawn.back();
  EXPECT_EQ(1u, field.itemID);
  EXPECT_EQ(222u, field.itemData);
  EXPECT_EQ(combo, field.hwndItem);
  EXPECT_TRUE(field.itemState & ODS_COMBOBOXEDIT);
  EXPECT_TRUE(field.itemState & ODS_FOCUS);
  drawn.clear();
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  wintest::PumpMessages();
  int listItems = 0;
  for (const DRAWITEMSTRUCT &d : drawn)
    if (!(d.itemState & ODS_COMBOBOXEDIT)) ++listItems;
  EXPECT_EQ(2, listItems);
  SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(ComboTest, SimpleComboShowsItsList) {
  HWND combo = Add(u"ComboBox", CBS_SIMPLE, 806, 120);
  Fill(combo, CB_ADDSTRING, {u"North", u"South", u"East"});
  COMBOBOXINFO info{sizeof(info)};
  ASSERT_TRUE(GetComboBoxInfo(combo, &info));
  EXPECT_TRUE(IsWindowVisible(info.hwndList));  // always shown, below the edit field
  EXPECT_EQ(combo, GetParent(info.hwndList));
  EXPECT_EQ(static_cast<DWORD>(STATE_SYSTEM_INVISIBLE), info.stateButton);
  RECT window;
  GetWindowRect(combo, &window);
  EXPECT_EQ(120, window.bottom - window.top);  // keeps its height
  RECT item;
  SendMessageW(info.hwndList, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  wintest::ClickAt(info.hwndList, 5, (item.top + item.bottom) / 2);
  wintest::PumpMessages();
  EXPECT_EQ(1, SendMessageW(combo, CB_GETCURSEL, 0, 0));
  EXPECT_EQ(u"South", Text(combo));
  EXPECT_EQ(u"South", Text(info.hwndItem));
  wintest::AdvanceClock(GetDoubleClickTime() + 1);
  wintest::DoubleClick(info.hwndList, 5, (item.top + item.bottom) / 2);
  wintest::PumpMessages();
  std::vector<int> codes = r_.CodesFrom(806);
  EXPECT_EQ(1, std::count(codes.begin(), codes.end(), CBN_SELCHANGE));
  EXPECT_EQ(1, std::count(codes.begin(), codes.end(), CBN_DBLCLK));
  EXPECT_FALSE(SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0) && SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
}

TEST_F(ComboTest, ListBoxSelectionStyles) {
  HWND single = Add(u"ListBox", LBS_NOTIFY | WS_BORDER, 810, 100);
  Fill(single, LB_ADDSTRING, {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j"});
  EXPECT_EQ(LB_ERR, SendMessageW(single, LB_GETCURSEL, 0, 0));
  RECT item;
  ASSERT_EQ(LB_OKAY, SendMessageW(single, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item)));
  wintest::ClickAt(single, 5, (item.top + item.bottom) / 2);
  wintest::PumpMessages();
  EXPECT_EQ(2, SendMessageW(single, LB_GETCURSEL, 0, 0));
  EXPECT_EQ(single, GetFocus());
  Key(VK_DOWN);
  EXPECT_EQ(3, SendMessageW(single, LB_GETCURSEL, 0, 0));
  Key(VK_END);
  EXPECT_EQ(9, SendMessageW(single, LB_GETCURSEL, 0, 0));
  EXPECT_GT(SendMessageW(single, LB_GETTOPINDEX, 0, 0), 0);  // scrolled to the end
  wintest::DoubleClick(single, 5, 5);
  wintest::PumpMessages();
  std::vector<int> codes = r_.CodesFrom(810);
  EXPECT_EQ(4, std::count(codes.begin(), codes.end(), LBN_SELCHANGE));
  EXPECT_EQ(1, std::count(codes.begin(), codes.end(), LBN_DBLCLK));
  EXPECT_EQ(1, std::count(codes.begin(), codes.end(), LBN_SETFOCUS));
  SCROLLINFO si{sizeof(si), SIF_ALL};
  ASSERT_TRUE(GetScrollInfo(single, SB_VERT, &si));
  EXPECT_EQ(9, si.nMax);
  EXPECT_GT(si.nPage, 0u);
  DestroyWindow(single);

  HWND multi = Add(u"ListBox", LBS_NOTIFY | LBS_MULTIPLESEL | LBS_SORT, 811, 100);
  Fill(multi, LB_ADDSTRING, {u"c", u"a", u"b"});
  EXPECT_EQ(0, SendMessageW(multi, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"A")));
  for (int i : {0, 2}) {
    SendMessageW(multi, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    wintest::ClickAt(multi, 5, (item.top + item.bottom) / 2);
    wintest::PumpMessages();
    wintest::AdvanceClock(GetDoubleClickTime() + 1);
  }
  EXPECT_EQ(2, SendMessageW(multi, LB_GETSELCOUNT, 0, 0));
  int selected[4] = {};
  EXPECT_EQ(2, SendMessageW(multi, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(selected)));
  EXPECT_EQ(0, selected[0]);
  EXPECT_EQ(2, selected[1]);
  EXPECT_EQ(LB_ERR, SendMessageW(multi, LB_SETCURSEL, 1, 0));  // single selection only
  SendMessageW(multi, LB_SETSEL, FALSE, -1);
  EXPECT_EQ(0, SendMessageW(multi, LB_GETSELCOUNT, 0, 0));
  EXPECT_EQ(LB_ERR, SendMessageW(multi, LB_GETTEXTLEN, 7, 0));
}

}  // namespace
