// The driver DEVMODE: defaults, repair of the private block, merging and version conversion.
#include "devmode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "language.h"
#include "settings_file.h"

namespace driverui {
namespace {

template <size_t N>
void CopyText(WCHAR (&field)[N], const char16_t *text) {
  size_t n = 0;
  for (; text && text[n] && n + 1 < N; ++n) field[n] = text[n];
  std::fill(field + n, field + N, u'\0');
}

template <size_t N>
size_t TextLength(const WCHAR (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n]) ++n;
  return n;
}

template <typename T>
void Keep(T &value, long lo, long hi, T replacement) {
  if (value < lo || value > hi) value = replacement;
}

WATERMARKDATA MakeWatermark(SHORT index, SHORT type, const char16_t *name, const char16_t *text,
                            const char16_t *typeface, SHORT size, SHORT transparent, SHORT angle,
                            SHORT scale, SHORT flag, SHORT percent) {
  WATERMARKDATA w{};
  w.Index = index;
  w.Type = type;
  CopyText(w.Name, name);
  CopyText(w.Text, text);
  CopyText(w.Typeface, typeface);
  w.Size = size;
  w.Transparent = transparent;
  w.Angle = angle;
  w.Scale = scale;
  w.Flag = flag;
  w.Position = 5;
  w.XPercent = percent;
  w.YPercent = percent;
  w.Density = 1;
  return w;
}

WATERMARKDATA g_watermarks[kBuiltinWatermarks] = {
    MakeWatermark(0, 0, u"[No Watermark]", u"", u"Times New Roman", 54, 0, 0, 100, 0, 50),
    MakeWatermark(1, 1, u"Confidential", u"Confidential", u"Arial", 114, 1, 45, 0, 1, 50),
    MakeWatermark(2, 1, u"Watermark", u"Watermark", u"Arial", 114, 1, 45, 0, 1, 50),
    MakeWatermark(3, 1, u"<New>", u"<New>", u"Times New Roman", 72, 1, 0, 0, 1, 50),
    MakeWatermark(3, 2, u"<New>", u"", u"", 72, 1, 0, 100, 1, 0),
};
std::once_flag g_watermarkLocalised;

void LocaliseNoWatermark() {
  std::call_once(g_watermarkLocalised, [] {
    WCHAR name[32];
    if (!LoadLanguageString(kStringNoWatermark, name, 32)) {
      const char *missing = "id:146 missing!";
      size_t i = 0;
      for (; missing[i]; ++i) name[i] = static_cast<WCHAR>(missing[i]);
      name[i] = 0;
    }
    CopyText(g_watermarks[0].Name, name);
  });
}

// Width and height of the standard papers, portrait, in 600-dpi pixels; every margin is 95.
struct PaperRow {
  SHORT id, width, height;
};
constexpr PaperRow kPapers[kStandardPapers] = {
    {1, 5100, 6600},   {9, 4960, 7015},   {5, 5100, 8400},   {13, 4299, 6071},  {37, 2325, 4500},
    {27, 2598, 5197},  {28, 3827, 5409},  {20, 2475, 5700},  {11, 3496, 4960},  {43, 2362, 3496},
    {264, 4606, 6378}, {263, 4370, 6141}, {260, 3189, 4606}, {266, 3071, 4370}, {70, 2480, 3496},
    {34, 4157, 5906},  {7, 4350, 6300},   {14, 5100, 7800},  {269, 5102, 8102}, {6, 3300, 5100},
    {31, 2693, 3827},  {270, 2834, 5433}, {271, 2953, 4157}, {276, 2480, 5551}, {277, 3496, 4724},
    {278, 2834, 5551}, {279, 2834, 5551}, {280, 2692, 3826},
};
constexpr int kMargin = 95;
const SHORT kPaperIds[kStandardPapers] = {
    1, 9, 5, 13, 37, 27, 28, 20, 11, 43, 264, 263, 260, 266, 70, 34, 7, 14, 269, 6, 31, 270, 271,
    276, 277, 278, 279, 280};

CustomPaperLookup g_customPaperLookup = nullptr;
CustomPaperList g_customPaperList = nullptr;

void InitCustomPapers(CUSTOMPAPER (&papers)[20]) {
  for (int n = 1; n <= 20; ++n) {
    CUSTOMPAPER &p = papers[n - 1];
    p = CUSTOMPAPER{};
    p.Width = 4960;
    p.Length = 7015;
    char text[16];
    int len = snprintf(text, sizeof text, "Custom %d", n);
    for (int i = 0; i < len; ++i) p.Name[i] = static_cast<WCHAR>(text[i]);
  }
}

void SetDefaultFavoriteName(PRIVDEVMODE *priv) {
  std::fill(std::begin(priv->FavoriteName), std::end(priv->FavoriteName), u'\0');
  LoadLanguageString(kStringDefaultFavorite, priv->FavoriteName, 256);
}

void ValidateWatermark(WATERMARKDATA &w) {
  Keep<SHORT>(w.Index, 0, 32, 0);
  Keep<SHORT>(w.Type, 0, 2, 0);
  w.Name[32] = 0;
  w.Text[64] = 0;
  w.Typeface[31] = 0;
  w.FileName[259] = 0;
  Keep<SHORT>(w.Size, 6, 600, 72);
  Keep<SHORT>(w.Bold, 0, 1, 0);
  Keep<SHORT>(w.Italic, 0, 1, 0);
  Keep<SHORT>(w.Transparent, 0, 1, 0);
  Keep<SHORT>(w.Border, 0, 2, 0);
  Keep<SHORT>(w.Angle, -90, 90, 0);
  Keep<SHORT>(w.Scale, 0, 1000, 0);
  Keep<SHORT>(w.Position, 0, 10, 0);
  Keep<SHORT>(w.Repeat, 0, 1, 0);
  Keep<SHORT>(w.Flag, 0, 2, 0);
  if (w.Color > 0xFFFFFF) w.Color = 0x33FF;
  Keep<SHORT>(w.Reserved, 0, 7, 0);
}

void ValidateCustomPaper(CUSTOMPAPER &p) {
  Keep<SHORT>(p.Width, 1800, 5100, 4960);
  Keep<SHORT>(p.Length, 3000, 8400, 7015);
  p.Name[24] = 0;
  // The unrounded sizes feed arithmetic on the pages: keep them numbers.
  if (!std::isfinite(p.ExactWidth)) p.ExactWidth = p.Width;
  if (!std::isfinite(p.ExactLength)) p.ExactLength = p.Length;
}

template <size_t N>
void KeepEach(SHORT (&values)[N], long lo, long hi) {
  for (SHORT &v : values) Keep<SHORT>(v, lo, hi, 0);
}

// A name that fills its whole field without a terminator is dropped.
template <size_t N>
void KeepTerminated(WCHAR (&field)[N]) {
  if (TextLength(field) == N) std::fill(field, field + N, u'\0');
}

}  // namespace

const WATERMARKDATA *BuiltinWatermarks() { return g_watermarks; }

const SHORT *StandardPaperIds() { return kPaperIds; }

bool IsStandardPaper(int id) {
  return std::any_of(std::begin(kPaperIds), std::end(kPaperIds), [id](SHORT p) { return p == id; });
}

BOOL IsMetricLocale() {
  WCHAR country[16];
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, country, 16) <= 0) return FALSE;
  char oem[32];
  if (WideCharToMultiByte(CP_OEMCP, 0, country, -1, oem, sizeof oem, nullptr, nullptr) <= 0) return FALSE;
  int code = atoi(oem);
  if (code == 1 || code == 2 || (code >= 50 && code <= 59) || (code >= 500 && code <= 599)) return FALSE;
  return TRUE;
}

HRESULT InitPublicDevmode(DEVMODEW *dm, LPCWSTR driverName) {
  if (!dm) return E_FAIL;
  memset(dm, 0, sizeof *dm);
  CopyText(dm->dmDeviceName, driverName);
  dm->dmSpecVersion = kSpecVersion;
  dm->dmDriverVersion = kDriverVersion;
  dm->dmSize = kPublicSize;
  dm->dmDriverExtra = kPrivateSize;
  dm->dmFields = kPublicFields;
  dm->dmOrientation = DMORIENT_PORTRAIT;
  bool metric = IsMetricLocale();
  dm->dmPaperSize = metric ? DMPAPER_A4 : DMPAPER_LETTER;
  dm->dmPaperLength = metric ? 2970 : 2794;
  dm->dmPaperWidth = metric ? 2100 : 2159;
  dm->dmScale = 100;
  dm->dmCopies = 1;
  dm->dmDefaultSource = DMBIN_AUTO;
  dm->dmPrintQuality = 600;
  dm->dmColor = DMCOLOR_MONOCHROME;
  dm->dmDuplex = DMDUP_SIMPLEX;
  dm->dmYResolution = 600;
  dm->dmTTOption = 1;
  dm->dmCollate = 0;
  CopyText(dm->dmFormName, metric ? u"A4" : u"Letter");
  dm->dmMediaType = DMMEDIA_STANDARD;
  return S_OK;
}

HRESULT InitPrivateDevmode(PRIVDEVMODE *priv) {
  if (!priv) return E_PENDING;
  memset(priv, 0, sizeof *priv);
  priv->ScaleRadio = 100;
  priv->MultipleUp = 1;
  priv->FeedOrient = 1;
  priv->MarginsAutoFit = 1;
  priv->FavoriteIndex = 26;
  priv->ColorTemperature = 1;
  priv->GammaCorrection = 3;
  priv->Thickness = 1;
  priv->ScalePercent = 100;
  SetDefaultFavoriteName(priv);
  LocaliseNoWatermark();
  priv->WatermarkData = g_watermarks[0];
  CopyText(priv->HeaderFontName, u"Times New Roman");
  priv->HeaderFontSize = 9;
  priv->HeaderBold = 1;
  InitCustomPapers(priv->CustomPaperSize);
  priv->Duplex = 1;
  priv->ColorMode = 1;
  priv->Signature = kPrivSignature;
  return S_OK;
}

BOOL InitDefaultDevmode(DRVDEVMODE *dm, LPCWSTR driverName) {
  if (!dm) return FALSE;
  if (InitPublicDevmode(&dm->dmPublic, driverName) != S_OK) return FALSE;
  if (InitPrivateDevmode(&dm->dmPrivate) != S_OK) return FALSE;
  return dm->dmPublic.dmDriverExtra == kPrivateSize;
}

HRESULT ValidatePrivateDevmode(PRIVDEVMODE *p) {
  if (!p) return E_PENDING;
  p->ColorMode = 1;
  Keep<SHORT>(p->Duplex, 1, 5, 1);
  Keep<SHORT>(p->DuplexIndex, 0, 2, 0);
  if (p->OutputSize < 0) p->OutputSize = 0;
  Keep(p->ScaleFlag, 0, 2, 0);
  Keep(p->ScaleRadio, 25, 400, 100);
  Keep<SHORT>(p->MultipleUp, 1, 23, 1);
  Keep<SHORT>(p->PageOrder, 0, 5, 0);
  Keep<SHORT>(p->PageBorder, 0, 1, 0);
  Keep<SHORT>(p->MixedOrient, 0, 2, 0);
  Keep<SHORT>(p->PosterPrint, 0, 1, 0);
  Keep<SHORT>(p->PosterType, 0, 2, 0);
  Keep<SHORT>(p->CropMarks, 0, 1, 0);
  Keep<SHORT>(p->SourceTray, 0, 2, 0);
  Keep<SHORT>(p->Rotate, 0, 3, 0);
  Keep<SHORT>(p->FeedOrient, 1, 2, 1);
  Keep<SHORT>(p->ManualDuplex, 0, 1, 0);
  Keep<SHORT>(p->ImageShift, 0, 8, 0);
  Keep<SHORT>(p->MarginsAutoFit, 0, 1, 1);
  Keep<SHORT>(p->Side, 0, 1181, 0);
  Keep<SHORT>(p->Side2, 0, 1181, 0);
  Keep<SHORT>(p->PrintPosition, 0, 4, 0);
  Keep<SHORT>(p->AdjustPrintPosition, 0, 1, 0);
  Keep<SHORT>(p->LeftRight, -1181, 1181, 0);
  Keep<SHORT>(p->UpDown, -1181, 1181, 0);
  p->FavoriteName[255] = 0;
  if (TextLength(p->FavoriteName) > 32) SetDefaultFavoriteName(p);
  Keep<SHORT>(p->FavoriteIndex, 0, 29, 26);
  Keep<SHORT>(p->ImageAdjustMode, 0, 2, 0);
  Keep<SHORT>(p->ImageType, 0, 2, 0);
  Keep<SHORT>(p->ColorMatching, 0, 3, 0);
  Keep<SHORT>(p->ApplyElements, 0, 1, 0);
  Keep<SHORT>(p->DocumentElement, 0, 2, 0);
  KeepEach(p->Brightness, -100, 100);
  KeepEach(p->Constrast, -100, 100);
  KeepEach(p->Saturation, -100, 100);
  Keep<SHORT>(p->AdjustBalance, 0, 1, 0);
  Keep<SHORT>(p->TargetColor, 0, 3, 0);
  KeepEach(p->Highlights, -3, 3);
  KeepEach(p->Midtones, -3, 3);
  KeepEach(p->Shadows, -3, 3);
  Keep<SHORT>(p->Profile, 0, 2, 0);
  Keep<SHORT>(p->ColorTemperature, 0, 2, 1);
  Keep<SHORT>(p->GammaCorrection, 0, 4, 3);
  Keep<SHORT>(p->ImageInputIndex, 0, 2, 0);
  KeepTerminated(p->Monitor);
  KeepTerminated(p->InputImage);
  Keep<SHORT>(p->ScreenType, 0, 3, 0);
  Keep<SHORT>(p->TonerSavingMode, 0, 3, 0);
  Keep<SHORT>(p->Rotate180, 0, 1, 0);
  Keep<SHORT>(p->Mirror, 0, 1, 0);
  Keep<SHORT>(p->Thickness, 0, 2, 1);
  Keep<SHORT>(p->Negative, 0, 1, 0);
  Keep<SHORT>(p->FirstPageOnly, 0, 1, 0);
  ValidateWatermark(p->WatermarkData);
  // Readers of the overlay name must find its end inside the field.
  p->OverlayFileName[259] = 0;
  p->HeaderFontName[31] = 0;
  Keep<SHORT>(p->HeaderFontSize, 5, 24, 9);
  Keep<SHORT>(p->HeaderBold, 0, 1, 1);
  Keep<SHORT>(p->HeaderItalic, 0, 1, 0);
  if (p->HeaderColor > 0xFFFFFF) p->HeaderColor = 0;
  Keep<SHORT>(p->HeaderColorIndex, 0, 6, 0);
  for (auto &item : p->PrintItems) {
    Keep<SHORT>(item.Print, 0, 1, 0);
    Keep<SHORT>(item.Position, 0, 5, 0);
  }
  for (CUSTOMPAPER &paper : p->CustomPaperSize) ValidateCustomPaper(paper);
  p->Signature = kPrivSignature;
  return S_OK;
}

WORD GetDevmodeVersion(const DEVMODEW *dm) {
  if (!dm) return 0;
  switch (dm->dmSize) {
    case 192: return 0x320;
    case 216: return 0x400;
    case 224: return 0x401;
    default: return dm->dmSpecVersion;
  }
}

void GetPaperGeometry(const PRIVDEVMODE *priv, int paperId, PaperGeometry *out) {
  if (!out) return;
  if (paperId < kFirstCustomPaperId) {
    for (const PaperRow &row : kPapers) {
      if (row.id != paperId) continue;
      *out = {row.width, row.height, kMargin, kMargin, kMargin, kMargin};
      return;
    }
    return;
  }
  CUSTOMPAPER paper{};
  if (priv && FindCustomPaperById(paperId, &paper)) {
    *out = {paper.Width, paper.Length, kMargin, kMargin, kMargin, kMargin};
  } else {
    *out = {4960, 7015, kMargin, kMargin, kMargin, kMargin};
  }
}

void SetCustomPaperLookup(CustomPaperLookup lookup) { g_customPaperLookup = lookup; }

void SetCustomPaperList(CustomPaperList list) { g_customPaperList = list; }

int ListCustomPapers(CUSTOMPAPER *out, int max) {
  if (!out || max <= 0) return 0;
  return std::clamp(g_customPaperList ? g_customPaperList(out, max) : ListCustomPapersInFile(out, max), 0, max);
}

BOOL FindCustomPaperById(int paperId, CUSTOMPAPER *out) {
  if (!out) return FALSE;
  return g_customPaperLookup ? g_customPaperLookup(paperId, out) : FindCustomPaperByIdInFile(paperId, out);
}

namespace {

bool HasFullPrivate(const DEVMODEW *dm) {
  return dm->dmSize == kPublicSize && dm->dmDriverExtra == kPrivateSize;
}

const PRIVDEVMODE *PrivateOf(const DEVMODEW *dm) {
  return reinterpret_cast<const PRIVDEVMODE *>(reinterpret_cast<const BYTE *>(dm) + kPublicSize);
}

SHORT PixelsToTenthMm(int pixels) { return static_cast<SHORT>(pixels * 254.0 / 600.0 + 0.5); }

}  // namespace

BOOL MergePublicFields(DRVDEVMODE *target, const DEVMODEW *src) {
  if (!target || !src || src->dmDeviceName[0] == 0) return FALSE;
  DEVMODEW &dst = target->dmPublic;
  auto both = [&](DWORD bits) { return (dst.dmFields & bits) && (src->dmFields & bits); };
  if (both(DM_ORIENTATION) &&
      (src->dmOrientation == DMORIENT_PORTRAIT || src->dmOrientation == DMORIENT_LANDSCAPE))
    dst.dmOrientation = src->dmOrientation;
  if (both(DM_COPIES) && src->dmCopies >= 1 && src->dmCopies <= 999) dst.dmCopies = src->dmCopies;
  if (both(DM_PRINTQUALITY)) dst.dmPrintQuality = src->dmPrintQuality;
  if (both(DM_YRESOLUTION) && (src->dmYResolution == 600 || src->dmYResolution == 1200))
    dst.dmYResolution = 600;
  if (both(DM_DUPLEX)) {
    if (src->dmDuplex >= DMDUP_SIMPLEX && src->dmDuplex <= DMDUP_HORIZONTAL) {
      dst.dmDuplex = src->dmDuplex;
    } else if (src->dmDuplex == kManualDuplex) {
      dst.dmDuplex = kManualDuplex;
      if (HasFullPrivate(src)) target->dmPrivate.Duplex = PrivateOf(src)->Duplex;
    }
  }
  if (src->dmMediaType != 0) dst.dmMediaType = src->dmMediaType;
  if (both(DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH)) {
    if (IsStandardPaper(src->dmPaperSize)) {
      PaperGeometry g{};
      GetPaperGeometry(HasFullPrivate(src) ? PrivateOf(src) : &target->dmPrivate, src->dmPaperSize, &g);
      dst.dmPaperSize = src->dmPaperSize;
      dst.dmPaperWidth = PixelsToTenthMm(g.width);
      dst.dmPaperLength = PixelsToTenthMm(g.height);
    } else if (src->dmPaperWidth >= 750 && src->dmPaperWidth <= 2160 && src->dmPaperLength >= 1480 &&
               src->dmPaperLength <= 3560 && src->dmPaperSize != 0) {
      dst.dmPaperSize = src->dmPaperSize;
      dst.dmPaperWidth = src->dmPaperWidth;
      dst.dmPaperLength = src->dmPaperLength;
    } else if (IsMetricLocale()) {
      dst.dmPaperSize = DMPAPER_A4;
      dst.dmPaperWidth = 2100;
      dst.dmPaperLength = 2970;
    } else {
      dst.dmPaperSize = DMPAPER_LETTER;
      dst.dmPaperWidth = 2159;
      dst.dmPaperLength = 2794;
    }
  }
  if (both(DM_DEFAULTSOURCE) && src->dmDefaultSource > 0) dst.dmDefaultSource = src->dmDefaultSource;
  if (both(DM_SCALE)) dst.dmScale = src->dmScale;
  if (both(DM_COLLATE) && (src->dmCollate == 0 || src->dmCollate == 1)) dst.dmCollate = src->dmCollate;
  if (both(DM_COLOR)) dst.dmColor = DMCOLOR_MONOCHROME;
  return TRUE;
}

BOOL MergeDevmode(DRVDEVMODE *target, const DEVMODEW *src) {
  if (!src) return TRUE;
  if (!target || src->dmDeviceName[0] == 0 || src->dmSize != kPublicSize || GetDevmodeVersion(src) == 0 ||
      GetDevmodeVersion(&target->dmPublic) == 0 || src->dmFields == 0)
    return FALSE;
  MergePublicFields(target, src);
  if (src->dmDriverVersion == kDriverVersion && src->dmSpecVersion == kSpecVersion &&
      src->dmDriverExtra == kPrivateSize && PrivateOf(src)->Signature == kPrivSignature) {
    memcpy(&target->dmPrivate, PrivateOf(src), kPrivateSize);
    ValidatePrivateDevmode(&target->dmPrivate);
  }
  // The target is always the driver's own record: its header never takes the source's sizes.
  DEVMODEW &dst = target->dmPublic;
  dst.dmSpecVersion = kSpecVersion;
  dst.dmDriverVersion = kDriverVersion;
  dst.dmSize = kPublicSize;
  dst.dmDriverExtra = kPrivateSize;
  return TRUE;
}

DWORD ConvertDevmode(DEVMODEW *out, DWORD outCapacity, const DEVMODEW *in) {
  if (!out || !in || outCapacity < offsetof(DEVMODEW, dmFields)) return 0;
  if (GetDevmodeVersion(in) == 0 || GetDevmodeVersion(out) == 0) return 0;
  WORD spec = out->dmSpecVersion, driver = out->dmDriverVersion, size = out->dmSize,
       extra = out->dmDriverExtra;
  if (driver == 0) {
    spec = in->dmSpecVersion;
    driver = in->dmDriverVersion;
    size = in->dmSize;
    extra = in->dmDriverExtra;
  }
  // The wanted shape must fit the caller's buffer, and a header must hold the header fields.
  if (size < offsetof(DEVMODEW, dmFields) || DWORD(size) + extra > outCapacity) return 0;
  DWORD copied = std::min(in->dmSize, size);
  memmove(out, in, copied);
  if (copied < size) memset(reinterpret_cast<BYTE *>(out) + copied, 0, size - copied);
  out->dmSpecVersion = spec;
  out->dmDriverVersion = driver;
  out->dmSize = size;
  out->dmDriverExtra = extra;
  BYTE *outPrivate = reinterpret_cast<BYTE *>(out) + size;
  if (extra == in->dmDriverExtra) {
    memmove(outPrivate, reinterpret_cast<const BYTE *>(in) + in->dmSize, extra);
    return copied + extra;
  }
  memset(outPrivate, 0, extra);
  return copied;
}

BOOL CopyDevmodeOut(const DRVDEVMODE *dm, const DEVMODEW *callerIn, DEVMODEW *out, DWORD outCapacity) {
  if (!dm || !out) return FALSE;
  if (!callerIn) {
    if (outCapacity < kDevmodeSize) return FALSE;
    memcpy(out, dm, kDevmodeSize);
    return TRUE;
  }
  const DEVMODEW &drv = dm->dmPublic;
  const DEVMODEW &smallSize = callerIn->dmSize < drv.dmSize ? *callerIn : drv;
  const DEVMODEW &smallExtra = callerIn->dmDriverExtra < drv.dmDriverExtra ? *callerIn : drv;
  if (outCapacity < offsetof(DEVMODEW, dmFields)) return FALSE;
  out->dmSpecVersion = smallSize.dmSpecVersion;
  out->dmSize = smallSize.dmSize;
  out->dmDriverVersion = smallExtra.dmDriverVersion;
  out->dmDriverExtra = smallExtra.dmDriverExtra;
  return ConvertDevmode(out, outCapacity, &drv) > 0;
}

}  // namespace driverui
