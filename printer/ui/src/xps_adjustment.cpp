// MxdcGetPDEVAdjustment: the imageable area, image compression and resolution the XPS document
// converter asks the driver for.
#include <cstring>

#include "devmode.h"
#include "mxdc.h"

using namespace driverui;

namespace {

// Answers the converter's named properties in place: the exported function walks the collection,
// matches each name and writes the value into the caller's own storage. For the imageable area it
// takes the page in 600-dpi pixels from the DEVMODE, converts it to microns and takes this margin
// off each side.
constexpr LONG kMarginMicrons = 4000;

LONG TenthMm(int pixels) { return static_cast<LONG>(pixels * 254.0 / 600.0 + 0.5); }

bool Named(const PrintNamedProperty &property, const char *name) {
  const WCHAR *p = property.propertyName;
  if (!p) return false;
  for (; *name; ++name, ++p)
    if (*p != static_cast<WCHAR>(*name)) return false;
  // The property name must end here too, so a longer name with the same beginning is refused.
  return *p == 0;
}

// The page of the job's paper in 600-dpi pixels.
void PageSize(const DEVMODEW *dm, ULONG cbDevMode, int *width, int *height) {
  const int id = dm->dmPaperSize;
  const bool custom = id >= kFirstCustomPaperId && id < kFirstCustomPaperId + 32;
  // The private block counts only when the caller's buffer really holds it.
  const bool full = dm->dmSize == kPublicSize && dm->dmDriverExtra == kPrivateSize && cbDevMode >= kDevmodeSize;
  PaperGeometry g{};
  // A custom id needs the private block; without it, the page falls back to the locale's default
  // size below.
  if ((custom && full) || IsStandardPaper(id)) {
    GetPaperGeometry(full ? &reinterpret_cast<const DRVDEVMODE *>(dm)->dmPrivate : nullptr, id, &g);
  } else if (IsMetricLocale()) {
    g.width = 4960, g.height = 7015;
  } else {
    g.width = 5100, g.height = 6600;
  }
  *width = g.width;
  *height = g.height;
}

}  // namespace

HRESULT WINAPI MxdcGetPDEVAdjustment(HANDLE hPrinter, ULONG cbDevMode, const DEVMODEW *pDevMode, ULONG cbIn,
                                     const VOID *pvIn, ULONG cbPrintPropertiesCollection,
                                     PrintPropertiesCollection *properties) {
  if (!properties || properties->numberOfProperties == 0 || !properties->propertiesCollection) return E_NOTIMPL;
  // A DEVMODE shorter than its public part is no DEVMODE to read.
  const DEVMODEW *dm = pDevMode && cbDevMode >= kPublicSize ? pDevMode : nullptr;
  HRESULT result = E_NOTIMPL;
  for (ULONG i = 0; i < properties->numberOfProperties; ++i) {
    PrintNamedProperty &property = properties->propertiesCollection[i];
    PrintPropertyValue &value = property.propertyValue;
    if (Named(property, "MxdcImageableArea")) {
      // An unfit property ends the walk with the result so far, so a property answered earlier
      // still yields S_OK.
      if (value.ePropertyType != kPropertyTypeBuffer || value.value.propertyBlob.cbBuf != 4 * sizeof(LONG) ||
          !value.value.propertyBlob.pBuf || !dm)
        return result;
      int width = 0, height = 0;
      PageSize(dm, cbDevMode, &width, &height);
      // Left, top, right and bottom in microns: 4960 by 7015 pixels give 4000, 4000, 206000 and
      // 293000.
      const LONG area[4] = {kMarginMicrons, kMarginMicrons, TenthMm(width) * 100 - kMarginMicrons,
                            TenthMm(height) * 100 - kMarginMicrons};
      memcpy(value.value.propertyBlob.pBuf, area, sizeof area);
      result = S_OK;
    } else if (Named(property, "MxdcImageCompressionType")) {
      if (value.ePropertyType != kPropertyTypeInt32) return result;
      value.value.propertyInt32 = 0;
      result = S_OK;
    } else if (Named(property, "MxdcDotsPerInch")) {
      if (value.ePropertyType != kPropertyTypeInt32) return result;
      // A positive dmPrintQuality is already a resolution in dpi, so the property is then left as
      // the caller set it.
      if (dm && dm->dmPrintQuality <= 0) {
        value.value.propertyInt32 = 600;
        result = S_OK;
      }
    }
  }
  return result;
}
