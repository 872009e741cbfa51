// The push job's scan thread and page loop.
#include "scan_utility.h"

#include <memory>
#include <new>
#include <vector>

#include "page_writers.h"
#include "paths.h"
#include "transfer_callback_ex.h"

namespace {

constexpr SIZE_T kScanThreadStack = 2 * 1024 * 1024;
// Both the size of the read buffer and the largest chunk asked of the driver.
constexpr size_t kMaxReadSize = 0x100000;
constexpr int kCancelled = 202;
// The one nonzero read result that is no failure: the page is complete and ScanPages goes on to
// save it.
constexpr int kEndOfPage = 201;
constexpr int kNotReady = 13;

// The thread owns this record. The job is copied by value, but its callback is still the caller's
// object and must live until the thread has ended.
struct ScanThreadParam {
  CScanUtility *utility;
  ScanJobParam job;
};

// The message lives only for this call. A status the callback writes into it is dropped, so the
// return value is what reaches the scan.
int Send(CTransferCallbackEx *callback, int type, int percent = 0, int bytes = 0, int status = 0) {
  TransferCallbackMessage message{type, percent, bytes, status};
  return callback->TransferCallback(nullptr, &message);
}

int SendStatus(CTransferCallbackEx *callback, int status) {
  return Send(callback, TRANSFER_MSG_STATUS, 0, 0, status);
}

// Low resolutions read in smaller chunks, 128 KB at 150 dpi against 1 MB at 600. Progress is
// reported and a cancel noticed once per chunk, so small pages still get several steps.
size_t ReadSizeFor(int xResolution) {
  switch (xResolution) {
    case 75:
    case 150: return 0x20000;
    case 300: return 0x40000;
    default: return kMaxReadSize;
  }
}

bool FolderExists(LPCWSTR folder) {
  DWORD attributes = GetFileAttributesW(folder);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SaveFolderExists(const ScanJobParam *job) {
  // The folder must end inside its record.
  size_t n = 0;
  while (n < MAX_PATH && job->saveFolder[n]) ++n;
  // The length is tested before the call, since a folder without a terminator would be read past
  // its array.
  return n > 0 && n < MAX_PATH && FolderExists(job->saveFolder);
}

typedef BOOL(WINAPI *PFN_GetDiskFreeSpaceExW)(LPCWSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);

}  // namespace

// The cancel flag is seen only between driver calls, so the wait lasts until the current one
// returns. The driver may be freed only after that, because the thread runs inside it.
CScanUtility::~CScanUtility() {
  if (m_hThread) {
    m_bRunning = false;
    m_bCancel = true;
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
  }
  m_scanner.FreeLLD();
}

void CScanUtility::Load() {
  WCHAR path[MAX_PATH];
  if (!GetLLDPath(path)) return;
  OutputDebugStringA("LLDPath:");
  OutputDebugStringW(path);
  OutputDebugStringA("\n");
  m_scanner.LoadLLD(path);
}

BOOL CScanUtility::StartScanThread(const ScanJobParam *job) {
  // The handle is kept after the thread ends, so an object runs one scan thread in its life and a
  // second start is refused.
  if (!job || !job->callback || m_hThread) return FALSE;
  auto *param = new (std::nothrow) ScanThreadParam{this, *job};
  if (!param) return FALSE;
  m_bCancel = false;
  // Set before the thread exists: a thread that ended quickly would otherwise clear the flag first
  // and leave it wrongly set.
  m_bRunning = true;
  m_hThread = CreateThread(nullptr, kScanThreadStack, ScanThreadProc, param, 0, &m_dwThreadId);
  if (!m_hThread) {
    m_bRunning = false;
    OutputDebugStringA("Create Scan thread fail\n");
    // On success the new thread frees the record; here no thread took it over.
    delete param;
    return FALSE;
  }
  return TRUE;
}

DWORD CScanUtility::WaitForScanThread(DWORD milliseconds) {
  if (!m_hThread) return WAIT_OBJECT_0;
  return WaitForSingleObject(m_hThread, milliseconds);
}

DWORD WINAPI CScanUtility::ScanThreadProc(LPVOID p) {
  std::unique_ptr<ScanThreadParam> param(static_cast<ScanThreadParam *>(p));
  CScanUtility *utility = param->utility;
  utility->Scan(&param->job);
  // Sent whatever the scan returned, as the last message of the thread. IsRunning stays true until
  // the callback has dealt with it.
  Send(param->job.callback, TRANSFER_MSG_EXIT);
  utility->m_bRunning = false;
  return 0;
}

// For a colour Letter page, right is 10200 and bottom 13200: a row takes 30600 bytes, the page
// 403,920,000, twice that 807,840,000, and with the reserve 1,122,412,800 bytes are needed. The
// job's own resolution plays no part. When the free space cannot be read the answer is TRUE, so a
// failed query does not stop a scan.
BOOL CScanUtility::HasEnoughDiskSpace(const ScanJobParam *job) {
  int bits = job->colorMode == 0 ? 1 : job->colorMode == 1 ? 8 : 24;
  uint64_t right = job->right > 0 ? static_cast<uint64_t>(job->right) : 0;
  uint64_t bottom = job->bottom > 0 ? static_cast<uint64_t>(job->bottom) : 0;
  uint64_t need = ((bits * right + 7) / 8) * bottom * 2 + 0x12C00000ull;
  HMODULE kernel = GetModuleHandleW(TEXT("kernel32.dll"));
  auto getFreeEx = kernel ? reinterpret_cast<PFN_GetDiskFreeSpaceExW>(GetProcAddress(kernel, "GetDiskFreeSpaceExW"))
                          : nullptr;
  uint64_t free = 0;
  if (getFreeEx) {
    ULARGE_INTEGER available, total, totalFree;
    if (!getFreeEx(job->saveFolder, &available, &total, &totalFree)) return TRUE;
    // What this user may still write, which a quota can make less than the volume's free bytes.
    free = available.QuadPart;
  } else {
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    if (!GetDiskFreeSpaceW(job->saveFolder, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters)) return TRUE;
    // Widened before multiplying: 8 sectors of 512 bytes in 2,000,000 clusters make 8,192,000,000
    // bytes, more than 32 bits hold.
    free = static_cast<uint64_t>(sectorsPerCluster) * bytesPerSector * freeClusters;
  }
  return free >= need;
}

// Until the scan has started, a failure is reported as a status and nothing more. After that
// TRANSFER_MSG_END_OF_TRANSFER is sent whatever the result, so that pages saved before a failure
// or a cancel are still finished. The scan's own failure takes precedence over that message's
// result.
int CScanUtility::Scan(ScanJobParam *job) {
  if (!job || !job->callback) return -1;
  CTransferCallbackEx *callback = job->callback;
  int result = m_scanner.DevMon_Open(job->devicePath);
  if (result != 0) {
    SendStatus(callback, result);
    return result;
  }
  if (!m_scanner.IsLoaded() || !m_scanner.IsOpen()) {
    m_scanner.DevMon_Close();
    SendStatus(callback, -3);
    return -3;
  }
  result = m_scanner.DevMon_StartScan(job);
  if (result != 0) {
    // The user pressed the device's button: a job that cannot start says why.
    m_scanner.DevMon_Close();
    SendStatus(callback, result);
    return result;
  }

  if (!HasEnoughDiskSpace(job)) {
    result = -54;
  } else if (!SaveFolderExists(job)) {
    result = -51;
  } else {
    std::vector<BYTE> buffer;
    try {
      buffer.resize(kMaxReadSize);
      // Runs inside the try as well, so an allocation failure during the pages becomes -1 here
      // instead of leaving the thread as an exception.
      result = ScanPages(job, buffer.data(), buffer.size());
    } catch (const std::bad_alloc &) {
      result = -1;
    }
  }
  if (result != 0) m_scanner.DevMon_AbortScan();
  m_scanner.DevMon_Close();
  if (result != 0) SendStatus(callback, result);
  int end = Send(callback, TRANSFER_MSG_END_OF_TRANSFER);
  if (end != 0) SendStatus(callback, end);
  return result != 0 ? result : end;
}

int CScanUtility::ScanPages(ScanJobParam *job, BYTE *buffer, size_t bufferSize) {
  CTransferCallbackEx *callback = job->callback;
  const bool platformC = g_bIsPlatformC != FALSE;
  for (int pages = 0;; ) {
    size_t readSize = ReadSizeFor(job->xResolution);
    if (readSize > bufferSize) readSize = bufferSize;
    int result = Send(callback, TRANSFER_MSG_NEW_PAGE);
    if (result != 0) return result;
    if (m_bCancel) return kCancelled;
    // Checked again for each page, because the folder can vanish and the disk fill up while a long
    // job runs.
    if (!SaveFolderExists(job)) return -51;
    if (!HasEnoughDiskSpace(job)) return -54;

    IStream *stream = nullptr;
    result = callback->CreatePageStream(nullptr, &stream);
    if (result != 0) return result;
    if (!stream) return -40;
    // Room for the 54 bytes of the bitmap headers and a palette of 256 entries of 4 bytes.
    BYTE header[54 + 1024];
    size_t headerBytes = MakeBmpHeader(header, m_scanner.PixelsPerLine(), m_scanner.PageLines(),
                                       m_scanner.BitsPerPixel(), m_scanner.XResolution());
    // The page's memory at once, so the stream does not grow (and copy) chunk by chunk; the rows
    // follow the header where the last chunk ended.
    ULARGE_INTEGER pageSize;
    pageSize.QuadPart = headerBytes + static_cast<uint64_t>(m_scanner.RowBytes()) * m_scanner.PageLines();
    stream->SetSize(pageSize);
    stream->Write(header, static_cast<ULONG>(headerBytes), nullptr);

    int total = 0;
    for (;;) {
      int length = 0, percent = 0;
      result = m_scanner.DevMon_ReadScanData(buffer, static_cast<int>(readSize), &length, &percent);
      if (result != 0) break;
      if (m_bCancel) {
        result = kCancelled;
        break;
      }
      LARGE_INTEGER at;
      // The position is set for each chunk, so it does not matter where the callback left the
      // stream. After a 1078-byte header and 131072 bytes of rows, the next chunk starts at
      // 132150.
      at.QuadPart = static_cast<LONGLONG>(headerBytes) + total;
      ULONG written = 0;
      // A chunk the page stream cannot take (out of memory) ends the job: the page would lack it.
      if (FAILED(stream->Seek(at, STREAM_SEEK_SET, nullptr)) ||
          FAILED(stream->Write(buffer, static_cast<ULONG>(length), &written)) || written != static_cast<ULONG>(length)) {
        result = -1;
        break;
      }
      total += static_cast<int>(written);
      result = Send(callback, TRANSFER_MSG_STATUS, percent, total, 0);
      if (result != 0) break;
    }
    stream->Release();
    // Only a complete page goes on; an error or a cancel in mid-page leaves without saving the
    // partial page.
    if (result != kEndOfPage) return result;

    ++pages;
    result = Send(callback, TRANSFER_MSG_END_OF_STREAM);
    if (result != 0) return result;

    if (m_bCancel) return kCancelled;
    if (!callback->IsJobGoingOn()) {
      // Scan aborts the device only for a nonzero result. This path ends with 0, so it has to
      // abort here.
      m_scanner.DevMon_AbortScan();
      return 0;
    }
    int status;
    // On this line a single-page job ends without asking for more. Otherwise the device is asked
    // every half second while it answers 13; 0 starts the next page and any other code ends the
    // job as a failure. The other line asks once, and any nonzero answer is the normal end.
    if (platformC) {
      if (!job->multiPage) return 0;
      for (;;) {
        if (m_bCancel) return kCancelled;  // the poll has no limit of its own
        if (!callback->IsJobGoingOn()) {
          m_scanner.DevMon_AbortScan();
          return 0;
        }
        status = m_scanner.GetNextPushStatus();
        if (status != kNotReady) break;
        Sleep(500);
      }
      if (status != 0) return status;
    } else {
      status = m_scanner.GetNextPushStatus();
      if (status != 0) {
        OutputDebugStringA("no page.\n");
        return 0;
      }
    }
  }
}
