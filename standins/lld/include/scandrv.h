// The low-level scanner driver's exports ("<File Prefix>lld.dll"): plain C functions, ANSI texts,
// a pointer-sized device handle written by the open call, and int32 status codes.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Status codes every export answers (the data source maps them to its own results).
enum ScanDrvStatus {
  ScanDrv_STATUS_OK = 0,
  ScanDrv_STATUS_FAIL = 1,           // bad argument, unknown handle, call out of order
  ScanDrv_STATUS_WARMUP = 2,         // lamp warming up; the call may be repeated
  ScanDrv_STATUS_BUSY = 3,           // the device is in use by another host
  ScanDrv_STATUS_IOERROR = 4,        // the connection failed or the device is absent
  ScanDrv_STATUS_EOF = 5,            // end of the page's data
  ScanDrv_STATUS_PAPERJAM = 6,       // paper jam in the feeder
  ScanDrv_STATUS_NOPAPER = 7,        // the feeder is empty
  ScanDrv_STATUS_COVEROPEN = 8,      // the cover or the feeder lid is open
  ScanDrv_STATUS_NOMEMORY = 9,       // the driver ran out of memory
  ScanDrv_STATUS_UNSUPPORTED = 10,   // a parameter the device does not support
  ScanDrv_STATUS_TIMEOUT = 11,       // the device did not answer in time
  ScanDrv_STATUS_DISCONNECTED = 12,  // the connection was lost during the job
  ScanDrv_STATUS_NOTREADY = 13,      // not ready yet (the next pushed page is on its way)
  ScanDrv_STATUS_CANCELLED = 14,     // the job was cancelled (ScanDrv_CancelScan)
  ScanDrv_STATUS_SCANNING = 15,      // written by ScanDrv_GetCurScanLineNum while a page is scanned
  ScanDrv_STATUS_PENDING = 16,       // accepted, takes effect with the next page
  // ScanDrv_GetNextPushStatus of a push scan on the platform-C line: the pushed stack is done.
  ScanDrv_STATUS_PUSH_DONE = 2,
};

// Colour modes of ScanDrv_SetScanParameter.
enum ScanDrvColorMode {
  ScanDrv_MODE_BW = 0,             // 1 bit per pixel, most significant bit first, 1 = white
  ScanDrv_MODE_GRAY = 1,           // 8 bits per pixel, 255 = white
  ScanDrv_MODE_COLOR = 2,          // 24 bits per pixel: red, green, blue
  ScanDrv_MODE_COLOR_PREVIEW = 3,  // as colour (the 75-dpi preview)
};

// Sources of ScanDrv_SetScanParameter.
enum ScanDrvSource {
  ScanDrv_SOURCE_FLATBED = 0,
  ScanDrv_SOURCE_ADF = 1,
  ScanDrv_SOURCE_ADF_MANUAL_DUPLEX = 2,  // fronts, then (after the stack is turned) the backs
  ScanDrv_SOURCE_ADF_DUPLEX = 3,         // front and back of each sheet
  // The push scans of the platform-C line (devices opened with ScanDrv_Open_C only):
  ScanDrv_SOURCE_PUSH_MULTI = 4,   // the feeder's sheets, one after another
  ScanDrv_SOURCE_PUSH_SINGLE = 8,  // one page: the feeder's first sheet when it holds paper, else the glass
};

// Notices the driver sends to the callback of ScanDrv_SetCallBackFun, from its own thread.
// arg1 is the page number (1-based, 0 where no page applies); arg2 the status behind the notice.
enum ScanDrvNotice {
  eScnrNotify_jobStart = 2,
  eScnrNotify_pageReady = 3,
  eScnrNotify_startMannalDuplexWait = 7,  // turn the stack over and put it back in the feeder
  eScnrNotify_endMannalDuplexWait = 8,    // the backs follow, turned by 180 degrees
  eScnrNotify_jobEnd = 9,
  eScnrNotify_abort = 11,  // cancelled, or an error (arg2: its status)
};

// Scan areas are in 1/1200 inch from the top left corner of the glass or of the sheet.
#define ScanDrv_FLATBED_MAX_WIDTH 10208
#define ScanDrv_FLATBED_MAX_LENGTH 14032
#define ScanDrv_ADF_MAX_LENGTH 16800  // legal size
#define ScanDrv_BROADCAST_SLOT 256  // bytes per name slot of ScanDrv_BroadcastMFP
#define ScanDrv_USB_DEVICE "\\\\.\\Usbscan"

typedef unsigned int (*ScanDrvCallBack)(void *context, unsigned int notice, void *arg1, void *arg2);

// Opens the scanner named by |device| (ScanDrv_USB_DEVICE, or a network host name or IPv4
// address) and writes its handle. Open_C is the same call of the platform-C device line, whose
// devices also take the push sources 4 and 8.
int ScanDrv_Open(const char *device, void **handle);
int ScanDrv_Open_C(const char *device, void **handle);
// Ends a running job (as ScanDrv_AbortScan) and forgets the handle, whatever it returns.
int ScanDrv_Close(void *handle);
// 1: the next open uses the device's 1200-dpi mode. Needs no handle.
int ScanDrv_SetResolution1200(unsigned char on);
// 1: keep the job running between pages for hosts that scan page by page.
int ScanDrv_SetContinueFlag(void *handle, unsigned char on);
// The status of the last failure of the device's job (0: none).
int ScanDrv_GetLastError(void *handle);
// Resolutions in dpi; left/top/right/bottom in 1/1200 inch; threshold 0..255 for mode 0 (a gray
// at or above it is white); source as ScanDrvSource.
int ScanDrv_SetScanParameter(void *handle, int xres, int yres, int mode, int left, int top, int right,
                             int bottom, int threshold, int source);
// Pixels per line the device delivers and lines per page, for the parameters set.
int ScanDrv_GetScanParameter(void *handle, int *pixelsPerLine, int *lines);
// Each array holds four ints: all channels, red, green, blue. Gamma times 10.
int ScanDrv_SetScanParameterAdj(void *handle, int *brightness, int *contrast, int *curve, int gamma,
                                int threshold, int descreen, int fading);
// Starts the job. A feeder job then runs page after page without a further start.
int ScanDrv_StartScan(void *handle);
// Ends the job; no notice follows.
int ScanDrv_AbortScan(void *handle);
// Cancels the job from any thread: a blocked read returns ScanDrv_STATUS_CANCELLED, and the
// callback gets eScnrNotify_abort.
int ScanDrv_CancelScan(void *handle);
// Blocks until |size| bytes of the current page are delivered into |buffer|; *read is the count.
// A read never spans two pages: the page's last bytes come with ScanDrv_STATUS_EOF when fewer
// than |size| remain, and the next read starts the next page of a feeder job.
int ScanDrv_ReadScanData(void *handle, unsigned char *buffer, int size, int *read);
// While the device scans a page: *status 15 and *line the lines scanned so far (at least 1);
// while the driver receives the scanned page: *status 15 and *line 0; otherwise *status 0.
int ScanDrv_GetCurScanLineNum(void *handle, int *line, int *status);
// Bytes of the page the driver is receiving (*total) and received so far (*done).
int ScanDrv_GetCurTransferSize(void *handle, int *total, int *done);
// ScanDrv_STATUS_OK when the feeder holds paper, ScanDrv_STATUS_NOPAPER when it is empty.
int ScanDrv_GetADFStatus(void *handle);
// Kind 1 (argument unused): OK when a scanner is connected by USB; kind 2 with a host name or
// address text: OK when that network scanner is known. Needs no handle.
int ScanDrv_CheckConnect(int kind, void *argument);
// Two calls: with a null |names| writes the number of scanners found to *count; with a buffer of
// *count slots of ScanDrv_BROADCAST_SLOT bytes fills at most *count NUL-terminated names and
// writes how many it filled.
int ScanDrv_BroadcastMFP(int *count, char *names);
// OK when the network scanner at |address| answers.
int ScanDrv_DetectNetMFP(const char *address);
int ScanDrv_LocateMFP(const char *address);
// Registers the notice callback of the device's jobs (null: none).
int ScanDrv_SetCallBackFun(void *handle, ScanDrvCallBack callback, void *context);
// After a page of a push scan: OK when a further page is waiting, ScanDrv_STATUS_NOTREADY while it
// is on its way, another status when none follows (after a push scan of the platform-C line
// ScanDrv_STATUS_PUSH_DONE, else ScanDrv_STATUS_NOPAPER).
int ScanDrv_GetNextPushStatus(void *handle);

// Pointer types of the exports, for binding by name.
typedef int (*PFN_ScanDrv_Open)(const char *, void **);
typedef int (*PFN_ScanDrv_Close)(void *);
typedef int (*PFN_ScanDrv_SetResolution1200)(unsigned char);
typedef int (*PFN_ScanDrv_SetContinueFlag)(void *, unsigned char);
typedef int (*PFN_ScanDrv_GetLastError)(void *);
typedef int (*PFN_ScanDrv_SetScanParameter)(void *, int, int, int, int, int, int, int, int, int);
typedef int (*PFN_ScanDrv_GetScanParameter)(void *, int *, int *);
typedef int (*PFN_ScanDrv_SetScanParameterAdj)(void *, int *, int *, int *, int, int, int, int);
typedef int (*PFN_ScanDrv_StartScan)(void *);
typedef int (*PFN_ScanDrv_AbortScan)(void *);
typedef int (*PFN_ScanDrv_CancelScan)(void *);
typedef int (*PFN_ScanDrv_ReadScanData)(void *, unsigned char *, int, int *);
typedef int (*PFN_ScanDrv_GetCurScanLineNum)(void *, int *, int *);
typedef int (*PFN_ScanDrv_GetCurTransferSize)(void *, int *, int *);
typedef int (*PFN_ScanDrv_GetADFStatus)(void *);
typedef int (*PFN_ScanDrv_CheckConnect)(int, void *);
typedef int (*PFN_ScanDrv_BroadcastMFP)(int *, char *);
typedef int (*PFN_ScanDrv_DetectNetMFP)(const char *);
typedef int (*PFN_ScanDrv_LocateMFP)(const char *);
typedef int (*PFN_ScanDrv_SetCallBackFun)(void *, ScanDrvCallBack, void *);
typedef int (*PFN_ScanDrv_GetNextPushStatus)(void *);

#ifdef __cplusplus
}
#endif
