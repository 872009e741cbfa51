// comdlg32: the common open/save file dialogs and the colour dialog.
#pragma once

#include <cstddef>

#include "windef.h"
#include "winnt.h"

typedef UINT_PTR(CALLBACK *LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR(CALLBACK *LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagOFNW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;  // pairs of description and patterns ("*.bmp;*.dib"), ended by an empty one
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1-based
  LPWSTR lpstrFile;    // in: initial name (may carry a folder); out: the chosen path
  DWORD nMaxFile;      // characters, with the NUL
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  void *pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
} OPENFILENAMEW, *LPOPENFILENAMEW;
#define OPENFILENAME_SIZE_VERSION_400W offsetof(OPENFILENAMEW, pvReserved)
static_assert(sizeof(void *) != 8 || sizeof(OPENFILENAMEW) == 152, "OPENFILENAMEW layout");
static_assert(sizeof(void *) != 8 || offsetof(OPENFILENAMEW, Flags) == 96, "OPENFILENAMEW layout");
static_assert(sizeof(void *) != 8 || OPENFILENAME_SIZE_VERSION_400W == 136, "OPENFILENAMEW layout");

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ENABLETEMPLATE 0x00000040
#define OFN_ENABLETEMPLATEHANDLE 0x00000080
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_SHAREAWARE 0x00004000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_NOTESTFILECREATE 0x00010000
#define OFN_NONETWORKBUTTON 0x00020000
#define OFN_NOLONGNAMES 0x00040000
#define OFN_EXPLORER 0x00080000
#define OFN_NODEREFERENCELINKS 0x00100000
#define OFN_LONGNAMES 0x00200000
#define OFN_ENABLEINCLUDENOTIFY 0x00400000
#define OFN_ENABLESIZING 0x00800000
#define OFN_DONTADDTORECENT 0x02000000
#define OFN_FORCESHOWHIDDEN 0x10000000

typedef struct tagCHOOSECOLORW {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;
  COLORREF *lpCustColors;  // 16 colours, read and written back on OK
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
} CHOOSECOLORW, *LPCHOOSECOLORW;
static_assert(sizeof(void *) != 8 || sizeof(CHOOSECOLORW) == 72, "CHOOSECOLORW layout");

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_SHOWHELP 0x00000008
#define CC_ENABLEHOOK 0x00000010
#define CC_ENABLETEMPLATE 0x00000020
#define CC_ENABLETEMPLATEHANDLE 0x00000040
#define CC_SOLIDCOLOR 0x00000080
#define CC_ANYCOLOR 0x00000100

// CommDlgExtendedError codes.
#define CDERR_DIALOGFAILURE 0xFFFF
#define CDERR_GENERALCODES 0x0000
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_NOTEMPLATE 0x0003
#define CDERR_NOHINSTANCE 0x0004
#define CDERR_LOADSTRFAILURE 0x0005
#define CDERR_FINDRESFAILURE 0x0006
#define CDERR_LOADRESFAILURE 0x0007
#define CDERR_LOCKRESFAILURE 0x0008
#define CDERR_MEMALLOCFAILURE 0x0009
#define CDERR_MEMLOCKFAILURE 0x000A
#define CDERR_NOHOOK 0x000B
#define CDERR_REGISTERMSGFAIL 0x000C
#define FNERR_FILENAMECODES 0x3000
#define FNERR_SUBCLASSFAILURE 0x3001
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003
#define CCERR_CHOOSECOLORCODES 0x5000

// A modal dialog over the owner's windows. TRUE with the chosen path in lpstrFile (nFileOffset,
// nFileExtension, nFilterIndex, lpstrFileTitle and the OFN_READONLY/OFN_EXTENSIONDIFFERENT flags
// set); FALSE when cancelled (CommDlgExtendedError 0) or on failure: CDERR_STRUCTSIZE,
// CDERR_INITIALIZATION (no file buffer), CDERR_DIALOGFAILURE (bad owner), FNERR_INVALIDFILENAME
// (initial name), FNERR_BUFFERTOOSMALL (the first WORD of lpstrFile then holds the characters
// needed). Without OFN_NOCHANGEDIR the current directory becomes the chosen file's folder. Hooks,
// custom templates and multiple selection are not supported: their flags are ignored.
WINBASEAPI BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW lpofn);
WINBASEAPI BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW lpofn);
// The colour grid with the 16 custom colours and, opened fully, red/green/blue edits. TRUE with
// rgbResult (and lpCustColors updated); FALSE when cancelled or on CDERR_STRUCTSIZE,
// CDERR_INITIALIZATION (no custom colours), CDERR_DIALOGFAILURE.
WINBASEAPI BOOL WINAPI ChooseColorW(LPCHOOSECOLORW lpcc);
// The failure of this thread's last common dialog (0 after success or a cancel).
WINBASEAPI DWORD WINAPI CommDlgExtendedError(void);

#define GetOpenFileName GetOpenFileNameW
#define GetSaveFileName GetSaveFileNameW
#define ChooseColor ChooseColorW
#define OPENFILENAME OPENFILENAMEW
#define LPOPENFILENAME LPOPENFILENAMEW
#define CHOOSECOLOR CHOOSECOLORW
#define LPCHOOSECOLOR LPCHOOSECOLORW
