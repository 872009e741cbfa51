// CompareStringW/A: the sort keys of the user's locale, in the layers Windows compares them by.
#include <cstring>
#include <string>
#include <vector>

#include "codepages.h"
#include "errhandlingapi.h"
#include "winnls.h"
#include "winplat/text.h"
#include "wincrt.h"

namespace {

constexpr DWORD kKnownFlags = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | SORT_DIGITSASNUMBERS |
                              LINGUISTIC_IGNORECASE | LINGUISTIC_IGNOREDIACRITIC | SORT_STRINGSORT |
                              NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH | NORM_LINGUISTIC_CASING;

// Primary weight groups.
constexpr uint32_t kSymbolGroup = 0x10000;
constexpr uint32_t kDigitGroup = 0x20000;
constexpr uint32_t kLatinGroup = 0x30000;
constexpr uint32_t kLetterGroup = 0x40000;

// ASCII symbols in their sort order; other symbols follow by code point.
constexpr char kSymbolOrder[] = "\t\n\v\f\r !\"#$%&()*,./:;?@[\\]^_`{|}~+<=>";

struct SortKey {
  std::vector<uint32_t> primary;
  std::vector<uint32_t> secondary;  // accents
  std::vector<uint32_t> tertiary;   // case and width
  std::vector<uint32_t> special;    // word-sort hyphens and apostrophes: position and character
};

bool Ignorable(WCHAR c) {
  return c < 0x09 || (c > 0x0D && c < 0x20) || c == 0x7F || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
         c == 0xFEFF;
}

// Full-width ASCII sorts with ASCII and differs only by width.
WCHAR Narrow(WCHAR c, bool *wide) {
  *wide = true;
  if (c >= 0xFF01 && c <= 0xFF5E) return static_cast<WCHAR>(c - 0xFF01 + 0x21);
  if (c == 0x3000) return u' ';
  *wide = false;
  return c;
}

void AddLetter(SortKey &key, uint32_t primary, uint32_t accent, uint32_t caseAndWidth) {
  key.primary.push_back(primary);
  key.secondary.push_back(accent);
  key.tertiary.push_back(caseAndWidth);
}

SortKey MakeKey(LPCWSTR s, size_t n, DWORD flags) {
  SortKey key;
  for (size_t i = 0; i < n; ++i) {
    bool wide;
    WCHAR c = Narrow(s[i], &wide);
    if (Ignorable(c)) continue;
    uint32_t width = wide ? 2 : 0;
    if (c == '-' || c == '\'' || c == 0x2010 || c == 0x2011 || c == 0x2019) {
      if (flags & NORM_IGNORESYMBOLS) continue;
      if (!(flags & SORT_STRINGSORT)) {
        key.special.push_back(static_cast<uint32_t>(key.primary.size()) << 16 | c);
        continue;
      }
    }
    if (c >= '0' && c <= '9') {
      if (flags & SORT_DIGITSASNUMBERS) {
        // A run of digits weighs by its value: its length without leading zeros, then its digits.
        size_t end = i;
        std::u16string run;
        while (end < n) {
          bool w;
          WCHAR d = Narrow(s[end], &w);
          if (d < '0' || d > '9') break;
          if (!(run.empty() && d == '0')) run += d;
          ++end;
        }
        AddLetter(key, kDigitGroup + static_cast<uint32_t>(run.size()), 0, 0);
        for (WCHAR d : run) AddLetter(key, kDigitGroup + (d - '0'), 0, 0);
        i = end - 1;
      } else {
        AddLetter(key, kDigitGroup + (c - '0'), 0, width);
      }
      continue;
    }
    if (c == 0xB2 || c == 0xB3 || c == 0xB9) {  // superscript digits: a digit with a mark
      AddLetter(key, kDigitGroup + (c == 0xB9 ? 1 : c - 0xB0), c, 0);
      continue;
    }
    WCHAR lower = winplat::DowncaseChar(c);
    uint32_t upper = lower != c ? 1 : 0;
    // Ligatures sort as their letters.
    const char *expansion = nullptr;
    switch (lower) {
      case 0xE6: expansion = "ae"; break;
      case 0x153: expansion = "oe"; break;
      case 0xDF: expansion = "ss"; break;
      case 0x133: expansion = "ij"; break;
      default: break;
    }
    if (expansion) {
      for (const char *e = expansion; *e; ++e) AddLetter(key, kLatinGroup + (*e - 'a'), lower, upper | width);
      continue;
    }
    if (lower >= 'a' && lower <= 'z') {
      AddLetter(key, kLatinGroup + (lower - 'a'), 0, upper | width);
      continue;
    }
    int base = codepages::LatinBaseLetter(lower);
    if (base >= 0) {
      AddLetter(key, kLatinGroup + (base | 0x20) - 'a', lower, upper | width);
      continue;
    }
    if (iswalpha(c)) {
      AddLetter(key, kLetterGroup + winplat::UpcaseChar(c), 0, upper | width);
      continue;
    }
    // Spaces, punctuation and other symbols.
    if (flags & NORM_IGNORESYMBOLS) continue;
    const char *at = c < 0x80 ? std::strchr(kSymbolOrder, static_cast<char>(c)) : nullptr;
    uint32_t weight = at && c ? static_cast<uint32_t>(at - kSymbolOrder) : 0x100 + c;
    AddLetter(key, kSymbolGroup + weight, 0, width);
  }
  return key;
}

int CompareLayer(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void Mask(std::vector<uint32_t> &layer, uint32_t keep) {
  for (auto &v : layer) v &= keep;
}

int Compare(const SortKey &a0, const SortKey &b0, DWORD flags) {
  SortKey a = a0, b = b0;
  if (flags & (NORM_IGNORENONSPACE | LINGUISTIC_IGNOREDIACRITIC)) {
    Mask(a.secondary, 0);
    Mask(b.secondary, 0);
  }
  uint32_t keep = ~0u;
  if (flags & (NORM_IGNORECASE | LINGUISTIC_IGNORECASE)) keep &= ~1u;
  if (flags & NORM_IGNOREWIDTH) keep &= ~2u;
  Mask(a.tertiary, keep);
  Mask(b.tertiary, keep);
  if (int r = CompareLayer(a.primary, b.primary)) return r;
  if (int r = CompareLayer(a.secondary, b.secondary)) return r;
  if (int r = CompareLayer(a.tertiary, b.tertiary)) return r;
  return CompareLayer(a.special, b.special);
}

size_t CountOf(LPCWSTR s, int cch) { return cch < 0 ? winplat::WideLength(s) : static_cast<size_t>(cch); }

}  // namespace

int WINAPI CompareStringW(LCID Locale, DWORD dwCmpFlags, LPCWSTR lpString1, int cchCount1, LPCWSTR lpString2,
                          int cchCount2) {
  if (!lpString1 || !lpString2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (dwCmpFlags & ~kKnownFlags) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  SortKey a = MakeKey(lpString1, CountOf(lpString1, cchCount1), dwCmpFlags);
  SortKey b = MakeKey(lpString2, CountOf(lpString2, cchCount2), dwCmpFlags);
  return CSTR_EQUAL + Compare(a, b, dwCmpFlags);
}

int WINAPI CompareStringA(LCID Locale, DWORD dwCmpFlags, LPCSTR lpString1, int cchCount1, LPCSTR lpString2,
                          int cchCount2) {
  if (!lpString1 || !lpString2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n1 = cchCount1 < 0 ? std::strlen(lpString1) : static_cast<size_t>(cchCount1);
  size_t n2 = cchCount2 < 0 ? std::strlen(lpString2) : static_cast<size_t>(cchCount2);
  winplat::wstring w1 = winplat::FromAnsi(std::string_view(lpString1, n1));
  winplat::wstring w2 = winplat::FromAnsi(std::string_view(lpString2, n2));
  return CompareStringW(Locale, dwCmpFlags, w1.data(), static_cast<int>(w1.size()), w2.data(),
                        static_cast<int>(w2.size()));
}
