// The capturing printer of the stream tests.
#include "capture_printer.h"

namespace rendertest {

CapturedPrinter *g_capture = nullptr;

BOOL WINAPI CaptureWritePrinter(HANDLE, LPVOID data, DWORD length, LPDWORD written) {
  if (g_capture->failuresLeft > 0) {
    --g_capture->failuresLeft;
    *written = 0;
    return FALSE;
  }
  const BYTE *p = static_cast<const BYTE *>(data);
  g_capture->bytes.insert(g_capture->bytes.end(), p, p + length);
  *written = length;
  return TRUE;
}

VOID WINAPI CaptureSleep(DWORD ms) { g_capture->sleeps.push_back(ms); }

}  // namespace rendertest
