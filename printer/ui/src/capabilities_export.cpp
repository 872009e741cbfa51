// DrvDeviceCapabilities: what the printer can do, from a working DEVMODE and the fixed tables.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "devmode.h"
#include "language.h"
#include "ui_context.h"
#include "winddiui.h"

using namespace driverui;

namespace {

constexpr int kMaxCustom = 20;
constexpr int kNameChars = 64;
constexpr int kBinNameChars = 24;
std::atomic<int> g_lastCustomCount{-1};

const UINT kPaperNameStrings[kStandardPapers] = {108,  116,  110,  118,  123,  120,  121,  122,  119,  4063,
                                                 4064, 4065, 4067, 4068, 340,  4069, 111,  109,  4070, 411,
                                                 4072, 4073, 4074, 6001, 6002, 6003, 6004, 6005};
const WORD kBins[] = {DMBIN_AUTO, DMBIN_MANUAL};
const UINT kBinNameStrings[] = {4017, 4018};

LONG TenthMm(int pixels) { return static_cast<LONG>(pixels * 254.0 / 600.0 + 0.5); }

struct LanguageModule {
  HMODULE module = LoadLanguageModule();
  ~LanguageModule() {
    if (module) FreeLibrary(module);
  }
  // String |id| into a field of |cch| characters, cut to cch - 1 and zero-filled behind.
  void Name(UINT id, WCHAR *field, int cch) const {
    memset(field, 0, cch * sizeof(WCHAR));
    LoadStringW(module, id, field, cch);
  }
};

// Name of a custom size: its own name and its size in whole millimetres, or a numbered name when
// that does not fit.
void CustomPaperName(const CUSTOMPAPER &paper, int position, WCHAR *field) {
  char16_t name[25];
  memcpy(name, paper.Name, sizeof name);
  name[24] = 0;
  int mmWidth = TenthMm(paper.Width) / 10, mmLength = TenthMm(paper.Length) / 10;
  char size[48];
  int sizeLen = snprintf(size, sizeof size, " (%d x %dmm)", mmWidth, mmLength);
  size_t nameLen = std::char_traits<char16_t>::length(name);
  memset(field, 0, kNameChars * sizeof(WCHAR));
  if (nameLen + sizeLen < kNameChars) {
    memcpy(field, name, nameLen * sizeof(WCHAR));
    for (int i = 0; i < sizeLen; ++i) field[nameLen + i] = static_cast<WCHAR>(size[i]);
    return;
  }
  char numbered[64];
  int n = snprintf(numbered, sizeof numbered, "Custom %d (%d x %dmm)", position, mmWidth, mmLength);
  for (int i = 0; i < n && i < kNameChars - 1; ++i) field[i] = static_cast<WCHAR>(numbered[i]);
}

DWORD PackExtent(bool portrait, WORD shortSide, WORD longSide) {
  return portrait ? MAKELONG(shortSide, longSide) : MAKELONG(longSide, shortSide);
}

}  // namespace

DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap, PVOID pvOutput,
                                   PDEVMODEW pDevMode) {
  auto dm = std::make_unique<DRVDEVMODE>();
  if (!InitDefaultDevmode(dm.get(), pDeviceName)) return GDI_ERROR;
  MergeDevmode(dm.get(), pDevMode);
  const DEVMODEW &pub = dm->dmPublic;
  bool portrait = pub.dmOrientation != DMORIENT_LANDSCAPE;

  std::unique_ptr<LanguageModule> language;
  if (pvOutput && (iDevCap == DC_BINNAMES || iDevCap == DC_PAPERNAMES || iDevCap == DC_MEDIAREADY)) {
    // The names are in the language chosen for the printer's driver, sheet or no sheet.
    UseLanguageOfPrinter(hPrinter);
    language = std::make_unique<LanguageModule>();
    if (!language->module) return 0;
  }
  CUSTOMPAPER custom[kMaxCustom];
  int customCount = 0;
  if (iDevCap == DC_PAPERS || iDevCap == DC_PAPERSIZE || iDevCap == DC_PAPERNAMES) {
    customCount = ListCustomPapers(custom, kMaxCustom);
    // A caller sizes its buffer by the count it was last told: a paper stored since then by
    // another sheet or process is left out rather than written past that buffer.
    if (!pvOutput) g_lastCustomCount = customCount;
    else if (int told = g_lastCustomCount; told >= 0 && told < customCount) customCount = told;
  }
  const DWORD papers = kStandardPapers + customCount;

  switch (iDevCap) {
    case DC_FIELDS: return pub.dmFields;
    case DC_PAPERS:
      if (auto *out = static_cast<WORD *>(pvOutput)) {
        for (int i = 0; i < kStandardPapers; ++i) out[i] = StandardPaperIds()[i];
        for (int i = 0; i < customCount; ++i) out[kStandardPapers + i] = static_cast<WORD>(custom[i].PaperId);
      }
      return papers;
    case DC_PAPERSIZE:
      if (auto *out = static_cast<POINT *>(pvOutput)) {
        for (int i = 0; i < kStandardPapers; ++i) {
          PaperGeometry g{};
          GetPaperGeometry(nullptr, StandardPaperIds()[i], &g);
          out[i] = {TenthMm(g.width), TenthMm(g.height)};
        }
        for (int i = 0; i < customCount; ++i) {
          LONG w = TenthMm(custom[i].Width), l = TenthMm(custom[i].Length);
          out[kStandardPapers + i] = portrait ? POINT{w, l} : POINT{l, w};
        }
      }
      return papers;
    case DC_MINEXTENT: return PackExtent(portrait, 762, 1270);
    case DC_MAXEXTENT: return PackExtent(portrait, 2159, 3556);
    case DC_BINS:
      if (pvOutput) memcpy(pvOutput, kBins, sizeof kBins);
      return 2;
    case DC_DUPLEX: return 1;
    case DC_SIZE: return pub.dmSize;
    case DC_EXTRA: return pub.dmDriverExtra;
    case DC_VERSION: return pub.dmSpecVersion;
    case DC_DRIVER: return pub.dmDriverVersion;
    case DC_BINNAMES:
      if (auto *out = static_cast<WCHAR *>(pvOutput)) {
        for (int i = 0; i < 2; ++i) language->Name(kBinNameStrings[i], out + i * kBinNameChars, kBinNameChars);
      }
      return 2;
    case DC_ENUMRESOLUTIONS:
      if (auto *out = static_cast<LONG *>(pvOutput)) {
        const LONG resolutions[] = {600, 600, 1200, 600};
        memcpy(out, resolutions, sizeof resolutions);
      }
      return 2;
    case DC_FILEDEPENDENCIES: return 0;  // no names: a buffer sized by the count gets nothing
    case DC_TRUETYPE: return (pub.dmFields & DM_TTOPTION) ? DCTT_DOWNLOAD | DCTT_SUBDEV : 0;
    case DC_PAPERNAMES:
      if (auto *out = static_cast<WCHAR *>(pvOutput)) {
        for (int i = 0; i < kStandardPapers; ++i) language->Name(kPaperNameStrings[i], out + i * kNameChars, kNameChars);
        for (int i = 0; i < customCount; ++i) CustomPaperName(custom[i], i, out + (kStandardPapers + i) * kNameChars);
      }
      return papers;
    case DC_ORIENTATION: return 90;
    case DC_COPIES: return 999;
    case DC_BINADJUST: return 0;
    case DC_COLLATE: return 1;
    case DC_MEDIAREADY:
      if (auto *out = static_cast<WCHAR *>(pvOutput)) {
        for (int i = 0; i < kStandardPapers; ++i) language->Name(kPaperNameStrings[i], out + i * kNameChars, kNameChars);
      }
      return kStandardPapers;
    case DC_STAPLE:
    case DC_PRINTRATEPPM: return 0;
    case DC_COLORDEVICE: return IsCallerProcess(TEXT("MSPUB.EXE")) ? 1 : 0;
    default: return GDI_ERROR;
  }
}
