// COM object interfaces: IMalloc, IPersist, IPersistFile and the bind context's name.
#pragma once

#include "unknwn.h"

DEFINE_GUID(IID_IMalloc, 0x00000002, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IPersist, 0x0000010C, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IPersistFile, 0x0000010B, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

// The task allocator: the memory of CoTaskMemAlloc.
struct IMalloc : IUnknown {
  STDMETHOD_(void *, Alloc)(SIZE_T cb) PURE;
  STDMETHOD_(void *, Realloc)(void *pv, SIZE_T cb) PURE;
  STDMETHOD_(void, Free)(void *pv) PURE;
  STDMETHOD_(SIZE_T, GetSize)(void *pv) PURE;
  STDMETHOD_(int, DidAlloc)(void *pv) PURE;
  STDMETHOD_(void, HeapMinimize)() PURE;

 protected:
  ~IMalloc() = default;
};
typedef IMalloc *LPMALLOC;

struct IPersist : IUnknown {
  STDMETHOD(GetClassID)(CLSID *pClassID) PURE;

 protected:
  ~IPersist() = default;
};

struct IPersistFile : IPersist {
  STDMETHOD(IsDirty)() PURE;
  STDMETHOD(Load)(LPCOLESTR pszFileName, DWORD dwMode) PURE;
  STDMETHOD(Save)(LPCOLESTR pszFileName, BOOL fRemember) PURE;
  STDMETHOD(SaveCompleted)(LPCOLESTR pszFileName) PURE;
  STDMETHOD(GetCurFile)(LPOLESTR *ppszFileName) PURE;

 protected:
  ~IPersistFile() = default;
};

// Bind contexts are accepted by name only (callers pass NULL).
struct IBindCtx;
typedef IBindCtx *LPBC;

// STGM_* open modes of IPersistFile::Load.
#define STGM_READ 0x00000000L
#define STGM_WRITE 0x00000001L
#define STGM_READWRITE 0x00000002L
#define STGM_SHARE_DENY_NONE 0x00000040L
#define STGM_SHARE_DENY_READ 0x00000030L
#define STGM_SHARE_DENY_WRITE 0x00000020L
#define STGM_SHARE_EXCLUSIVE 0x00000010L
#define STGM_CREATE 0x00001000L
