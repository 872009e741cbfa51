// The framework's collection templates: CArray, CList and CMap.
#pragma once

#include <cstring>
#include <vector>

#include "afx.h"

struct __POSITION {};
typedef __POSITION *POSITION;
#define BEFORE_START_POSITION ((POSITION)-1L)

// Hash of a map key: the pointer or number shifted as the framework does; strings by their
// characters.
template <class ARG_KEY>
inline UINT AFXAPI HashKey(ARG_KEY key) {
  return static_cast<UINT>(static_cast<DWORD_PTR>(key) >> 4);
}
template <>
inline UINT AFXAPI HashKey<LPCWSTR>(LPCWSTR key) {
  UINT nHash = 0;
  if (key)
    while (*key) nHash = (nHash << 5) + nHash + *key++;
  return nHash;
}
template <>
inline UINT AFXAPI HashKey<LPCSTR>(LPCSTR key) {
  UINT nHash = 0;
  if (key)
    while (*key) nHash = (nHash << 5) + nHash + static_cast<unsigned char>(*key++);
  return nHash;
}
template <>
inline UINT AFXAPI HashKey<const CStringW &>(const CStringW &key) {
  return HashKey<LPCWSTR>(key.GetString());
}
template <>
inline UINT AFXAPI HashKey<const CStringA &>(const CStringA &key) {
  return HashKey<LPCSTR>(key.GetString());
}

template <class TYPE, class ARG_TYPE>
inline BOOL AFXAPI CompareElements(const TYPE *pElement1, const ARG_TYPE *pElement2) {
  return *pElement1 == *pElement2;
}

// A growable array. GetAt and SetAt outside the array throw CInvalidArgException; operator[]
// and ElementAt do the same.
template <class TYPE, class ARG_TYPE = const TYPE &>
class CArray : public CObject {
 public:
  CArray() : m_nGrowBy(-1) {}
  ~CArray() override {}

  INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  BOOL IsEmpty() const { return m_data.empty(); }
  INT_PTR GetUpperBound() const { return GetSize() - 1; }
  void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1) {
    if (nNewSize < 0) AfxThrowInvalidArgException();
    if (nGrowBy >= 0) m_nGrowBy = nGrowBy;
    m_data.resize(static_cast<size_t>(nNewSize));
  }
  void FreeExtra() { m_data.shrink_to_fit(); }
  void RemoveAll() { m_data.clear(); }

  const TYPE &GetAt(INT_PTR nIndex) const { return m_data[Check(nIndex)]; }
  TYPE &GetAt(INT_PTR nIndex) { return m_data[Check(nIndex)]; }
  void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_data[Check(nIndex)] = newElement; }
  const TYPE &ElementAt(INT_PTR nIndex) const { return GetAt(nIndex); }
  TYPE &ElementAt(INT_PTR nIndex) { return GetAt(nIndex); }
  const TYPE *GetData() const { return m_data.data(); }
  TYPE *GetData() { return m_data.data(); }
  const TYPE &operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
  TYPE &operator[](INT_PTR nIndex) { return GetAt(nIndex); }

  void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement) {
    if (nIndex < 0) AfxThrowInvalidArgException();
    if (nIndex >= GetSize()) m_data.resize(static_cast<size_t>(nIndex) + 1);
    m_data[static_cast<size_t>(nIndex)] = newElement;
  }
  INT_PTR Add(ARG_TYPE newElement) {
    m_data.push_back(TYPE(newElement));
    return GetSize() - 1;
  }
  INT_PTR Append(const CArray &src) {
    INT_PTR old = GetSize();
    if (&src == this) {
      std::vector<TYPE> copy(src.m_data);
      m_data.insert(m_data.end(), copy.begin(), copy.end());
    } else {
      m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
    }
    return old;
  }
  void Copy(const CArray &src) {
    if (&src != this) m_data = src.m_data;
  }
  void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1) {
    if (nIndex < 0 || nCount < 0) AfxThrowInvalidArgException();
    TYPE value(newElement);
    if (nIndex > GetSize()) m_data.resize(static_cast<size_t>(nIndex));
    m_data.insert(m_data.begin() + nIndex, static_cast<size_t>(nCount), value);
  }
  void InsertAt(INT_PTR nStartIndex, CArray *pNewArray) {
    if (!pNewArray || nStartIndex < 0) AfxThrowInvalidArgException();
    std::vector<TYPE> copy(pNewArray->m_data);
    if (nStartIndex > GetSize()) m_data.resize(static_cast<size_t>(nStartIndex));
    m_data.insert(m_data.begin() + nStartIndex, copy.begin(), copy.end());
  }
  void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1) {
    if (nIndex < 0 || nCount < 0 || nIndex + nCount > GetSize()) AfxThrowInvalidArgException();
    m_data.erase(m_data.begin() + nIndex, m_data.begin() + nIndex + nCount);
  }

 protected:
  size_t Check(INT_PTR nIndex) const {
    if (nIndex < 0 || nIndex >= GetSize()) AfxThrowInvalidArgException();
    return static_cast<size_t>(nIndex);
  }
  std::vector<TYPE> m_data;
  INT_PTR m_nGrowBy;
};

// A doubly linked list walked by POSITION.
template <class TYPE, class ARG_TYPE = const TYPE &>
class CList : public CObject {
  struct CNode : __POSITION {
    CNode *pNext;
    CNode *pPrev;
    TYPE data;
    explicit CNode(ARG_TYPE value) : pNext(nullptr), pPrev(nullptr), data(value) {}
  };

 public:
  explicit CList(INT_PTR nBlockSize = 10) : m_pNodeHead(nullptr), m_pNodeTail(nullptr), m_nCount(0) { (void)nBlockSize; }
  ~CList() override { RemoveAll(); }

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  TYPE &GetHead() { return Node(m_pNodeHead)->data; }
  const TYPE &GetHead() const { return Node(m_pNodeHead)->data; }
  TYPE &GetTail() { return Node(m_pNodeTail)->data; }
  const TYPE &GetTail() const { return Node(m_pNodeTail)->data; }

  TYPE RemoveHead() {
    CNode *node = Node(m_pNodeHead);
    TYPE value = node->data;
    Unlink(node);
    return value;
  }
  TYPE RemoveTail() {
    CNode *node = Node(m_pNodeTail);
    TYPE value = node->data;
    Unlink(node);
    return value;
  }
  POSITION AddHead(ARG_TYPE newElement) { return InsertBefore(nullptr, newElement); }
  POSITION AddTail(ARG_TYPE newElement) { return InsertAfter(nullptr, newElement); }
  void AddHead(CList *pNewList) {
    for (POSITION pos = pNewList->GetTailPosition(); pos;) AddHead(pNewList->GetPrev(pos));
  }
  void AddTail(CList *pNewList) {
    for (POSITION pos = pNewList->GetHeadPosition(); pos;) AddTail(pNewList->GetNext(pos));
  }
  void RemoveAll() {
    while (m_pNodeHead) Unlink(m_pNodeHead);
  }

  POSITION GetHeadPosition() const { return m_pNodeHead; }
  POSITION GetTailPosition() const { return m_pNodeTail; }
  TYPE &GetNext(POSITION &rPosition) {
    CNode *node = Node(rPosition);
    rPosition = node->pNext;
    return node->data;
  }
  const TYPE &GetNext(POSITION &rPosition) const {
    CNode *node = Node(rPosition);
    rPosition = node->pNext;
    return node->data;
  }
  TYPE &GetPrev(POSITION &rPosition) {
    CNode *node = Node(rPosition);
    rPosition = node->pPrev;
    return node->data;
  }
  const TYPE &GetPrev(POSITION &rPosition) const {
    CNode *node = Node(rPosition);
    rPosition = node->pPrev;
    return node->data;
  }
  TYPE &GetAt(POSITION position) { return Node(position)->data; }
  const TYPE &GetAt(POSITION position) const { return Node(position)->data; }
  void SetAt(POSITION pos, ARG_TYPE newElement) { Node(pos)->data = newElement; }
  void RemoveAt(POSITION position) { Unlink(Node(position)); }

  // Null inserts at the head (InsertBefore) or the tail (InsertAfter).
  POSITION InsertBefore(POSITION position, ARG_TYPE newElement) {
    CNode *next = position ? Node(position) : m_pNodeHead;
    CNode *node = new CNode(newElement);
    Link(node, next ? next->pPrev : nullptr, next);
    return node;
  }
  POSITION InsertAfter(POSITION position, ARG_TYPE newElement) {
    CNode *prev = position ? Node(position) : m_pNodeTail;
    CNode *node = new CNode(newElement);
    Link(node, prev, prev ? prev->pNext : nullptr);
    return node;
  }

  POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const {
    TYPE value(searchValue);
    CNode *node = startAfter ? Node(startAfter)->pNext : m_pNodeHead;
    for (; node; node = node->pNext)
      if (CompareElements<TYPE, TYPE>(&node->data, &value)) return node;
    return nullptr;
  }
  POSITION FindIndex(INT_PTR nIndex) const {
    if (nIndex < 0 || nIndex >= m_nCount) return nullptr;
    CNode *node = m_pNodeHead;
    while (nIndex--) node = node->pNext;
    return node;
  }

 protected:
  CNode *Node(POSITION position) const {
    if (!position || position == BEFORE_START_POSITION) AfxThrowInvalidArgException();
    return static_cast<CNode *>(position);
  }
  void Link(CNode *node, CNode *prev, CNode *next) {
    node->pPrev = prev;
    node->pNext = next;
    if (prev)
      prev->pNext = node;
    else
      m_pNodeHead = node;
    if (next)
      next->pPrev = node;
    else
      m_pNodeTail = node;
    ++m_nCount;
  }
  void Unlink(CNode *node) {
    if (node->pPrev)
      node->pPrev->pNext = node->pNext;
    else
      m_pNodeHead = node->pNext;
    if (node->pNext)
      node->pNext->pPrev = node->pPrev;
    else
      m_pNodeTail = node->pPrev;
    --m_nCount;
    delete node;
  }

  CNode *m_pNodeHead;
  CNode *m_pNodeTail;
  INT_PTR m_nCount;
};

// A hash map; an entry is new'ed at the head of its bucket, and GetStartPosition/GetNextAssoc
// walk the buckets in order, as the framework's map does.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
 protected:
  struct CAssoc : __POSITION {
    CAssoc *pNext;
    UINT nHashValue;
    KEY key;
    VALUE value;
    explicit CAssoc(ARG_KEY k) : pNext(nullptr), nHashValue(0), key(k), value() {}
  };

 public:
  explicit CMap(INT_PTR nBlockSize = 10) : m_nHashTableSize(17), m_nCount(0), m_nBlockSize(nBlockSize) {}
  ~CMap() override { RemoveAll(); }

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }
  UINT GetHashTableSize() const { return m_nHashTableSize; }

  BOOL Lookup(ARG_KEY key, VALUE &rValue) const {
    UINT nHash;
    CAssoc *assoc = GetAssocAt(key, nHash);
    if (!assoc) return FALSE;
    rValue = assoc->value;
    return TRUE;
  }
  VALUE &operator[](ARG_KEY key) {
    UINT nHash;
    CAssoc *assoc = GetAssocAt(key, nHash);
    if (!assoc) {
      if (m_table.empty()) m_table.assign(m_nHashTableSize, nullptr);
      assoc = new CAssoc(key);
      assoc->nHashValue = nHash;
      assoc->pNext = m_table[nHash];
      m_table[nHash] = assoc;
      ++m_nCount;
    }
    return assoc->value;
  }
  void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
  BOOL RemoveKey(ARG_KEY key) {
    if (m_table.empty()) return FALSE;
    UINT nHash = HashKey<ARG_KEY>(key) % m_nHashTableSize;
    for (CAssoc **link = &m_table[nHash]; *link; link = &(*link)->pNext)
      if (CompareElements(&(*link)->key, &key)) {
        CAssoc *gone = *link;
        *link = gone->pNext;
        delete gone;
        --m_nCount;
        return TRUE;
      }
    return FALSE;
  }
  void RemoveAll() {
    for (CAssoc *&head : m_table)
      while (head) {
        CAssoc *next = head->pNext;
        delete head;
        head = next;
      }
    m_table.clear();
    m_nCount = 0;
  }
  // Takes effect while the map is empty.
  void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE) {
    if (m_nCount || hashSize == 0) return;
    RemoveAll();
    m_nHashTableSize = hashSize;
    if (bAllocNow) m_table.assign(m_nHashTableSize, nullptr);
  }

  POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }
  void GetNextAssoc(POSITION &rNextPosition, KEY &rKey, VALUE &rValue) const {
    CAssoc *assoc = static_cast<CAssoc *>(rNextPosition);
    if (!assoc) AfxThrowInvalidArgException();
    if (rNextPosition == BEFORE_START_POSITION) assoc = FirstFrom(0);
    if (!assoc) AfxThrowInvalidArgException();
    rKey = assoc->key;
    rValue = assoc->value;
    CAssoc *next = assoc->pNext ? assoc->pNext : FirstFrom(assoc->nHashValue + 1);
    rNextPosition = next;
  }

 protected:
  CAssoc *FirstFrom(UINT bucket) const {
    for (UINT b = bucket; b < m_table.size(); ++b)
      if (m_table[b]) return m_table[b];
    return nullptr;
  }
  CAssoc *GetAssocAt(ARG_KEY key, UINT &nHash) const {
    nHash = HashKey<ARG_KEY>(key) % m_nHashTableSize;
    if (m_table.empty()) return nullptr;
    for (CAssoc *assoc = m_table[nHash]; assoc; assoc = assoc->pNext)
      if (CompareElements(&assoc->key, &key)) return assoc;
    return nullptr;
  }

  std::vector<CAssoc *> m_table;
  UINT m_nHashTableSize;
  INT_PTR m_nCount;
  INT_PTR m_nBlockSize;
};
