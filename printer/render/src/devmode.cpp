// The driver DEVMODE: defaults, validation in place and the settings a PDEV takes from it.
#include "devmode.h"

#include <algorithm>
#include <cstring>

namespace {

bool InRange(long v, long lo, long hi) { return v >= lo && v <= hi; }

// Whether a public field lies wholly inside the handed dmSize.
template <typename T>
bool HasField(const DEVMODEW *dm, const T &field) {
  size_t offset = reinterpret_cast<const BYTE *>(&field) - reinterpret_cast<const BYTE *>(dm);
  return offset + sizeof(T) <= dm->dmSize;
}

void ValidatePublic(DEVMODEW *dm) {
  if (!HasField(dm, dm->dmPaperSize)) return;
  int row = FindPaperRow(dm->dmPaperSize);
  if (row < 0) {
    if (HasField(dm, dm->dmPaperWidth) && !InRange(dm->dmPaperWidth, 750, 2160)) dm->dmPaperWidth = 2100;
    if (HasField(dm, dm->dmPaperLength) && !InRange(dm->dmPaperLength, 1480, 3560)) dm->dmPaperLength = 2970;
  } else if (PaperTableRow(row).envelope && HasField(dm, dm->dmDefaultSource)) {
    dm->dmDefaultSource = DMBIN_MANUAL;
  }
}

void ValidatePrivate(PRIVDEVMODE *p) {
  p->signature = PRIVDEVMODE_SIGNATURE;
  p->ColorMode = 1;
  if (p->Duplex != 1 && p->Duplex != 5) p->Duplex = 1;
  if (!InRange(p->ScaleRadio, 25, 400)) p->ScaleRadio = 100;
  switch (p->MultipleUp) {
    case 1: case 2: case 4: case 9: case 22: break;
    default: p->MultipleUp = 1;
  }
  if (p->Thickness > 4) p->Thickness = 2;
  if (!InRange(p->ScalePercent, 25, 400)) p->ScalePercent = 100;
}

template <size_t N>
void CopyText(WCHAR (&to)[N], const WCHAR *from, size_t fromCount) {
  size_t n = 0;
  while (n < N - 1 && n < fromCount && from[n]) {
    to[n] = from[n];
    ++n;
  }
  std::fill(to + n, to + N, WCHAR(0));
}

}  // namespace

BOOL HasPrivateBlock(const DEVMODEW *dm) {
  return dm && dm->dmSize == sizeof(DEVMODEW) &&
         DWORD(dm->dmSize) + dm->dmDriverExtra >= kDrvDevmodeSize;
}

void DefaultDrvDevmode(DRVDEVMODE *out) {
  std::memset(out, 0, sizeof(*out));
  DEVMODEW &d = out->dmPublic;
  d.dmSpecVersion = DM_SPECVERSION;
  d.dmSize = sizeof(DEVMODEW);
  d.dmDriverExtra = sizeof(PRIVDEVMODE);
  d.dmOrientation = DMORIENT_PORTRAIT;
  d.dmPaperSize = DMPAPER_A4;
  d.dmPaperLength = 2970;
  d.dmPaperWidth = 2100;
  d.dmScale = 100;
  d.dmCopies = 1;
  d.dmDefaultSource = DMBIN_AUTO;
  d.dmPrintQuality = 600;
  d.dmDuplex = DMDUP_SIMPLEX;
  d.dmCollate = DMCOLLATE_FALSE;
  d.dmMediaType = DMMEDIA_STANDARD;
  PRIVDEVMODE &p = out->dmPrivate;
  p.signature = PRIVDEVMODE_SIGNATURE;
  p.ColorMode = 1;
  p.Duplex = 1;
  p.ScaleRadio = 100;
  p.MultipleUp = 1;
  p.FeedOrient = 1;
  p.Thickness = 1;
  p.ScalePercent = 100;
  p.WatermarkData.density = 2;
  p.WatermarkData.position = 5;
}

void ValidateDevmodePriv(DEVMODEW *dm) {
  if (!dm || dm->dmSize < offsetof(DEVMODEW, dmSize) + sizeof(WORD)) return;
  ValidatePublic(dm);
  if (HasPrivateBlock(dm)) ValidatePrivate(&reinterpret_cast<DRVDEVMODE *>(dm)->dmPrivate);
}

void EffectiveDevmode(const DEVMODEW *dm, DRVDEVMODE *out) {
  DefaultDrvDevmode(out);
  if (!dm) return;
  size_t publicBytes = std::min<size_t>(dm->dmSize, sizeof(DEVMODEW));
  std::memcpy(&out->dmPublic, dm, publicBytes);
  out->dmPublic.dmSize = sizeof(DEVMODEW);
  out->dmPublic.dmDriverExtra = sizeof(PRIVDEVMODE);
  if (HasPrivateBlock(dm))
    std::memcpy(&out->dmPrivate, &reinterpret_cast<const DRVDEVMODE *>(dm)->dmPrivate, sizeof(PRIVDEVMODE));
  ValidateDevmodePriv(&out->dmPublic);
}

BOOL InitSettingsFromDevmode(const DRVDEVMODE &dm, PdevSettings *s) {
  const DEVMODEW &d = dm.dmPublic;
  const PRIVDEVMODE &p = dm.dmPrivate;
  *s = PdevSettings{};
  s->resolutionX = s->resolutionY = 600;
  s->printQuality = d.dmPrintQuality;
  s->orientation = d.dmOrientation == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  s->posterFactor = p.MultipleUp == 22 ? 2 : 1;
  s->logicalScale = InRange(d.dmScale, 10, 400) ? d.dmScale : 100;
  s->scale = s->posterFactor >= 2 && s->posterFactor <= 4 ? s->posterFactor * 100.0 : p.ScalePercent;
  s->pagesPerSheet = p.MultipleUp == 22 ? 1 : SHORT(p.MultipleUp);
  s->pageOrder = p.PageOrder <= 5 ? p.PageOrder + 1u : (p.MultipleUp == 2 ? 1u : 3u);
  s->pageBorder = p.PageBorder != 0;
  s->feedOrientation = p.FeedOrient == 2 ? 2 : 1;
  if (!ComputePageGeometry(dm, s)) return FALSE;
  s->mediaType = WORD(d.dmMediaType);
  s->pageFlags = (p.Mirror == 1 ? kPageFlagMirror : 0) | (p.Rotate180 == 1 ? kPageFlagRotate180 : 0) |
                 (p.Negative == 1 ? kPageFlagNegative : 0);
  if (p.Thickness > 2) s->densityCode = 1;
  else s->densityCode = p.TonerSavingMode == 1 ? 0 : BYTE(2 * p.Thickness);
  s->copies = d.dmCopies > 0 ? WORD(d.dmCopies) : 1;
  s->collate = d.dmCollate == DMCOLLATE_TRUE;
  s->reverse = p.Opposite != 0;
  s->firstPageOnly = p.FirstPageOnly == 1;
  const WATERMARKDATA &w = p.WatermarkData;
  if (w.type == 1) {
    static const WORD kDensity[] = {10, 30, 50, 70, 90};
    s->watermarkType = 1;
    CopyText(s->watermarkText, w.text, 64);
    CopyText(s->watermarkTypeface, w.typeface, 32);
    s->watermarkAngle = w.angle;
    s->watermarkSize = w.size;
    s->watermarkDensity = w.density <= 4 ? kDensity[w.density] : 50;
    s->watermarkStyle = (w.bold == 1 ? 1 : 0) | (w.italic == 1 ? 2 : 0);
    s->watermarkPlaced = w.position != 5;
    s->watermarkX = w.x;
    s->watermarkY = w.y;
  } else if (w.type == 2) {
    s->watermarkType = 2;
    CopyText(s->watermarkBitmap, w.bitmapPath, 260);
    s->watermarkTransparent = w.transparent;
  }
  s->manualDuplex = d.dmDuplex == DMDUP_HORIZONTAL ? 1 : d.dmDuplex == DMDUP_VERTICAL ? 2 : 0;
  s->paperSource = d.dmDefaultSource == DMBIN_UPPER ? 2 : d.dmDefaultSource == DMBIN_MANUAL ? 1 : 0;
  return TRUE;
}
