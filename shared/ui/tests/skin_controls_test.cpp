// The skinned button and the transparent label in a real dialog, driven with the mouse and the
// keyboard; their looks are read back from the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "afxwin.h"
#include "skin_button.h"
#include "static_trans.h"
#include "winplat/text.h"
#include "wintest/test_root.h"
#include "wintest/ui.h"

namespace {

// Skins of the language library: 10431 normal, 10429 down, 10432 over, 10430 disabled.
constexpr COLORREF kNormalFace = RGB(0x3A, 0x7B, 0xD5);
constexpr COLORREF kDownFace = RGB(0x1F, 0x4E, 0x8C);
constexpr COLORREF kOverFace = RGB(0x6C, 0xA6, 0xF0);
constexpr COLORREF kDisabledFace = RGB(0xC8, 0xC8, 0xC8);

constexpr UINT kMessageDialog = 8004;   // label 8007, OK
constexpr UINT kSettingsDialog = 8000;  // check box 8004, buttons 8002, OK, Cancel

// Hosts one skinned button and, if asked, one label. The ids must be set before Create, because
// the controls are attached by the data exchange that runs while the dialog initialises.
class HostDlg : public CDialog {
 public:
  explicit HostDlg(UINT id) : CDialog(id) {}
  CxSkinButton m_button;
  CStaticTrans m_label;
  UINT m_buttonId = IDOK;
  UINT m_labelId = 0;
  int m_clicks = 0;

 protected:
  void DoDataExchange(CDataExchange *pDX) override {
    DDX_Control(pDX, m_buttonId, m_button);
    // An id of 0 means that the test needs no label.
    if (m_labelId) DDX_Control(pDX, m_labelId, m_label);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == m_buttonId && HIWORD(wParam) == BN_CLICKED) {
      ++m_clicks;
      // The click ends here. Passed on, IDOK would reach CDialog's own OK handling and close the
      // dialog in the middle of a test.
      return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
  }
};

class SkinControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string dll = root_.HostPath("Program Files/Maker/TQ4K90qvrcenus.dll");
    std::filesystem::create_directories(std::filesystem::path(dll).parent_path());
    std::filesystem::copy_file(wintest::BuildPath("stage/scan/TQ4K90qvrcenus.dll"), dll);
    // The library has just been copied to this same place under the test root, and is loaded by
    // its Windows path.
    module_ = LoadLibraryW(TEXT("C:\\Program Files\\Maker\\TQ4K90qvrcenus.dll"));
    ASSERT_NE(nullptr, module_);
    // The resource handle is shared state of the framework, so the old one is kept for TearDown.
    previous_ = AfxGetResourceHandle();
    AfxSetResourceHandle(module_);
  }
  void TearDown() override {
    // The order matters: the window and its controls go first, then the old resource handle
    // returns, and only then is the library that supplied their resources freed.
    if (dlg_ && dlg_->m_hWnd) dlg_->DestroyWindow();
    dlg_.reset();
    AfxSetResourceHandle(previous_);
    if (module_) FreeLibrary(module_);
  }

  HostDlg &Open(UINT dialog, UINT button, UINT label = 0) {
    // Gestures are a second apart, so no two clicks make a double click by chance.
    wintest::FreezeClock();
    dlg_ = std::make_unique<HostDlg>(dialog);
    dlg_->m_buttonId = button;
    dlg_->m_labelId = label;
    // The order is normal, down, over, disabled. The ids must be in place before SetSkin loads
    // them below.
    dlg_->m_button.SetDefaultSkinIds(10431, 10429, 10432, 10430);
    EXPECT_TRUE(dlg_->Create(dialog));
    dlg_->m_button.SetSkin();
    dlg_->m_button.SetWindowText(TEXT("OK"));
    dlg_->ShowWindow(SW_SHOW);
    wintest::PumpMessages();
    return *dlg_;
  }

  // The colour a quarter of the way in, half way down: clear of the caption and the skin's frame.
  COLORREF Face() {
    // Pending paint messages are handled first, or the pixel could still show the previous look.
    wintest::PumpMessages();
    RECT rc;
    ::GetClientRect(dlg_->m_button.m_hWnd, &rc);
    HDC dc = ::GetDC(dlg_->m_button.m_hWnd);
    // A client area of 80 by 24 is sampled at (20, 12).
    const COLORREF c = ::GetPixel(dc, rc.right / 4, rc.bottom / 2);
    ::ReleaseDC(dlg_->m_button.m_hWnd, dc);
    return c;
  }
  // Whether the caption (smoothed) has a pixel near |colour|.
  bool CaptionHasColour(COLORREF colour) {
    auto near = [colour](COLORREF c) {
      // The differences of the three channels are summed: 10 in each gives 30 and matches, 20 in
      // each gives 60 and does not.
      return std::abs(GetRValue(c) - GetRValue(colour)) + std::abs(GetGValue(c) - GetGValue(colour)) +
                 std::abs(GetBValue(c) - GetBValue(colour)) < 48;
    };
    wintest::PumpMessages();
    RECT rc;
    ::GetClientRect(dlg_->m_button.m_hWnd, &rc);
    HDC dc = ::GetDC(dlg_->m_button.m_hWnd);
    bool found = false;
    for (int y = 0; y < rc.bottom && !found; ++y)
      for (int x = 0; x < rc.right && !found; ++x) found = near(::GetPixel(dc, x, y));
    ::ReleaseDC(dlg_->m_button.m_hWnd, dc);
    return found;
  }
  POINT Centre() {
    RECT rc;
    ::GetClientRect(dlg_->m_button.m_hWnd, &rc);
    // These are client coordinates, as the mouse helpers are given together with the button's
    // window.
    return {rc.right / 2, rc.bottom / 2};
  }
  void Shot(const char *name) { wintest::CaptureWindowToPng(dlg_->m_hWnd, wintest::ScreenshotPath(name)); }

  wintest::TestRoot root_;
  HMODULE module_ = nullptr;
  HINSTANCE previous_ = nullptr;
  std::unique_ptr<HostDlg> dlg_;
};

TEST_F(SkinControlsTest, HoverShowsTheOverSkinUntilTheMouseLeaves) {
  HostDlg &dlg = Open(kMessageDialog, IDOK);
  EXPECT_EQ(CxSkinButton::kPush, dlg.m_button.Kind());
  // The low four bits hold the button type, which subclassing has turned into owner draw.
  EXPECT_EQ(BS_OWNERDRAW, dlg.m_button.GetButtonStyle() & 0xF);
  EXPECT_EQ(kNormalFace, Face());
  Shot("skin_button_normal");

  const POINT c = Centre();
  wintest::MoveMouse(dlg.m_button.m_hWnd, c.x, c.y);
  EXPECT_EQ(kOverFace, Face());
  EXPECT_TRUE(dlg.m_button.IsHovering());
  Shot("skin_button_over");

  // This point lies in the dialog's corner, off the button, so the button is told that the mouse
  // left.
  wintest::MoveMouse(dlg.m_hWnd, 2, 2);
  EXPECT_EQ(kNormalFace, Face());
  EXPECT_FALSE(dlg.m_button.IsHovering());
}

TEST_F(SkinControlsTest, DisabledButtonShowsItsSkinAndAnEtchedCaption) {
  HostDlg &dlg = Open(kMessageDialog, IDOK);
  dlg.m_button.EnableWindow(FALSE);
  EXPECT_EQ(kDisabledFace, Face());
  // The caption is drawn twice, first in the highlight colour and then in grey one pixel up and to
  // the left, so both colours must be found.
  EXPECT_TRUE(CaptionHasColour(::GetSysColor(COLOR_GRAYTEXT)));
  EXPECT_TRUE(CaptionHasColour(::GetSysColor(COLOR_BTNHIGHLIGHT)));
  Shot("skin_button_disabled");
  // Hovering a disabled button changes nothing.
  const POINT c = Centre();
  // A disabled window gets no mouse messages, so hover tracking never starts.
  wintest::MoveMouse(dlg.m_button.m_hWnd, c.x, c.y);
  EXPECT_EQ(kDisabledFace, Face());
}

TEST_F(SkinControlsTest, MissingSkinsFallBackToTheButtonFace) {
  HostDlg &dlg = Open(kMessageDialog, IDOK);
  // None of these ids is expected to load, so after SetSkin the slots are empty and DrawItem fills
  // the face.
  dlg.m_button.SetDefaultSkinIds(1, 2, 3, 4);
  dlg.m_button.SetSkin();
  dlg.m_button.Invalidate();
  EXPECT_EQ(::GetSysColor(COLOR_BTNFACE), Face());
  dlg.m_button.EnableWindow(FALSE);
  EXPECT_EQ(::GetSysColor(COLOR_BTNFACE), Face());
  EXPECT_TRUE(CaptionHasColour(::GetSysColor(COLOR_GRAYTEXT)));
}

TEST_F(SkinControlsTest, DownLookShowsTheDownSkin) {
  HostDlg &dlg = Open(kMessageDialog, IDOK);
  // This look comes from m_down alone and needs neither the mouse nor the pushed state.
  dlg.m_button.SetDown(TRUE);
  EXPECT_EQ(kDownFace, Face());
  dlg.m_button.SetDown(FALSE);
  EXPECT_EQ(kNormalFace, Face());
}

TEST_F(SkinControlsTest, OnlyASingleClickOverTheButtonClicksIt) {
  HostDlg &dlg = Open(kMessageDialog, IDOK);
  const POINT c = Centre();
  wintest::ClickAt(dlg.m_button.m_hWnd, c.x, c.y);
  wintest::PumpMessages();
  EXPECT_EQ(1, dlg.m_clicks);
  // The clock is frozen, so it has to be moved on by hand or the next press would count as a
  // double click.
  wintest::AdvanceClock(1000);

  // Pressed, dragged off and released outside: no click, and the button is not left pushed.
  wintest::Drag(dlg.m_button.m_hWnd, c, {c.x, -20});
  wintest::PumpMessages();
  EXPECT_EQ(1, dlg.m_clicks);
  // The release point is 20 pixels above the button; leaving it during the press must already have
  // cleared the pushed state.
  EXPECT_EQ(0u, dlg.m_button.GetState() & BST_PUSHED);
  EXPECT_EQ(kNormalFace, Face());
  wintest::AdvanceClock(1000);

  // The second click of a double click is lost.
  wintest::DoubleClick(dlg.m_button.m_hWnd, c.x, c.y);
  wintest::PumpMessages();
  // The count rises by one only. WindowProc swallows WM_LBUTTONDBLCLK, so the second press never
  // begins and its release is no click.
  EXPECT_EQ(2, dlg.m_clicks);

  // Space does nothing; Enter and key releases stop in the framework's pre-translation.
  dlg.m_button.SetFocus();
  // The key press is stopped in WindowProc, so the system's button procedure never sees it.
  wintest::KeyPress(VK_SPACE);
  wintest::PumpMessages();
  EXPECT_EQ(2, dlg.m_clicks);
  // Pressing Space is not dropped at this stage, since PreTranslateMessage stops only Enter among
  // the key presses. Releases are dropped for every key, and WM_CHAR passes even for Enter.
  struct {
    UINT message;
    WPARAM key;
    BOOL dropped;
  } const keys[] = {{WM_KEYDOWN, VK_RETURN, TRUE}, {WM_KEYDOWN, VK_SPACE, FALSE}, {WM_KEYUP, VK_SPACE, TRUE},
                    {WM_KEYUP, VK_RETURN, TRUE}, {WM_CHAR, VK_RETURN, FALSE}, {WM_MOUSEMOVE, 0, FALSE}};
  for (const auto &k : keys) {
    MSG msg{dlg.m_button.m_hWnd, k.message, k.key, 0, 0, {}};
    EXPECT_EQ(k.dropped, dlg.m_button.PreTranslateMessage(&msg)) << k.message << " " << k.key;
  }
}

TEST_F(SkinControlsTest, SkinnedCheckBoxTogglesWithoutChangingItsLook) {
  // Here 8004 is the check box's control id, unrelated to the message dialog with the same number.
  HostDlg &dlg = Open(kSettingsDialog, 8004);
  EXPECT_EQ(CxSkinButton::kCheck, dlg.m_button.Kind());
  const POINT c = Centre();
  // The check starts at 0, so three clicks give 1, 0 and 1.
  for (int expected : {1, 0, 1}) {
    wintest::ClickAt(dlg.m_button.m_hWnd, c.x, c.y);
    wintest::PumpMessages();
    EXPECT_EQ(expected, dlg.m_button.GetCheck());
    // The press ended the hover look; the check shows nowhere.
    EXPECT_EQ(kNormalFace, Face());
    wintest::AdvanceClock(1000);
  }
  // A push button never reports a check.
  CxSkinButton push;
  // This attaches a second skinned button to a control that the dialog template already made.
  push.SubclassDlgItem(8002, &dlg);
  push.SetCheck(1);
  EXPECT_EQ(0, push.GetCheck());
  // The window belongs to the dialog and outlives this local object, so it is given back before
  // the object is destroyed.
  push.UnsubclassWindow();
}

TEST_F(SkinControlsTest, CheckingARadioButtonClearsTheOthersOfItsGroup) {
  HostDlg &dlg = Open(kMessageDialog, IDOK);
  CxSkinButton skins[3];
  for (int i = 0; i < 3; ++i) {
    // Only the first button carries WS_GROUP, which puts all three into one group for the walk in
    // OnSetCheck.
    const DWORD style = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0);
    HWND h = ::CreateWindowExW(0, TEXT("Button"), TEXT("r"), style, 10, 10 + 20 * i, 50, 16, dlg.m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(9000 + i)), nullptr, nullptr);
    ASSERT_TRUE(skins[i].SubclassWindow(h));
    EXPECT_EQ(CxSkinButton::kRadio, skins[i].Kind());
  }
  // The others hear of it by a posted message.
  skins[0].SetCheck(1);
  wintest::PumpMessages();
  skins[1].SetCheck(1);
  // Both buttons report a check at this moment, because the clearing message is still in the
  // queue. Pumping delivers it.
  EXPECT_EQ(1, skins[0].GetCheck());
  wintest::PumpMessages();
  EXPECT_EQ(0, skins[0].GetCheck());
  EXPECT_EQ(1, skins[1].GetCheck());
  // A click over a radio button checks it.
  RECT rc;
  skins[2].GetClientRect(&rc);
  wintest::ClickAt(skins[2].m_hWnd, rc.right / 2, rc.bottom / 2);
  wintest::PumpMessages();
  EXPECT_EQ(0, skins[1].GetCheck());
  EXPECT_EQ(1, skins[2].GetCheck());
  // The windows are destroyed while their objects still exist, as the dialog lives longer than
  // this local array.
  for (auto &s : skins) s.DestroyWindow();
}

TEST_F(SkinControlsTest, TransparentLabelLeavesItsBackgroundAndKeepsOneToolTip) {
  HostDlg &dlg = Open(kMessageDialog, IDOK, 8007);
  // The mode is set to opaque first, so finding it transparent later proves that the label changed
  // it.
  HDC dc = ::GetDC(dlg.m_hWnd);
  ::SetBkMode(dc, OPAQUE);
  // The request goes to the dialog, as the system would send it, and comes back to the label by
  // reflection.
  const LRESULT brush = ::SendMessageW(dlg.m_hWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(dlg.m_label.m_hWnd));
  EXPECT_EQ(reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH)), brush);
  EXPECT_EQ(TRANSPARENT, ::GetBkMode(dc));
  ::ReleaseDC(dlg.m_hWnd, dc);

  // No tooltip window exists until the first text is set.
  EXPECT_EQ(nullptr, dlg.m_label.ToolTip());
  dlg.m_label.SetToolTipText(TEXT("first"));
  ASSERT_NE(nullptr, dlg.m_label.ToolTip());
  EXPECT_EQ(300, dlg.m_label.ToolTip()->GetMaxTipWidth());
  dlg.m_label.SetToolTipText(TEXT("second"));
  // The second text replaces the first in the same tool; adding it again would give a count of 2.
  EXPECT_EQ(1, dlg.m_label.ToolTip()->GetToolCount());
  CString text;
  dlg.m_label.ToolTip()->GetText(text, &dlg.m_label);
  EXPECT_EQ(std::u16string(u"second"), std::u16string(text.GetString()));
  // Mouse moves over the label reach the tooltip without trouble.
  wintest::MoveMouse(dlg.m_label.m_hWnd, 3, 3);
  wintest::PumpMessages();
}

}  // namespace
