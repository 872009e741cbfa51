// The document and device sheets: the pages the language module has templates for, handed to the
// common property-sheet UI, and the sheets shown through DocumentPropertiesW and PrinterProperties.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commctrl.h"
#include "compstui.h"
#include "devmode.h"
#include "driver_fixture.h"
#include "ui_context.h"
#include "winddiui.h"
#include "wintest/ui.h"

using drivertest::W;
using namespace driverui;

namespace {

// Checks which pages the module offers for the document and device sheets, and what the sheets
// hand back. The protocol tests call the exported sheet functions themselves and pass RecordPages
// as the function that adds pages, so no window appears and g_pages holds the outcome; it is
// shared and has to be cleared before each round. The other tests show real sheets through
// DocumentPropertiesW and PrinterProperties, where WithSheet arranges for a script to press the
// buttons from inside the modal loop.
struct AddedPage {
  WORD templateId;
  std::u16string title;
  DWORD flags;
  bool callback;
};
// Filled in the order of the calls, so an index is also the page's position in the sheet.
std::vector<AddedPage> g_pages;

// Takes the place of the common UI's page function. The nonzero return stands for the handle of an
// added page; any other request gets 0, which means failure.
LONG_PTR CALLBACK RecordPages(HANDLE, UINT function, LPARAM lParam1, LPARAM) {
  if (function != CPSFUNC_ADD_PROPSHEETPAGEW) return 0;
  const auto *page = reinterpret_cast<const PROPSHEETPAGEW *>(lParam1);
  // The template is an integer resource id carried in the pointer, so the cast gets the number
  // back. pszTitle is only meaningful with PSP_USETITLE, hence the empty title otherwise.
  g_pages.push_back({static_cast<WORD>(reinterpret_cast<ULONG_PTR>(page->pszTemplate)),
                     (page->dwFlags & PSP_USETITLE) ? page->pszTitle : u"", page->dwFlags, page->pfnCallback != nullptr});
  return 1;
}

class DriverSheets : public drivertest::InstalledDriver {
 protected:
  // Runs |script| on the sheet once it is shown, from the modal loop of |show|.
  template <class Show>
  auto WithSheet(std::function<void(HWND)> script, Show show) {
    // A timer procedure has no parameter for the test's own data and the lambda cannot capture, so
    // the script is passed through a static member.
    s_script = std::move(script);
    // The timer must be set before show() blocks; the sheet's own message loop then delivers it.
    // Without a window SetTimer picks the id itself, so the callback uses the one it is given.
    // Killing the timer first keeps the script from running twice if it pumps messages.
    SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR id, DWORD) {
      KillTimer(nullptr, id);
      HWND sheet = GetActiveWindow();
      if (!sheet) {
        ADD_FAILURE() << "no sheet is shown";
        return;
      }
      s_script(sheet);
    });
    // Returns only when the sheet is closed, so the script has to end by pressing a button that
    // closes it.
    return show();
  }
  LONG Document(PPROPSHEETUI_INFO info, LPARAM lParam) {
    return Export<PFN_DrvDocumentPropertySheets>("DrvDocumentPropertySheets")(info, lParam);
  }
  static std::function<void(HWND)> s_script;
};
std::function<void(HWND)> DriverSheets::s_script;

// A language module with the basic and watermark templates only: no paper, layout or device page.
class DriverTwoPages : public DriverSheets {
 protected:
  // SetUp takes a name with a slash as a path of its own and installs it under the bare file name:
  // "modules/TQ4K90enus.dll" lands as "TQ4K90enus.dll", the name the full module would have.
  std::vector<std::string> LanguageModules() const override { return {"modules/TQ4K90enus.dll"}; }
};

std::u16string Caption(HWND window) {
  WCHAR text[128] = {};
  GetWindowTextW(window, text, 128);
  return text;
}

}  // namespace

TEST_F(DriverSheets, DocumentSheetProtocol) {
  g_pages.clear();
  DRVDEVMODE out{};
  DOCUMENTPROPERTYHEADER header{sizeof header, 0, printer_, W(u"Laser"), nullptr, &out.dmPublic, kDevmodeSize,
                                DM_COPY | DM_NOPERMISSION};
  // One info serves the whole exchange, with only Reason changing, because UserData carries the
  // context from call to call. Result starts at 99 so that the check for 0 below proves that INIT
  // resets it.
  PROPSHEETUI_INFO info{sizeof info, PROPSHEETUI_INFO_VERSION, PSUIINFO_UNICODE, PROPSHEETUI_REASON_INIT,
                        reinterpret_cast<HANDLE>(0x5150), RecordPages, reinterpret_cast<LPARAM>(&header), 0, 99};
  ASSERT_EQ(1, Document(&info, info.lParamInit));
  ASSERT_EQ(4u, g_pages.size());
  const WORD templates[] = {111, 693, 626, 645};
  const char16_t *titles[] = {u"Basic", u"Paper", u"Layout", u"Watermark"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g_pages[i].templateId, templates[i]);
    EXPECT_EQ(g_pages[i].title, titles[i]);
    // Only the first page carries a callback.
    EXPECT_EQ(g_pages[i].callback, i == 0);
    EXPECT_TRUE(g_pages[i].flags & PSP_HASHELP);
    EXPECT_TRUE(g_pages[i].flags & PSP_USEFUSIONCONTEXT);  // the language module's manifest
  }
  EXPECT_EQ(0u, info.Result);
  ASSERT_NE(0u, info.UserData);
  // Follows from DM_NOPERMISSION in the header's mode.
  EXPECT_EQ(reinterpret_cast<UIContext *>(info.UserData)->readOnly, 1);

  WCHAR title[64] = {};
  PROPSHEETUI_INFO_HEADER sheet{sizeof sheet};
  sheet.pTitle = title;
  info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  ASSERT_EQ(1, Document(&info, reinterpret_cast<LPARAM>(&sheet)));
  EXPECT_EQ(PSUIHDRF_PROPTITLE, sheet.Flags);
  // Compared through sheet.pTitle, so the test holds whether the module fills the buffer or points
  // the field at a string of its own.
  EXPECT_EQ(std::u16string(sheet.pTitle), u"Laser");
  EXPECT_EQ(64082u, sheet.IconID);
  EXPECT_NE(nullptr, sheet.hInst);

  SETRESULT_INFO result{sizeof result, 0, nullptr, CPSUI_OK};
  info.Reason = PROPSHEETUI_REASON_SET_RESULT;
  ASSERT_EQ(1, Document(&info, reinterpret_cast<LPARAM>(&result)));
  EXPECT_EQ(ULONG_PTR(CPSUI_OK), info.Result);
  EXPECT_EQ(out.dmPrivate.Signature, kPrivSignature);  // applied into the caller's output

  info.Reason = PROPSHEETUI_REASON_DESTROY;
  EXPECT_EQ(1, Document(&info, 1));
  // A reason the function does not serve is answered with -1.
  info.Reason = PROPSHEETUI_REASON_BEFORE_INIT;
  EXPECT_EQ(-1, Document(&info, 0));

  // No header: the size of the DEVMODE.
  DOCUMENTPROPERTYHEADER query{sizeof query, 0, printer_, W(u"Laser")};
  // Neither an info nor buffers are passed here. The size comes back twice, as the return value
  // and in cbOut.
  EXPECT_EQ(LONG(kDevmodeSize), Document(nullptr, reinterpret_cast<LPARAM>(&query)));
  EXPECT_EQ(kDevmodeSize, query.cbOut);
  // A caller's buffer smaller than the DEVMODE is refused, not overrun.
  std::vector<BYTE> small(300, 0xCC);
  DOCUMENTPROPERTYHEADER tooSmall{sizeof tooSmall, 0, printer_, W(u"Laser"), nullptr,
                                  reinterpret_cast<PDEVMODEW>(small.data()), 300, DM_COPY};
  EXPECT_EQ(-1, Document(nullptr, reinterpret_cast<LPARAM>(&tooSmall)));
  // The first and last bytes still hold the 0xCC fill, so neither end of the buffer was written.
  EXPECT_EQ(small[0], 0xCC);
  EXPECT_EQ(small[299], 0xCC);
}

TEST_F(DriverTwoPages, OnlyThePagesWithTemplates) {
  g_pages.clear();
  DOCUMENTPROPERTYHEADER header{sizeof header, 0, printer_, W(u"Laser")};
  PROPSHEETUI_INFO info{sizeof info, PROPSHEETUI_INFO_VERSION, PSUIINFO_UNICODE, PROPSHEETUI_REASON_INIT,
                        reinterpret_cast<HANDLE>(0x5150), RecordPages, reinterpret_cast<LPARAM>(&header)};
  ASSERT_EQ(1, Document(&info, info.lParamInit));
  ASSERT_EQ(2u, g_pages.size());
  EXPECT_EQ(111, g_pages[0].templateId);
  EXPECT_EQ(645, g_pages[1].templateId);
  EXPECT_TRUE(g_pages[0].callback);
  EXPECT_FALSE(g_pages[1].callback);
  // Ends the document sheet's context before the device sheet starts with an info of its own.
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  Document(&info, 0);
  // The device page's template is missing: the device sheet has nothing to show.
  DEVICEPROPERTYHEADER device{sizeof device, 0, printer_, W(u"Laser")};
  PROPSHEETUI_INFO deviceInfo{sizeof deviceInfo, PROPSHEETUI_INFO_VERSION, PSUIINFO_UNICODE, PROPSHEETUI_REASON_INIT,
                              reinterpret_cast<HANDLE>(0x5151), RecordPages, reinterpret_cast<LPARAM>(&device)};
  auto Device = Export<PFN_DrvDevicePropertySheets>("DrvDevicePropertySheets");
  g_pages.clear();
  EXPECT_EQ(-1, Device(&deviceInfo, deviceInfo.lParamInit));
  EXPECT_TRUE(g_pages.empty());
  // The refused INIT leaves no context behind, so no DESTROY has to follow.
  EXPECT_EQ(0u, deviceInfo.UserData);
}

TEST_F(DriverSheets, DocumentPropertiesShowsTheSheet) {
  InitCommonControls();
  // The 8 extra bytes are a guard: the first one past the DEVMODE must still be 0xCC after the
  // sheet wrote its result.
  std::vector<BYTE> out(kDevmodeSize + 8, 0xCC);
  DRVDEVMODE in{};
  ASSERT_EQ(IDOK, DocumentPropertiesW(nullptr, printer_, W(u"Laser"), &in.dmPublic, nullptr, DM_OUT_BUFFER));
  // A value set by the caller and not touched in the sheet; finding 6 in the output shows that the
  // input buffer went through the sheet.
  in.dmPublic.dmCopies = 6;
  LONG shown = WithSheet(
      [&](HWND sheet) {
        EXPECT_NE(Caption(sheet).find(u"Laser"), std::u16string::npos);
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Caption(page), u"Basic");
        EXPECT_TRUE(wintest::CaptureWindowToPng(sheet, wintest::ScreenshotPath("driverui_document_sheet")));
        // Closes the sheet, which ends the modal loop and lets DocumentPropertiesW return IDOK.
        SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
      },
      [&] {
        return DocumentPropertiesW(nullptr, printer_, W(u"Laser"), reinterpret_cast<PDEVMODEW>(out.data()),
                                   &in.dmPublic, DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
      });
  EXPECT_EQ(IDOK, shown);
  const auto *applied = reinterpret_cast<const DRVDEVMODE *>(out.data());
  EXPECT_EQ(applied->dmPublic.dmCopies, 6);
  EXPECT_EQ(applied->dmPrivate.Signature, kPrivSignature);
  EXPECT_EQ(out[kDevmodeSize], 0xCC);

  shown = WithSheet([&](HWND sheet) { SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0); },
                    [&] {
                      return DocumentPropertiesW(nullptr, printer_, W(u"Laser"), reinterpret_cast<PDEVMODEW>(out.data()),
                                                 nullptr, DM_IN_PROMPT | DM_OUT_BUFFER);
                    });
  EXPECT_EQ(IDCANCEL, shown);
}

TEST_F(DriverSheets, PrinterPropertiesShowsTheDevicePage) {
  InitCommonControls();
  BOOL ok = WithSheet(
      [&](HWND sheet) {
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Caption(page), u"Device");
        SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
      },
      [&] { return PrinterProperties(nullptr, printer_); });
  EXPECT_TRUE(ok);
  // A marker value, so that the error read below must have been set by the failing call and is not
  // left over from an earlier one.
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(PrinterProperties(nullptr, reinterpret_cast<HANDLE>(0x77)));
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
}
