// The manager's message dialog and its progress dialog, shown and driven as a user would.
#include <atomic>
#include <chrono>
#include <thread>

#include "commctrl.h"
#include "dialog_fixture.h"
#include "error_dlg.h"
#include "progress_dlg.h"

namespace {

using scanhubtest::ErrorAnswerer;
using scanhubtest::ScanhubDialogTest;
using scanhubtest::Text;

// The top band of the language library's background picture.
constexpr COLORREF kBackgroundBand = RGB(0x2C, 0x4A, 0x78);

// Waits up to two seconds for |done|, letting other threads work.
template <typename F>
bool WaitFor(F done) {
  for (int i = 0; i < 200; ++i) {
    if (done()) return true;
    // 200 rounds of 10 ms make the two seconds. The sleep gives the dialog's thread time to act,
    // and tests that expect a quick change leave at the first round that sees it.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One more look after the last sleep, so a change that came during it still counts.
  return done();
}

using ErrorDialogTest = ScanhubDialogTest;

TEST_F(ErrorDialogTest, ShowsTheMessageInFrontOverItsBackground) {
  // The answerer must exist before a message dialog opens. Its timer ticks inside the dialog's own
  // message loop and clicks OK; without it the call would wait for a user.
  ErrorAnswerer user;
  user.screenshot = wintest::ScreenshotPath("scanhub_error_dialog");
  // A long text stays one static text.
  const std::u16string longText(300, u'x');
  ShowScanhubError(8016);
  ShowScanhubErrorText(longText.c_str());
  ASSERT_EQ(2u, user.shown.size());
  for (const auto &e : user.shown) {
    EXPECT_EQ(LoadText(8014), e.title);
    EXPECT_EQ(LoadText(8011), e.okText);
    EXPECT_TRUE(e.foreground);
    EXPECT_EQ(kBackgroundBand, e.corner);
  }
  EXPECT_EQ(LoadText(8016), user.shown[0].text);
  EXPECT_EQ(longText, user.shown[1].text);
}

TEST_F(ErrorDialogTest, OkIsSkinnedAndClosesTheDialog) {
  ErrorAnswerer user;
  CDlg_error dlg;
  dlg.m_strMessage = TEXT("Paper jam");
  EXPECT_EQ(IDOK, dlg.DoModal());
  ASSERT_EQ(1u, user.shown.size());
  EXPECT_EQ(u"Paper jam", user.shown[0].text);
  EXPECT_EQ(CxSkinButton::kPush, dlg.m_btnOK.Kind());
}

TEST_F(ErrorDialogTest, TextsComeFromTheCurrentLanguageLibrary) {
  HMODULE german = LoadLanguage("de");
  ASSERT_NE(nullptr, german);
  AfxSetResourceHandle(german);
  ErrorAnswerer user;
  ShowScanhubError(8021);
  ASSERT_EQ(1u, user.shown.size());
  // The text is spelled out because LoadText reads through the same resource handle and would
  // agree with whatever language is set.
  EXPECT_EQ(u"In diesen Ordner kann nicht geschrieben werden.", user.shown[0].text);
  EXPECT_EQ(kBackgroundBand, user.shown[0].corner);
  AfxSetResourceHandle(module_);
}

TEST_F(ErrorDialogTest, MessageWindowIsAnEmptyModelessOwner) {
  CMsgDlg owner;
  ASSERT_TRUE(owner.Create());
  EXPECT_NE(nullptr, owner.m_hWnd);
  EXPECT_EQ(nullptr, ::GetWindow(owner.m_hWnd, GW_CHILD));
  owner.DestroyWindow();
}

using ProgressDialogTest = ScanhubDialogTest;

HWND CancelButton(const CProgressDlg *dlg) { return ::GetDlgItem(dlg->m_hWnd, IDCANCEL); }

void ClickCancel(const CProgressDlg *dlg) {
  RECT rc;
  ::GetClientRect(CancelButton(dlg), &rc);
  wintest::ClickAt(CancelButton(dlg), rc.right / 2, rc.bottom / 2);
}

TEST_F(ProgressDialogTest, OpensReadyOnItsOwnThread) {
  // The constructor returns with the window already made, although that happens on another thread.
  // The object starts with one reference for its creator and is given up with Release, not delete.
  auto *dlg = new CProgressDlg;
  ASSERT_NE(nullptr, dlg->m_hWnd);
  EXPECT_NE(::GetCurrentThreadId(), ::GetWindowThreadProcessId(dlg->m_hWnd, nullptr));
  EXPECT_EQ(u"Push Scan Settings", Text(dlg->m_hWnd));
  EXPECT_EQ(LoadText(8010), Text(CancelButton(dlg)));
  EXPECT_EQ(u"0", Text(::GetDlgItem(dlg->m_hWnd, 8009)));
  // The message is handled on the dialog's thread but in the same process, so it can fill this
  // local struct before the send returns.
  PBRANGE range{};
  ::SendDlgItemMessageW(dlg->m_hWnd, 8006, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(0, range.iLow);
  EXPECT_EQ(100, range.iHigh);
  // The scan thread shows each page as it begins.
  for (int page : {1, 2, 3}) {
    // UpdatePageCount takes no argument: it shows the field, so the count has to be set first.
    dlg->m_nPageCount = page;
    dlg->UpdatePageCount();
    EXPECT_EQ(std::u16string(1, static_cast<char16_t>(u'0' + page)), Text(::GetDlgItem(dlg->m_hWnd, 8009)));
  }
  wintest::CaptureWindowToPng(dlg->m_hWnd, wintest::ScreenshotPath("scanhub_progress_dialog"));
  // Copied now, since the object may not be touched after its last Release.
  const HWND hwnd = dlg->m_hWnd;
  EXPECT_EQ(0u, dlg->Release());
  EXPECT_FALSE(::IsWindow(hwnd));
}

TEST_F(ProgressDialogTest, EveryCancelCountsAndTheCloseBoxDoesNothingAtTheEnd) {
  auto *dlg = new CProgressDlg;
  ASSERT_NE(nullptr, dlg->m_hWnd);
  // Ready comes before the dialog is shown.
  ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(dlg->m_hWnd) != FALSE; }));
  ClickCancel(dlg);
  // The click is handled on the dialog's thread, so the count can lag behind ClickCancel.
  ASSERT_TRUE(WaitFor([&] { return dlg->m_nCancel == 1; }));
  // 600 ms is longer than the default double-click time of 500 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // no double click
  ClickCancel(dlg);
  ASSERT_TRUE(WaitFor([&] { return dlg->m_nCancel == 2; }));
  EXPECT_EQ(LoadText(8013), Text(CancelButton(dlg)));

  // While scanning, the close box is another Cancel; at 100 percent it is ignored.
  ASSERT_TRUE(wintest::ClickCloseBox(dlg->m_hWnd));
  EXPECT_TRUE(WaitFor([&] { return dlg->m_nCancel == 3; })) << dlg->m_nCancel;
  // Written straight into the field, so the bar and the button stay as they are and the close box
  // alone is tested.
  dlg->m_nPercent = 100;
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  ASSERT_TRUE(wintest::ClickCloseBox(dlg->m_hWnd));
  // Runs the full two seconds and must end with false, which gives a late fourth count time to
  // show up.
  EXPECT_FALSE(WaitFor([&] { return dlg->m_nCancel != 3; }));
  EXPECT_TRUE(::IsWindowVisible(dlg->m_hWnd));
  dlg->Release();
}

TEST_F(ProgressDialogTest, LastReleaseFromAnyThreadEndsTheDialogThread) {
  auto *dlg = new CProgressDlg;
  ASSERT_NE(nullptr, dlg->m_hWnd);
  const HWND hwnd = dlg->m_hWnd;

  // References through this test: 1 from the constructor, 2 after QueryInterface, 3 after AddRef,
  // then 2, 1 and, on the other thread, 0.
  IUnknown *unknown = nullptr;
  EXPECT_EQ(E_POINTER, dlg->QueryInterface(IID_IUnknown, nullptr));
  EXPECT_EQ(E_NOINTERFACE, dlg->QueryInterface(IID_IClassFactory, reinterpret_cast<void **>(&unknown)));
  EXPECT_EQ(nullptr, unknown);
  ASSERT_EQ(S_OK, dlg->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&unknown)));
  EXPECT_EQ(3u, dlg->AddRef());
  EXPECT_EQ(2u, dlg->Release());
  EXPECT_EQ(1u, unknown->Release());

  // 99 is no count this object can reach, so a result that was never stored would show.
  std::atomic<ULONG> result{99};
  std::thread scan([&] { result = dlg->Release(); });
  scan.join();
  EXPECT_EQ(0u, result.load());
  EXPECT_FALSE(::IsWindow(hwnd));
}

TEST_F(ProgressDialogTest, WithoutItsTemplateTheConstructorReturnsWithNoWindow) {
  // A resource module without the dialog: the program itself.
  AfxSetResourceHandle(::GetModuleHandleW(nullptr));
  // A failed dialog still leaves an object with one reference, whose methods must cope with a null
  // window.
  auto *dlg = new CProgressDlg;
  EXPECT_EQ(nullptr, dlg->m_hWnd);
  dlg->m_nPageCount = 4;
  dlg->UpdatePageCount();
  ++dlg->m_nCancel;
  EXPECT_EQ(0u, dlg->Release());
}

}  // namespace
