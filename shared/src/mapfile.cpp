// Data_MapFile: temporary file, mapping and views.
#include "mapfile.h"

#include <cstdarg>

#include "strsafe.h"

namespace {

void Trace(LPCWSTR format, ...) {
  WCHAR text[512];
  va_list args;
  va_start(args, format);
  StringCchVPrintfW(text, 512, format, args);
  va_end(args);
  OutputDebugStringW(text);
}

// The granularity never changes while the process runs; asking the system for it at every view
// would cost more than the view.
DWORD AllocationGranularity() {
  static const DWORD granularity = [] {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    return si.dwAllocationGranularity ? si.dwAllocationGranularity : 65536;
  }();
  return granularity;
}

}  // namespace

int Data_MapFile::MakeTempFileName(LPWSTR out) {
  out[0] = 0;
  WCHAR folder[MAX_PATH];
  DWORD n = GetTempPathW(256, folder);
  if (n == 0 || n >= 256) return 2;
  if (!GetTempFileNameW(folder, TEXT("Vas"), 0, out)) {
    out[0] = 0;
    return 2;
  }
  return 0;
}

int Data_MapFile::MapFile_Create(uint64_t size, LPCWSTR name) {
  Close();
  WCHAR file[MAX_PATH] = {};
  bool madeName = false;
  if (name && name[0]) {
    lstrcpynW(file, name, MAX_PATH);
  } else {
    madeName = MakeTempFileName(file) == 0;
  }
  Trace(TEXT("Data_MapFile::MapFile_Create : FileName:(%s)"), file);
  if (size == 0 || size > 0xFFFFFFFFull) {
    Trace(TEXT("Data_MapFile::MapFile_Create: size %llu out of range"), static_cast<unsigned long long>(size));
    if (madeName) DeleteFileW(file);
    return 1;
  }
  HANDLE h = CreateFileW(file, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    Trace(TEXT("Data_MapFile::MapFile_Create: CreateFile error :(%d)"), GetLastError());
    if (madeName) DeleteFileW(file);
    return 1;
  }
  lstrcpynW(m_szFileName, file, MAX_PATH);
  m_dwSize = static_cast<DWORD>(size);
  m_hMapping = CreateFileMappingW(h, nullptr, PAGE_READWRITE, 0, m_dwSize, nullptr);
  DWORD error = GetLastError();
  CloseHandle(h);
  if (!m_hMapping) {
    Trace(TEXT("CreateFileMapping error :(%d)"), error);
    // Nothing maps the file: take it away now rather than leave a sized leftover behind.
    Close();
    return 1;
  }
  return 0;
}

LPVOID Data_MapFile::GetDataHandle(DWORD offset, DWORD size, BYTE **out) {
  if (out) *out = nullptr;
  if (!m_hMapping || static_cast<uint64_t>(offset) + size > m_dwSize) {
    OutputDebugStringW(TEXT("GetDataHandle : size error"));
    return nullptr;
  }
  DWORD granularity = AllocationGranularity();
  DWORD base = offset / granularity * granularity;
  LPVOID view = MapViewOfFile(m_hMapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, base, offset + size - base);
  if (!view) {
    Trace(TEXT("MapViewOfFile error :(%d)"), GetLastError());
    return nullptr;
  }
  if (out) *out = static_cast<BYTE *>(view) + (offset - base);
  return view;
}

void Data_MapFile::UnmapView(LPVOID base) {
  if (base) UnmapViewOfFile(base);
}

void Data_MapFile::Close() {
  if (m_hMapping) {
    CloseHandle(m_hMapping);
    m_hMapping = nullptr;
  }
  if (m_szFileName[0]) {
    DeleteFileW(m_szFileName);
    m_szFileName[0] = 0;
  }
  m_dwSize = 0;
}
