// CStringT: storage, editing, searching, trimming and case of CString and CStringA.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "afxstr.h"
#include "string_private.h"

namespace {

// The shared empty string: header and a NUL, never written.
template <typename T>
struct NilString {
  CStringData header;
  T nul[4];
};
NilString<WCHAR> g_nilW = {{0, 0}, {0, 0, 0, 0}};
NilString<char> g_nilA = {{0, 0}, {0, 0, 0, 0}};

template <typename T>
T *NilChars();
template <>
WCHAR *NilChars<WCHAR>() {
  return g_nilW.nul;
}
template <>
char *NilChars<char>() {
  return g_nilA.nul;
}

// Longest string a buffer may hold: its size in bytes must fit an int.
constexpr int kMaxChars = (INT_MAX - 64) / 2;

template <typename T>
T *AllocateChars(int nChars) {
  if (nChars < 0 || nChars > kMaxChars) throw std::bad_alloc();
  void *block = std::malloc(sizeof(CStringData) + (static_cast<size_t>(nChars) + 1) * sizeof(T));
  if (!block) throw std::bad_alloc();
  auto *data = static_cast<CStringData *>(block);
  data->nDataLength = 0;
  data->nAllocLength = nChars;
  T *chars = reinterpret_cast<T *>(data + 1);
  chars[0] = 0;
  return chars;
}

}  // namespace

template <typename T>
int CStringT<T>::StringLength(PCXSTR psz) noexcept {
  return psz ? static_cast<int>(afxstr::Length(psz)) : 0;
}

template <typename T>
CStringT<T>::CStringT() noexcept : m_pszData(NilChars<T>()) {}

template <typename T>
CStringT<T>::CStringT(const CStringT &src) : m_pszData(NilChars<T>()) {
  SetString(src.GetString(), src.GetLength());
}

template <typename T>
CStringT<T>::CStringT(CStringT &&src) noexcept : m_pszData(src.m_pszData) {
  src.m_pszData = NilChars<T>();
}

template <typename T>
CStringT<T>::CStringT(PCXSTR psz) : m_pszData(NilChars<T>()) {
  if (psz && IS_INTRESOURCE(psz))
    LoadString(LOWORD(reinterpret_cast<ULONG_PTR>(psz)));
  else
    SetString(psz);
}

template <typename T>
CStringT<T>::CStringT(PCYSTR psz) : m_pszData(NilChars<T>()) {
  AssignOther(psz, psz ? static_cast<int>(afxstr::Length(psz)) : 0);
}

template <typename T>
CStringT<T>::CStringT(const CStringT<YCHAR> &src) : m_pszData(NilChars<T>()) {
  AssignOther(src.GetString(), src.GetLength());
}

template <typename T>
CStringT<T>::CStringT(PCXSTR pch, int nLength) : m_pszData(NilChars<T>()) {
  SetString(pch, nLength);
}

template <typename T>
CStringT<T>::CStringT(PCYSTR pch, int nLength) : m_pszData(NilChars<T>()) {
  AssignOther(pch, nLength);
}

template <typename T>
CStringT<T>::CStringT(XCHAR ch, int nRepeat) : m_pszData(NilChars<T>()) {
  if (nRepeat <= 0) return;
  Reserve(nRepeat);
  for (int i = 0; i < nRepeat; ++i) m_pszData[i] = ch;
  SetLength(nRepeat);
}

template <typename T>
CStringT<T>::~CStringT() {
  if (m_pszData != NilChars<T>()) std::free(GetData());
}

template <typename T>
CStringT<T> &CStringT<T>::operator=(const CStringT &src) {
  if (&src != this) SetString(src.GetString(), src.GetLength());
  return *this;
}

template <typename T>
CStringT<T> &CStringT<T>::operator=(CStringT &&src) noexcept {
  if (&src != this) {
    if (m_pszData != NilChars<T>()) std::free(GetData());
    m_pszData = src.m_pszData;
    src.m_pszData = NilChars<T>();
  }
  return *this;
}

template <typename T>
CStringT<T> &CStringT<T>::operator=(PCXSTR psz) {
  SetString(psz);
  return *this;
}

template <typename T>
CStringT<T> &CStringT<T>::operator=(PCYSTR psz) {
  AssignOther(psz, psz ? static_cast<int>(afxstr::Length(psz)) : 0);
  return *this;
}

template <typename T>
CStringT<T> &CStringT<T>::operator=(const CStringT<YCHAR> &src) {
  AssignOther(src.GetString(), src.GetLength());
  return *this;
}

template <typename T>
CStringT<T> &CStringT<T>::operator=(XCHAR ch) {
  SetString(&ch, 1);
  return *this;
}

template <typename T>
CStringT<T> &CStringT<T>::operator+=(const CStringT &str) {
  Append(str.GetString(), str.GetLength());
  return *this;
}

template <typename T>
CStringT<T> &CStringT<T>::operator+=(PCXSTR psz) {
  Append(psz);
  return *this;
}

template <typename T>
CStringT<T> &CStringT<T>::operator+=(PCYSTR psz) {
  Append(CStringT(psz));
  return *this;
}

template <typename T>
CStringT<T> &CStringT<T>::operator+=(XCHAR ch) {
  Append(&ch, 1);
  return *this;
}

template <typename T>
void CStringT<T>::AssignOther(PCYSTR psz, int nLength) {
  if (!psz || nLength <= 0) {
    Empty();
    return;
  }
  std::basic_string<T> converted = afxstr::Convert<T>(psz, nLength);
  SetString(converted.data(), static_cast<int>(converted.size()));
}

template <typename T>
void CStringT<T>::Reserve(int nChars) {
  CStringData *data = GetData();
  if (m_pszData != NilChars<T>() && data->nAllocLength >= nChars) return;
  int length = data->nDataLength;
  int grow = data->nAllocLength < kMaxChars / 2 ? data->nAllocLength + data->nAllocLength / 2 : kMaxChars;
  int capacity = nChars > grow ? nChars : grow;
  if (capacity < 15) capacity = 15;
  T *chars = AllocateChars<T>(capacity);
  std::memcpy(chars, m_pszData, (static_cast<size_t>(length) + 1) * sizeof(T));
  reinterpret_cast<CStringData *>(chars)[-1].nDataLength = length;
  if (m_pszData != NilChars<T>()) std::free(data);
  m_pszData = chars;
}

template <typename T>
void CStringT<T>::SetLength(int nLength) {
  if (m_pszData == NilChars<T>()) return;  // only ever length 0
  CStringData *data = GetData();
  if (nLength < 0) nLength = 0;
  if (nLength > data->nAllocLength) nLength = data->nAllocLength;
  data->nDataLength = nLength;
  m_pszData[nLength] = 0;
}

template <typename T>
bool CStringT<T>::Overlaps(PCXSTR psz) const {
  if (!psz || m_pszData == NilChars<T>()) return false;
  return psz >= m_pszData && psz <= m_pszData + GetData()->nAllocLength;
}

template <typename T>
void CStringT<T>::Empty() {
  if (m_pszData != NilChars<T>()) std::free(GetData());
  m_pszData = NilChars<T>();
}

template <typename T>
T CStringT<T>::GetAt(int iChar) const {
  if (iChar < 0 || iChar >= GetLength()) return 0;
  return m_pszData[iChar];
}

template <typename T>
void CStringT<T>::SetAt(int iChar, XCHAR ch) {
  if (iChar < 0 || iChar >= GetLength()) return;
  m_pszData[iChar] = ch;
}

template <typename T>
T *CStringT<T>::GetBuffer() {
  return GetBuffer(0);
}

template <typename T>
T *CStringT<T>::GetBuffer(int nMinBufferLength) {
  int need = nMinBufferLength > GetLength() ? nMinBufferLength : GetLength();
  Reserve(need);
  return m_pszData;
}

template <typename T>
T *CStringT<T>::GetBufferSetLength(int nLength) {
  if (nLength < 0) nLength = 0;
  Reserve(nLength);
  SetLength(nLength);
  return m_pszData;
}

template <typename T>
void CStringT<T>::ReleaseBuffer(int nNewLength) {
  if (m_pszData == NilChars<T>()) return;
  int capacity = GetData()->nAllocLength;
  if (nNewLength < 0) {
    nNewLength = 0;
    while (nNewLength < capacity && m_pszData[nNewLength]) ++nNewLength;
  }
  SetLength(nNewLength);
}

template <typename T>
void CStringT<T>::ReleaseBufferSetLength(int nNewLength) {
  ReleaseBuffer(nNewLength < 0 ? 0 : nNewLength);
}

template <typename T>
void CStringT<T>::Preallocate(int nLength) {
  if (nLength > 0) Reserve(nLength);
}

template <typename T>
void CStringT<T>::FreeExtra() {
  if (m_pszData == NilChars<T>()) return;
  if (GetLength() == 0) {
    Empty();
    return;
  }
  CStringT copy(m_pszData, GetLength());
  *this = static_cast<CStringT &&>(copy);
}

template <typename T>
void CStringT<T>::Truncate(int nNewLength) {
  if (nNewLength >= 0 && nNewLength < GetLength()) SetLength(nNewLength);
}

template <typename T>
void CStringT<T>::SetString(PCXSTR psz) {
  SetString(psz, StringLength(psz));
}

template <typename T>
void CStringT<T>::SetString(PCXSTR psz, int nLength) {
  if (!psz || nLength <= 0) {
    Empty();
    return;
  }
  if (Overlaps(psz)) {
    CStringT copy(std::basic_string<T>(psz, static_cast<size_t>(nLength)).c_str(), nLength);
    *this = static_cast<CStringT &&>(copy);
    return;
  }
  Reserve(nLength);
  std::memcpy(m_pszData, psz, static_cast<size_t>(nLength) * sizeof(T));
  SetLength(nLength);
}

template <typename T>
void CStringT<T>::Append(PCXSTR psz) {
  Append(psz, StringLength(psz));
}

template <typename T>
void CStringT<T>::Append(PCXSTR psz, int nLength) {
  if (!psz || nLength <= 0) return;
  if (Overlaps(psz)) {
    std::basic_string<T> copy(psz, static_cast<size_t>(nLength));
    Append(copy.data(), nLength);
    return;
  }
  int old = GetLength();
  if (nLength > kMaxChars - old) throw std::bad_alloc();
  Reserve(old + nLength);
  std::memcpy(m_pszData + old, psz, static_cast<size_t>(nLength) * sizeof(T));
  SetLength(old + nLength);
}

template <typename T>
CStringT<T> CStringT<T>::Concat(const CStringT &a, PCXSTR b, int nb) {
  CStringT s;
  s.Reserve(a.GetLength() + (nb > 0 ? nb : 0));
  s.Append(a.GetString(), a.GetLength());
  s.Append(b, nb);
  return s;
}

template <typename T>
int CStringT<T>::Compare(PCXSTR psz) const {
  return afxstr::Compare(m_pszData, psz ? psz : NilChars<T>());
}

template <typename T>
int CStringT<T>::CompareNoCase(PCXSTR psz) const {
  return afxstr::CompareNoCase(m_pszData, psz ? psz : NilChars<T>());
}

template <typename T>
int CStringT<T>::Delete(int iIndex, int nCount) {
  if (iIndex < 0) iIndex = 0;
  if (nCount < 0) nCount = 0;
  int length = GetLength();
  if (iIndex >= length) return length;
  if (nCount > length - iIndex) nCount = length - iIndex;
  if (nCount > 0) {
    std::memmove(m_pszData + iIndex, m_pszData + iIndex + nCount,
                 static_cast<size_t>(length - iIndex - nCount) * sizeof(T));
    SetLength(length - nCount);
  }
  return GetLength();
}

template <typename T>
int CStringT<T>::Insert(int iIndex, XCHAR ch) {
  return Insert(iIndex, CStringT(ch).GetString());
}

template <typename T>
int CStringT<T>::Insert(int iIndex, PCXSTR psz) {
  int length = GetLength();
  if (iIndex < 0) iIndex = 0;
  if (iIndex > length) iIndex = length;
  int n = StringLength(psz);
  if (n == 0) return length;
  std::basic_string<T> insert(psz, static_cast<size_t>(n));
  if (n > kMaxChars - length) throw std::bad_alloc();
  Reserve(length + n);
  std::memmove(m_pszData + iIndex + n, m_pszData + iIndex, static_cast<size_t>(length - iIndex) * sizeof(T));
  std::memcpy(m_pszData + iIndex, insert.data(), static_cast<size_t>(n) * sizeof(T));
  SetLength(length + n);
  return GetLength();
}

template <typename T>
int CStringT<T>::Replace(XCHAR chOld, XCHAR chNew) {
  if (chOld == chNew) return 0;
  int count = 0;
  for (int i = 0; i < GetLength(); ++i)
    if (m_pszData[i] == chOld) {
      m_pszData[i] = chNew;
      ++count;
    }
  return count;
}

template <typename T>
int CStringT<T>::Replace(PCXSTR pszOld, PCXSTR pszNew) {
  int nOld = StringLength(pszOld);
  if (nOld == 0) return 0;
  int nNew = StringLength(pszNew);
  std::basic_string<T> result;
  int count = 0;
  int i = 0;
  const int length = GetLength();
  while (i < length) {
    if (i + nOld <= length && std::memcmp(m_pszData + i, pszOld, static_cast<size_t>(nOld) * sizeof(T)) == 0) {
      if (nNew) result.append(pszNew, static_cast<size_t>(nNew));
      i += nOld;
      ++count;
    } else {
      result.push_back(m_pszData[i++]);
    }
  }
  if (count) SetString(result.data(), static_cast<int>(result.size()));
  return count;
}

template <typename T>
int CStringT<T>::Remove(XCHAR chRemove) {
  int length = GetLength();
  int out = 0;
  for (int i = 0; i < length; ++i)
    if (m_pszData[i] != chRemove) m_pszData[out++] = m_pszData[i];
  if (out != length) SetLength(out);
  return length - out;
}

template <typename T>
CStringT<T> CStringT<T>::Tokenize(PCXSTR pszTokens, int &iStart) const {
  if (iStart < 0) {
    iStart = -1;
    return CStringT();
  }
  const int length = GetLength();
  if (!pszTokens || !*pszTokens) {
    // As the framework does: the rest of the string, and iStart stays where it is.
    if (iStart < length) return CStringT(m_pszData + iStart, length - iStart);
  } else if (iStart < length) {
    int including = static_cast<int>(afxstr::SpanIncluding(m_pszData + iStart, pszTokens));
    if (iStart + including < length) {
      int from = iStart + including;
      int excluding = static_cast<int>(afxstr::SpanExcluding(m_pszData + from, pszTokens));
      iStart = from + excluding + 1;
      return Mid(from, excluding);
    }
  }
  iStart = -1;
  return CStringT();
}

template <typename T>
int CStringT<T>::Find(XCHAR ch, int iStart) const {
  int length = GetLength();
  if (iStart < 0 || iStart >= length) return -1;
  for (int i = iStart; i < length; ++i)
    if (m_pszData[i] == ch) return i;
  return -1;
}

template <typename T>
int CStringT<T>::Find(PCXSTR pszSub, int iStart) const {
  if (!pszSub || iStart < 0 || iStart > GetLength()) return -1;
  const T *found = afxstr::FindString(m_pszData + iStart, pszSub);
  return found ? static_cast<int>(found - m_pszData) : -1;
}

template <typename T>
int CStringT<T>::FindOneOf(PCXSTR pszCharSet) const {
  if (!pszCharSet) return -1;
  for (int i = 0; i < GetLength(); ++i)
    for (PCXSTR p = pszCharSet; *p; ++p)
      if (m_pszData[i] == *p) return i;
  return -1;
}

template <typename T>
int CStringT<T>::ReverseFind(XCHAR ch) const {
  for (int i = GetLength() - 1; i >= 0; --i)
    if (m_pszData[i] == ch) return i;
  return -1;
}

template <typename T>
CStringT<T> &CStringT<T>::MakeUpper() {
  for (int i = 0; i < GetLength(); ++i) m_pszData[i] = afxstr::Upper(m_pszData[i]);
  return *this;
}

template <typename T>
CStringT<T> &CStringT<T>::MakeLower() {
  for (int i = 0; i < GetLength(); ++i) m_pszData[i] = afxstr::Lower(m_pszData[i]);
  return *this;
}

template <typename T>
CStringT<T> &CStringT<T>::MakeReverse() {
  for (int i = 0, j = GetLength() - 1; i < j; ++i, --j) {
    T c = m_pszData[i];
    m_pszData[i] = m_pszData[j];
    m_pszData[j] = c;
  }
  return *this;
}

namespace {

template <typename T>
bool InSet(T c, const T *set) {
  for (; *set; ++set)
    if (*set == c) return true;
  return false;
}

}  // namespace

template <typename T>
CStringT<T> &CStringT<T>::TrimLeft() {
  int n = 0;
  while (n < GetLength() && afxstr::IsSpace(m_pszData[n])) ++n;
  Delete(0, n);
  return *this;
}

template <typename T>
CStringT<T> &CStringT<T>::TrimLeft(XCHAR chTarget) {
  int n = 0;
  while (n < GetLength() && m_pszData[n] == chTarget) ++n;
  Delete(0, n);
  return *this;
}

template <typename T>
CStringT<T> &CStringT<T>::TrimLeft(PCXSTR pszTargets) {
  if (!pszTargets || !*pszTargets) return *this;
  int n = 0;
  while (n < GetLength() && InSet(m_pszData[n], pszTargets)) ++n;
  Delete(0, n);
  return *this;
}

template <typename T>
CStringT<T> &CStringT<T>::TrimRight() {
  int n = GetLength();
  while (n > 0 && afxstr::IsSpace(m_pszData[n - 1])) --n;
  Truncate(n);
  return *this;
}

template <typename T>
CStringT<T> &CStringT<T>::TrimRight(XCHAR chTarget) {
  int n = GetLength();
  while (n > 0 && m_pszData[n - 1] == chTarget) --n;
  Truncate(n);
  return *this;
}

template <typename T>
CStringT<T> &CStringT<T>::TrimRight(PCXSTR pszTargets) {
  if (!pszTargets || !*pszTargets) return *this;
  int n = GetLength();
  while (n > 0 && InSet(m_pszData[n - 1], pszTargets)) --n;
  Truncate(n);
  return *this;
}

template <typename T>
CStringT<T> &CStringT<T>::Trim() {
  return TrimRight().TrimLeft();
}

template <typename T>
CStringT<T> &CStringT<T>::Trim(XCHAR chTarget) {
  return TrimRight(chTarget).TrimLeft(chTarget);
}

template <typename T>
CStringT<T> &CStringT<T>::Trim(PCXSTR pszTargets) {
  return TrimRight(pszTargets).TrimLeft(pszTargets);
}

template <typename T>
CStringT<T> CStringT<T>::Mid(int iFirst) const {
  return Mid(iFirst, GetLength() - iFirst);
}

template <typename T>
CStringT<T> CStringT<T>::Mid(int iFirst, int nCount) const {
  if (iFirst < 0) iFirst = 0;
  if (nCount < 0) nCount = 0;
  int length = GetLength();
  if (iFirst > length) return CStringT();
  if (nCount > length - iFirst) nCount = length - iFirst;
  return CStringT(m_pszData + iFirst, nCount);
}

template <typename T>
CStringT<T> CStringT<T>::Left(int nCount) const {
  if (nCount < 0) nCount = 0;
  if (nCount >= GetLength()) return *this;
  return CStringT(m_pszData, nCount);
}

template <typename T>
CStringT<T> CStringT<T>::Right(int nCount) const {
  if (nCount < 0) nCount = 0;
  int length = GetLength();
  if (nCount >= length) return *this;
  return CStringT(m_pszData + length - nCount, nCount);
}

template <typename T>
CStringT<T> CStringT<T>::SpanIncluding(PCXSTR pszCharSet) const {
  if (!pszCharSet) return CStringT();
  return Left(static_cast<int>(afxstr::SpanIncluding(m_pszData, pszCharSet)));
}

template <typename T>
CStringT<T> CStringT<T>::SpanExcluding(PCXSTR pszCharSet) const {
  if (!pszCharSet) return *this;
  return Left(static_cast<int>(afxstr::SpanExcluding(m_pszData, pszCharSet)));
}

template class CStringT<WCHAR>;
template class CStringT<char>;
