// The UI context of one property-sheet session: its working DEVMODE, printer, resource modules and
// flags, the setting accessors the pages use, and the common end of every page's apply.
#pragma once

#include <memory>

#include "compstui.h"
#include "devmode.h"
#include "windows.h"

namespace driverui {

// What a page keeps between its messages; the pages' own state classes derive from this. The
// states live in their session's context and go with it.
class CPageState {
 public:
  virtual ~CPageState() = default;
  // Called by ApplySettings before the DEVMODE leaves the session (the basic page's favorites
  // snapshot uses it).
  virtual void BeforeApply(struct UIContext *context) {}
};

enum PageStateSlot {
  kBasicPageState,
  kPaperPageState,
  kLayoutPageState,
  kWatermarkPageState,
  kImageOptionsState,
  kEditorState,
  kPageStateSlots
};

enum ActivePage { kNoPage = 0, kBasicPage = 1, kPaperPage = 2, kLayoutPage = 3, kWatermarkPage = 4 };

struct UIContext {
  HANDLE hComPropSheet = nullptr;
  LPARAM callerLParam = 0;  // document sheets: the DOCUMENTPROPERTYHEADER
  DRVDEVMODE devmode{};
  PFNCOMPROPSHEET pfnComPropSheet = nullptr;
  PRIVDEVMODE *priv = nullptr;
  DEVMODEW *pub = nullptr;
  HANDLE printer = nullptr;
  SettingKey keys[kSettingKeySlots]{};
  int activePage = kNoPage;
  int reserved = 0;
  WCHAR driverName[260]{};
  int changed = 0;
  int deviceSheet = 0;
  int networkPrinter = 0;
  int readOnly = 0;
  HMODULE languageDll = nullptr;
  HMODULE bitmapDll = nullptr;
  std::unique_ptr<CPageState> pageStates[kPageStateSlots];
  WCHAR pageTitles[4][258]{};  // the sheet reads a page's title until it shows the page
};

// A new context for |printer|: the driver's defaults, the printer's default DEVMODE and then the
// caller's merged in. Null without printer information or without the language or bitmap module.
[[nodiscard]] UIContext *CreateUIContext(HANDLE printer, const DEVMODEW *callerIn);
// Frees the context with its page states and its two resource modules.
void FreeUIContext(UIContext *context);
void InitUIContextDefaults(UIContext *context);
// The working DEVMODE of a freshly made context (the factory values the pages offer to restore).
bool GetDefaultContextDevmode(DRVDEVMODE *out);

// The page state in |slot| of the context's session (null until a page makes it).
CPageState *GetPageState(UIContext *context, int slot);
void SetPageState(UIContext *context, int slot, std::unique_ptr<CPageState> state);
void FreePageStates(UIContext *context);

constexpr HRESULT kNullPointer = static_cast<HRESULT>(0x8000000A);
constexpr HRESULT kWrongSize = static_cast<HRESULT>(0x8007007A);  // STRSAFE_E_INSUFFICIENT_BUFFER

HRESULT GetSettingByKey(const UIContext *context, const char *key, void *out, int size);
HRESULT SetSettingByKey(UIContext *context, const char *key, const void *in, int size);

// Public settings by DM_ field bit, and the driver's own ids below.
constexpr DWORD kSettingPaperFields = 0x7FFF;  // adds DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME
constexpr DWORD kSettingOpposite = 0x404000;   // private Opposite (reverse order)
HRESULT GetPublicSetting(UIContext *context, DWORD id, SHORT *out);
// |in| points to a SHORT, or for DM_FORMNAME to a zero-terminated WCHAR string.
HRESULT SetPublicSetting(UIContext *context, DWORD id, const void *in);

// Common end of a page's PSN_APPLY (window given), of SET_RESULT and of the first page's release.
BOOL ApplySettings(HWND page, UIContext *context);

// Shared helpers of the pages.
// The help file of the chosen language: printer driver directory + "\3\TQ4K90<code>.chm".
bool GetHelpFilePath(WCHAR (&path)[MAX_PATH]);
// Opens |topic| of the help file through HTML Help.
BOOL ShowHelpTopic(HWND window, DWORD topic);
// The open-file dialog starting in the folder |path| names, with |filter| (pairs of description
// and patterns). When the user chooses a file, its path replaces |path|; a path longer than 255
// characters is refused (FALSE, |path| unchanged) rather than cut into another file's name.
BOOL ShowOpenFileDialog(HWND owner, WCHAR (&path)[MAX_PATH], LPCWSTR filter);
// String |id| of |module| into |buffer|; "id:%d missing!" when the module or the string is missing
// and the buffer takes it. Returns the length written.
int LoadLangString(HMODULE module, UINT id, WCHAR *buffer, int cch);
// The calling process's image file name equals |fileName|, case ignored.
bool IsCallerProcess(LPCWSTR fileName);
// The language of |printer|'s driver becomes the process's, also where no session chose it yet.
void UseLanguageOfPrinter(HANDLE printer);
// GetPrinterW at |level| into a new buffer; null (and a trace) when it cannot be read.
std::unique_ptr<BYTE[]> Registry_GetHL(HANDLE printer, DWORD level);
// 0 before Windows 6, 1 for 6.0, 2 for 6.1 and every later version.
int GetOsVersionClass();
// The combo position of a paper id: custom ids after the |count| standard ones, offset by 64.
int PaperIdToIndex(const SHORT *ids, int count, int id);
// Source combo position to dmDefaultSource: 0 auto, 1 manual, 2 the first tray.
void SetDefaultSource(int index, UIContext *context);
// The language shows numbers with a decimal comma (its string 108 holds one).
bool IsDecimalCommaLocale(HMODULE languageModule);
// The localised name of a favorite the user changed (string 5005), at most 129 characters.
void GetModifiedSettingsName(WCHAR (&out)[130], const UIContext *context);
// |text| is the localised name of a new entry (string 5025).
bool IsNewEntryName(LPCWSTR text, HMODULE languageModule);
// |text| in the OEM code page, terminated within |cb| bytes.
void WideToOem(char *out, int cb, LPCWSTR text);

}  // namespace driverui
