// The framework's core: CObject and run-time classes, exceptions, module state, CFileFind.
#pragma once

#include <new>

#include "windows.h"
#include "afxstr.h"

#define AFXAPI
#define AFX_CDECL
#define AFX_INLINE inline
#define AFX_STATIC static
#define AFX_STATIC_DATA static
#define AFX_COMDAT
#define AFX_API
#define AFX_NOVTABLE
#define afx_msg
#define AFX_MSG_CALL

// Checks of the framework's debug build: nothing in this one, VERIFY still evaluates.
#define ASSERT(f) ((void)0)
#define VERIFY(f) ((void)(f))
#define ASSERT_VALID(p) ((void)0)
#define ASSERT_KINDOF(class_name, object) ((void)0)
#define ASSERT_POINTER(p, type) ((void)0)
#define UNUSED(x) (void)(x)
#define UNUSED_ALWAYS(x) (void)(x)
#define DEBUG_ONLY(f) ((void)0)
#define ENSURE(cond) \
  do {                 \
    if (!(cond)) AfxThrowInvalidArgException(); \
  } while (0)
#define ENSURE_ARG(cond) ENSURE(cond)
// TRACE writes to the debugger output in every build.
void AFX_CDECL AfxTrace(LPCTSTR lpszFormat, ...);
#define TRACE AfxTrace
#define TRACE0(sz) AfxTrace(_T("%s"), _T(sz))
#define TRACE1(sz, p1) AfxTrace(_T(sz), p1)
#define TRACE2(sz, p1, p2) AfxTrace(_T(sz), p1, p2)
#define TRACE3(sz, p1, p2, p3) AfxTrace(_T(sz), p1, p2, p3)

class CObject;
class CArchive;
class CWinApp;
class CWinThread;
class CWnd;
struct CRuntimeClass;
struct AFX_CLASSINIT;

struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;  // 0xFFFF: not serializable
  CObject *(PASCAL *m_pfnCreateObject)();  // null: not dynamically creatable
  CRuntimeClass *(PASCAL *m_pfnGetBaseClass)();
  CRuntimeClass *m_pNextClass;
  const AFX_CLASSINIT *m_pClassInit;

  // A new object of this class, or null when the class is not creatable or creation failed.
  CObject *CreateObject();
  BOOL IsDerivedFrom(const CRuntimeClass *pBaseClass) const;
  // A class declared with DECLARE_DYNAMIC, DYNCREATE or SERIAL by its name; the calling module's
  // classes come first.
  static CRuntimeClass *PASCAL FromName(LPCSTR lpszClassName);
  static CRuntimeClass *PASCAL FromName(LPCWSTR lpszClassName);
  static CObject *PASCAL CreateObject(LPCSTR lpszClassName);
  static CObject *PASCAL CreateObject(LPCWSTR lpszClassName);
};

// Enters a class into the list FromName searches, and takes it out when the module unloads.
struct AFX_CLASSINIT {
  explicit AFX_CLASSINIT(CRuntimeClass *pNewClass);
  ~AFX_CLASSINIT();
  AFX_CLASSINIT(const AFX_CLASSINIT &) = delete;
  AFX_CLASSINIT &operator=(const AFX_CLASSINIT &) = delete;
  CRuntimeClass *m_pClass;
};

#define RUNTIME_CLASS(class_name) (const_cast<CRuntimeClass *>(&class_name::class##class_name))

class CObject {
 public:
  virtual CRuntimeClass *GetRuntimeClass() const;
  virtual ~CObject() = 0;
  virtual void Serialize(CArchive &ar);

  BOOL IsSerializable() const;
  BOOL IsKindOf(const CRuntimeClass *pClass) const;

  static const CRuntimeClass classCObject;
  static CRuntimeClass *PASCAL _GetBaseClass();
  static CRuntimeClass *PASCAL GetThisClass();

 protected:
  CObject() {}

 private:
  CObject(const CObject &) = delete;
  void operator=(const CObject &) = delete;
};

#define DECLARE_DYNAMIC(class_name)                   \
 public:                                              \
  static const CRuntimeClass class##class_name;       \
  static CRuntimeClass *PASCAL _GetBaseClass();       \
  [[maybe_unused]] static CRuntimeClass *PASCAL GetThisClass(); \
  virtual CRuntimeClass *GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject *PASCAL CreateObject();

#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

#define IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                              \
  CRuntimeClass *PASCAL class_name::_GetBaseClass() { return RUNTIME_CLASS(base_class_name); }            \
  const CRuntimeClass class_name::class##class_name = {#class_name,                                      \
                                                       static_cast<int>(sizeof(class class_name)),       \
                                                       wSchema,                                           \
                                                       pfnNew,                                            \
                                                       &class_name::_GetBaseClass,                        \
                                                       nullptr,                                           \
                                                       nullptr};                                          \
  CRuntimeClass *PASCAL class_name::GetThisClass() { return RUNTIME_CLASS(class_name); }                  \
  CRuntimeClass *class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }                \
  static const AFX_CLASSINIT afxClassInit_##class_name(RUNTIME_CLASS(class_name));

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                  \
  CObject *PASCAL class_name::CreateObject() { return new class_name; }   \
  IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)            \
  CObject *PASCAL class_name::CreateObject() { return new class_name; }   \
  IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject)

// The object as a pointer to class_name when it is one (by run-time class), else null.
CObject *AFXAPI AfxDynamicDownCast(CRuntimeClass *pClass, CObject *pObject);
#define DYNAMIC_DOWNCAST(class_name, object) \
  (static_cast<class_name *>(AfxDynamicDownCast(RUNTIME_CLASS(class_name), object)))
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name *>(object))

//
// Exceptions: thrown as pointers and deleted with Delete().
//
class CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}
  ~CException() override {}
  void Delete();
  virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const;
  virtual int ReportError(UINT nType = MB_OK, UINT nMessageID = 0) const;

  BOOL m_bAutoDelete;
};

class CMemoryException : public CException {
  DECLARE_DYNAMIC(CMemoryException)
 public:
  CMemoryException() : CException(TRUE) {}
  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
};

class CNotSupportedException : public CException {
  DECLARE_DYNAMIC(CNotSupportedException)
 public:
  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
};

class CInvalidArgException : public CException {
  DECLARE_DYNAMIC(CInvalidArgException)
 public:
  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
};

// Thrown after the user has been told what went wrong (a failed data exchange).
class CUserException : public CException {
  DECLARE_DYNAMIC(CUserException)
};

[[noreturn]] void AFXAPI AfxThrowMemoryException();
[[noreturn]] void AFXAPI AfxThrowNotSupportedException();
[[noreturn]] void AFXAPI AfxThrowInvalidArgException();
[[noreturn]] void AFXAPI AfxThrowUserException();

// Deletes the exception a CATCH block caught when the block is left, unless it was thrown again.
struct AFX_EXCEPTION_LINK {
  AFX_EXCEPTION_LINK() = default;
  ~AFX_EXCEPTION_LINK() {
    if (m_pException) m_pException->Delete();
  }
  AFX_EXCEPTION_LINK(const AFX_EXCEPTION_LINK &) = delete;
  AFX_EXCEPTION_LINK &operator=(const AFX_EXCEPTION_LINK &) = delete;
  CException *m_pException = nullptr;
};

#define TRY                           \
  {                                   \
    AFX_EXCEPTION_LINK _afxExceptionLink; \
    try {
#define CATCH(class_name, e)         \
  }                                  \
  catch (class_name * e) {           \
    _afxExceptionLink.m_pException = e;
#define AND_CATCH(class_name, e) CATCH(class_name, e)
#define END_CATCH \
  }               \
  }
#define CATCH_ALL(e)     \
  }                      \
  catch (CException * e) { \
    {                    \
      _afxExceptionLink.m_pException = e;
#define AND_CATCH_ALL(e)  \
  }                       \
  }                       \
  catch (CException * e) { \
    {                     \
      _afxExceptionLink.m_pException = e;
#define END_CATCH_ALL \
  }                   \
  }                   \
  }
#define END_TRY           \
  }                       \
  catch (CException * e) { \
    _afxExceptionLink.m_pException = e; \
  }                       \
  }
#define THROW(e) throw e
#define THROW_LAST() \
  do {               \
    _afxExceptionLink.m_pException = nullptr; \
    throw;           \
  } while (0)

//
// Module state: what AfxGetApp, AfxGetInstanceHandle and AfxGetResourceHandle answer. Every
// module (the program and each DLL built on the framework) has its own; a thread works with one
// at a time: the program's, until AFX_MANAGE_STATE switches it (at a DLL's entry points). A
// window's messages are handled with the state of the module that created or subclassed it, and
// a DLL's DllMain (InitInstance, ExitInstance) runs with the DLL's.
//
struct AFX_MODULE_STATE {
  CWinApp *m_pCurrentWinApp;
  HINSTANCE m_hCurrentInstanceHandle;
  HINSTANCE m_hCurrentResourceHandle;
  LPCTSTR m_lpszCurrentAppName;
  BOOL m_bDLL;
  HMODULE m_hModule;     // the module this state belongs to
  BOOL m_bInstanceOpen;  // a DLL's InitInstance succeeded and ExitInstance is still to come
};

AFX_MODULE_STATE *AFXAPI AfxGetModuleState();
AFX_MODULE_STATE *AFXAPI AfxGetAppModuleState();
// Makes |pNewState| the calling thread's module state; returns the one it replaces.
AFX_MODULE_STATE *AFXAPI AfxSetModuleState(AFX_MODULE_STATE *pNewState);
// The state of the module |hModule|, made on first use.
AFX_MODULE_STATE *AFXAPI AfxGetModuleStateOf(HMODULE hModule);
// The state of the module whose code or data holds |address| (the program's when none does).
AFX_MODULE_STATE *AFXAPI AfxGetModuleStateFromAddress(const void *address);

// The state of the module this is compiled into.
static inline AFX_MODULE_STATE *AfxGetStaticModuleState() {
  static const char anchor = 0;
  static AFX_MODULE_STATE *const state = AfxGetModuleStateFromAddress(&anchor);
  return state;
}

class AFX_MAINTAIN_STATE2 {
 public:
  explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE *pModuleState) : m_pPrevModuleState(AfxSetModuleState(pModuleState)) {}
  ~AFX_MAINTAIN_STATE2() { AfxSetModuleState(m_pPrevModuleState); }
  AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2 &) = delete;
  AFX_MAINTAIN_STATE2 &operator=(const AFX_MAINTAIN_STATE2 &) = delete;

 private:
  AFX_MODULE_STATE *m_pPrevModuleState;
};
#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _ctlState(p);

CWinApp *AFXAPI AfxGetApp();
CWinThread *AFXAPI AfxGetThread();
CWnd *AFXAPI AfxGetMainWnd();
HINSTANCE AFXAPI AfxGetInstanceHandle();
HINSTANCE AFXAPI AfxGetResourceHandle();
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource);
LPCTSTR AFXAPI AfxGetAppName();
BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
void AFXAPI AfxWinTerm();
// A program's start: AfxWinInit, InitApplication, InitInstance, then Run (or ExitInstance when
// InitInstance fails); the result is the program's exit code.
int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
// A DLL's DllMain in the framework: the application object's InitInstance when it is loaded
// (FALSE fails the load) and ExitInstance when it is freed.
BOOL AFXAPI AfxDllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved);

//
// File search over FindFirstFileW/FindNextFileW.
//
class CFileFind : public CObject {
  DECLARE_DYNAMIC(CFileFind)
 public:
  CFileFind();
  ~CFileFind() override;

  // A pattern with wildcards; null searches "*.*" in the current folder.
  virtual BOOL FindFile(LPCTSTR pstrName = nullptr, DWORD dwUnused = 0);
  // Moves to the next match: FALSE when this one was the last (it is still readable).
  virtual BOOL FindNextFile();
  void Close();

  CString GetFileName() const;
  CString GetFilePath() const;
  CString GetFileTitle() const;
  CString GetFileURL() const;
  CString GetRoot() const;
  ULONGLONG GetLength() const;
  BOOL GetLastWriteTime(FILETIME *pTimeStamp) const;
  BOOL GetCreationTime(FILETIME *pTimeStamp) const;
  BOOL GetLastAccessTime(FILETIME *pTimeStamp) const;
  BOOL MatchesMask(DWORD dwMask) const;
  BOOL IsDots() const;
  BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
  BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
  BOOL IsCompressed() const { return MatchesMask(FILE_ATTRIBUTE_COMPRESSED); }
  BOOL IsSystem() const { return MatchesMask(FILE_ATTRIBUTE_SYSTEM); }
  BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
  BOOL IsTemporary() const { return MatchesMask(FILE_ATTRIBUTE_TEMPORARY); }
  BOOL IsNormal() const { return MatchesMask(FILE_ATTRIBUTE_NORMAL); }
  BOOL IsArchived() const { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }

 private:
  HANDLE m_hContext;
  WIN32_FIND_DATAW m_found;  // the current match
  WIN32_FIND_DATAW m_next;   // the match FindNextFile moves to
  BOOL m_bHasNext;
  BOOL m_bHasCurrent;
  CString m_strRoot;  // the folder of the pattern, with its trailing backslash
};
