// Page acquisition: driver rows into the mapped page image with progress, the progress poller,
// rotation of the page and the device state of the scan callback.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "dsassistor.h"
#include "dsglobals.h"
#include "lld.h"
#include "pixtune.h"
#include "scanfields.h"

HANDLE g_devStateEvent;

namespace {

constexpr uint64_t kWindowBytes = 262144;
constexpr int kRotationBand = 500;

// Shared by the page loop and the poller; the scan thread reads the base only after the
// poller's thread has ended.
std::atomic<int> g_nProgressBase{0};
std::atomic<bool> g_bPollerStop{false};
// Wakes the poller out of its 200 ms pause as soon as the first row has arrived.
HANDLE g_hPollerWake;

bool PostProgress(CScanDialogFields *dialog, int percent) {
  HWND progress = dialog ? dialog->GetProgressWindow() : nullptr;
  return progress && PostMessageW(progress, WM_SCANPROGRESS, static_cast<WPARAM>(percent), 0);
}

// The close sequence after a failure that ends the scan.
void CloseDevice() {
  g_LLD.DevMon_AbortScan();
  g_LLD.DevMon_Nop14();
  g_LLD.DevMon_Close();
  g_bDevClosed = 1;
}

struct StoreView {
  Data_MapFile *store;
  LPVOID base = nullptr;
  StoreView(Data_MapFile *s, uint64_t offset, uint64_t size, BYTE **out) : store(s) {
    if (offset + size <= 0xFFFFFFFFull)
      base = store->GetDataHandle(static_cast<DWORD>(offset), static_cast<DWORD>(size), out);
  }
  ~StoreView() { store->UnmapView(base); }
  explicit operator bool() const { return base != nullptr; }
};

}  // namespace

HANDLE DevStateEvent() {
  static std::once_flag once;
  std::call_once(once, [] { g_devStateEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr); });
  return g_devStateEvent;
}

void CDsAssistor::SetDevState(int state) {
  DebugPrintW(TEXT("SetDevState: %d"), state);
  m_devState = state;
}

int CDsAssistor::GetDevState() {
  DebugPrintW(TEXT("GetDevState"));
  return m_devState;
}

DWORD WINAPI XferProgressPollThread(LPVOID param) {
  auto *dialog = static_cast<CScanDialogFields *>(param);
  int pixels = 0, lines = 0;
  g_LLD.DevMon_GetScanParameter(&pixels, &lines);
  int status = 0;
  while (!g_bPollerStop) {
    int line = 0;
    status = 0;
    g_LLD.DevMon_GetCurScanLineNum(&line, &status);
    if (status == ScanDrv_STATUS_SCANNING && line != 0 && lines > 0 && lines >= line)
      PostProgress(dialog, static_cast<int>((static_cast<unsigned>(line) + 1) * 80u / static_cast<unsigned>(lines)));
    int total = 0, done = 0;
    g_LLD.DevMon_GetCurTransferSize(&total, &done);
    if (status == ScanDrv_STATUS_SCANNING && line == 0 && total > 0 && total >= done)
      PostProgress(dialog, 80 + static_cast<int>((static_cast<int64_t>(done) + 1) * 10 / total));
    if (g_bPollerStop) break;
    WaitForSingleObject(g_hPollerWake, 200);
  }
  if (status == ScanDrv_STATUS_SCANNING) {
    g_nProgressBase = 90;
    PostProgress(dialog, 90);
  }
  return 0;
}

int CDsAssistor::ScanToImageBuf_mapfile(CScanDialogFields *dialog, int width, int height, int colourMode,
                                        int resolution) {
  m_PageImage.ReleaseStorage();
  m_SecondImage.ReleaseStorage();
  int samples = colourMode == 2 ? 3 : 1;
  int bits = colourMode == 0 ? 1 : 8;
  int created = 0;
  try {
    created = m_PageImage.CreateMapped(samples, bits, width, height, resolution, resolution);
  } catch (...) {
    created = 0;
  }
  uint64_t rowBytes = ImageRowBytes(width, samples * bits);
  if (!created || rowBytes == 0 || rowBytes > 0x7FFFFFFF) {
    m_PageImage.ReleaseStorage();
    CloseDevice();
    NotifyCloseDSReq();
    if (dialog) dialog->ShowErrorString(1105);
    return -10000;
  }
  // Whole rows per window, at least one even when a row is longer than the window.
  uint64_t rowsPerWindow = std::max<uint64_t>(1, kWindowBytes / rowBytes);
  g_nProgressBase = 0;
  g_bPollerStop = false;
  int lastPosted = 0;
  static std::once_flag wakeOnce;
  std::call_once(wakeOnce, [] { g_hPollerWake = CreateEventW(nullptr, TRUE, FALSE, nullptr); });
  if (g_hPollerWake) ResetEvent(g_hPollerWake);

  bool ended = false;  // the driver ended the page early: the rest is white
  for (uint64_t first = 0; first < static_cast<uint64_t>(height); first += rowsPerWindow) {
    uint64_t rows = std::min<uint64_t>(rowsPerWindow, height - first);
    BYTE *window = nullptr;
    LPVOID view = m_PageImage.MapView(static_cast<DWORD>(first * rowBytes), static_cast<DWORD>(rows * rowBytes), &window);
    if (!view) {
      m_PageImage.ReleaseStorage();
      CloseDevice();
      NotifyCloseDSReq();
      if (dialog) dialog->ShowErrorText(TEXT("数据传输失败，请重启扫描任务。"));
      return -10000;
    }
    if (ended) {
      memset(window, 0xFF, static_cast<size_t>(rows * rowBytes));
      m_PageImage.UnmapView(view);
      continue;
    }
    for (uint64_t r = 0; r < rows; ++r) {
      BYTE *row = window + r * rowBytes;
      HANDLE poller = nullptr;
      if (!g_bPollerStop) poller = CreateThread(nullptr, 0, XferProgressPollThread, dialog, 0, nullptr);
      int got = 0;
      int result = g_LLD.DevMon_ReadScanData(reinterpret_cast<char *>(row), static_cast<int>(rowBytes), &got);
      g_bPollerStop = true;
      if (poller) {
        if (g_hPollerWake) SetEvent(g_hPollerWake);
        WaitForSingleObject(poller, INFINITE);
        CloseHandle(poller);
      }
      if (result != 0) {
        m_PageImage.UnmapView(view);
        return result;
      }
      uint64_t index = first + r;
      if (static_cast<uint64_t>(got) < rowBytes) {
        // A short read or the end of data: keep what came, the rest of the page is white.
        memset(row + got, 0xFF, static_cast<size_t>(rowBytes - got));
        memset(row + rowBytes, 0xFF, static_cast<size_t>((rows - r - 1) * rowBytes));
        ended = true;
        index = height - 1;
      }
      int base = g_nProgressBase;
      int percent = static_cast<int>((index + 1) * (100 - base) / height + base);
      if (percent != lastPosted) {
        lastPosted = percent;
        // Lets the progress dialog paint the last steps; only after a post, never per row.
        if (PostProgress(dialog, percent)) {
          if (percent > 90) Sleep(1);
          if (percent > 98) Sleep(3);
        }
      }
      if (ended) break;
    }
    m_PageImage.UnmapView(view);
  }

  int angle = 0;
  switch (dialog ? dialog->GetRotation() : 0) {
    case 1: angle = 270; break;
    case 2: angle = 90; break;
    case 3: angle = 180; break;
    default: break;
  }
  if (angle) {
    if (!RotatePage(m_PageImage.GetMappedStore(), samples * bits, width, height, angle)) return -1;
    if (angle != 180) {
      m_PageImage.SetWidth(height);
      m_PageImage.SetHeight(width);
    }
  }
  m_PageImage.BeginRead(nullptr);
  m_SecondImage.BeginRead(nullptr);
  g_nProgressBase = 0;
  g_bPollerStop = false;
  return 0;
}

int CheckFreeDiskSpace(int bits, int width, int height) {
  uint64_t needed = (static_cast<uint64_t>(std::max(width, 0)) * (bits / 8) + 3) / 4 * 4 *
                    static_cast<uint64_t>(std::max(height, 0));
  char windows[MAX_PATH] = {};
  if (!GetWindowsDirectoryA(windows, MAX_PATH)) return 1;
  char root[4] = {windows[0], ':', '\\', 0};
  uint64_t freeBytes = 0;
  bool known = false;
  using FreeSpaceEx = BOOL(WINAPI *)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
  HMODULE kernel = GetModuleHandleW(TEXT("kernel32.dll"));
  auto ex = kernel ? reinterpret_cast<FreeSpaceEx>(GetProcAddress(kernel, "GetDiskFreeSpaceExA")) : nullptr;
  ULARGE_INTEGER available, total, totalFree;
  if (ex && ex(root, &available, &total, &totalFree)) {
    freeBytes = totalFree.QuadPart;
    known = true;
  } else {
    DWORD sectorsPerCluster, bytesPerSector, freeClusters, clusters;
    if (GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters)) {
      freeBytes = static_cast<uint64_t>(freeClusters) * sectorsPerCluster * bytesPerSector;
      known = true;
    }
  }
  return known && needed > freeBytes ? 0 : 1;
}

int CDsAssistor::CopyMappedBlock(Data_MapFile *source, const PixtuneImage &image, BYTE *dest, int first, int end) {
  if (!source || !dest || (image.bitsPerPixel != 8 && image.bitsPerPixel != 24)) return -1;
  first = std::clamp(first, 0, image.width);
  end = std::clamp(end, 0, image.width);
  if (end <= first || image.height <= 0) return -1;
  uint64_t rowBytes = static_cast<uint64_t>(image.bytesPerLine);
  uint64_t pixelBytes = image.bitsPerPixel / 8;
  uint64_t bandRow = (end - first) * pixelBytes;
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  uint64_t rowsPerView = std::max<uint64_t>(1, static_cast<uint64_t>(si.dwAllocationGranularity) * 300 / rowBytes);
  for (uint64_t y = 0; y < static_cast<uint64_t>(image.height); y += rowsPerView) {
    uint64_t rows = std::min<uint64_t>(rowsPerView, image.height - y);
    BYTE *p = nullptr;
    StoreView view(source, y * rowBytes, rows * rowBytes, &p);
    if (!view) return -1;
    for (uint64_t r = 0; r < rows; ++r)
      memcpy(dest + (y + r) * bandRow, p + r * rowBytes + first * pixelBytes, static_cast<size_t>(bandRow));
  }
  return 0;
}

int CDsAssistor::RotatePage(Data_MapFile *store, int bits, int width, int height, int angle) {
  if (angle == 0) return 0;
  if (!store || width <= 0 || height <= 0 || (bits != 1 && bits != 8 && bits != 24)) return 0;
  if (angle != 90 && angle != 180 && angle != 270) return 0;
  struct Library {
    HMODULE lib = Pixtune_Load();
    ~Library() { Pixtune_Free(lib); }
  } library;
  HMODULE lib = library.lib;
  if (!CheckFreeDiskSpace(bits, width, height)) return 0;

  const PixtuneImage src = MakePixtuneImage(width, height, bits);
  const bool turn = angle != 180;
  const PixtuneImage dst = turn ? MakePixtuneImage(height, width, bits) : src;
  const uint64_t srcRow = static_cast<uint64_t>(src.bytesPerLine), dstRow = static_cast<uint64_t>(dst.bytesPerLine);
  if (srcRow * height > store->GetSize()) return 0;
  std::unique_ptr<Data_MapFile> turned(new (std::nothrow) Data_MapFile);
  if (!turned || turned->MapFile_Create(dstRow * dst.height, TEXT("")) != 0) return 0;

  if (bits == 1) {
    BYTE *s = nullptr, *d = nullptr;
    StoreView sv(store, 0, srcRow * height, &s);
    StoreView dv(turned.get(), 0, dstRow * dst.height, &d);
    if (!sv || !dv || Pixtune_RotationImg(lib, angle, src, s, dst, d) != 0) return 0;
  } else if (turn) {
    const uint64_t pixelBytes = bits / 8;
    std::unique_ptr<BYTE[]> band(new (std::nothrow) BYTE[static_cast<size_t>(height) * ((bits * kRotationBand + 7) / 8)]);
    if (!band) return 0;
    // 90 takes bands from the right edge leftwards, 270 from the left edge rightwards; each band
    // becomes the next rows of the turned page, top down.
    int done = 0;
    while (done < width) {
      int bw = std::min(kRotationBand, width - done);
      int firstColumn = angle == 90 ? width - done - bw : done;
      if (CopyMappedBlock(store, src, band.get(), firstColumn, firstColumn + bw) != 0) return 0;
      PixtuneImage bandImage{height, static_cast<int32_t>(bw * pixelBytes), bw, bits};
      PixtuneImage outImage{bw, dst.bytesPerLine, height, bits};
      BYTE *d = nullptr;
      StoreView dv(turned.get(), done * dstRow, bw * dstRow, &d);
      if (!dv || Pixtune_RotationImg(lib, angle, bandImage, band.get(), outImage, d) != 0) return 0;
      done += bw;
    }
  } else {
    // 180: bands of source rows from the bottom upwards into the turned page's rows, top down.
    int done = 0;
    while (done < height) {
      int bh = std::min(kRotationBand, height - done);
      int firstRow = height - done - bh;
      BYTE *s = nullptr, *d = nullptr;
      StoreView sv(store, firstRow * srcRow, bh * srcRow, &s);
      StoreView dv(turned.get(), done * dstRow, bh * dstRow, &d);
      PixtuneImage bandImage{bh, src.bytesPerLine, width, bits};
      if (!sv || !dv || Pixtune_RotationImg(lib, angle, bandImage, s, bandImage, d) != 0) return 0;
      done += bh;
    }
  }
  if (store == m_PageImage.GetMappedStore()) {
    m_PageImage.ReplaceMappedStore(turned.release());
  } else {
    return 0;
  }
  return 1;
}
