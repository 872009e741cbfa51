// The image-effect library binding and the preview pipeline built on it.
#include "pixtune.h"

#include <algorithm>
#include <cstring>

#include "dsassistor.h"
#include "lld.h"
#include "strsafe.h"

namespace {

using GrayFn = int (*)(PixtuneImage *, BYTE *);
using IntFn = int (*)(PixtuneImage *, BYTE *, int);
using GammaFn = int (*)(PixtuneImage *, BYTE *, float);
using CurveFn = int (*)(PixtuneImage *, BYTE *, int *);
using BrightFn = int (*)(PixtuneImage *, BYTE *, int *, int *);
using ResponseFn = int (*)(int, int, BYTE *);
using HistogramFn = int (*)(BYTE *, PixtuneImage *, BYTE *);
using RotateFn = int (*)(int, PixtuneImage *, BYTE *, PixtuneImage *, BYTE *);
using FlagFn = void (*)(int);

// Looks the export up: kPixtuneNotLoaded or kPixtuneNoExport when it cannot be had, else 0.
template <class T>
int Export(HMODULE lib, const char *name, T *fn) {
  *fn = nullptr;
  if (!lib) return kPixtuneNotLoaded;
  *fn = reinterpret_cast<T>(GetProcAddress(lib, name));
  return *fn ? 0 : kPixtuneNoExport;
}

// Guards the exports, which get a raw pointer and trust the descriptor for its extent. The
// buffer's real size can't be checked here, so the caller must supply height times bytesPerLine
// bytes.
bool Describes(const PixtuneImage &image, const BYTE *data) {
  if (image.height < 0 || image.width < 0 || image.bitsPerPixel <= 0 || image.bitsPerPixel > 48) return false;
  // Compared in bits and in 64-bit arithmetic so large widths cannot overflow. A row of 10 pixels
  // at 1 bit needs 10 bits: 2 bytes per line pass, 1 is refused.
  if (static_cast<int64_t>(image.bytesPerLine) * 8 < static_cast<int64_t>(image.width) * image.bitsPerPixel)
    return false;
  // Null data is accepted when the image holds no bytes at all.
  return data || image.height == 0 || image.bytesPerLine == 0;
}

// An export that works in place on one image: the descriptor is checked against the buffer and
// passed as a copy.
template <class Fn, class... Args>
int OnImage(HMODULE lib, const char *name, const PixtuneImage &image, BYTE *data, Args... args) {
  Fn fn;
  // The lookup comes before the image check, so a missing library is reported as such even when
  // the image is bad too.
  if (int rc = Export(lib, name, &fn)) return rc;
  if (!Describes(image, data)) return kPixtuneBadImage;
  // The export takes a non-const pointer; the copy keeps the caller's descriptor unchanged
  // whatever the call writes to it.
  PixtuneImage copy = image;
  return fn(&copy, data, args...);
}

}  // namespace

// The initialiser follows the struct's field order, height first, not the parameter order. Rows
// are rounded up to whole bytes without further padding: 100 pixels at 1 bit give (100 + 7) / 8 =
// 13 bytes.
PixtuneImage MakePixtuneImage(int width, int height, int bitsPerPixel) {
  return PixtuneImage{height, GetBytesPerLine(width, bitsPerPixel), width, bitsPerPixel};
}

HMODULE Pixtune_Load() {
  WCHAR folder[MAX_PATH], name[MAX_PATH], path[MAX_PATH * 2];
  lstrcpynW(name, g_szPixtuneDll, MAX_PATH);
  // A name in g_szPixtuneDll takes precedence; the prefixed default is built when that is empty.
  if (!name[0]) {
    GetDsFilePrefix(name);
    StringCchCatW(name, MAX_PATH, TEXT("Pixtune.dll"));
  }
  HMODULE lib = nullptr;
  // The format adds no separator, so the folder text has to end in one. A path that fails to
  // format skips the load and leaves lib null.
  if (GetDsModuleFolder(folder) && SUCCEEDED(StringCchPrintfW(path, MAX_PATH * 2, TEXT("%s%s"), folder, name)))
    lib = LoadLibraryW(path);
  if (!lib) OutputDebugStringW(TEXT("load Pixtune.dll fail!"));
  return lib;
}

void Pixtune_Free(HMODULE lib) {
  if (lib) FreeLibrary(lib);
}

int Pixtune_ChangeToGrayPreview(HMODULE lib, const PixtuneImage &image, BYTE *data) {
  return OnImage<GrayFn>(lib, "ChangeToGray_Preview", image, data);
}

int Pixtune_ThresholdPreview(HMODULE lib, const PixtuneImage &image, BYTE *data, int threshold) {
  // GetProcAddress matches export names letter for letter, so this spelling must stay as the
  // library has it; any other gives kPixtuneNoExport.
  return OnImage<IntFn>(lib, "Theashold_Preview", image, data, threshold);
}

int Pixtune_ChangeGamma(HMODULE lib, const PixtuneImage &image, BYTE *data, float gamma) {
  return OnImage<GammaFn>(lib, "ChangeGamma", image, data, gamma);
}

int Pixtune_Descreen(HMODULE lib, const PixtuneImage &image, BYTE *data) {
  return OnImage<GrayFn>(lib, "Descreen", image, data);
}

int Pixtune_CorrectFading(HMODULE lib, const PixtuneImage &image, BYTE *data, int choice) {
  return OnImage<IntFn>(lib, "CorrectFading", image, data, choice);
}

int Pixtune_ColorCurveAdjust(HMODULE lib, const PixtuneImage &image, BYTE *data, const int32_t curve[4]) {
  // Local copies, because the export takes a writable int pointer while the caller's setting is
  // const.
  int c[4] = {curve[0], curve[1], curve[2], curve[3]};
  return OnImage<CurveFn>(lib, "ColorCurse_Ajust", image, data, c);
}

int Pixtune_ChangeBrightContrast(HMODULE lib, const PixtuneImage &image, BYTE *data, const int32_t brightness[4],
                                 const int32_t contrast[4]) {
  int b[4] = {brightness[0], brightness[1], brightness[2], brightness[3]};
  int c[4] = {contrast[0], contrast[1], contrast[2], contrast[3]};
  return OnImage<BrightFn>(lib, "Change_BrightAndConsent", image, data, b, c);
}

int Pixtune_CurveBrightContrast(HMODULE lib, int brightness, int contrast, BYTE *table) {
  ResponseFn fn;
  if (int rc = Export(lib, "Curve_BrightAndConsent", &fn)) return rc;
  if (!table) return kPixtuneBadImage;
  // The identity curve: each level maps to itself until the export reshapes the table.
  for (int i = 0; i < 256; ++i) table[i] = static_cast<BYTE>(i);
  return fn(brightness, contrast, table);
}

int Pixtune_GetHistogramData(HMODULE lib, BYTE *out, const PixtuneImage &image, BYTE *data) {
  HistogramFn fn;
  if (int rc = Export(lib, "GetHistogramData", &fn)) return rc;
  if (!out || !Describes(image, data)) return kPixtuneBadImage;
  memset(out, 0, kHistogramBytes);
  PixtuneImage copy = image;
  return fn(out, &copy, data);
}

int Pixtune_RotationImg(HMODULE lib, int angle, const PixtuneImage &source, BYTE *sourceData,
                        const PixtuneImage &dest, BYTE *destData) {
  RotateFn fn;
  if (int rc = Export(lib, "RotationImg", &fn)) return rc;
  // Both images are checked before the call. The destination is the caller's to allocate and size
  // for the rotated result, since nothing here derives it from the angle.
  if (!Describes(source, sourceData) || !Describes(dest, destData)) return kPixtuneBadImage;
  PixtuneImage s = source, d = dest;
  return fn(angle, &s, sourceData, &d, destData);
}

// Has no result: with no library or no export the call does nothing, and the pipeline carries on.
void Pixtune_SetGrayPreviewFlag(HMODULE lib, int flag) {
  FlagFn fn;
  if (Export(lib, "SetGrayPreviewFlag", &fn) == 0) fn(flag);
}

// Runs the exports in place on data, each step working on the previous one's output, so order
// matters. The first failure stops the chain and leaves the earlier steps' changes in the buffer.
int ApplyPreviewEffects(HMODULE lib, const PixtuneImage &image, BYTE *data, const ScanSetting &s) {
  int rc;
  switch (s.colourMode) {
    case 0:
      if ((rc = Pixtune_ChangeToGrayPreview(lib, image, data))) return rc;
      Pixtune_SetGrayPreviewFlag(lib, 1);
      if ((rc = Pixtune_ChangeGamma(lib, image, data, 1.0f))) return rc;
      Pixtune_SetGrayPreviewFlag(lib, 0);
      // Black and white ends here, so the curve, brightness and contrast steps below are not
      // applied to it.
      return Pixtune_ThresholdPreview(lib, image, data, s.threshold);
    case 1:
      if ((rc = Pixtune_ChangeToGrayPreview(lib, image, data))) return rc;
      if ((rc = Pixtune_Descreen(lib, image, data))) return rc;
      Pixtune_SetGrayPreviewFlag(lib, 1);
      // The setting stores gamma in tenths: the default 18 becomes 1.8.
      rc = Pixtune_ChangeGamma(lib, image, data, s.gamma / 10.0f);
      // The flag lives in the library, so it is cleared before rc is tested; otherwise a failed
      // gamma step would leave it set for later calls.
      Pixtune_SetGrayPreviewFlag(lib, 0);
      if (rc) return rc;
      break;
    default:
      if ((rc = Pixtune_Descreen(lib, image, data))) return rc;
      Pixtune_SetGrayPreviewFlag(lib, 0);
      if ((rc = Pixtune_ChangeGamma(lib, image, data, s.gamma / 10.0f))) return rc;
      // Fading correction belongs to mode 2; other values that reach the default branch skip it.
      if (s.colourMode == 2 && (rc = Pixtune_CorrectFading(lib, image, data, s.fading))) return rc;
      break;
  }
  if ((rc = Pixtune_ColorCurveAdjust(lib, image, data, s.curve))) return rc;
  return Pixtune_ChangeBrightContrast(lib, image, data, s.brightness, s.contrast);
}

// Works on one band at a time: whole rows above and below the selection are filled first, then the
// side margins of the rows left between them. The band's position in the page comes from first.
int MaskOutsideSelection(HMODULE, const PixtuneImage &band, BYTE *data, const SelectionMargins &m, int first,
                         int pageHeight) {
  if (!data) return 1;
  if (!Describes(band, data)) return 1;
  int rows = band.height;
  size_t stride = static_cast<size_t>(band.bytesPerLine);
  auto fillRows = [&](int from, int count) {
    if (count > 0) memset(data + stride * from, 255, stride * count);
  };
  // With top 100, a band starting at row 80 gets 20 white rows; a 40-row band starting at 0 gets
  // 100, held to 40, and is finished.
  int above = first < m.top ? m.top - first : 0;
  above = std::clamp(above, 0, rows);
  fillRows(0, above);
  if (above == rows) return 0;
  // On a 1000-row page with bottom 100, a 40-row band starting at 880 ends 20 rows past row 900,
  // so 880 + 40 + 100 - 1000 = 20 rows are filled from its end.
  int below = first + rows < pageHeight - m.bottom ? 0 : first + rows + m.bottom - pageHeight;
  below = std::clamp(below, 0, rows);
  fillRows(rows - below, below);
  if (below == rows || above + below >= rows) return 0;
  int64_t bpp = band.bitsPerPixel;
  int64_t width = band.width;
  // Pixel margins become byte offsets. At 24 bits and 100 pixels wide, left 10 fills 30 bytes from
  // the row start, and right 10 fills 30 bytes from offset 270.
  int64_t left = std::clamp<int64_t>(m.left, 0, width) * bpp / 8;
  int64_t rightStart = (width - std::clamp<int64_t>(m.right, 0, width)) * bpp / 8;
  int64_t rightBytes = std::clamp<int64_t>(m.right, 0, width) * bpp / 8;
  // Holds the right fill to the row's own bytes so it cannot run into the next row.
  rightBytes = std::min<int64_t>(rightBytes, static_cast<int64_t>(stride) - rightStart);
  for (int r = above; r < rows - below; ++r) {
    BYTE *row = data + stride * r;
    if (left) memset(row, 255, static_cast<size_t>(left));
    if (rightBytes > 0) memset(row + rightStart, 255, static_cast<size_t>(rightBytes));
  }
  return 0;
}
