// C runtime character classes and case mapping over WCHAR.
#include "wincrt.h"
#include "winplat/text.h"

namespace {

struct Range {
  WCHAR first, last;
};

template <size_t N>
bool InRanges(WCHAR c, const Range (&ranges)[N]) {
  for (const auto &r : ranges)
    if (c >= r.first && c <= r.last) return true;
  return false;
}

// Letters of the scripts beyond Latin-1 that have no case.
const Range kCaselessLetters[] = {
    {0x01BB, 0x01BB}, {0x01C0, 0x01C3}, {0x0294, 0x0294}, {0x05D0, 0x05EA}, {0x0620, 0x064A},
    {0x0671, 0x06D3}, {0x0905, 0x0939}, {0x0E01, 0x0E30}, {0x3041, 0x3096}, {0x30A1, 0x30FA},
    {0x3105, 0x312F}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
    {0xFF66, 0xFF9D},
};
const Range kDigits[] = {{0x0660, 0x0669}, {0x06F0, 0x06F9}, {0x0966, 0x096F}, {0xFF10, 0xFF19}};
const Range kSpaces[] = {{0x1680, 0x1680}, {0x2000, 0x200A}, {0x2028, 0x2029},
                         {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000}};
const Range kPunctuation[] = {
    {0x2010, 0x2027}, {0x2030, 0x205E}, {0x3001, 0x3003}, {0x3008, 0x3011}, {0x3014, 0x301F},
    {0xFF01, 0xFF0F}, {0xFF1A, 0xFF20}, {0xFF3B, 0xFF40}, {0xFF5B, 0xFF65},
};

bool IsUpperLatin1(WCHAR c) { return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7); }
bool IsLowerLatin1(WCHAR c) {
  return (c >= 'a' && c <= 'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7) || c == 0xAA || c == 0xB5 || c == 0xBA;
}

}  // namespace

// The "C" locale maps only ASCII letters.
WCHAR towupper(WCHAR c) { return (c >= 'a' && c <= 'z') ? static_cast<WCHAR>(c - 0x20) : c; }
WCHAR towlower(WCHAR c) { return (c >= 'A' && c <= 'Z') ? static_cast<WCHAR>(c + 0x20) : c; }

int iswupper(WCHAR c) {
  if (c < 0x100) return IsUpperLatin1(c);
  return winplat::DowncaseChar(c) != c;
}

int iswlower(WCHAR c) {
  if (c < 0x100) return IsLowerLatin1(c);
  return winplat::UpcaseChar(c) != c;
}

int iswalpha(WCHAR c) {
  if (c < 0x100) return IsUpperLatin1(c) || IsLowerLatin1(c);
  if (c <= 0x24F || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A)) return 1;
  return iswupper(c) || iswlower(c) || InRanges(c, kCaselessLetters);
}

// Superscript digits count as digits in the Windows tables.
int iswdigit(WCHAR c) {
  return (c >= '0' && c <= '9') || c == 0xB2 || c == 0xB3 || c == 0xB9 || InRanges(c, kDigits);
}

int iswxdigit(WCHAR c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int iswspace(WCHAR c) { return (c >= 0x09 && c <= 0x0D) || c == ' ' || c == 0x85 || c == 0xA0 || InRanges(c, kSpaces); }

int iswalnum(WCHAR c) { return iswalpha(c) || iswdigit(c); }

int iswpunct(WCHAR c) {
  if (c < 0x80) return c > 0x20 && c < 0x7F && !iswalnum(c);
  if (c < 0x100) return c > 0xA0 && !iswalnum(c);
  return InRanges(c, kPunctuation);
}
