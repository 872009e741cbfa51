// The framework's collections of fixed element types: CStringArray, CPtrArray, CStringList,
// CMapStringToPtr and their relatives.
#pragma once

#include "afxtempl.h"

class CStringArray : public CArray<CString, LPCTSTR> {};
class CPtrArray : public CArray<void *, void *> {};
class CObArray : public CArray<CObject *, CObject *> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CUIntArray : public CArray<UINT, UINT> {};
class CWordArray : public CArray<WORD, WORD> {};
class CByteArray : public CArray<BYTE, BYTE> {};

class CStringList : public CList<CString, LPCTSTR> {
 public:
  explicit CStringList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};
class CPtrList : public CList<void *, void *> {
 public:
  explicit CPtrList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};
class CObList : public CList<CObject *, CObject *> {
 public:
  explicit CObList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};

#define AFX_DECLARE_MAP(name, KEY, ARG_KEY, VALUE, ARG_VALUE)           \
  class name : public CMap<KEY, ARG_KEY, VALUE, ARG_VALUE> {            \
   public:                                                              \
    explicit name(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}        \
  };
AFX_DECLARE_MAP(CMapStringToPtr, CString, LPCTSTR, void *, void *)
AFX_DECLARE_MAP(CMapStringToOb, CString, LPCTSTR, CObject *, CObject *)
AFX_DECLARE_MAP(CMapStringToString, CString, LPCTSTR, CString, LPCTSTR)
AFX_DECLARE_MAP(CMapPtrToPtr, void *, void *, void *, void *)
AFX_DECLARE_MAP(CMapPtrToWord, void *, void *, WORD, WORD)
AFX_DECLARE_MAP(CMapWordToPtr, WORD, WORD, void *, void *)
AFX_DECLARE_MAP(CMapWordToOb, WORD, WORD, CObject *, CObject *)
#undef AFX_DECLARE_MAP
