// A driver-style property-sheet session: a module's PROPSHEETUI function adds three pages that
// get PSN_SETACTIVE/KILLACTIVE/APPLY/RESET, WM_HELP in context-help mode, and set the result.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "commctrl.h"
#include "compstui.h"
#include "wintest/test_root.h"
#include "wintest/ui.h"

namespace {

constexpr int kApply = 0x3021;

std::function<void(HWND)> g_script;
HWND g_owner = nullptr;

void CALLBACK RunScript(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  HWND sheet = GetActiveWindow();
  if (!sheet || sheet == g_owner) {
    ADD_FAILURE() << "no property sheet is active";
    return;
  }
  g_script(sheet);
}

class PropSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCommonControls();
    std::filesystem::path to = root_.HostPath("Windows/System32/spool/drivers/driverpages.dll");
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(wintest::BuildPath("modules/driverpages.dll"), to);
    module_ = LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\driverpages.dll");
    ASSERT_NE(nullptr, module_);
    pfn_ = reinterpret_cast<PFNPROPSHEETUI>(GetProcAddress(module_, "DrvDocumentPropertySheets"));
    events_ = reinterpret_cast<const char *(*)()>(GetProcAddress(module_, "DriverEvents"));
    ASSERT_TRUE(pfn_ && events_);
    g_owner = CreateWindowExW(0, u"Static", u"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                              nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    DestroyWindow(g_owner);
    g_script = nullptr;
  }
  LONG Run(std::function<void(HWND)> script, DWORD *result) {
    g_script = std::move(script);
    SetTimer(nullptr, 0, 10, RunScript);
    return CommonPropertySheetUIW(g_owner, pfn_, 0, result);
  }
  std::string Events() const { return events_(); }
  static bool Has(const std::string &events, const std::string &what) { return events.find(what) != std::string::npos; }
  wintest::TestRoot root_;
  HMODULE module_ = nullptr;
  PFNPROPSHEETUI pfn_ = nullptr;
  const char *(*events_)() = nullptr;
};

TEST_F(PropSheetTest, OkAppliesEveryCreatedPageAfterContextHelp) {
  std::string before;
  DWORD result = 99;
  LONG r = Run(
      [&](HWND sheet) {
        WCHAR caption[64];
        GetWindowTextW(sheet, caption, 64);
        EXPECT_EQ(std::u16string(u"Properties for Test Printer"), caption);
        EXPECT_TRUE(GetWindowLongW(sheet, GWL_EXSTYLE) & WS_EX_CONTEXTHELP);
        HWND page0 = PropSheet_GetCurrentPageHwnd(sheet);
        ASSERT_NE(nullptr, page0);
        HWND apply = GetDlgItem(sheet, kApply);
        EXPECT_FALSE(IsWindowEnabled(apply));
        HWND duplex = GetDlgItem(page0, 2002);
        wintest::ClickAt(duplex, 5, 5);
        wintest::PumpMessages();
        EXPECT_TRUE(IsWindowEnabled(apply));
        EXPECT_TRUE(wintest::CaptureWindowToPng(sheet, wintest::ScreenshotPath("comctl_propsheet")));

        // The second page refuses to be left while its text is "bad".
        EXPECT_TRUE(PropSheet_SetCurSel(sheet, nullptr, 1));
        HWND page1 = PropSheet_GetCurrentPageHwnd(sheet);
        ASSERT_NE(page0, page1);
        EXPECT_FALSE(IsWindowVisible(page0));
        SetDlgItemTextW(page1, 2101, u"bad");
        EXPECT_FALSE(PropSheet_SetCurSel(sheet, nullptr, 2));
        EXPECT_EQ(page1, PropSheet_GetCurrentPageHwnd(sheet));
        SetDlgItemTextW(page1, 2101, u"300");

        // "?" then a click on a control: WM_HELP for that control reaches its page.
        SendMessageW(sheet, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
        wintest::ClickAt(GetDlgItem(page1, 2101), 5, 5);
        wintest::PumpMessages();
        EXPECT_TRUE(Has(Events(), "help:2101;"));
        // The pages have help: the Help button asks the current one.
        HWND help = GetDlgItem(sheet, IDHELP);
        ASSERT_NE(nullptr, help);
        EXPECT_TRUE(IsWindowVisible(help) && IsWindowEnabled(help));
        wintest::ClickAt(help, 10, 10);
        wintest::PumpMessages();
        EXPECT_TRUE(Has(Events(), "pshelp:1;"));
        before = Events();
        wintest::ClickAt(GetDlgItem(sheet, IDOK), 10, 10);
        wintest::PumpMessages();
      },
      &result);
  EXPECT_EQ(CPSUI_OK, r);
  EXPECT_EQ(static_cast<DWORD>(CPSUI_OK), result);
  std::string events = Events();
  // Pages are made when first shown; the third never was.
  EXPECT_TRUE(Has(events, "addref:0;addref:1;addref:2;")) << events;
  EXPECT_TRUE(Has(events, "reason-init;") && Has(events, "reason-header;")) << events;
  EXPECT_TRUE(Has(events, "create:0;init:0;active:0;")) << events;
  EXPECT_TRUE(Has(events, "kill:0;create:1;init:1;active:1;")) << events;
  EXPECT_TRUE(Has(events, "kill:1-refused;")) << events;
  EXPECT_FALSE(Has(events, "create:2")) << events;
  std::string after = events.substr(before.size());
  EXPECT_EQ("kill:1;apply:0-ok;apply:1-ok;release:0;release:1;release:2;reason-destroy:ok;", after);
}

TEST_F(PropSheetTest, CancelResetsThePagesAndApplyCountsAsSaved) {
  DWORD result = 99;
  std::string before;
  LONG r = Run(
      [&](HWND sheet) {
        before = Events();
        wintest::ClickAt(GetDlgItem(sheet, IDCANCEL), 10, 10);
        wintest::PumpMessages();
      },
      &result);
  EXPECT_EQ(CPSUI_CANCEL, r);
  EXPECT_EQ(static_cast<DWORD>(CPSUI_CANCEL), result);
  EXPECT_EQ("querycancel:0;reset:0;release:0;release:1;release:2;reason-destroy:cancel;",
            Events().substr(before.size()));

  // Apply, then Cancel: the changes were saved.
  r = Run(
      [&](HWND sheet) {
        HWND page0 = PropSheet_GetCurrentPageHwnd(sheet);
        wintest::ClickAt(GetDlgItem(page0, 2002), 5, 5);
        wintest::PumpMessages();
        wintest::ClickAt(GetDlgItem(sheet, kApply), 10, 10);
        wintest::PumpMessages();
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, kApply)));
        EXPECT_TRUE(Has(Events(), "apply:0;"));
        wintest::ClickAt(GetDlgItem(sheet, IDCANCEL), 10, 10);
        wintest::PumpMessages();
      },
      &result);
  EXPECT_EQ(CPSUI_OK, r);
}

TEST_F(PropSheetTest, PagesAreCheckedAndReleased) {
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, CreatePropertySheetPageW(nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  PROPSHEETPAGEW page = {sizeof(page)};
  UINT refs = 0;
  page.dwFlags = PSP_USEREFPARENT;
  page.pcRefParent = &refs;
  page.hInstance = GetModuleHandleW(nullptr);
  page.pszTemplate = MAKEINTRESOURCEW(201);
  HPROPSHEETPAGE h = CreatePropertySheetPageW(&page);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(1u, refs);
  EXPECT_TRUE(DestroyPropertySheetPage(h));
  EXPECT_EQ(0u, refs);
  PROPSHEETHEADERW psh = {sizeof(psh)};
  psh.nPages = 1;
  SetLastError(0xdeadbeef);
  EXPECT_EQ(-1, PropertySheetW(&psh));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_EQ(ERR_CPSUI_INVALID_PDATA, CommonPropertySheetUIW(nullptr, nullptr, 0, nullptr));
}

}  // namespace
