// Font enumeration: EnumFontFamiliesW and EnumFontFamiliesExW over the mapped families.
#include <cstring>

#include "text_private.h"
#include "windows.h"

using namespace gdi32::text;

namespace {

struct Charset {
  int codePageBit;
  BYTE charset;
  const char16_t *script;
};
const Charset kCharsets[] = {
    {0, ANSI_CHARSET, u"Western"},        {1, EASTEUROPE_CHARSET, u"Central European"},
    {2, RUSSIAN_CHARSET, u"Cyrillic"},    {3, GREEK_CHARSET, u"Greek"},
    {4, TURKISH_CHARSET, u"Turkish"},     {5, HEBREW_CHARSET, u"Hebrew"},
    {6, ARABIC_CHARSET, u"Arabic"},       {7, BALTIC_CHARSET, u"Baltic"},
    {8, VIETNAMESE_CHARSET, u"Vietnamese"}, {16, THAI_CHARSET, u"Thai"},
    {17, SHIFTJIS_CHARSET, u"Japanese"},  {18, GB2312_CHARSET, u"CHINESE_GB2312"},
    {19, HANGUL_CHARSET, u"Hangul"},      {20, CHINESEBIG5_CHARSET, u"CHINESE_BIG5"},
};

// The character set a CJK family is known by.
BYTE NativeCharset(const char16_t *name, FaceFamily family) {
  if (family != FaceFamily::Cjk) return ANSI_CHARSET;
  winplat::wstring_view n(name);
  if (n == u"MS Gothic" || n == u"MS UI Gothic") return SHIFTJIS_CHARSET;
  if (n == u"PMingLiU") return CHINESEBIG5_CHARSET;
  if (n == u"Gulim") return HANGUL_CHARSET;
  return GB2312_CHARSET;
}

struct Entry {
  ENUMLOGFONTEXW elf{};
  NEWTEXTMETRICEXW ntm{};
};

void CopyName(WCHAR *dst, size_t cap, winplat::wstring_view s) {
  size_t n = std::min(cap - 1, s.size());
  for (size_t i = 0; i < n; ++i) dst[i] = s[i];
  dst[n] = 0;
}

// Charsets a family's face covers, its native one first.
std::vector<const Charset *> CharsetsOf(const NamedFamily &family, uint32_t codePages) {
  std::vector<const Charset *> list;
  BYTE native = NativeCharset(family.name, family.family);
  for (const Charset &c : kCharsets) {
    if (c.charset == native) list.insert(list.begin(), &c);
    else if (codePages & (1u << c.codePageBit)) list.push_back(&c);
  }
  return list;
}

// The entry of one style of |family| in |charset|; false when the face cannot be loaded.
bool MakeEntry(const NamedFamily &family, bool bold, bool italic, const Charset &charset, Entry *e,
               uint32_t *codePages) {
  LOGFONTW lf{};
  lf.lfHeight = 16;
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = italic ? 1 : 0;
  CopyName(lf.lfFaceName, LF_FACESIZE, family.name);
  auto font = RealizeFont(lf, 1, 1);
  if (!font) return false;
  FaceSlot *slot = font->Face(0);
  const gdi32::ft::FaceTables &t = slot->face->tables();
  if (codePages) *codePages = t.codePageRange1 ? t.codePageRange1 : 1;
  const TEXTMETRICW &tm = font->tm;
  LOGFONTW &out = e->elf.elfLogFont;
  out.lfHeight = tm.tmHeight;
  out.lfWidth = tm.tmAveCharWidth;
  out.lfWeight = tm.tmWeight;
  out.lfItalic = italic ? 255 : 0;
  out.lfCharSet = charset.charset;
  out.lfOutPrecision = OUT_STROKE_PRECIS;
  out.lfClipPrecision = CLIP_STROKE_PRECIS;
  out.lfQuality = DRAFT_QUALITY;
  out.lfPitchAndFamily = PitchAndFamilyOf(family.family);
  CopyName(out.lfFaceName, LF_FACESIZE, family.name);
  const char16_t *style = bold ? (italic ? u"Bold Italic" : u"Bold") : (italic ? u"Italic" : u"Regular");
  winplat::wstring full = family.name;
  if (bold || italic) full += winplat::wstring(u" ") + style;
  CopyName(e->elf.elfFullName, LF_FULLFACESIZE, full);
  CopyName(e->elf.elfStyle, LF_FACESIZE, style);
  CopyName(e->elf.elfScript, LF_FACESIZE, charset.script);
  NEWTEXTMETRICW &n = e->ntm.ntmTm;
  std::memcpy(&n, &tm, sizeof tm);
  n.tmCharSet = charset.charset;
  n.ntmFlags = (bold ? NTM_BOLD : 0) | (italic ? NTM_ITALIC : 0) | (!bold && !italic ? NTM_REGULAR : 0) |
               NTM_TT_OPENTYPE;
  n.ntmSizeEM = static_cast<UINT>(t.unitsPerEm);
  n.ntmCellHeight = static_cast<UINT>(t.winAscent + t.winDescent);
  n.ntmAvgWidth = static_cast<UINT>(t.avgCharWidth);
  e->ntm.ntmFontSig.fsCsb[0] = t.codePageRange1;
  return true;
}

// Collects the entries for |face| (all families when empty) and |charset| (every charset of a
// family with DEFAULT_CHARSET); |allStyles| lists the four styles of each named family.
std::vector<Entry> Collect(winplat::wstring_view face, BYTE charset, bool everyCharset, bool allStyles) {
  std::lock_guard<std::recursive_mutex> lock(TextLock());
  std::vector<Entry> entries;
  for (const NamedFamily &family : EnumeratedFamilies()) {
    if (!face.empty() && !winplat::EqualNoCase(face, family.name)) continue;
    Entry probe;
    uint32_t codePages = 1;
    if (!MakeEntry(family, false, false, kCharsets[0], &probe, &codePages)) continue;
    std::vector<const Charset *> sets = CharsetsOf(family, codePages);
    if (charset != DEFAULT_CHARSET) {
      std::vector<const Charset *> only;
      for (const Charset *c : sets) {
        if (c->charset == charset) only.push_back(c);
      }
      sets = only;
    } else if (!everyCharset && sets.size() > 1) {
      sets.erase(sets.begin() + 1, sets.end());
    }
    for (const Charset *c : sets) {
      for (int style = 0; style < (allStyles ? 4 : 1); ++style) {
        Entry e;
        if (MakeEntry(family, style & 1, style & 2, *c, &e, nullptr)) entries.push_back(e);
      }
    }
  }
  return entries;
}

int Deliver(const std::vector<Entry> &entries, FONTENUMPROCW proc, LPARAM lParam) {
  int result = 1;
  for (const Entry &e : entries) {
    result = proc(&e.elf.elfLogFont, reinterpret_cast<const TEXTMETRICW *>(&e.ntm), TRUETYPE_FONTTYPE, lParam);
    if (result == 0) break;
  }
  return result;
}

}  // namespace

int WINAPI EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam, DWORD dwFlags) {
  if (!hdc || !lpLogfont || !lpProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t len = 0;
  while (len < LF_FACESIZE && lpLogfont->lfFaceName[len]) ++len;
  winplat::wstring_view face(lpLogfont->lfFaceName, len);
  return Deliver(Collect(face, lpLogfont->lfCharSet, true, !face.empty()), lpProc, lParam);
}

int WINAPI EnumFontFamiliesW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam) {
  if (!hdc || !lpProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  winplat::wstring_view face = lpLogfont ? winplat::wstring_view(lpLogfont) : winplat::wstring_view();
  if (face.size() >= LF_FACESIZE) return 1;
  return Deliver(Collect(face, DEFAULT_CHARSET, false, !face.empty()), lpProc, lParam);
}
