// Temporary spool files of a job and their replay in the order the device needs.
#include "spool.h"

#include <shlobj.h>

#include <cstring>
#include <memory>
#include <new>

namespace {

DWORD CountSpooled(const SpoolFiles &f) {
  DWORD n = 0;
  while (n < kMaxSpooledPages && f.sizes[n] != 0) ++n;
  return n;
}

BOOL ReadAt(HANDLE file, ULONGLONG offset, BYTE *data, DWORD length) {
  LARGE_INTEGER at;
  at.QuadPart = LONGLONG(offset);
  DWORD got = 0;
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ReadFile(file, data, length, &got, nullptr) &&
         got == length;
}

BOOL SendAll(const ZjPrinter &out, const BYTE *data, DWORD length) {
  DWORD written = 0;
  return WriteSpool(out, data, length, &written) && written == length;
}

BOOL OpenSpoolFile(const char *folder, const char *prefix, char *path, HANDLE *handle) {
  if (!GetTempFileNameA(folder, prefix, 0, path)) return FALSE;
  // Page images may be confidential: nobody else opens the files while the job runs.
  *handle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
  if (*handle == INVALID_HANDLE_VALUE) {
    DeleteFileA(path);
    path[0] = 0;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOL SpoolingCondition(const SpoolPolicy &p) {
  return (p.collate && p.copies > 1) || p.reverse || p.manualDuplex == 1 || p.manualDuplex == 2;
}

BOOL DirectPrintCondition(const SpoolPolicy &p) {
  return p.collate && p.copies > 1 && !p.reverse && p.manualDuplex == 0;
}

std::vector<DWORD> ReplayOrder(const SpoolPolicy &p, DWORD n, int mode) {
  std::vector<DWORD> order;
  const bool direct = DirectPrintCondition(p);
  const DWORD passes = direct ? DWORD(p.copies - 1) : (p.collate && p.copies > 1) ? p.copies : 1;
  const DWORD step = mode == 1 ? 1 : 2;
  // Under manual duplex the second pass order is fixed by the turned stack: reverse is ignored.
  const bool backwards = mode == 3 || (mode == 1 && p.reverse && p.manualDuplex == 0);
  for (DWORD pass = 0; pass < passes; ++pass)
    for (DWORD i = 0; i < n; i += step) order.push_back(backwards ? n - 1 - i : i);
  return order;
}

BOOL CreateJobTempFile(const char *prefix, char *path, HANDLE *handle) {
  *handle = INVALID_HANDLE_VALUE;
  path[0] = 0;
  char folder[MAX_PATH] = {};
  HRESULT hr = SHGetFolderPathA(nullptr, CSIDL_TEMPLATES | CSIDL_FLAG_CREATE, nullptr, 0, folder);
  if (hr == E_FAIL) hr = SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, folder);
  if (FAILED(hr)) return FALSE;
  return OpenSpoolFile(folder, prefix, path, handle);
}

BOOL CreateSpoolFiles(SpoolFiles *f) {
  DeleteSpoolFiles(f);
  if (!CreateJobTempFile("ps", f->pagePath, &f->pageSpool) ||
      !CreateJobTempFile("head", f->headerPath, &f->headerSpool)) {
    DeleteSpoolFiles(f);
    return FALSE;
  }
  return TRUE;
}

void DeleteSpoolFiles(SpoolFiles *f) {
  for (auto [handle, path] : {std::pair{&f->pageSpool, f->pagePath}, std::pair{&f->headerSpool, f->headerPath}}) {
    if (*handle != INVALID_HANDLE_VALUE) CloseHandle(*handle);
    *handle = INVALID_HANDLE_VALUE;
    if (path[0]) DeleteFileA(path);
    path[0] = 0;
  }
  f->spooledPages = 0;
  std::memset(f->sizes, 0, sizeof(f->sizes));
}

BOOL ReplaySpool(SpoolFiles *f, const SpoolPolicy &p, const ZjPrinter &out, int mode, BOOL *headerSent) {
  if (f->pageSpool == INVALID_HANDLE_VALUE || f->headerSpool == INVALID_HANDLE_VALUE) return FALSE;
  const DWORD n = CountSpooled(*f);
  if (n == 0) return FALSE;
  if (mode != 3 && !*headerSent) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(f->headerSpool, &size) || size.QuadPart <= 0 || size.QuadPart > 0x7FFFFFFF) return FALSE;
    std::unique_ptr<BYTE[]> header(new (std::nothrow) BYTE[size_t(size.QuadPart)]);
    if (!header || !ReadAt(f->headerSpool, 0, header.get(), DWORD(size.QuadPart)) ||
        !SendAll(out, header.get(), DWORD(size.QuadPart)))
      return FALSE;
    *headerSent = TRUE;
  }
  std::vector<ULONGLONG> offsets(n);
  for (DWORD i = 1; i < n; ++i) offsets[i] = offsets[i - 1] + f->sizes[i - 1];
  std::vector<BYTE> page;
  for (DWORD index : ReplayOrder(p, n, mode)) {
    try {
      page.resize(f->sizes[index]);
    } catch (const std::bad_alloc &) {
      return FALSE;
    }
    if (!ReadAt(f->pageSpool, offsets[index], page.data(), f->sizes[index]) ||
        !SendAll(out, page.data(), f->sizes[index]))
      return FALSE;
  }
  if (mode != 2) {
    f->spooledPages = 0;
    std::memset(f->sizes, 0, sizeof(f->sizes));
    LARGE_INTEGER zero{};
    SetFilePointerEx(f->pageSpool, zero, nullptr, FILE_BEGIN);
    SetEndOfFile(f->pageSpool);
  }
  return TRUE;
}

BOOL ReplayJob(SpoolFiles *f, const SpoolPolicy &p, const ZjPrinter &out, BOOL *headerSent) {
  if (p.manualDuplex != 1 && p.manualDuplex != 2) return ReplaySpool(f, p, out, 1, headerSent);
  return ReplaySpool(f, p, out, 2, headerSent) && WritePauseChunk(out) && ReplaySpool(f, p, out, 3, headerSent);
}
