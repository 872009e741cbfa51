// The job queue in the spool folder: shadow files (what a job is) beside spool files (its bytes),
// shared by every process of the machine root, with job ids claimed by exclusive creation.
#include <algorithm>
#include <atomic>
#include <cstdio>

#include "spl_jobs.h"
#include "winplat/path.h"

namespace winspool {
namespace {

constexpr uint32_t kMaxText = 32 * 1024;  // bytes of one text; more means a damaged file
constexpr uint32_t kMaxDevmode = 64 * 1024;

wstring JobFile(DWORD id, const char *extension) {
  char name[32];
  snprintf(name, sizeof name, "\\%05u.%s", static_cast<unsigned>(id), extension);
  return SpoolDirectory() + winplat::FromUtf8(name);
}

void PutBytes(std::vector<BYTE> *out, const void *data, size_t n) {
  const BYTE *p = static_cast<const BYTE *>(data);
  out->insert(out->end(), p, p + n);
}

void PutCount(std::vector<BYTE> *out, size_t n) {
  uint32_t v = static_cast<uint32_t>(n);
  PutBytes(out, &v, sizeof v);
}

bool TakeCount(const std::vector<BYTE> &in, size_t *at, uint32_t *n) {
  if (in.size() - *at < sizeof *n) return false;
  memcpy(n, in.data() + *at, sizeof *n);
  *at += sizeof *n;
  return true;
}

bool ReadWholeFile(const wstring &path, std::vector<BYTE> *out) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0 && size.QuadPart <= 4 * 1024 * 1024;
  if (ok) {
    out->resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    ok = out->empty() || (ReadFile(file, out->data(), static_cast<DWORD>(out->size()), &read, nullptr) &&
                          read == out->size());
  }
  CloseHandle(file);
  return ok;
}

// Job ids found in the spool folder's file names.
std::vector<DWORD> JobIdsOnDisk(const char16_t *pattern) {
  std::vector<DWORD> ids;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((SpoolDirectory() + pattern).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return ids;
  do {
    wstring_view name(data.cFileName);
    size_t dot = name.find(u'.');
    if (dot == 0 || dot == wstring_view::npos || dot > 9) continue;
    DWORD id = 0;
    bool digits = true;
    for (size_t i = 0; i < dot; ++i) {
      if (name[i] < u'0' || name[i] > u'9') digits = false;
      id = id * 10 + static_cast<DWORD>(name[i] - u'0');
    }
    if (digits && id) ids.push_back(id);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return ids;
}

std::atomic<DWORD> g_lastJobId{0};

}  // namespace

std::vector<BYTE> EncodeShadow(const ShadowRecord &record) {
  std::vector<BYTE> out;
  PutBytes(&out, &record.header, sizeof record.header);
  for (const wstring &text : record.text) {
    PutCount(&out, text.size() * sizeof(WCHAR));
    PutBytes(&out, text.data(), text.size() * sizeof(WCHAR));
  }
  PutCount(&out, record.devmode.size());
  PutBytes(&out, record.devmode.data(), record.devmode.size());
  return out;
}

bool DecodeShadow(const std::vector<BYTE> &bytes, ShadowRecord *record) {
  if (bytes.size() < sizeof(ShadowHeader)) return false;
  ShadowRecord r;
  memcpy(&r.header, bytes.data(), sizeof r.header);
  if (r.header.magic != kShadowMagic || r.header.headerSize != sizeof(ShadowHeader) || r.header.jobId == 0)
    return false;
  size_t at = sizeof(ShadowHeader);
  for (wstring &text : r.text) {
    uint32_t n = 0;
    if (!TakeCount(bytes, &at, &n) || n > kMaxText || n % sizeof(WCHAR) || bytes.size() - at < n) return false;
    text.resize(n / sizeof(WCHAR));
    if (n) memcpy(text.data(), bytes.data() + at, n);
    at += n;
  }
  uint32_t n = 0;
  if (!TakeCount(bytes, &at, &n) || n > kMaxDevmode || bytes.size() - at != n) return false;
  r.devmode.assign(bytes.begin() + static_cast<ptrdiff_t>(at), bytes.end());
  if (!r.devmode.empty()) {
    DEVMODEW head{};
    memcpy(&head, r.devmode.data(), std::min(r.devmode.size(), sizeof head));
    if (r.devmode.size() < offsetof(DEVMODEW, dmFields) + sizeof(DWORD) || DevmodeBytes(&head) != r.devmode.size())
      r.devmode.clear();
  }
  *record = std::move(r);
  return true;
}

wstring ShadowPath(DWORD id) { return JobFile(id, "SHD"); }
wstring SpoolFilePath(DWORD id) { return JobFile(id, "SPL"); }

DWORD CreateJobFiles(ShadowRecord *record, HANDLE *spoolFile) {
  // The spool folder may have gone since the spooler set the root up (someone emptied spool\).
  const wstring folder = SpoolDirectory();
  CreateDirectoryW((folder.substr(0, folder.find_last_of(u'\\'))).c_str(), nullptr);
  CreateDirectoryW(folder.c_str(), nullptr);
  DWORD id = g_lastJobId.load();
  for (DWORD seen : JobIdsOnDisk(u"\\*.SPL")) id = std::max(id, seen);
  for (DWORD seen : JobIdsOnDisk(u"\\*.SHD")) id = std::max(id, seen);
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int tries = 0; tries < 1000; ++tries) {
    ++id;
    file = CreateFileW(SpoolFilePath(id).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) break;
    DWORD err = GetLastError();
    if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) return err;
  }
  if (file == INVALID_HANDLE_VALUE) return ERROR_PRINTQ_FULL;
  for (DWORD last = g_lastJobId.load(); last < id && !g_lastJobId.compare_exchange_weak(last, id);) {
  }
  record->header.jobId = id;
  // The shadow file appears whole: written beside its place, then renamed into it.
  const std::vector<BYTE> bytes = EncodeShadow(*record);
  const wstring temp = JobFile(id, "TMP");
  HANDLE shadow = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  DWORD err = ERROR_SUCCESS;
  if (shadow == INVALID_HANDLE_VALUE) {
    err = GetLastError();
  } else {
    if (!WriteFile(shadow, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written != bytes.size())
      err = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
    CloseHandle(shadow);
  }
  if (!err && !MoveFileExW(temp.c_str(), ShadowPath(id).c_str(), MOVEFILE_REPLACE_EXISTING)) err = GetLastError();
  if (err) {
    DeleteFileW(temp.c_str());
    CloseHandle(file);
    DeleteFileW(SpoolFilePath(id).c_str());
    return err;
  }
  *spoolFile = file;
  return ERROR_SUCCESS;
}

std::shared_ptr<SharedWords> MapShadowHeader(DWORD id) {
  winplat::MappedPath mapped;
  const wstring path = ShadowPath(id);
  if (winplat::MapWindowsPath(path.c_str(), &mapped) != ERROR_SUCCESS) return nullptr;
  return SharedWords::Map(mapped.host, sizeof(ShadowHeader));
}

std::vector<ShadowRecord> ReadQueue() {
  std::vector<DWORD> ids = JobIdsOnDisk(u"\\*.SHD");
  std::sort(ids.begin(), ids.end());
  std::vector<ShadowRecord> queue;
  for (DWORD id : ids) {
    std::vector<BYTE> bytes;
    ShadowRecord r;
    if (!ReadWholeFile(ShadowPath(id), &bytes) || !DecodeShadow(bytes, &r) || r.header.jobId != id) continue;
    if (r.header.cancel) continue;
    // A job whose writer died before it was delivered will never be.
    if (r.header.ownerPid && !HostProcessAlive(r.header.ownerPid)) {
      RemoveJobFiles(id);
      continue;
    }
    queue.push_back(std::move(r));
  }
  return queue;
}

std::vector<ShadowRecord> PrinterQueue(wstring_view printer) {
  std::vector<ShadowRecord> jobs = ReadQueue();
  jobs.erase(std::remove_if(jobs.begin(), jobs.end(),
                            [&](const ShadowRecord &r) { return !EqualNoCase(r.text[kTextPrinter], printer); }),
             jobs.end());
  return jobs;
}

void CancelJob(DWORD id) {
  if (auto shared = MapShadowHeader(id)) HeaderWord(*shared, offsetof(ShadowHeader, cancel)).store(1);
  RemoveJobFiles(id);
}

void RemoveJobFiles(DWORD id) {
  DeleteFileW(SpoolFilePath(id).c_str());
  DeleteFileW(ShadowPath(id).c_str());
}

}  // namespace winspool
