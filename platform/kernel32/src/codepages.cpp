// MultiByteToWideChar, WideCharToMultiByte and the code page queries.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>

#include "codepages.h"
#include "errhandlingapi.h"
#include "winnls.h"
#include "winplat/root.h"
#include "winplat/text.h"

namespace {

constexpr UINT kDefaultAcp = 1252;
constexpr UINT kDefaultOemcp = 437;

bool IsSupported(UINT cp) { return cp == CP_UTF8 || codepages::FindSingleBytePage(cp) != nullptr; }

// The machine's ANSI and OEM pages, read from the root's settings once per root.
struct SystemPages {
  UINT acp = kDefaultAcp;
  UINT oemcp = kDefaultOemcp;
};

UINT ParsePage(const std::string &text, UINT fallback) {
  if (text.empty()) return fallback;
  char *end = nullptr;
  unsigned long v = std::strtoul(text.c_str(), &end, 10);
  if (*end != '\0' || v == 0 || v > 0xFFFF || !IsSupported(static_cast<UINT>(v))) return fallback;
  return static_cast<UINT>(v);
}

SystemPages CurrentPages() {
  static std::mutex lock;
  static std::string root;
  static SystemPages pages;
  std::string dir = winplat::MachineRootDir();
  std::lock_guard<std::mutex> guard(lock);
  if (dir != root) {
    pages.acp = ParsePage(winplat::RootSetting("ACP"), kDefaultAcp);
    pages.oemcp = ParsePage(winplat::RootSetting("OEMCP"), kDefaultOemcp);
    root = dir;
  }
  return pages;
}

UINT ResolvePage(UINT cp) {
  if (cp == CP_ACP || cp == CP_THREAD_ACP) return CurrentPages().acp;
  if (cp == CP_OEMCP) return CurrentPages().oemcp;
  return cp;
}

// Collects output into a caller's buffer of |cap| units, or only counts when cap is 0.
template <typename T>
struct Output {
  T *buf;
  size_t cap;
  size_t count = 0;
  bool overflow = false;
  // Appends |n| units only when all of them fit (a character is never split).
  void Put(const T *units, size_t n) {
    if (cap && !overflow) {
      if (count + n > cap) {
        overflow = true;
        return;
      }
      for (size_t i = 0; i < n; ++i) buf[count + i] = units[i];
    }
    count += n;
  }
  void Put(T unit) { Put(&unit, 1); }
};

// Decodes UTF-8; an ill-formed sequence (its longest valid prefix) becomes one U+FFFD.
// Returns false at the first ill-formed sequence when |strict|.
bool DecodeUtf8(const unsigned char *s, size_t n, bool strict, Output<WCHAR> &out) {
  size_t i = 0;
  while (i < n) {
    unsigned char b = s[i];
    if (b < 0x80) {
      out.Put(static_cast<WCHAR>(b));
      ++i;
      continue;
    }
    int need = 0;
    char32_t c = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1, c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2, c = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;  // no encoded surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3, c = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    }
    size_t j = i + 1;
    int got = 0;
    while (need && got < need && j < n && s[j] >= lo && s[j] <= hi) {
      c = (c << 6) | (s[j] & 0x3F);
      lo = 0x80, hi = 0xBF;
      ++j, ++got;
    }
    i = j;
    if (!need || got < need) {
      if (strict) return false;
      out.Put(static_cast<WCHAR>(0xFFFD));
    } else if (c >= 0x10000) {
      c -= 0x10000;
      const WCHAR pair[2] = {static_cast<WCHAR>(0xD800 + (c >> 10)), static_cast<WCHAR>(0xDC00 + (c & 0x3FF))};
      out.Put(pair, 2);
    } else {
      out.Put(static_cast<WCHAR>(c));
    }
  }
  return true;
}

// Encodes UTF-16 as UTF-8; a lone surrogate becomes U+FFFD, or fails when |strict|.
bool EncodeUtf8(const WCHAR *s, size_t n, bool strict, Output<char> &out) {
  for (size_t i = 0; i < n; ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      if (strict) return false;
      c = 0xFFFD;
    }
    char u[4];
    size_t len;
    if (c < 0x80) {
      u[0] = static_cast<char>(c), len = 1;
    } else if (c < 0x800) {
      u[0] = static_cast<char>(0xC0 | (c >> 6)), u[1] = static_cast<char>(0x80 | (c & 0x3F)), len = 2;
    } else if (c < 0x10000) {
      u[0] = static_cast<char>(0xE0 | (c >> 12)), u[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      u[2] = static_cast<char>(0x80 | (c & 0x3F)), len = 3;
    } else {
      u[0] = static_cast<char>(0xF0 | (c >> 18)), u[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      u[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F)), u[3] = static_cast<char>(0x80 | (c & 0x3F)), len = 4;
    }
    out.Put(u, len);
  }
  return true;
}

void DecodeSingleByte(const codepages::SingleBytePage &page, const unsigned char *s, size_t n, bool glyphs,
                      Output<WCHAR> &out) {
  for (size_t i = 0; i < n; ++i) out.Put(codepages::ByteToWide(page, s[i], glyphs));
}

// Returns whether the default character was used.
bool EncodeSingleByte(const codepages::SingleBytePage &page, const WCHAR *s, size_t n, bool bestFit,
                      char defaultChar, Output<char> &out) {
  bool usedDefault = false;
  for (size_t i = 0; i < n; ++i) {
    int b = codepages::WideToByte(page, s[i]);
    if (b < 0 && bestFit) b = codepages::BestFitByte(page, s[i]);
    if (b < 0) {
      b = static_cast<unsigned char>(defaultChar);
      usedDefault = true;
    }
    out.Put(static_cast<char>(b));
  }
  return usedDefault;
}

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

UINT WINAPI GetACP(void) { return CurrentPages().acp; }
UINT WINAPI GetOEMCP(void) { return CurrentPages().oemcp; }
BOOL WINAPI IsValidCodePage(UINT CodePage) { return IsSupported(CodePage) ? TRUE : FALSE; }

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
  if (!lpMultiByteStr || cbMultiByte == 0 || cchWideChar < 0 || (!lpWideCharStr && cchWideChar) ||
      static_cast<const void *>(lpMultiByteStr) == static_cast<const void *>(lpWideCharStr))
    return Fail(ERROR_INVALID_PARAMETER);
  UINT cp = ResolvePage(CodePage);
  const codepages::SingleBytePage *page = codepages::FindSingleBytePage(cp);
  if (cp != CP_UTF8 && !page) return Fail(ERROR_INVALID_PARAMETER);
  if (cp == CP_UTF8) {
    if (dwFlags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) return Fail(ERROR_INVALID_FLAGS);
  } else if ((dwFlags & ~static_cast<DWORD>(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS)) ||
             ((dwFlags & MB_PRECOMPOSED) && (dwFlags & MB_COMPOSITE))) {
    return Fail(ERROR_INVALID_FLAGS);
  }

  size_t n = cbMultiByte < 0 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  const auto *src = reinterpret_cast<const unsigned char *>(lpMultiByteStr);
  Output<WCHAR> out{lpWideCharStr, static_cast<size_t>(cchWideChar)};
  if (page) {
    // Every byte of the supported single-byte pages has a character, so MB_ERR_INVALID_CHARS
    // never fails there.
    DecodeSingleByte(*page, src, n, (dwFlags & MB_USEGLYPHCHARS) != 0, out);
  } else if (!DecodeUtf8(src, n, (dwFlags & MB_ERR_INVALID_CHARS) != 0, out)) {
    return Fail(ERROR_NO_UNICODE_TRANSLATION);
  }
  if (out.overflow) return Fail(ERROR_INSUFFICIENT_BUFFER);
  return static_cast<int>(out.count);
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) {
  if (!lpWideCharStr || cchWideChar == 0 || cbMultiByte < 0 || (!lpMultiByteStr && cbMultiByte) ||
      static_cast<const void *>(lpMultiByteStr) == static_cast<const void *>(lpWideCharStr))
    return Fail(ERROR_INVALID_PARAMETER);
  UINT cp = ResolvePage(CodePage);
  const codepages::SingleBytePage *page = codepages::FindSingleBytePage(cp);
  if (cp != CP_UTF8 && !page) return Fail(ERROR_INVALID_PARAMETER);
  if (cp == CP_UTF8) {
    if (lpDefaultChar || lpUsedDefaultChar) return Fail(ERROR_INVALID_PARAMETER);
    if (dwFlags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) return Fail(ERROR_INVALID_FLAGS);
  } else if (dwFlags & ~static_cast<DWORD>(WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR |
                                           WC_NO_BEST_FIT_CHARS)) {
    return Fail(ERROR_INVALID_FLAGS);
  }

  size_t n = cchWideChar < 0 ? winplat::WideLength(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
  Output<char> out{lpMultiByteStr, static_cast<size_t>(cbMultiByte)};
  if (page) {
    bool used = EncodeSingleByte(*page, lpWideCharStr, n, !(dwFlags & WC_NO_BEST_FIT_CHARS),
                                 lpDefaultChar ? *lpDefaultChar : '?', out);
    if (lpUsedDefaultChar) *lpUsedDefaultChar = used ? TRUE : FALSE;
  } else if (!EncodeUtf8(lpWideCharStr, n, (dwFlags & WC_ERR_INVALID_CHARS) != 0, out)) {
    return Fail(ERROR_NO_UNICODE_TRANSLATION);
  }
  if (out.overflow) return Fail(ERROR_INSUFFICIENT_BUFFER);
  return static_cast<int>(out.count);
}

namespace winplat {
namespace {
// Every supported page holds ASCII as itself; such text needs no look-up of the machine's pages.
template <typename S>
bool IsAscii(const S &s) {
  for (auto c : s)
    if (static_cast<std::make_unsigned_t<typename S::value_type>>(c) >= 0x80) return false;
  return true;
}
}  // namespace

std::string ToCodePage(UINT codePage, wstring_view s) {
  std::string text;
  if (IsAscii(s)) return std::string(s.begin(), s.end());
  UINT cp = ResolvePage(codePage);
  Output<char> count{nullptr, 0};
  const codepages::SingleBytePage *page = codepages::FindSingleBytePage(cp);
  if (!page && cp != CP_UTF8) page = codepages::FindSingleBytePage(CurrentPages().acp);
  if (page) {
    EncodeSingleByte(*page, s.data(), s.size(), true, '?', count);
    text.resize(count.count);
    Output<char> out{text.data(), text.size()};
    EncodeSingleByte(*page, s.data(), s.size(), true, '?', out);
  } else {
    EncodeUtf8(s.data(), s.size(), false, count);
    text.resize(count.count);
    Output<char> out{text.data(), text.size()};
    EncodeUtf8(s.data(), s.size(), false, out);
  }
  return text;
}

wstring FromCodePage(UINT codePage, std::string_view s) {
  wstring text;
  if (IsAscii(s)) return wstring(s.begin(), s.end());
  UINT cp = ResolvePage(codePage);
  const auto *src = reinterpret_cast<const unsigned char *>(s.data());
  const codepages::SingleBytePage *page = codepages::FindSingleBytePage(cp);
  if (!page && cp != CP_UTF8) page = codepages::FindSingleBytePage(CurrentPages().acp);
  if (page) {
    text.resize(s.size());
    Output<WCHAR> out{text.data(), text.size()};
    DecodeSingleByte(*page, src, s.size(), false, out);
  } else {
    Output<WCHAR> count{nullptr, 0};
    DecodeUtf8(src, s.size(), false, count);
    text.resize(count.count);
    Output<WCHAR> out{text.data(), text.size()};
    DecodeUtf8(src, s.size(), false, out);
  }
  return text;
}

}  // namespace winplat
