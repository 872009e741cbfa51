// Face matching: Windows face names mapped to the DejaVu families and the CJK face, and their files.
#include <sys/stat.h>

#include "text_private.h"

namespace gdi32::text {
namespace {

struct FaceAlias {
  const char16_t *name;
  FaceFamily family;
  bool enumerated;  // listed by EnumFontFamilies under this name
};

// Windows names first (in the order a font list shows them), then the names of the real faces.
const FaceAlias kAliases[] = {
    {u"Arial", FaceFamily::SansCondensed, true},
    {u"Courier New", FaceFamily::Mono, true},
    {u"Microsoft Sans Serif", FaceFamily::SansCondensed, true},
    {u"Segoe UI", FaceFamily::SansCondensed, true},
    {u"Tahoma", FaceFamily::SansCondensed, true},
    {u"Times New Roman", FaceFamily::SerifCondensed, true},
    {u"Verdana", FaceFamily::Sans, true},
    {u"Consolas", FaceFamily::Mono, true},
    {u"Lucida Console", FaceFamily::Mono, true},
    {u"SimSun", FaceFamily::Cjk, true},
    {u"Microsoft YaHei", FaceFamily::Cjk, true},
    {u"MS Gothic", FaceFamily::Cjk, true},
    {u"MS UI Gothic", FaceFamily::Cjk, true},
    {u"PMingLiU", FaceFamily::Cjk, true},
    {u"Gulim", FaceFamily::Cjk, true},
    {u"DejaVu Sans", FaceFamily::Sans, true},
    {u"DejaVu Sans Condensed", FaceFamily::SansCondensed, true},
    {u"DejaVu Sans Mono", FaceFamily::Mono, true},
    {u"DejaVu Serif", FaceFamily::Serif, true},
    {u"DejaVu Serif Condensed", FaceFamily::SerifCondensed, true},
    {u"WenQuanYi Micro Hei", FaceFamily::Cjk, true},
    // Substitutes and raster faces: matched, never listed.
    {u"MS Shell Dlg", FaceFamily::SansCondensed, false},
    {u"MS Shell Dlg 2", FaceFamily::SansCondensed, false},
    {u"MS Sans Serif", FaceFamily::SansCondensed, false},
    {u"Helvetica", FaceFamily::SansCondensed, false},
    {u"System", FaceFamily::SansCondensed, false},
    {u"Small Fonts", FaceFamily::SansCondensed, false},
    {u"Times", FaceFamily::SerifCondensed, false},
    {u"MS Serif", FaceFamily::SerifCondensed, false},
    {u"Courier", FaceFamily::Mono, false},
    {u"Terminal", FaceFamily::Mono, false},
    {u"Fixedsys", FaceFamily::Mono, false},
    {u"NSimSun", FaceFamily::Cjk, false},
    {u"SimHei", FaceFamily::Cjk, false},
    {u"MS Mincho", FaceFamily::Cjk, false},
    {u"MS PGothic", FaceFamily::Cjk, false},
    {u"Meiryo", FaceFamily::Cjk, false},
    {u"Meiryo UI", FaceFamily::Cjk, false},
    {u"Yu Gothic", FaceFamily::Cjk, false},
    {u"MingLiU", FaceFamily::Cjk, false},
    {u"Microsoft JhengHei", FaceFamily::Cjk, false},
    {u"Batang", FaceFamily::Cjk, false},
    {u"Dotum", FaceFamily::Cjk, false},
    {u"Malgun Gothic", FaceFamily::Cjk, false},
};

bool IsCjkCharset(BYTE charset) {
  return charset == SHIFTJIS_CHARSET || charset == HANGUL_CHARSET || charset == GB2312_CHARSET ||
         charset == CHINESEBIG5_CHARSET || charset == JOHAB_CHARSET;
}

const char16_t *CjkNameForCharset(BYTE charset) {
  switch (charset) {
    case SHIFTJIS_CHARSET: return u"MS UI Gothic";
    case HANGUL_CHARSET:
    case JOHAB_CHARSET: return u"Gulim";
    case CHINESEBIG5_CHARSET: return u"PMingLiU";
    default: return u"SimSun";
  }
}

const char16_t *DefaultNameOf(FaceFamily family) {
  switch (family) {
    case FaceFamily::Serif:
    case FaceFamily::SerifCondensed: return u"Times New Roman";
    case FaceFamily::Mono: return u"Courier New";
    case FaceFamily::Cjk: return u"SimSun";
    default: return u"Arial";
  }
}

bool FileExists(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

const char *const kFontDirs[] = {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/truetype/wqy/",
                                 "/usr/share/fonts/truetype/", "/usr/share/fonts/TTF/"};

std::string FindFontFile(const char *name) {
  for (const char *dir : kFontDirs) {
    std::string path = std::string(dir) + name;
    if (FileExists(path)) return path;
  }
  return std::string();
}

}  // namespace

BYTE PitchAndFamilyOf(FaceFamily family) {
  switch (family) {
    case FaceFamily::Serif:
    case FaceFamily::SerifCondensed: return FF_ROMAN | VARIABLE_PITCH;
    case FaceFamily::Mono: return FF_MODERN | FIXED_PITCH;
    case FaceFamily::Cjk: return FF_DONTCARE | VARIABLE_PITCH;
    default: return FF_SWISS | VARIABLE_PITCH;
  }
}

FaceChoice ChooseFace(const LOGFONTW &lf) {
  FaceChoice choice;
  size_t len = 0;
  while (len < LF_FACESIZE && lf.lfFaceName[len]) ++len;
  winplat::wstring_view requested(lf.lfFaceName, len);
  const FaceAlias *alias = nullptr;
  for (const auto &a : kAliases) {
    if (winplat::EqualNoCase(requested, a.name)) {
      alias = &a;
      break;
    }
  }
  if (alias) {
    choice.family = alias->family;
    choice.faceName = alias->name;
  } else {
    // No such face: the family and pitch ask for one, as the Windows font mapper does.
    BYTE family = lf.lfPitchAndFamily & 0xF0;
    if (family == FF_ROMAN) {
      choice.family = FaceFamily::SerifCondensed;
    } else if (family == FF_MODERN || (lf.lfPitchAndFamily & 3) == FIXED_PITCH) {
      choice.family = FaceFamily::Mono;
    } else {
      choice.family = FaceFamily::SansCondensed;
    }
    choice.faceName = DefaultNameOf(choice.family);
  }
  if (IsCjkCharset(lf.lfCharSet) && choice.family != FaceFamily::Cjk) {
    choice.family = FaceFamily::Cjk;
    choice.faceName = CjkNameForCharset(lf.lfCharSet);
  }
  choice.bold = lf.lfWeight >= FW_SEMIBOLD;
  choice.italic = lf.lfItalic != 0;
  choice.pitchAndFamily = PitchAndFamilyOf(choice.family);
  return choice;
}

const std::vector<NamedFamily> &EnumeratedFamilies() {
  static const std::vector<NamedFamily> families = [] {
    std::vector<NamedFamily> list;
    for (const auto &a : kAliases) {
      if (a.enumerated) list.push_back({a.name, a.family});
    }
    return list;
  }();
  return families;
}

bool LocateFace(FaceFamily family, bool bold, bool italic, FaceFile *file) {
  static const char *const kFiles[][4] = {
      {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"},
      {"DejaVuSansCondensed.ttf", "DejaVuSansCondensed-Bold.ttf", "DejaVuSansCondensed-Oblique.ttf",
       "DejaVuSansCondensed-BoldOblique.ttf"},
      {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf", "DejaVuSerif-BoldItalic.ttf"},
      {"DejaVuSerifCondensed.ttf", "DejaVuSerifCondensed-Bold.ttf", "DejaVuSerifCondensed-Italic.ttf",
       "DejaVuSerifCondensed-BoldItalic.ttf"},
      {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf",
       "DejaVuSansMono-BoldOblique.ttf"},
  };
  *file = FaceFile();
  if (family == FaceFamily::Cjk) {
    file->path = FindFontFile("wqy-microhei.ttc");
    file->syntheticBold = bold;
    file->syntheticItalic = italic;
    return !file->path.empty();
  }
  // The exact style, then the ones it can be made from; a condensed cut missing from the
  // machine gives way to the full-width one.
  std::vector<int> rows{static_cast<int>(family)};
  if (family == FaceFamily::SansCondensed) rows.push_back(static_cast<int>(FaceFamily::Sans));
  if (family == FaceFamily::SerifCondensed) rows.push_back(static_cast<int>(FaceFamily::Serif));
  const struct {
    int slot;
    bool synthBold, synthItalic;
  } tries[] = {
      {(bold ? 1 : 0) + (italic ? 2 : 0), false, false},
      {bold ? 1 : 0, false, italic},
      {italic ? 2 : 0, bold, false},
      {0, bold, italic},
  };
  for (int row : rows) {
    for (const auto &t : tries) {
      std::string path = FindFontFile(kFiles[row][t.slot]);
      if (path.empty()) continue;
      file->path = path;
      file->syntheticBold = t.synthBold;
      file->syntheticItalic = t.synthItalic;
      return true;
    }
  }
  return false;
}

}  // namespace gdi32::text
