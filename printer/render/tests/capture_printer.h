// A printer that keeps what it is sent, for the stream tests.
#pragma once

#include <vector>

#include "zjstream.h"

namespace rendertest {

struct CapturedPrinter {
  std::vector<BYTE> bytes;
  int failuresLeft = 0;      // calls answering FALSE with 0 bytes written
  std::vector<DWORD> sleeps;
};

extern CapturedPrinter *g_capture;

BOOL WINAPI CaptureWritePrinter(HANDLE, LPVOID data, DWORD length, LPDWORD written);
VOID WINAPI CaptureSleep(DWORD ms);

inline ZjPrinter CapturePrinter(CapturedPrinter *c) {
  g_capture = c;
  return ZjPrinter{reinterpret_cast<HANDLE>(1), CaptureWritePrinter, CaptureSleep};
}

}  // namespace rendertest
