// The exports of a printer driver's user-interface module, as the spooler and GDI call them:
// DEVMODE conversion and document properties, device capabilities, printer, driver and document
// events, with the records they take.
#pragma once

#include "windef.h"
#include "wingdi.h"

// The common property sheet UI's record (compstui.h); the DEVMODE calls hand none.
struct _PROPSHEETUI_INFO;
typedef struct _PROPSHEETUI_INFO *PPROPSHEETUI_INFO;

// What DocumentPropertiesW hands DrvDocumentPropertySheets(NULL, (LPARAM)&header).
typedef struct _DOCUMENTPROPERTYHEADER {
  WORD cbSize;
  WORD Reserved;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
  PDEVMODEW pdmIn;
  PDEVMODEW pdmOut;
  DWORD cbOut;  // bytes at pdmOut; the driver sets it to the size it needs
  DWORD fMode;  // DM_* of DocumentPropertiesW, and the ones below
} DOCUMENTPROPERTYHEADER, *PDOCUMENTPROPERTYHEADER;

typedef struct _DEVICEPROPERTYHEADER {
  WORD cbSize;
  WORD Flags;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
} DEVICEPROPERTYHEADER, *PDEVICEPROPERTYHEADER;

static_assert(sizeof(DOCUMENTPROPERTYHEADER) == 48);
static_assert(offsetof(DOCUMENTPROPERTYHEADER, cbOut) == 40);
static_assert(sizeof(DEVICEPROPERTYHEADER) == 24);

#define DM_ADVANCED 0x10
#define DM_NOPERMISSION 0x20
#define DM_USER_DEFAULT 0x40
#define DPS_NOPERMISSION 0x0001

// DrvConvertDevMode
#define CDM_CONVERT 0x01
#define CDM_CONVERT351 0x02
#define CDM_DRIVER_DEFAULT 0x04

// DrvPrinterEvent
#define PRINTER_EVENT_CONFIGURATION_CHANGE 0
#define PRINTER_EVENT_ADD_CONNECTION 1
#define PRINTER_EVENT_DELETE_CONNECTION 2
#define PRINTER_EVENT_INITIALIZE 3
#define PRINTER_EVENT_DELETE 4
#define PRINTER_EVENT_CACHE_REFRESH 5
#define PRINTER_EVENT_CACHE_DELETE 6
#define PRINTER_EVENT_ATTRIBUTES_CHANGED 7
#define PRINTER_EVENT_CONFIGURATION_UPDATE 8
#define PRINTER_EVENT_FLAG_NO_UI 0x00000001

// DrvDriverEvent
#define DRIVER_EVENT_INITIALIZE 0x00000001
#define DRIVER_EVENT_DELETE 0x00000002

// DrvDocumentEvent
#define DOCUMENTEVENT_FIRST 1
#define DOCUMENTEVENT_CREATEDCPRE 1
#define DOCUMENTEVENT_CREATEDCPOST 2
#define DOCUMENTEVENT_RESETDCPRE 3
#define DOCUMENTEVENT_RESETDCPOST 4
#define DOCUMENTEVENT_STARTDOC 5
#define DOCUMENTEVENT_STARTDOCPRE 5
#define DOCUMENTEVENT_STARTPAGE 6
#define DOCUMENTEVENT_ENDPAGE 7
#define DOCUMENTEVENT_ENDDOC 8
#define DOCUMENTEVENT_ENDDOCPRE 8
#define DOCUMENTEVENT_ABORTDOC 9
#define DOCUMENTEVENT_DELETEDC 10
#define DOCUMENTEVENT_ESCAPE 11
#define DOCUMENTEVENT_ENDDOCPOST 12
#define DOCUMENTEVENT_STARTDOCPOST 13
#define DOCUMENTEVENT_QUERYFILTER 14
#define DOCUMENTEVENT_LAST 15
#define DOCUMENTEVENT_FAILURE (-1)
#define DOCUMENTEVENT_UNSUPPORTED 0
#define DOCUMENTEVENT_SUCCESS 1

typedef struct _DRIVER_UPGRADE_INFO_1 {
  LPWSTR pPrinterName;
  LPWSTR pOldDriverDirectory;
} DRIVER_UPGRADE_INFO_1, *PDRIVER_UPGRADE_INFO_1;

typedef struct _DEVQUERYPRINT_INFO {
  WORD cbSize;
  WORD Level;
  HANDLE hPrinter;
  DEVMODEW *pDevMode;
  LPWSTR pszErrorStr;
  DWORD cchErrorStr;
  DWORD cchNeeded;
} DEVQUERYPRINT_INFO, *PDEVQUERYPRINT_INFO;

// The exports, declared so a driver's definitions are exported with these signatures.
// DrvDocumentPropertySheets: with pPSUIInfo NULL, lParam is a DOCUMENTPROPERTYHEADER*; fMode 0 (or
// no pdmOut) asks for the DEVMODE size (returned, and put in cbOut); otherwise > 0 on success.
WINBASEAPI LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
WINBASEAPI LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
WINBASEAPI BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded,
                                         DWORD fMode);
// GDI_ERROR ((DWORD)-1) for a query it does not answer.
WINBASEAPI DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap, PVOID pvOutput,
                                              PDEVMODEW pDevMode);
WINBASEAPI BOOL WINAPI DrvPrinterEvent(LPWSTR pPrinterName, int DriverEvent, DWORD Flags, LPARAM lParam);
WINBASEAPI BOOL WINAPI DrvDriverEvent(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo, LPARAM lParam);
WINBASEAPI int WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                       PVOID pvOut);
WINBASEAPI BOOL WINAPI DrvUpgradePrinter(DWORD Level, LPBYTE pDriverUpgradeInfo);
WINBASEAPI BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO pDQPInfo);

// The same exports as GetProcAddress finds them.
typedef LONG(WINAPI *PFN_DrvDocumentPropertySheets)(PPROPSHEETUI_INFO, LPARAM);
typedef LONG(WINAPI *PFN_DrvDevicePropertySheets)(PPROPSHEETUI_INFO, LPARAM);
typedef BOOL(WINAPI *PFN_DrvConvertDevMode)(LPWSTR, PDEVMODEW, PDEVMODEW, PLONG, DWORD);
typedef DWORD(WINAPI *PFN_DrvDeviceCapabilities)(HANDLE, PWSTR, WORD, PVOID, PDEVMODEW);
typedef BOOL(WINAPI *PFN_DrvPrinterEvent)(LPWSTR, int, DWORD, LPARAM);
typedef BOOL(WINAPI *PFN_DrvDriverEvent)(DWORD, DWORD, LPBYTE, LPARAM);
typedef int(WINAPI *PFN_DrvDocumentEvent)(HANDLE, HDC, int, ULONG, PVOID, ULONG, PVOID);
typedef BOOL(WINAPI *PFN_DrvUpgradePrinter)(DWORD, LPBYTE);
typedef BOOL(WINAPI *PFN_DevQueryPrintEx)(PDEVQUERYPRINT_INFO);
