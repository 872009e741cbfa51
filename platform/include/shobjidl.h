// Shell object interfaces: shell links (IShellLinkW) and shell folders (IShellFolder).
#pragma once

#include "fileapi.h"
#include "objidl.h"
#include "shtypes.h"

DEFINE_GUID(CLSID_ShellLink, 0x00021401, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IShellLinkW, 0x000214F9, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IShellFolder, 0x000214E6, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IEnumIDList, 0x000214F2, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
#define IID_IShellLink IID_IShellLinkW

// IShellLinkW::GetPath flags.
#define SLGP_SHORTPATH 0x1
#define SLGP_UNCPRIORITY 0x2
#define SLGP_RAWPATH 0x4
#define SLGP_RELATIVEPRIORITY 0x8
// IShellLinkW::Resolve flags.
#define SLR_NO_UI 0x1
#define SLR_ANY_MATCH 0x2
#define SLR_UPDATE 0x4
#define SLR_NOUPDATE 0x8
#define SLR_NOSEARCH 0x10
#define SLR_NOTRACK 0x20

#define INFOTIPSIZE 1024

// A shortcut: target, arguments, working folder, description, show command, icon and hot key;
// saved and loaded as a .lnk file through its IPersistFile.
struct IShellLinkW : IUnknown {
  STDMETHOD(GetPath)(LPWSTR pszFile, int cch, WIN32_FIND_DATAW *pfd, DWORD fFlags) PURE;
  STDMETHOD(GetIDList)(PIDLIST_ABSOLUTE *ppidl) PURE;
  STDMETHOD(SetIDList)(PCIDLIST_ABSOLUTE pidl) PURE;
  STDMETHOD(GetDescription)(LPWSTR pszName, int cch) PURE;
  STDMETHOD(SetDescription)(LPCWSTR pszName) PURE;
  STDMETHOD(GetWorkingDirectory)(LPWSTR pszDir, int cch) PURE;
  STDMETHOD(SetWorkingDirectory)(LPCWSTR pszDir) PURE;
  STDMETHOD(GetArguments)(LPWSTR pszArgs, int cch) PURE;
  STDMETHOD(SetArguments)(LPCWSTR pszArgs) PURE;
  STDMETHOD(GetHotkey)(WORD *pwHotkey) PURE;
  STDMETHOD(SetHotkey)(WORD wHotkey) PURE;
  STDMETHOD(GetShowCmd)(int *piShowCmd) PURE;
  STDMETHOD(SetShowCmd)(int iShowCmd) PURE;
  STDMETHOD(GetIconLocation)(LPWSTR pszIconPath, int cch, int *piIcon) PURE;
  STDMETHOD(SetIconLocation)(LPCWSTR pszIconPath, int iIcon) PURE;
  STDMETHOD(SetRelativePath)(LPCWSTR pszPathRel, DWORD dwReserved) PURE;
  STDMETHOD(Resolve)(HWND hwnd, DWORD fFlags) PURE;
  STDMETHOD(SetPath)(LPCWSTR pszFile) PURE;

 protected:
  ~IShellLinkW() = default;
};
typedef IShellLinkW IShellLink;

typedef DWORD SHCONTF;
#define SHCONTF_FOLDERS 0x0020
#define SHCONTF_NONFOLDERS 0x0040
#define SHCONTF_INCLUDEHIDDEN 0x0080

typedef DWORD SHGDNF;
#define SHGDN_NORMAL 0x0000
#define SHGDN_INFOLDER 0x0001
#define SHGDN_FOREDITING 0x1000
#define SHGDN_FORADDRESSBAR 0x4000
#define SHGDN_FORPARSING 0x8000

struct IEnumIDList : IUnknown {
  STDMETHOD(Next)(ULONG celt, PITEMID_CHILD *rgelt, ULONG *pceltFetched) PURE;
  STDMETHOD(Skip)(ULONG celt) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumIDList **ppenum) PURE;

 protected:
  ~IEnumIDList() = default;
};

struct IShellFolder : IUnknown {
  STDMETHOD(ParseDisplayName)(HWND hwnd, IBindCtx *pbc, LPWSTR pszDisplayName, ULONG *pchEaten,
                              PIDLIST_RELATIVE *ppidl, ULONG *pdwAttributes) PURE;
  STDMETHOD(EnumObjects)(HWND hwnd, SHCONTF grfFlags, IEnumIDList **ppenumIDList) PURE;
  STDMETHOD(BindToObject)(PCUIDLIST_RELATIVE pidl, IBindCtx *pbc, REFIID riid, void **ppv) PURE;
  STDMETHOD(BindToStorage)(PCUIDLIST_RELATIVE pidl, IBindCtx *pbc, REFIID riid, void **ppv) PURE;
  STDMETHOD(CompareIDs)(LPARAM lParam, PCUIDLIST_RELATIVE pidl1, PCUIDLIST_RELATIVE pidl2) PURE;
  STDMETHOD(CreateViewObject)(HWND hwndOwner, REFIID riid, void **ppv) PURE;
  STDMETHOD(GetAttributesOf)(UINT cidl, PCUITEMID_CHILD_ARRAY apidl, SFGAOF *rgfInOut) PURE;
  STDMETHOD(GetUIObjectOf)(HWND hwndOwner, UINT cidl, PCUITEMID_CHILD_ARRAY apidl, REFIID riid, UINT *rgfReserved,
                           void **ppv) PURE;
  STDMETHOD(GetDisplayNameOf)(PCUITEMID_CHILD pidl, SHGDNF uFlags, STRRET *pName) PURE;
  STDMETHOD(SetNameOf)(HWND hwnd, PCUITEMID_CHILD pidl, LPCWSTR pszName, SHGDNF uFlags, PITEMID_CHILD *ppidlOut) PURE;

 protected:
  ~IShellFolder() = default;
};
typedef IShellFolder *LPSHELLFOLDER;
