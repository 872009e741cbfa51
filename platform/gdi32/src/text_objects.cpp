// Font objects: CreateFontIndirectW/CreateFontW, stock fonts, GetObjectW of a font, DC font state.
#include <cmath>
#include <algorithm>
#include <cstring>

#include "text_private.h"
#include "windows.h"

using winplat::gdi::GdiKind;

namespace gdi32::text {

bool LogFontOf(HGDIOBJ font, LOGFONTW *lf) {
  auto object = winplat::gdi::LookupGdiAs<FontObject>(font, GdiKind::Font);
  if (!object) return false;
  *lf = object->logfont;
  return true;
}

int FontObject::GetObjectInfo(int size, void *out) const {
  if (!out) return sizeof(LOGFONTW);
  if (size <= 0) return 0;
  int n = std::min<int>(size, sizeof(LOGFONTW));
  std::memcpy(out, &logfont, n);
  return n;
}

int DcText::LogicalX(int device) const { return static_cast<int>(std::lround(device / scaleX)); }
int DcText::LogicalY(int device) const { return static_cast<int>(std::lround(device / scaleY)); }

bool LoadDcText(HDC dc, DcText *out) {
  if (!dc || !winplat::gdi::GetTextState(dc, &out->state)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  double sx = 1, sy = 1;
  if (winplat::gdi::LogicalScale(dc, &sx, &sy)) {
    out->scaleX = std::fabs(sx) > 1e-9 ? std::fabs(sx) : 1.0;
    out->scaleY = std::fabs(sy) > 1e-9 ? std::fabs(sy) : 1.0;
  }
  LOGFONTW lf;
  if (!LogFontOf(out->state.font, &lf)) lf = DefaultLogFont();
  std::lock_guard<std::recursive_mutex> lock(TextLock());
  out->font = RealizeFont(lf, out->scaleX, out->scaleY);
  if (!out->font) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return true;
}

namespace {

HFONT InsertFont(const LOGFONTW &lf, bool stock) {
  auto object = std::make_shared<FontObject>(lf);
  object->logfont.lfFaceName[LF_FACESIZE - 1] = 0;
  object->stock = stock;
  return static_cast<HFONT>(winplat::gdi::InsertGdiObject(object));
}

LOGFONTW StockLogFont(LONG height, LONG width, LONG weight, BYTE charset, BYTE pitchAndFamily, const char16_t *face) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfWeight = weight;
  lf.lfCharSet = charset;
  lf.lfPitchAndFamily = pitchAndFamily;
  std::memcpy(lf.lfFaceName, face, (std::char_traits<char16_t>::length(face) + 1) * sizeof(WCHAR));
  return lf;
}

}  // namespace
}  // namespace gdi32::text

using namespace gdi32::text;

namespace winplat::gdi {

HFONT CreateStockFont(int stockIndex) {
  static std::mutex madeLock;
  static HFONT made[DEFAULT_GUI_FONT + 1] = {};
  if (stockIndex < OEM_FIXED_FONT || stockIndex > DEFAULT_GUI_FONT || stockIndex == DEFAULT_PALETTE) return nullptr;
  std::lock_guard<std::mutex> lock(madeLock);
  if (made[stockIndex]) return made[stockIndex];
  LOGFONTW lf;
  switch (stockIndex) {
    case OEM_FIXED_FONT: lf = StockLogFont(12, 8, FW_NORMAL, OEM_CHARSET, FIXED_PITCH | FF_MODERN, u"Terminal"); break;
    case ANSI_FIXED_FONT: lf = StockLogFont(12, 9, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, u"Courier"); break;
    case ANSI_VAR_FONT:
      lf = StockLogFont(12, 0, FW_NORMAL, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, u"MS Sans Serif");
      break;
    case SYSTEM_FIXED_FONT: lf = StockLogFont(15, 8, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, u"Fixedsys"); break;
    case DEFAULT_GUI_FONT:
      lf = StockLogFont(-11, 0, FW_NORMAL, DEFAULT_CHARSET, VARIABLE_PITCH | FF_SWISS, u"MS Shell Dlg");
      break;
    default:  // SYSTEM_FONT, DEVICE_DEFAULT_FONT
      lf = DefaultLogFont();
      lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
      break;
  }
  made[stockIndex] = InsertFont(lf, true);
  return made[stockIndex];
}

}  // namespace winplat::gdi

HFONT WINAPI CreateFontIndirectW(const LOGFONTW *lplf) {
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return InsertFont(*lplf, false);
}

HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                         DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision,
                         DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily, LPCWSTR pszFaceName) {
  LOGFONTW lf{};
  lf.lfHeight = cHeight;
  lf.lfWidth = cWidth;
  lf.lfEscapement = cEscapement;
  lf.lfOrientation = cOrientation;
  lf.lfWeight = cWeight;
  lf.lfItalic = static_cast<BYTE>(bItalic);
  lf.lfUnderline = static_cast<BYTE>(bUnderline);
  lf.lfStrikeOut = static_cast<BYTE>(bStrikeOut);
  lf.lfCharSet = static_cast<BYTE>(iCharSet);
  lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
  lf.lfQuality = static_cast<BYTE>(iQuality);
  lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
  for (int i = 0; pszFaceName && i < LF_FACESIZE - 1 && pszFaceName[i]; ++i) lf.lfFaceName[i] = pszFaceName[i];
  return CreateFontIndirectW(&lf);
}
