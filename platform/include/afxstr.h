// The framework's string class: CStringT over WCHAR (CString, CStringW) and ANSI text (CStringA).
#pragma once

#include <cstdarg>

#include "windows.h"

template <typename T>
struct AfxOtherChar;
template <>
struct AfxOtherChar<WCHAR> {
  typedef char type;
};
template <>
struct AfxOtherChar<char> {
  typedef WCHAR type;
};

// Header in front of every string's characters.
struct CStringData {
  int nDataLength;   // characters, not counting the NUL
  int nAllocLength;  // characters the buffer holds, not counting the NUL; 0 for the shared empty string
};

// One pointer to NUL-terminated characters, as the framework's own string is, so that a string
// is as large as a pointer. ANSI text (the other character type) converts with CP_ACP. Case
// mapping and comparisons without case follow the C runtime's "C" locale (A-Z only), white space
// that of iswspace/isspace. An index out of range is clamped as the framework clamps it; GetAt
// and SetAt ignore one outside the string.
template <typename BaseType>
class CStringT {
 public:
  typedef BaseType XCHAR;
  typedef XCHAR *PXSTR;
  typedef const XCHAR *PCXSTR;
  typedef typename AfxOtherChar<BaseType>::type YCHAR;
  typedef YCHAR *PYSTR;
  typedef const YCHAR *PCYSTR;

  CStringT() noexcept;
  CStringT(const CStringT &src);
  CStringT(CStringT &&src) noexcept;
  // A pointer made with MAKEINTRESOURCE loads that string resource (LoadString).
  CStringT(PCXSTR psz);
  CStringT(PCYSTR psz);
  CStringT(const CStringT<YCHAR> &src);
  CStringT(PCXSTR pch, int nLength);
  CStringT(PCYSTR pch, int nLength);
  explicit CStringT(XCHAR ch, int nRepeat = 1);
  ~CStringT();

  CStringT &operator=(const CStringT &src);
  CStringT &operator=(CStringT &&src) noexcept;
  CStringT &operator=(PCXSTR psz);
  CStringT &operator=(PCYSTR psz);
  CStringT &operator=(const CStringT<YCHAR> &src);
  CStringT &operator=(XCHAR ch);

  CStringT &operator+=(const CStringT &str);
  CStringT &operator+=(PCXSTR psz);
  CStringT &operator+=(PCYSTR psz);
  CStringT &operator+=(XCHAR ch);

  int GetLength() const noexcept { return GetData()->nDataLength; }
  int GetAllocLength() const noexcept { return GetData()->nAllocLength; }
  bool IsEmpty() const noexcept { return GetLength() == 0; }
  void Empty();
  XCHAR GetAt(int iChar) const;
  void SetAt(int iChar, XCHAR ch);
  XCHAR operator[](int iChar) const { return GetAt(iChar); }
  operator PCXSTR() const noexcept { return m_pszData; }
  PCXSTR GetString() const noexcept { return m_pszData; }

  // A buffer of at least the string's length and nMinBufferLength characters plus the NUL; the
  // length is set again by ReleaseBuffer (-1: up to the first NUL).
  PXSTR GetBuffer();
  PXSTR GetBuffer(int nMinBufferLength);
  PXSTR GetBufferSetLength(int nLength);
  void ReleaseBuffer(int nNewLength = -1);
  void ReleaseBufferSetLength(int nNewLength);
  PXSTR LockBuffer() { return GetBuffer(); }
  void UnlockBuffer() {}
  void Preallocate(int nLength);
  void FreeExtra();
  void Truncate(int nNewLength);
  void SetString(PCXSTR psz);
  void SetString(PCXSTR psz, int nLength);

  void Append(const CStringT &str) { Append(str.GetString(), str.GetLength()); }
  void Append(PCXSTR psz);
  void Append(PCXSTR psz, int nLength);
  void AppendChar(XCHAR ch) { Append(&ch, 1); }

  int Compare(PCXSTR psz) const;
  int CompareNoCase(PCXSTR psz) const;
  int Collate(PCXSTR psz) const { return Compare(psz); }
  int CollateNoCase(PCXSTR psz) const { return CompareNoCase(psz); }

  // Each returns the new length.
  int Delete(int iIndex, int nCount = 1);
  int Insert(int iIndex, XCHAR ch);
  int Insert(int iIndex, PCXSTR psz);
  // Each returns the number of characters or substrings replaced or removed.
  int Replace(XCHAR chOld, XCHAR chNew);
  int Replace(PCXSTR pszOld, PCXSTR pszNew);
  int Remove(XCHAR chRemove);

  CStringT Tokenize(PCXSTR pszTokens, int &iStart) const;
  int Find(XCHAR ch, int iStart = 0) const;
  int Find(PCXSTR pszSub, int iStart = 0) const;
  int FindOneOf(PCXSTR pszCharSet) const;
  int ReverseFind(XCHAR ch) const;

  CStringT &MakeUpper();
  CStringT &MakeLower();
  CStringT &MakeReverse();
  CStringT &Trim();
  CStringT &Trim(XCHAR chTarget);
  CStringT &Trim(PCXSTR pszTargets);
  CStringT &TrimLeft();
  CStringT &TrimLeft(XCHAR chTarget);
  CStringT &TrimLeft(PCXSTR pszTargets);
  CStringT &TrimRight();
  CStringT &TrimRight(XCHAR chTarget);
  CStringT &TrimRight(PCXSTR pszTargets);

  CStringT Mid(int iFirst) const;
  CStringT Mid(int iFirst, int nCount) const;
  CStringT Left(int nCount) const;
  CStringT Right(int nCount) const;
  CStringT SpanIncluding(PCXSTR pszCharSet) const;
  CStringT SpanExcluding(PCXSTR pszCharSet) const;

  // The C runtime's printf conversions (%s takes this string type's characters). An invalid
  // format leaves the string empty.
  void Format(PCXSTR pszFormat, ...);
  void Format(UINT nFormatID, ...);
  void FormatV(PCXSTR pszFormat, va_list args);
  void AppendFormat(PCXSTR pszFormat, ...);
  void AppendFormat(UINT nFormatID, ...);
  void AppendFormatV(PCXSTR pszFormat, va_list args);

  // From the current resource module (AfxGetResourceHandle); FALSE, the string unchanged, when
  // there is no such string.
  BOOL LoadString(UINT nID);
  BOOL LoadString(HINSTANCE hInstance, UINT nID);

  static int StringLength(PCXSTR psz) noexcept;

  friend CStringT operator+(const CStringT &a, const CStringT &b) { return Concat(a, b.GetString(), b.GetLength()); }
  friend CStringT operator+(const CStringT &a, PCXSTR b) { return Concat(a, b, StringLength(b)); }
  friend CStringT operator+(PCXSTR a, const CStringT &b) {
    CStringT s(a);
    s.Append(b);
    return s;
  }
  friend CStringT operator+(const CStringT &a, XCHAR b) { return Concat(a, &b, 1); }
  friend CStringT operator+(XCHAR a, const CStringT &b) {
    CStringT s(a);
    s.Append(b);
    return s;
  }
  friend bool operator==(const CStringT &a, const CStringT &b) { return a.Compare(b) == 0; }
  friend bool operator==(const CStringT &a, PCXSTR b) { return a.Compare(b) == 0; }
  friend bool operator<(const CStringT &a, const CStringT &b) { return a.Compare(b) < 0; }
  friend bool operator<(const CStringT &a, PCXSTR b) { return a.Compare(b) < 0; }
  friend bool operator<(PCXSTR a, const CStringT &b) { return b.Compare(a) > 0; }
  friend bool operator>(const CStringT &a, const CStringT &b) { return a.Compare(b) > 0; }
  friend bool operator>(const CStringT &a, PCXSTR b) { return a.Compare(b) > 0; }
  friend bool operator>(PCXSTR a, const CStringT &b) { return b.Compare(a) < 0; }
  friend bool operator<=(const CStringT &a, const CStringT &b) { return a.Compare(b) <= 0; }
  friend bool operator<=(const CStringT &a, PCXSTR b) { return a.Compare(b) <= 0; }
  friend bool operator<=(PCXSTR a, const CStringT &b) { return b.Compare(a) >= 0; }
  friend bool operator>=(const CStringT &a, const CStringT &b) { return a.Compare(b) >= 0; }
  friend bool operator>=(const CStringT &a, PCXSTR b) { return a.Compare(b) >= 0; }
  friend bool operator>=(PCXSTR a, const CStringT &b) { return b.Compare(a) <= 0; }

 private:
  CStringData *GetData() const noexcept { return reinterpret_cast<CStringData *>(m_pszData) - 1; }
  // Makes the buffer the string's own with room for nChars characters, keeping the content.
  void Reserve(int nChars);
  void SetLength(int nLength);
  bool Overlaps(PCXSTR psz) const;
  void FormatInto(bool append, PCXSTR pszFormat, va_list args);
  static CStringT Concat(const CStringT &a, PCXSTR b, int nb);
  void AssignOther(PCYSTR psz, int nLength);

  PXSTR m_pszData;
};

extern template class CStringT<WCHAR>;
extern template class CStringT<char>;

typedef CStringT<WCHAR> CStringW;
typedef CStringT<char> CStringA;
typedef CStringW CString;

static_assert(sizeof(CString) == sizeof(void *), "a string is one pointer");
