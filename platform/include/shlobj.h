// Shell folders (SHGetFolderPathW, SHGetSpecialFolderPathW, the CSIDLs) and the shell namespace's
// item lists.
#pragma once

#include "objbase.h"
#include "shobjidl.h"
#include "shtypes.h"
#include "windef.h"
#include "winerror.h"
#include "winnt.h"

#define CSIDL_DESKTOP 0x0000
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYDOCUMENTS CSIDL_PERSONAL
#define CSIDL_INTERNET 0x0001
#define CSIDL_CONTROLS 0x0003
#define CSIDL_PRINTERS 0x0004
#define CSIDL_FAVORITES 0x0006
#define CSIDL_STARTUP 0x0007
#define CSIDL_RECENT 0x0008
#define CSIDL_SENDTO 0x0009
#define CSIDL_STARTMENU 0x000b
#define CSIDL_MYMUSIC 0x000d
#define CSIDL_MYVIDEO 0x000e
#define CSIDL_BITBUCKET 0x000a
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_DRIVES 0x0011
#define CSIDL_NETWORK 0x0012
#define CSIDL_FONTS 0x0014
#define CSIDL_TEMPLATES 0x0015
#define CSIDL_COMMON_STARTMENU 0x0016
#define CSIDL_COMMON_PROGRAMS 0x0017
#define CSIDL_COMMON_STARTUP 0x0018
#define CSIDL_COMMON_DESKTOPDIRECTORY 0x0019
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_MYPICTURES 0x0027
#define CSIDL_PROFILE 0x0028
#define CSIDL_SYSTEMX86 0x0029
#define CSIDL_PROGRAM_FILESX86 0x002a
#define CSIDL_PROGRAM_FILES_COMMON 0x002b
#define CSIDL_PROGRAM_FILES_COMMONX86 0x002c
#define CSIDL_COMMON_TEMPLATES 0x002d
#define CSIDL_COMMON_DOCUMENTS 0x002e
#define CSIDL_COMMON_PICTURES 0x0036

#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_DONT_VERIFY 0x4000
#define CSIDL_FLAG_DONT_UNEXPAND 0x2000
#define CSIDL_FLAG_NO_ALIAS 0x1000
#define CSIDL_FLAG_PER_USER_INIT 0x0800
#define CSIDL_FLAG_MASK 0xFF00

typedef enum { SHGFP_TYPE_CURRENT = 0, SHGFP_TYPE_DEFAULT = 1 } SHGFP_TYPE;

// The folders of the current user (the machine root's UserName) with the Windows Vista layout
// ("C:\Users\<name>\AppData\Roaming" ...). A 32-bit process on an x64 root (WIN_PROCESS_BITS=32) gets
// "C:\Program Files (x86)" for CSIDL_PROGRAM_FILES; CSIDL_*X86 are the x86 folders of the machine.
// |pszPath| holds MAX_PATH characters. S_OK; E_FAIL when the folder is missing and neither
// CSIDL_FLAG_CREATE nor CSIDL_FLAG_DONT_VERIFY is given (for the ANSI form too); E_INVALIDARG for a
// CSIDL without a file-system folder.
WINBASEAPI HRESULT WINAPI SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);
WINBASEAPI HRESULT WINAPI SHGetFolderPathA(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPSTR pszPath);
WINBASEAPI BOOL WINAPI SHGetSpecialFolderPathW(HWND hwnd, LPWSTR pszPath, int csidl, BOOL fCreate);
WINBASEAPI BOOL WINAPI SHGetSpecialFolderPathA(HWND hwnd, LPSTR pszPath, int csidl, BOOL fCreate);
// Makes the folder and every missing folder above it. ERROR_SUCCESS, ERROR_ALREADY_EXISTS (a
// folder is there), ERROR_FILE_EXISTS (a file is there), ERROR_BAD_PATHNAME (relative path),
// ERROR_FILENAME_EXCED_RANGE, or the error of CreateDirectoryW.
WINBASEAPI int WINAPI SHCreateDirectoryExW(HWND hwnd, LPCWSTR pszPath, const SECURITY_ATTRIBUTES *psa);

#define SHGetFolderPath SHGetFolderPathW
#define SHGetSpecialFolderPath SHGetSpecialFolderPathW
#define SHCreateDirectoryEx SHCreateDirectoryExW

// Item lists of the shell namespace. A file-system item list is the computer, the drive and one
// item per folder or file below it; every list is one CoTaskMemAlloc block.

// Item list of an existing file or folder given by its full path ("C:\\a\\b.txt"), or of the
// computer ("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"); "" is the desktop (the empty list).
// E_INVALIDARG for a null argument or a relative path, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
// or (ERROR_PATH_NOT_FOUND) for a missing one. |psfgaoOut| gets the SFGAO_* of |sfgaoIn| that hold.
WINBASEAPI HRESULT WINAPI SHParseDisplayName(LPCWSTR pszName, IBindCtx *pbc, PIDLIST_ABSOLUTE *ppidl, SFGAOF sfgaoIn,
                                             SFGAOF *psfgaoOut);
// The file-system path of an item list (|pszPath| holds MAX_PATH characters; the desktop gives the
// desktop folder). FALSE with an empty |pszPath| for a list that is not a file-system item.
WINBASEAPI BOOL WINAPI SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath);
WINBASEAPI BOOL WINAPI SHGetPathFromIDListA(PCIDLIST_ABSOLUTE pidl, LPSTR pszPath);
// CSIDL_DESKTOP is the empty list, CSIDL_DRIVES the computer, the others their folder's path
// (E_FAIL when that folder is missing, E_INVALIDARG for a CSIDL this shell has no folder for).
WINBASEAPI HRESULT WINAPI SHGetSpecialFolderLocation(HWND hwnd, int csidl, PIDLIST_ABSOLUTE *ppidl);
WINBASEAPI HRESULT WINAPI SHGetFolderLocation(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags,
                                              PIDLIST_ABSOLUTE *ppidl);
WINBASEAPI HRESULT WINAPI SHGetMalloc(LPMALLOC *ppMalloc);

WINBASEAPI void WINAPI ILFree(PIDLIST_RELATIVE pidl);
WINBASEAPI PIDLIST_RELATIVE WINAPI ILClone(PCUIDLIST_RELATIVE pidl);
WINBASEAPI PIDLIST_ABSOLUTE WINAPI ILCombine(PCIDLIST_ABSOLUTE pidl1, PCUIDLIST_RELATIVE pidl2);
// Size in bytes with the terminating cb; 0 for NULL.
WINBASEAPI UINT WINAPI ILGetSize(PCUIDLIST_RELATIVE pidl);
WINBASEAPI PUIDLIST_RELATIVE WINAPI ILGetNext(PCUIDLIST_RELATIVE pidl);
WINBASEAPI PUIDLIST_RELATIVE WINAPI ILFindLastID(PCUIDLIST_RELATIVE pidl);
WINBASEAPI BOOL WINAPI ILRemoveLastID(PUIDLIST_RELATIVE pidl);
WINBASEAPI BOOL WINAPI ILIsEqual(PCIDLIST_ABSOLUTE pidl1, PCIDLIST_ABSOLUTE pidl2);
// Same as SHParseDisplayName on the path; NULL when it fails.
WINBASEAPI PIDLIST_ABSOLUTE WINAPI ILCreateFromPathW(LPCWSTR pszPath);

// The desktop folder: its ParseDisplayName gives the same item lists as SHParseDisplayName.
WINBASEAPI HRESULT WINAPI SHGetDesktopFolder(IShellFolder **ppshf);
// Opens |pidlFolder| with the items of |apidl| (full item lists, or items of the folder) selected.
// Tests see the request (see winplat/shell_requests.h); otherwise the folder is opened as
// ShellExecuteW opens a folder.
WINBASEAPI HRESULT WINAPI SHOpenFolderAndSelectItems(PCIDLIST_ABSOLUTE pidlFolder, UINT cidl,
                                                     PCUITEMID_CHILD_ARRAY apidl, DWORD dwFlags);
#define OFASI_EDIT 0x0001
#define OFASI_OPENDESKTOP 0x0002

#define SHGetPathFromIDList SHGetPathFromIDListW
#define ILCreateFromPath ILCreateFromPathW

// The folder browser.
typedef int(CALLBACK *BFFCALLBACK)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);
typedef struct _browseinfoW {
  HWND hwndOwner;
  PCIDLIST_ABSOLUTE pidlRoot;  // NULL: the computer and everything on it
  LPWSTR pszDisplayName;       // MAX_PATH characters: the chosen folder's name
  LPCWSTR lpszTitle;           // the text above the folders
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
} BROWSEINFOW, *PBROWSEINFOW, *LPBROWSEINFOW;
static_assert(sizeof(void *) != 8 || sizeof(BROWSEINFOW) == 64, "BROWSEINFOW layout");

#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_DONTGOBELOWDOMAIN 0x00000002
#define BIF_STATUSTEXT 0x00000004
#define BIF_RETURNFSANCESTORS 0x00000008
#define BIF_EDITBOX 0x00000010
#define BIF_VALIDATE 0x00000020
#define BIF_NEWDIALOGSTYLE 0x00000040
#define BIF_USENEWUI (BIF_NEWDIALOGSTYLE | BIF_EDITBOX)
#define BIF_BROWSEINCLUDEURLS 0x00000080
#define BIF_UAHINT 0x00000100
#define BIF_NONEWFOLDERBUTTON 0x00000200
#define BIF_NOTRANSLATETARGETS 0x00000400
#define BIF_BROWSEFORCOMPUTER 0x00001000
#define BIF_BROWSEFORPRINTER 0x00002000
#define BIF_BROWSEINCLUDEFILES 0x00004000
#define BIF_SHAREABLE 0x00008000

// To the callback.
#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2  // lParam: the selected folder's item list
#define BFFM_VALIDATEFAILEDA 3
#define BFFM_VALIDATEFAILEDW 4  // lParam: the edit's text; return 0 to end the browser, else it stays
// From the callback to the browser window.
#define BFFM_SETSTATUSTEXTA (WM_USER + 100)
#define BFFM_ENABLEOK (WM_USER + 101)        // lParam: TRUE/FALSE
#define BFFM_SETSELECTIONA (WM_USER + 102)
#define BFFM_SETSELECTIONW (WM_USER + 103)   // wParam TRUE: lParam is a path, FALSE: an item list
#define BFFM_SETSTATUSTEXTW (WM_USER + 104)
#define BFFM_SETOKTEXT (WM_USER + 105)       // lParam: the OK button's text
#define BFFM_SETEXPANDED (WM_USER + 106)

// A modal dialog: the text above, the selected folder, a list of the folders in view (with ".."
// to go up, a double click to go in) and, as the flags ask, an edit box for the folder's name, a
// status line and a "Make New Folder" button. The item list of the folder chosen (CoTaskMemFree
// or ILFree it), NULL when cancelled. There is no network neighbourhood here, so
// BIF_BROWSEFORCOMPUTER and BIF_DONTGOBELOWDOMAIN change nothing.
WINBASEAPI PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderW(LPBROWSEINFOW lpbi);
#define SHBrowseForFolder SHBrowseForFolderW
#define BROWSEINFO BROWSEINFOW
#define LPBROWSEINFO LPBROWSEINFOW
