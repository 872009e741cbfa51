// The UI context: construction from the printer, the setting accessors and ApplySettings.
#include "ui_context.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "commdlg.h"
#include "htmlhelp.h"
#include "language.h"
#include "printer_data.h"
#include "winddiui.h"
#include "winspool.h"

namespace driverui {
namespace {

// Builds and frees the state of one property-sheet session and lets the pages reach it.
// CreateUIContext layers the driver's, the printer's and the caller's settings into one working
// DEVMODE; the pages read and change it through the accessors, and ApplySettings hands it back to
// the caller. The pub and priv pointers lead into that same DEVMODE, so a change through either
// needs no copying. Only the snapshot of the defaults is shared between sessions. The rest are
// helpers for help, file choice, localised strings and list positions.
constexpr UINT kStringModifiedSettings = 5005;
constexpr UINT kStringNewEntry = 5025;
constexpr UINT kStringDecimalSample = 108;

// Guards g_defaultDevmode, which a later session's set-up overwrites: readers get the defaults of
// the session initialised last, as a copy made under the lock.
std::mutex g_defaultLock;
std::unique_ptr<DRVDEVMODE> g_defaultDevmode;

// Stored custom papers are not part of a new session's DEVMODE: the pages list them from the
// settings file.
const CUSTOMPAPER kNoCustomPapers[20] = {};

void Trace(const char *format, unsigned a, unsigned b) {
  char text[128];
  snprintf(text, sizeof text, format, a, b);
  OutputDebugStringA(text);
}

size_t Length(LPCWSTR s) { return std::char_traits<char16_t>::length(s); }

// The default DEVMODE stored for this user at set-up is only looked at: the session starts from
// the printer's default, and a stored value of any shape is left alone.
void CheckStoredUserDevmode(HANDLE printer) {
  DWORD size = 0;
  std::unique_ptr<BYTE[]> stored = GetPrinterDataItem(printer, &size, kItemDefaultDevmode);
  if (!stored) return;
  DWORD signature = 0;
  if (size == kDevmodeSize) memcpy(&signature, stored.get() + kPublicSize, sizeof signature);
  if (signature != kPrivSignature) OutputDebugStringA("CreateUIContext: the user's stored DEVMODE is not the driver's\n");
}

}  // namespace

std::unique_ptr<BYTE[]> Registry_GetHL(HANDLE printer, DWORD level) {
  DWORD needed = 0;
  // The call without a buffer only fetches the byte count, so its failure is expected. When needed
  // stays 0, no buffer is made and the trace reports this call's error.
  GetPrinterW(printer, level, nullptr, 0, &needed);
  std::unique_ptr<BYTE[]> buffer;
  if (needed > 0) buffer.reset(new (std::nothrow) BYTE[needed]());
  if (!buffer || !GetPrinterW(printer, level, buffer.get(), needed, &needed)) {
    Trace("Registry_GetHL fail, level:%d, error code is %d\n", level, GetLastError());
    return nullptr;
  }
  // The strings and the DEVMODE of a PRINTER_INFO structure lie in this same buffer, so the caller
  // must keep it alive while using them.
  return buffer;
}

void UseLanguageOfPrinter(HANDLE printer) {
  if (!printer) return;
  if (auto info2 = Registry_GetHL(printer, 2)) {
    if (LPCWSTR driver = reinterpret_cast<const PRINTER_INFO_2W *>(info2.get())->pDriverName) SetDriverName(driver);
  }
}

void InitUIContextDefaults(UIContext *context) {
  memcpy(context->keys, SettingKeys(), sizeof context->keys);
  context->activePage = kNoPage;
  context->reserved = 0;
  InitDefaultDevmode(&context->devmode, context->driverName);
  {
    std::lock_guard<std::mutex> lock(g_defaultLock);
    if (!g_defaultDevmode) g_defaultDevmode.reset(new (std::nothrow) DRVDEVMODE);
    // Taken before a printer or caller DEVMODE is merged and before the custom papers are cleared
    // below, so it holds the plain InitDefaultDevmode result. If the allocation failed, the
    // session goes on and GetDefaultContextDevmode answers false.
    if (g_defaultDevmode) *g_defaultDevmode = context->devmode;
  }
  memcpy(context->devmode.dmPrivate.CustomPaperSize, kNoCustomPapers, sizeof kNoCustomPapers);
}

bool GetDefaultContextDevmode(DRVDEVMODE *out) {
  std::lock_guard<std::mutex> lock(g_defaultLock);
  if (!g_defaultDevmode || !out) return false;
  *out = *g_defaultDevmode;
  return true;
}

UIContext *CreateUIContext(HANDLE printer, const DEVMODEW *callerIn) {
  std::unique_ptr<UIContext> context(new (std::nothrow) UIContext);
  if (!context) return nullptr;
  context->pub = &context->devmode.dmPublic;
  context->priv = &context->devmode.dmPrivate;
  context->printer = printer;
  auto info2 = Registry_GetHL(printer, 2);
  if (!info2) return nullptr;
  const auto *pi2 = reinterpret_cast<const PRINTER_INFO_2W *>(info2.get());
  // driverName holds 260 characters, so 259 plus the terminator is the longest name that fits; a
  // longer one makes creation fail rather than being cut.
  if (!pi2->pDriverName || Length(pi2->pDriverName) > 259) return nullptr;
  memcpy(context->driverName, pi2->pDriverName, (Length(pi2->pDriverName) + 1) * sizeof(WCHAR));
  SetDriverName(context->driverName);
  InitUIContextDefaults(context.get());

  // From here on the context may hold loaded modules, which deleting it does not release. A
  // failure therefore takes it out of the unique_ptr and goes through FreeUIContext, which copes
  // with modules that are still null.
  auto fail = [&] { FreeUIContext(context.release()); };
  context->languageDll = LoadLanguageModule();
  if (!context->languageDll) return fail(), nullptr;
  context->bitmapDll = LoadBitmapModule(context->languageDll);
  if (!context->bitmapDll) return fail(), nullptr;

  if (auto info4 = Registry_GetHL(printer, 4))
    context->networkPrinter = (reinterpret_cast<PRINTER_INFO_4W *>(info4.get())->Attributes & PRINTER_ATTRIBUTE_NETWORK) != 0;
  if (!context->networkPrinter) CheckStoredUserDevmode(printer);
  // The XPS filter pipeline hands the job's own DEVMODE: the printer's default is not merged under it.
  if (pi2->pDevMode && !IsCallerProcess(TEXT("printfilterpipelinesvc.exe"))) MergeDevmode(&context->devmode, pi2->pDevMode);
  if (callerIn) MergeDevmode(&context->devmode, callerIn);
  if (context->priv->FavoriteName[0] == 0)
    LoadStringW(context->languageDll, kStringDefaultFavorite, context->priv->FavoriteName, 256);
  memcpy(context->priv->CustomPaperSize, kNoCustomPapers, sizeof kNoCustomPapers);
  return context.release();
}

void FreePageStates(UIContext *context) {
  if (!context) return;
  for (auto &state : context->pageStates) state.reset();
}

// Page states go first, while the context and both modules still exist. The printer handle stays
// open, because the context does not own it.
void FreeUIContext(UIContext *context) {
  if (!context) return;
  FreePageStates(context);
  if (context->bitmapDll && context->bitmapDll != context->languageDll) FreeLibrary(context->bitmapDll);
  if (context->languageDll) FreeLibrary(context->languageDll);
  delete context;
}

CPageState *GetPageState(UIContext *context, int slot) {
  if (!context || slot < 0 || slot >= kPageStateSlots) return nullptr;
  return context->pageStates[slot].get();
}

void SetPageState(UIContext *context, int slot, std::unique_ptr<CPageState> state) {
  if (!context || slot < 0 || slot >= kPageStateSlots) return;
  context->pageStates[slot] = std::move(state);
}

namespace {

// Table slots with size 0 count as empty. The name must be shorter than the key.name array;
// otherwise a table name filling the array without a terminator could match the front of a longer
// name.
const SettingKey *KeyOf(const UIContext *context, const char *name) {
  if (!name) return nullptr;
  for (const SettingKey &key : context->keys)
    if (key.size > 0 && strncmp(key.name, name, sizeof key.name) == 0 && strlen(name) < sizeof key.name) return &key;
  return nullptr;
}

// A key's bytes must lie inside the private block whatever the table says.
bool InsidePrivate(const SettingKey &key) {
  // Both ints are non-negative by the time they are added, so the DWORD sum cannot wrap: at most
  // 2147483647 + 2147483647 = 4294967294.
  return key.offset >= 0 && key.size > 0 && DWORD(key.offset) + DWORD(key.size) <= kPrivateSize;
}

}  // namespace

// The size must equal the table's exactly, so a caller with the wrong type gets kWrongSize instead
// of part of a value. An unknown name is reported before a wrong size, and out is written only on
// S_OK.
HRESULT GetSettingByKey(const UIContext *context, const char *name, void *out, int size) {
  if (!context) return kNullPointer;
  const SettingKey *key = KeyOf(context, name);
  if (!key || !InsidePrivate(*key)) return E_INVALIDARG;
  if (size != key->size || !out) return kWrongSize;
  memcpy(out, reinterpret_cast<const BYTE *>(context->priv) + key->offset, key->size);
  return S_OK;
}

HRESULT SetSettingByKey(UIContext *context, const char *name, const void *in, int size) {
  if (!context) return kNullPointer;
  if (!context->priv) return E_FAIL;
  const SettingKey *key = KeyOf(context, name);
  if (!key || !InsidePrivate(*key)) return E_INVALIDARG;
  if (size != key->size || !in) return kWrongSize;
  memcpy(reinterpret_cast<BYTE *>(context->priv) + key->offset, in, key->size);
  return S_OK;
}

// Reading can change the working DEVMODE, which is why the context is not const: with dmCopies at
// 0 the answer is 1 and the field becomes 1 too. A null argument also gives S_OK, so the result
// alone does not prove that out was written.
HRESULT GetPublicSetting(UIContext *context, DWORD id, SHORT *out) {
  if (!context || !out) return S_OK;
  DEVMODEW &dm = *context->pub;
  // A value outside its range is answered, and stored, as the field's safe value.
  auto ranged = [&](SHORT &field, int lo, int hi, SHORT fallback) {
    if (field < lo || field > hi) field = fallback;
    *out = field;
  };
  switch (id) {
    case DM_ORIENTATION: ranged(dm.dmOrientation, 0, 2, 1); break;
    case DM_PAPERSIZE: *out = dm.dmPaperSize; break;
    case DM_PAPERLENGTH: *out = dm.dmPaperLength; break;
    case DM_PAPERWIDTH: *out = dm.dmPaperWidth; break;
    case DM_SCALE: *out = 100; break;
    case DM_COPIES: ranged(dm.dmCopies, 1, 999, 1); break;
    case DM_DEFAULTSOURCE: *out = dm.dmDefaultSource; break;
    case DM_DUPLEX: ranged(dm.dmDuplex, 1, 5, 1); break;
    case DM_COLLATE: ranged(dm.dmCollate, 0, 0x7FFF, 0); break;
    case kSettingOpposite: ranged(context->priv->Opposite, 0, 0x7FFF, 0); break;
    case DM_MEDIATYPE: {
      if (dm.dmMediaType < 1 || dm.dmMediaType > 289) dm.dmMediaType = 1;
      *out = static_cast<SHORT>(dm.dmMediaType);
      break;
    }
    default: break;  // not readable: the output stays as it was
  }
  return S_OK;
}

// Values are stored as given, without range checks; GetPublicSetting corrects the fields it has a
// range for. Only kSettingPaperFields touches dmFields, so storing a value does not by itself mark
// its field as used.
HRESULT SetPublicSetting(UIContext *context, DWORD id, const void *in) {
  if (!context || !in) return E_FAIL;
  DEVMODEW &dm = *context->pub;
  SHORT value = 0;
  // The two ids left out carry no SHORT: DM_FORMNAME takes a string, and kSettingPaperFields
  // ignores the data, though the pointer must still be non-null.
  if (id != DM_FORMNAME && id != kSettingPaperFields) memcpy(&value, in, sizeof value);
  switch (id) {
    case DM_ORIENTATION: dm.dmOrientation = value; break;
    case DM_PAPERSIZE: dm.dmPaperSize = value; break;
    case DM_PAPERLENGTH: dm.dmPaperLength = value; break;
    case DM_PAPERWIDTH: dm.dmPaperWidth = value; break;
    case DM_SCALE:
      dm.dmScale = value;
      context->priv->ScalePercent = value;
      break;
    case DM_COPIES: dm.dmCopies = value; break;
    case DM_DEFAULTSOURCE: dm.dmDefaultSource = value; break;
    case DM_PRINTQUALITY: dm.dmPrintQuality = value; break;
    case DM_COLOR: dm.dmColor = value; break;
    case DM_DUPLEX: dm.dmDuplex = value; break;
    case DM_YRESOLUTION: dm.dmYResolution = value; break;
    case kSettingPaperFields: dm.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME; break;
    case DM_COLLATE: dm.dmCollate = value; break;
    case DM_FORMNAME: {
      const auto *text = static_cast<const WCHAR *>(in);
      size_t n = 0;
      while (n < CCHFORMNAME - 1 && text[n]) ++n;
      // Clearing the whole field supplies the terminator and wipes the tail of a longer old name.
      memset(dm.dmFormName, 0, sizeof dm.dmFormName);
      memcpy(dm.dmFormName, text, n * sizeof(WCHAR));
      break;
    }
    case kSettingOpposite: context->priv->Opposite = value; break;
    // The SHORT is sign-extended: -1 becomes 0xFFFFFFFF, which GetPublicSetting finds above 289
    // and turns into 1.
    case DM_MEDIATYPE: dm.dmMediaType = static_cast<DWORD>(static_cast<LONG>(value)); break;
    default: return E_FAIL;
  }
  return S_OK;
}

BOOL ApplySettings(HWND page, UIContext *context) {
  if (!context) return FALSE;
  // Has to run before the duplex rewrite and the copy-out, so that it sees the DEVMODE as the
  // pages left it.
  if (CPageState *basic = context->pageStates[kBasicPageState].get()) basic->BeforeApply(context);
  // Manual duplex moves to the private Duplex and the public field becomes simplex, so a reader of
  // the public part alone sees a standard value.
  if (context->pub->dmDuplex == kManualDuplex) {
    context->priv->Duplex = kManualDuplex;
    context->pub->dmDuplex = DMDUP_SIMPLEX;
  }
  context->changed = 1;
  if (page) {
    // SetWindowLongPtr answers the previous value, which may be 0: only the error says it failed.
    SetLastError(ERROR_SUCCESS);
    if (SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR) == 0 && GetLastError() != ERROR_SUCCESS) return TRUE;
    SendMessageW(GetParent(page), PSM_UNCHANGED, reinterpret_cast<WPARAM>(page), 0);
  }
  // A device sheet ends here: callerLParam is a DOCUMENTPROPERTYHEADER only for document sheets
  // and must not be used as one otherwise.
  if (context->deviceSheet) return TRUE;
  auto *header = reinterpret_cast<DOCUMENTPROPERTYHEADER *>(context->callerLParam);
  if (header && (header->fMode & (DM_UPDATE | DM_COPY)) && header->pdmOut)
    CopyDevmodeOut(&context->devmode, header->pdmIn, header->pdmOut, header->cbOut);
  if (context->pfnComPropSheet) context->pfnComPropSheet(context->hComPropSheet, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
  return TRUE;
}

bool GetHelpFilePath(WCHAR (&path)[MAX_PATH]) {
  WCHAR dir[MAX_PATH] = {};
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE *>(dir), sizeof dir, &needed)) return false;
  dir[MAX_PATH - 1] = 0;
  std::u16string built = std::u16string(dir) + CurrentLanguage().helpFile;
  if (built.size() >= MAX_PATH) return false;
  memcpy(path, built.c_str(), (built.size() + 1) * sizeof(WCHAR));
  return true;
}

BOOL ShowHelpTopic(HWND window, DWORD topic) {
  WCHAR path[MAX_PATH];
  if (GetHelpFilePath(path)) HtmlHelpW(window, path, HH_HELP_CONTEXT, topic);
  return 1;
}

BOOL ShowOpenFileDialog(HWND owner, WCHAR (&path)[MAX_PATH], LPCWSTR filter) {
  constexpr size_t kLongestPath = 255;
  WCHAR folder[MAX_PATH];
  // The starting folder gets its own buffer, so path stays intact when the user cancels or the
  // choice is refused.
  lstrcpynW(folder, path, MAX_PATH);
  WCHAR file[520] = {};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = 520;
  ofn.lpstrInitialDir = folder;
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOLONGNAMES;
  BOOL chosen = GetOpenFileNameW(&ofn);
  if (!chosen) return FALSE;
  file[519] = 0;
  const size_t length = Length(file);
  if (length > kLongestPath) return FALSE;
  memcpy(path, file, (length + 1) * sizeof(WCHAR));
  return chosen;
}

int LoadLangString(HMODULE module, UINT id, WCHAR *buffer, int cch) {
  if (!buffer || cch <= 0) return 0;
  buffer[0] = 0;
  int n = module ? LoadStringW(module, id, buffer, cch) : 0;
  // For id 5005 the fallback is "id:5005 missing!", 16 characters, so cch must be at least 17; a
  // smaller buffer is left empty and 0 is returned.
  if (n > 0) return n;
  char text[32];
  int len = snprintf(text, sizeof text, "id:%u missing!", id);
  if (len <= 0 || len >= cch) return 0;
  for (int i = 0; i <= len; ++i) buffer[i] = static_cast<WCHAR>(text[i]);
  return len;
}

bool IsCallerProcess(LPCWSTR image) {
  if (!image) return false;
  WCHAR path[MAX_PATH];
  DWORD len = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (len == 0 || len >= MAX_PATH) return false;
  const WCHAR *name = path + len;
  while (name > path && name[-1] != u'\\' && name[-1] != u'/') --name;
  return lstrcmpiW(name, image) == 0;
}

int GetOsVersionClass() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  // A failed query counts as class 0, like an old system. Below, 6.0 gives 1, while 6.1 and 10.0
  // both give 2.
  if (!GetVersionExW(&info) || info.dwMajorVersion < 6) return 0;
  return info.dwMajorVersion == 6 && info.dwMinorVersion == 0 ? 1 : 2;
}

int PaperIdToIndex(const SHORT *ids, int count, int id) {
  // Custom ids are not looked up in the table: with count 10, kFirstCustomPaperId + 3 gives 10 +
  // 64 + 3 = 77. A standard id missing from ids, or a null ids, gives count, one past the last
  // standard position.
  if (id >= kFirstCustomPaperId && id < kFirstCustomPaperId + 32) return count + 64 + (id - kFirstCustomPaperId);
  for (int i = 0; ids && i < count; ++i)
    if (ids[i] == id) return i;
  return count;
}

void SetDefaultSource(int index, UIContext *context) {
  if (!context) return;
  static const SHORT kSources[] = {DMBIN_AUTO, DMBIN_MANUAL, DMBIN_UPPER};
  if (index >= 0 && index < 3) context->pub->dmDefaultSource = kSources[index];
}

bool IsDecimalCommaLocale(HMODULE languageModule) {
  WCHAR text[64];
  if (LoadStringW(languageModule, kStringDecimalSample, text, 64) <= 0) return false;
  for (const WCHAR *c = text; *c; ++c)
    if (*c == u',') return true;
  return false;
}

void GetModifiedSettingsName(WCHAR (&out)[130], const UIContext *context) {
  LoadLangString(context ? context->languageDll : nullptr, kStringModifiedSettings, out, 130);
}

bool IsNewEntryName(LPCWSTR text, HMODULE languageModule) {
  WCHAR name[64];
  if (!text || LoadStringW(languageModule, kStringNewEntry, name, 64) <= 0) return false;
  return lstrcmpW(text, name) == 0;
}

void WideToOem(char *out, int cb, LPCWSTR text) {
  if (!out || cb <= 0) return;
  out[0] = 0;
  if (!text) return;
  // The length -1 makes the conversion include the terminator. When the result does not fit in cb
  // bytes the call fails, and the output becomes an empty string rather than cut text.
  int n = WideCharToMultiByte(CP_OEMCP, 0, text, -1, out, cb, nullptr, nullptr);
  if (n <= 0) out[0] = 0;
  out[cb - 1] = 0;
}

}  // namespace driverui
