// The UI context: made from the installed printer, settings reached by key and by public id, and
// the apply that hands the session's DEVMODE to the caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devmode.h"
#include "driver_fixture.h"
#include "htmlhelp.h"
#include "language.h"
#include "page_helpers.h"
#include "pages.h"
#include "prsht.h"
#include "ui_context.h"
#include "winbase_actctx.h"
#include "winddiui.h"
#include "wintest/common_dialogs.h"
#include "wintest/shell_requests.h"

using drivertest::W;
using namespace driverui;

namespace {

// The test program links the driver's code: it finds its resource modules beside the installed one.
class DriverContext : public drivertest::InstalledDriver {
 protected:
  // The base set-up comes first because it installs the driver. Looking up an export shows that
  // the module is loaded before its handle is given to the linked code.
  void SetUp() override {
    InstalledDriver::SetUp();
    ASSERT_NE(Export<FARPROC>("DrvConvertDevMode"), nullptr);
    SetDriverModule(driver_);
  }
  // The reverse order of SetUp: the linked code forgets the module before the base fixture takes
  // the installation down, so it is not left with a stale handle.
  void TearDown() override {
    SetDriverModule(nullptr);
    InstalledDriver::TearDown();
  }
  using Context = std::unique_ptr<UIContext, void (*)(UIContext *)>;
  // The returned pointer owns the session and frees it through FreeUIContext at the end of the
  // scope. It is empty when no session could be made, so tests check it before use.
  Context Make(const DEVMODEW *in = nullptr) { return Context(CreateUIContext(printer_, in), FreeUIContext); }
};

// Turns a terminated string into an object that compares by content; comparing two WCHAR pointers
// would compare addresses. The pointer must not be null.
std::u16string Text(const WCHAR *s) { return s; }

}  // namespace

TEST_F(DriverContext, MadeFromThePrinter) {
  Context context = Make();
  ASSERT_TRUE(context);
  EXPECT_EQ(Text(context->driverName), u"Test Laser Driver");
  // pub points into the context's own devmode, so a change made through it is a change to the
  // DEVMODE that the apply later hands out.
  EXPECT_EQ(context->pub, &context->devmode.dmPublic);
  EXPECT_EQ(Text(context->pub->dmDeviceName), u"Test Laser Driver");
  EXPECT_EQ(Text(context->priv->FavoriteName), u"Default");
  EXPECT_EQ(context->networkPrinter, 0);
  EXPECT_NE(context->languageDll, nullptr);
  // For a left-to-right language the pictures have a module of their own; the Arabic case below is
  // the opposite.
  EXPECT_NE(context->bitmapDll, context->languageDll);
  EXPECT_EQ(context->priv->CustomPaperSize[0].Width, 0);  // the session's custom papers come from the file
  // The block starts zeroed, so the signature checked next can only have come from this call.
  DRVDEVMODE defaults{};
  ASSERT_TRUE(GetDefaultContextDevmode(&defaults));
  EXPECT_EQ(defaults.dmPrivate.Signature, kPrivSignature);

  // The caller's DEVMODE is merged over the printer's.
  DRVDEVMODE in = context->devmode;
  // 42 differs from the single copy a fresh session starts with, so it can only come from the
  // caller's DEVMODE.
  in.dmPublic.dmCopies = 42;
  Context merged = Make(&in.dmPublic);
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->pub->dmCopies, 42);

  // Right to left: the language module serves the pictures too.
  SetLanguage(u"Arabic");
  Context arabic = Make();
  ASSERT_TRUE(arabic);
  EXPECT_EQ(arabic->bitmapDll, arabic->languageDll);
  WCHAR name[32];
  // Reading a string back proves that the handle belongs to the Arabic module and is not merely
  // some valid module.
  ASSERT_GT(LoadStringW(arabic->languageDll, kStringDefaultFavorite, name, 32), 0);
  EXPECT_EQ(Text(name), u"Iftiradi");
  // A language whose module is not installed: no session.
  SetLanguage(u"Japanese");
  EXPECT_FALSE(Make());
}

TEST_F(DriverContext, SettingsByKey) {
  Context context = Make();
  ASSERT_TRUE(context);
  context->priv->Duplex = 3;
  // Keys are matched with their case and the size has to be exact: "duplex" is unknown, while
  // "Duplex" with 4 bytes is known but gets kWrongSize. An over-long key and an empty one are
  // refused like any unknown key.
  static const struct {
    const char *key;
    int size;
    HRESULT result;
  } cases[] = {
      {"Duplex", 2, S_OK},           {"Duplex", 4, kWrongSize},        {"duplex", 2, E_INVALIDARG},
      {"ImageType", 4, S_OK},        {"WatermarkData", 816, S_OK},     {"Opposite", 2, E_INVALIDARG},
      {"", 2, E_INVALIDARG},         {"ScaleRadio", 4, S_OK},          {"CustomPaperSize", 1440, S_OK},
      {"ThisNameIsTooLongForAKey", 2, E_INVALIDARG},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.key);
    // Four bytes more than the size asked for, all 0xEE. A refused get must leave the first byte
    // alone, and a successful one must stop before the byte at c.size.
    std::vector<BYTE> out(c.size + 4, 0xEE);
    EXPECT_EQ(GetSettingByKey(context.get(), c.key, out.data(), c.size), c.result);
    if (c.result != S_OK) {
      EXPECT_EQ(out[0], 0xEE);
    }
    EXPECT_EQ(out[c.size], 0xEE);
    // The set gets back the bytes the get has just produced, so the accepted rows leave the
    // settings as they were, and the refused rows have to fail with the same code in both
    // directions.
    EXPECT_EQ(SetSettingByKey(context.get(), c.key, out.data(), c.size), c.result);
  }
  SHORT duplex = 0;
  // The value is set directly in the private block, read by key, then changed by key and checked
  // in the block again, so both directions are tied to the real field.
  context->priv->Duplex = 3;
  ASSERT_EQ(GetSettingByKey(context.get(), "Duplex", &duplex, 2), S_OK);
  EXPECT_EQ(duplex, 3);
  duplex = 5;
  ASSERT_EQ(SetSettingByKey(context.get(), "Duplex", &duplex, 2), S_OK);
  EXPECT_EQ(context->priv->Duplex, 5);
  EXPECT_EQ(GetSettingByKey(nullptr, "Duplex", &duplex, 2), kNullPointer);
}

TEST_F(DriverContext, PublicSettings) {
  Context context = Make();
  ASSERT_TRUE(context);
  DEVMODEW &dm = *context->pub;
  // The rows sit on the edges of the accepted ranges: 999 copies stay and 1000 become 1, duplex 5
  // stays and 6 becomes 1, media 289 stays and 290 becomes 1.
  static const struct {
    const char *name;
    DWORD id;
    SHORT stored;  // put in the field first
    SHORT answer;  // what the get returns (and, where it repairs, writes back)
  } gets[] = {
      {"copies 0", DM_COPIES, 0, 1},          {"copies 999", DM_COPIES, 999, 999},
      {"copies 1000", DM_COPIES, 1000, 1},    {"orientation 3", DM_ORIENTATION, 3, 1},
      {"duplex 5", DM_DUPLEX, 5, 5},          {"duplex 6", DM_DUPLEX, 6, 1},
      {"collate -1", DM_COLLATE, -1, 0},      {"media 290", DM_MEDIATYPE, 290, 1},
      {"media 289", DM_MEDIATYPE, 289, 289},  {"opposite -2", kSettingOpposite, -2, 0},
      {"scale 80", DM_SCALE, 80, 100},
  };
  for (const auto &c : gets) {
    SCOPED_TRACE(c.name);
    // The set takes the value as it is and succeeds even when it is out of range; the check comes
    // with the get. 1000 copies are stored first and answered as 1 afterwards.
    EXPECT_EQ(SetPublicSetting(context.get(), c.id, &c.stored), S_OK);
    SHORT value = -99;
    EXPECT_EQ(GetPublicSetting(context.get(), c.id, &value), S_OK);
    EXPECT_EQ(value, c.answer);
    if (c.id != DM_SCALE) {
      SHORT again = -99;
      GetPublicSetting(context.get(), c.id, &again);
      EXPECT_EQ(again, c.answer);
    }
  }
  // The scale is the exception among the rows: the get answered 100, yet the 80 stays stored, and
  // the set has put it in both the public and the private field.
  EXPECT_EQ(dm.dmScale, 80);
  EXPECT_EQ(context->priv->ScalePercent, 80);
  // Write-only ids leave the output alone; unknown ones are refused.
  SHORT untouched = 77;
  // The call succeeds without writing, so a caller has to initialise the variable itself; the 77
  // shows that it was left alone.
  EXPECT_EQ(GetPublicSetting(context.get(), DM_PRINTQUALITY, &untouched), S_OK);
  EXPECT_EQ(untouched, 77);
  EXPECT_EQ(SetPublicSetting(context.get(), 0x40000000, &untouched), E_FAIL);
  const DWORD fields = dm.dmFields;
  // The three paper bits are added to dmFields, and the bits already there have to remain, which
  // is why the earlier value is kept for the comparison.
  EXPECT_EQ(SetPublicSetting(context.get(), kSettingPaperFields, &untouched), S_OK);
  EXPECT_EQ(dm.dmFields, fields | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME);
  // dmFormName has room for 32 characters with the terminator, so a name of 40 is cut to 31 and
  // stays terminated.
  const std::u16string longForm(40, u'F');
  EXPECT_EQ(SetPublicSetting(context.get(), DM_FORMNAME, longForm.c_str()), S_OK);
  EXPECT_EQ(Text(dm.dmFormName), std::u16string(31, u'F'));
}

TEST_F(DriverContext, ApplyHandsTheDevmodeOut) {
  Context context = Make();
  ASSERT_TRUE(context);
  // The counter is static because the callback below must be a lambda without captures to convert
  // to a plain function pointer. A static keeps its value if the test is repeated in one process,
  // hence the separate reset.
  static int s_results = 0;
  s_results = 0;
  // Takes the place of the property sheet host's callback. It counts the OK results that the apply
  // reports and answers 1 to whatever it is asked.
  context->pfnComPropSheet = [](HANDLE, UINT function, LPARAM, LPARAM result) -> LONG_PTR {
    if (function == CPSFUNC_SET_RESULT && result == CPSUI_OK) ++s_results;
    return 1;
  };
  std::vector<BYTE> out(kDevmodeSize + 16, 0xCC);
  DOCUMENTPROPERTYHEADER header{sizeof header, 0, printer_, W(u"Laser"), nullptr,
                                reinterpret_cast<PDEVMODEW>(out.data()), kDevmodeSize, DM_COPY};
  // The context holds the header's address, so the header has to outlive the applies, and the
  // later edits to its buffer and size count without setting it again.
  context->callerLParam = reinterpret_cast<LPARAM>(&header);
  context->pub->dmDuplex = kManualDuplex;
  ASSERT_TRUE(ApplySettings(nullptr, context.get()));
  const auto *applied = reinterpret_cast<const DRVDEVMODE *>(out.data());
  // The manual mode is the driver's own value, which other readers of the public part would not
  // know. The apply hands it out as simplex there and keeps the real choice in the private block.
  EXPECT_EQ(applied->dmPublic.dmDuplex, DMDUP_SIMPLEX);
  EXPECT_EQ(applied->dmPrivate.Duplex, kManualDuplex);
  EXPECT_EQ(out[kDevmodeSize], 0xCC);
  EXPECT_EQ(context->changed, 1);
  EXPECT_EQ(s_results, 1);
  // A caller's buffer too small for the DEVMODE gets nothing written.
  std::vector<BYTE> small(100, 0xCC);
  header.pdmOut = reinterpret_cast<PDEVMODEW>(small.data());
  // 100 bytes cannot hold the DEVMODE. The buffer has to stay untouched as a whole, since a
  // cut-off DEVMODE would still look like one to the caller.
  header.cbOut = 100;
  ApplySettings(nullptr, context.get());
  EXPECT_EQ(small[0], 0xCC);
  // A device sheet keeps its DEVMODE.
  context->deviceSheet = 1;
  s_results = 0;
  ApplySettings(nullptr, context.get());
  EXPECT_EQ(s_results, 0);
  EXPECT_FALSE(ApplySettings(nullptr, nullptr));
}

TEST(DriverHelpers, SmallHelpers) {
  WCHAR text[32];
  // Without a module the text becomes a placeholder that names the id. "id:5005 missing!" is 16
  // characters long, which is the value returned.
  EXPECT_EQ(LoadLangString(nullptr, 5005, text, 32), 16);
  EXPECT_EQ(Text(text), u"id:5005 missing!");
  // A buffer of 8 cannot take the placeholder, and the answer is 0, not the length of a shortened
  // text.
  EXPECT_EQ(LoadLangString(nullptr, 5005, text, 8), 0);
  const SHORT ids[] = {1, 9, 5};
  EXPECT_EQ(PaperIdToIndex(ids, 3, 9), 1);
  // An id that is not in the list answers the number of ids, here 3, one past the last valid
  // index, so callers must compare with the count before indexing. Id 290 is mapped beyond the
  // list instead, to 3 + 64 + 2 = 69.
  EXPECT_EQ(PaperIdToIndex(ids, 3, 7), 3);
  EXPECT_EQ(PaperIdToIndex(ids, 3, 290), 3 + 64 + 2);
  // The name is compared with the image of the running process, which here is the test program
  // itself.
  EXPECT_TRUE(IsCallerProcess(u"DRIVERUI_TESTS"));
  EXPECT_FALSE(IsCallerProcess(u"MSPUB.EXE"));
  OSVERSIONINFOW version{sizeof version};
  ASSERT_TRUE(GetVersionExW(&version));
  // The expected class is worked out from the reported version: above 6.0 gives 2, exactly 6.0
  // gives 1, older gives 0. Version 6.1 is therefore in class 2 and 5.1 in class 0.
  EXPECT_EQ(GetOsVersionClass(), version.dwMajorVersion > 6 || (version.dwMajorVersion == 6 && version.dwMinorVersion > 0) ? 2 : version.dwMajorVersion == 6 ? 1 : 0);
}

TEST_F(DriverContext, PageHelpers) {
  Context context = Make();
  ASSERT_TRUE(context);
  // A property sheet passes a page its PROPSHEETPAGEW when the dialog is created, with the session
  // in lParam. The test builds that structure itself, so the page procedure finds its context
  // without a real sheet.
  PROPSHEETPAGEW sheetPage{};
  sheetPage.lParam = reinterpret_cast<LPARAM>(context.get());
  HWND host = CreateWindowExW(0, u"Static", u"Host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                              nullptr);
  HWND page = CreateDialogParamW(context->languageDll, MAKEINTRESOURCEW(111), host, BasicPageProc,
                                 reinterpret_cast<LPARAM>(&sheetPage));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(PageContext(page), context.get());

  // A row pairs a string id with the value kept as item data. 9999 has no string, so its item
  // shows the placeholder text but still carries its value 77.
  const ComboRow rows[] = {{116, 9}, {108, 1}, {9999, 77}};
  FillComboFromTable(page, 3, rows);
  HWND combo = GetDlgItem(page, kComboControl);
  ASSERT_EQ(3, SendMessageW(combo, CB_GETCOUNT, 0, 0));
  // Filling the box also selects the first row, so the page does not start with an empty
  // selection.
  EXPECT_EQ(0, SendMessageW(combo, CB_GETCURSEL, 0, 0));
  static const struct {
    const char16_t *text;
    LPARAM data;
  } items[] = {{u"A4", 9}, {u"Letter", 1}, {u"id:9999 missing!", 77}};
  for (int i = 0; i < 3; ++i) {
    WCHAR text[64] = {};
    SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(Text(text), items[i].text);
    // The data has to stay with its text, because a page turns the user's selection back into a
    // setting through it: "A4" must give 9.
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, i, 0), items[i].data);
  }

  MEASUREITEMSTRUCT measure{};
  MeasureComboItem(page, &measure);
  HDC screen = GetDC(nullptr);
  // The height is 12 points at the screen's resolution, but at least 16 pixels: 96 dpi gives 96 *
  // 12 / 72 = 16, and 144 dpi gives 24.
  EXPECT_EQ(measure.itemHeight, UINT(std::max(16, GetDeviceCaps(screen, LOGPIXELSY) * 12 / 72)));
  ReleaseDC(nullptr, screen);

  HWND tips = CreateToolTips(page, kComboControl);
  ASSERT_NE(tips, nullptr);
  WCHAR cls[32] = {};
  GetClassNameW(tips, cls, 32);
  EXPECT_EQ(Text(cls), u"tooltips_class32");
  AddToolTip(page, tips, kComboControl);
  DestroyWindow(tips);
  DestroyWindow(page);
  DestroyWindow(host);
}

TEST(DriverHelpers, TransparentPicture) {
  wintest::TestRoot root;
  // A 2 x 1 picture: its transparent pixel, then a red one; stretched over 4 x 2 white pixels.
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 1, 1, 32, BI_RGB};
  void *bits = nullptr;
  HBITMAP picture = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(picture, nullptr);
  static_cast<DWORD *>(bits)[0] = 0x00D6D3CE;  // 0xCED3D6 as a COLORREF, stored B G R
  // In a 32-bit DIB red is 0x00FF0000, the reverse of a COLORREF, where it would be 0x000000FF.
  static_cast<DWORD *>(bits)[1] = 0x00FF0000;
  bi.bmiHeader.biWidth = 4;
  // A negative height makes the target top-down, so row 0 in memory is the top row and pixel (x,
  // y) is at index y * 4 + x.
  bi.bmiHeader.biHeight = -2;
  void *targetBits = nullptr;
  HBITMAP target = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &targetBits, nullptr, 0);
  ASSERT_NE(target, nullptr);
  memset(targetBits, 0xFF, 4 * 2 * 4);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  DrawTransparentBitmap(dc, picture, RECT{0, 0, 4, 2}, kPictureTransparent);
  // GDI may batch its drawing. The flush makes sure the pixels have arrived before the bitmap's
  // memory is read directly.
  GdiFlush();
  const DWORD *px = static_cast<DWORD *>(targetBits);
  // Each source pixel is stretched to two columns: the transparent one covers columns 0 and 1,
  // which stay white, and the red one covers 2 and 3. The mask drops the top byte, which carries
  // no colour.
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(px[y * 4 + 0] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(px[y * 4 + 1] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(px[y * 4 + 2] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(px[y * 4 + 3] & 0xFFFFFF, 0xFF0000u);
  }
  // A bitmap cannot be deleted properly while it is selected into a DC, so the old one goes back
  // in first.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(target);
  DeleteObject(picture);
}

// Page states belong to their session: freeing one session's context ends its states only.
TEST_F(DriverContext, PageStatesBelongToTheirSession) {
  // Counts its living instances through a pointer, which makes the moment of destruction visible
  // from outside. The counter has to outlive both sessions.
  struct Counted : CPageState {
    explicit Counted(int *alive) : alive(alive) { ++*alive; }
    ~Counted() override { --*alive; }
    int *alive;
  };
  int alive = 0;
  // Plain pointers are used here, not the owning Context, because the test itself has to decide
  // when each session is freed and count in between.
  UIContext *first = CreateUIContext(printer_, nullptr);
  UIContext *second = CreateUIContext(printer_, nullptr);
  ASSERT_TRUE(first && second);
  SetPageState(first, kBasicPageState, std::make_unique<Counted>(&alive));
  SetPageState(second, kBasicPageState, std::make_unique<Counted>(&alive));
  SetPageState(second, kWatermarkPageState, std::make_unique<Counted>(&alive));
  SetPageState(second, kPageStateSlots, std::make_unique<Counted>(&alive));  // no such slot: dropped
  // Four states were handed over, but the slot number equal to the count of slots is out of range.
  // That state is destroyed at once, which leaves 3.
  EXPECT_EQ(3, alive);
  EXPECT_NE(GetPageState(first, kBasicPageState), GetPageState(second, kBasicPageState));
  EXPECT_EQ(nullptr, GetPageState(first, kWatermarkPageState));
  FreeUIContext(first);
  // The first session owned one state, so 3 - 1 = 2 remain, both in the second session, which can
  // still be asked for them.
  EXPECT_EQ(2, alive);
  EXPECT_NE(nullptr, GetPageState(second, kWatermarkPageState));
  FreeUIContext(second);
  EXPECT_EQ(0, alive);
}

TEST_F(DriverContext, HelpFileOfTheLanguage) {
  WCHAR dir[MAX_PATH];
  DWORD needed = 0;
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE *>(dir), sizeof dir, &needed));
  // Polish has no help file of its own and falls back to the English one. Hebrew has its own file
  // name although set-up did not install that file, so a path being returned does not mean that
  // the file exists.
  static const struct {
    const char16_t *language;
    const char16_t *file;
    bool installed;  // the driver's set-up put this help file in place
  } cases[] = {{u"English", u"\\3\\TQ4K90enus.chm", true},
               {u"German", u"\\3\\TQ4K90de.chm", true},
               {u"Arabic", u"\\3\\TQ4K90ar.chm", true},
               {u"Hebrew", u"\\3\\TQ4K90he.chm", false},
               {u"Polish", u"\\3\\TQ4K90enus.chm", true}};
  HWND page = CreateWindowExW(0, u"Static", u"Page", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                              nullptr);
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.language, c.language + std::char_traits<char16_t>::length(c.language)));
    SetLanguage(c.language);
    // GetHelpFilePath is given no session. The language and the driver's name set here tell it
    // which driver folder and which file to name.
    SetDriverName(u"Test Laser Driver");
    WCHAR path[MAX_PATH];
    ASSERT_TRUE(GetHelpFilePath(path));
    EXPECT_EQ(Text(path), Text(dir) + c.file);
    // The topic is asked of the help viewer in that file, as a context number.
    wintest::ShellRequests shell;
    EXPECT_TRUE(ShowHelpTopic(page, 1001));
    const auto help = shell.Help();
    ASSERT_EQ(1u, help.size());
    EXPECT_EQ(help[0].caller, page);
    EXPECT_EQ(help[0].file, Text(dir) + c.file);
    EXPECT_EQ(help[0].command, UINT(HH_HELP_CONTEXT));
    EXPECT_EQ(help[0].data, 1001u);
    EXPECT_EQ(GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES, c.installed);
  }
  DestroyWindow(page);
}

// The sheets' activation context comes from the manifest of the shared language module, which is
// loaded plainly before it; both go at detach and are made again on the next need.
TEST_F(DriverContext, LanguageActivationContext) {
  SetDriverName(u"Test Laser Driver");
  // Failure is INVALID_HANDLE_VALUE for an activation context, not null, so a plain null test
  // would miss it.
  HANDLE ctx = LanguageActCtx();
  EXPECT_NE(ctx, INVALID_HANDLE_VALUE);
  HMODULE shared = SharedLanguageModule();
  ASSERT_NE(shared, nullptr);
  // A second call answers the same handle, so the context is kept and not created again each time.
  EXPECT_EQ(LanguageActCtx(), ctx);
  ULONG_PTR cookie = 0;
  ASSERT_TRUE(ActivateActCtx(ctx, &cookie));
  EXPECT_TRUE(DeactivateActCtx(0, cookie));
  // The release follows the deactivation, so the context is no longer active when its handle goes.
  // The next call then has to build everything again for the language set at that time.
  ReleaseSharedLanguage();
  // Without its language module there is nothing to make it from.
  SetLanguage(u"Japanese");
  EXPECT_EQ(LanguageActCtx(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(SharedLanguageModule(), nullptr);
  SetLanguage(u"English");
  // The failed attempt for Japanese must not stick: once an installed language is set, both are
  // made without further preparation.
  EXPECT_NE(LanguageActCtx(), INVALID_HANDLE_VALUE);
  EXPECT_NE(SharedLanguageModule(), nullptr);
  ReleaseSharedLanguage();
}

// The open-file dialog of the pages: it starts in the given folder with the given filter, and
// only a whole path comes back.
TEST(DriverHelpers, OpenFileDialog) {
  wintest::TestRoot root;
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Pictures", nullptr));
  const std::u16string chosen = u"C:\\Pictures\\mark.bmp";
  HANDLE file = CreateFileW(chosen.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  // A file whose path is longer than the 255 characters the pages keep.
  std::u16string deep = u"C:\\Pictures\\" + std::u16string(120, u'd');
  ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
  // The folder has 12 + 120 = 132 characters, and the separator, name and extension add 125, which
  // makes 257. That is past the limit of 255 but still within MAX_PATH, so the file can really be
  // created.
  deep += u"\\" + std::u16string(120, u'e') + u".bmp";
  ASSERT_GT(deep.size(), 255u);
  file = CreateFileW(deep.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);

  // The filter is a list of pairs, each string ended by a null, and an empty string ends the list.
  // The literal's own terminator supplies that last null.
  static const WCHAR kFilter[] = u"bitmap file (*.bmp)\0*.bmp\0";
  static const struct {
    const char *name;
    wintest::CommonDialogAnswer answer;
    BOOL result;
    const char16_t *path;  // afterwards
  } cases[] = {
      {"chosen", wintest::CommonDialogs::Ok(u"C:\\Pictures\\mark.bmp"), TRUE, u"C:\\Pictures\\mark.bmp"},
      {"cancelled", wintest::CommonDialogs::Cancel(), FALSE, u"C:\\Pictures"},
      {"too long for the pages", wintest::CommonDialogs::Ok(deep), FALSE, u"C:\\Pictures"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The callback answers in the user's place with the row's result, and the object records the
    // dialogs shown while it is alive.
    wintest::CommonDialogs dialogs([&](const wintest::CommonDialogRecord &) { return c.answer; });
    // The buffer goes in with the starting folder and comes out with the chosen file. When the
    // dialog is cancelled or the path is refused it must still hold the folder, so it is filled
    // again for each row.
    WCHAR path[MAX_PATH] = u"C:\\Pictures";
    EXPECT_EQ(ShowOpenFileDialog(nullptr, path, kFilter), c.result);
    EXPECT_EQ(Text(path), c.path);
    const auto shown = dialogs.Dialogs();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(shown[0].kind, wintest::CommonDialogKind::kOpenFile);
    EXPECT_EQ(shown[0].flags & 0x40806u, 0x40806u);
    // Filter indexes start at 1, so this is the first and only pair of the filter.
    EXPECT_EQ(shown[0].filterIndex, 1);
    ASSERT_EQ(1u, shown[0].filters.size());
    EXPECT_EQ(shown[0].filters[0].first, u"bitmap file (*.bmp)");
    EXPECT_EQ(shown[0].filters[0].second, u"*.bmp");
    EXPECT_NE(shown[0].folder.find(u"Pictures"), std::u16string::npos);
  }
}

// The DEVMODE stored for the user at set-up is looked at and left: a session starts from the
// printer's default whatever that value holds.
TEST_F(DriverContext, StoredUserDevmodeIsNotMerged) {
  WCHAR user[64];
  DWORD len = 64;
  ASSERT_TRUE(GetUserNameW(user, &len));
  // Two values belong together for a user: the announced size and the data. The rows below make
  // them disagree on purpose.
  const std::u16string sizeName = std::u16string(u"PrivateDevmodeDataSize") + user;
  const std::u16string dataName = std::u16string(u"PrivateDevmodeData") + user;
  DRVDEVMODE stored;
  InitDefaultDevmode(&stored, u"Test Laser Driver");
  // 9 copies mark the stored DEVMODE. The sessions below have to show 1, so a 9 would reveal that
  // it had been merged.
  stored.dmPublic.dmCopies = 9;
  std::vector<BYTE> full(reinterpret_cast<BYTE *>(&stored), reinterpret_cast<BYTE *>(&stored) + kDevmodeSize);
  std::vector<BYTE> longer = full;
  longer.resize(6000, 0x41);
  static const struct {
    const char *name;
    DWORD sizeValue;
    // The bytes actually stored are given apart from the vector, so one blob serves both as a
    // complete value and as one cut to 3 or 10 bytes.
    const std::vector<BYTE> *data;
    size_t bytes;
  } cases[] = {
      {"the driver's DEVMODE", kDevmodeSize, &full, kDevmodeSize},
      {"shorter than its size says", kDevmodeSize, &full, 3},
      {"longer than its size says", kDevmodeSize, &longer, 6000},
      {"a size far beyond the data", 0xFFFFFFF0u, &full, 10},
      {"no size", 0, &full, kDevmodeSize},
  };
  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(W(u"Laser"), &admin, &all));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    DWORD size = c.sizeValue;
    ASSERT_EQ(DWORD(ERROR_SUCCESS), SetPrinterDataW(admin, W(sizeName.c_str()), REG_DWORD, reinterpret_cast<BYTE *>(&size), 4));
    ASSERT_EQ(DWORD(ERROR_SUCCESS), SetPrinterDataW(admin, W(dataName.c_str()), REG_BINARY,
                                                    const_cast<BYTE *>(c.data->data()), DWORD(c.bytes)));
    // The session is made after the values are written, in each row anew, so that it meets exactly
    // this combination of size and data.
    Context context = Make();
    ASSERT_TRUE(context);
    // A single copy is the printer's default, and the signature below shows that the private block
    // was not damaged by the odd sizes either.
    EXPECT_EQ(context->pub->dmCopies, 1);
    EXPECT_EQ(context->priv->Signature, kPrivSignature);
  }
  ClosePrinter(admin);
}
