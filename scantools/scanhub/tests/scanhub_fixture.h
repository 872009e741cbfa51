// Test support for the push-scan manager: the manager installed in a machine root with its
// libraries, profile, settings and simulated scanner; the files it writes read back (libtiff,
// libjpeg, qpdf, Poppler) and held against the pages the simulated scanner delivers.
#pragma once

#include <sys/stat.h>
#include <tiffio.h>

#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "windows.h"
#define XMD_H  // INT32 comes from windef.h
#include <jpeglib.h>

#include "paths.h"
#include "scanhub_profile.h"
#include "settings_dlg.h"
#include "simscan/simscan.h"
#include "wintest/test_root.h"

namespace scanhubtest {

namespace fs = std::filesystem;

constexpr const char16_t *kManager = u"C:\\Program Files\\TQ4K90\\Scan\\TQ4K90Scanhub.exe";
constexpr const char16_t *kSaveFolder = u"C:\\Scans";
constexpr const char16_t *kUsb = u"\\\\.\\Usbscan";
constexpr const char16_t *kProgressTitle = u"Push Scan";
constexpr const char16_t *kMessageTitle = u"Scan Hub";  // string 8014 of the English library

inline bool WaitFor(const std::function<bool()> &condition, int seconds = 60) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The manager and what it loads in <Program Files>\<prefix>\Scan, its profile
// C:\Windows\<prefix>.ini, the save folder C:\Scans. The staged files (prefix TQ4K90) are
// installed under |prefix|: "zvr8N20" makes a zvr8N20-line installation.
class Installation {
 public:
  explicit Installation(wintest::TestRoot &root, const std::string &prefix = "TQ4K90")
      : root_(root), manager_(u"C:\\Program Files\\" + Wide(prefix) + u"\\Scan\\" + Wide(prefix) + u"Scanhub.exe") {
    fs::path folder = root.HostPath("Program Files/" + prefix + "/Scan");
    fs::create_directories(folder);
    for (const char *name : {"Scanhub.exe", "qvrcenus.dll", "qvrcde.dll", "lld.dll", "Btnlink.dll"}) {
      fs::copy_file(wintest::BuildPath(std::string("stage/scan/TQ4K90") + name), folder / (prefix + name),
                    fs::copy_options::overwrite_existing);
      chmod((folder / (prefix + name)).c_str(), 0755);
    }
    WriteScanhubProfile(kProgressTitle, Wide(prefix));
    SetScanhubModulePath(manager_.c_str());
    fs::create_directories(root.HostPath("Scans"));
    Settings(0, 0, kSaveFolder);
    Scanner("");
  }

  void Settings(int openImage, int openFolder, LPCWSTR folder) {
    ScanhubSettings settings{};
    settings.openImage = openImage;
    settings.openFolder = openFolder;
    std::u16string text(folder);
    std::copy(text.begin(), text.end(), settings.saveFolder);
    WCHAR path[MAX_PATH];
    ASSERT_TRUE(GetScanhubSettingsPath(path));
    ASSERT_TRUE(WriteScanhubSettingsFile(path, settings));
  }

  // The simulated scanner's configuration (the call log off).
  void Scanner(const std::string &conf) {
    std::ofstream(simscan::ConfigPathIn(root_.dir())) << "log = 0\n" << conf;
  }

  // The manager's Windows path.
  const std::u16string &Manager() const { return manager_; }
  std::string SaveHost(const std::string &name = "") const { return root_.HostPath("Scans/" + name); }
  // The names in the save folder, sorted.
  std::vector<std::string> Saved() const { return Names(SaveHost()); }
  // The files of the user's temporary folder.
  std::vector<std::string> Temporaries() const {
    WCHAR temp[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, temp);
    std::u16string windows(temp, n);
    std::string rel;
    for (char16_t c : windows.substr(3)) rel += c == u'\\' ? '/' : static_cast<char>(c);
    return Names(root_.HostPath(rel));
  }

  static std::u16string Wide(const std::string &text) { return std::u16string(text.begin(), text.end()); }
  static std::vector<std::string> Names(const std::string &folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  wintest::TestRoot &root_;
  std::u16string manager_;
};

// The push command of a job: resolution index, colour, paper index, save type, source,
// multi-page.
inline std::vector<BYTE> Command(int resolution, int color, int paper, int saveType, int source, int multiPage) {
  return {0x56, static_cast<BYTE>(resolution), static_cast<BYTE>(color), static_cast<BYTE>(paper),
          static_cast<BYTE>(saveType), static_cast<BYTE>(source), static_cast<BYTE>(multiPage)};
}
// The 8-byte command of the zvr8N20 line: byte 7 the scan mode (0 single, 1 multi scan).
inline std::vector<BYTE> CommandC(int resolution, int color, int paper, int saveType, int scanMode) {
  std::vector<BYTE> command = Command(resolution, color, paper, saveType, 0, 0);
  command.push_back(static_cast<BYTE>(scanMode));
  return command;
}
// The same command as the monitor spells it.
inline std::u16string Digits(const std::vector<BYTE> &command) {
  std::u16string digits;
  for (size_t i = 1; i < command.size(); ++i) digits += static_cast<char16_t>(u'0' + command[i]);
  return digits;
}

// 8 bits a channel; black-and-white pages as 0 and 255.
struct Raster {
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> pixels;
  int At(int x, int y, int c) const {
    return pixels[(static_cast<size_t>(y) * width + x) * channels + (channels == 1 ? 0 : c)];
  }
};

// The page the simulated scanner delivers for a job: dpi, colour mode 0..2, paper size in 1/1200 inch.
inline Raster Expected(simscan::Chart chart, int label, int dpi, int mode, int right, int bottom) {
  simscan::PageSource source;
  source.chart = chart;
  source.label = label;
  simscan::Geometry g;
  g.xres = g.yres = dpi;
  g.mode = mode;
  g.right = right;
  g.bottom = bottom;
  g.threshold = 127;
  std::vector<uint8_t> lines = simscan::RenderPage(source, g);
  Raster r;
  r.width = g.PixelsPerLine();
  r.height = g.Lines();
  r.channels = mode == 2 ? 3 : 1;
  r.pixels.resize(static_cast<size_t>(r.width) * r.height * r.channels);
  const size_t lineBytes = static_cast<size_t>(g.LineBytes());
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width * r.channels; ++x) {
      const uint8_t *line = &lines[y * lineBytes];
      r.pixels[static_cast<size_t>(y) * r.width * r.channels + x] =
          mode == 0 ? ((line[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0) : line[x];
    }
  return r;
}

// Mean absolute difference over every channel; gray against colour compares the gray with each
// channel. 1000 when the sizes differ.
inline double MeanDifference(const Raster &a, const Raster &b) {
  if (a.width != b.width || a.height != b.height || a.pixels.empty()) return 1000;
  double sum = 0;
  const int channels = std::max(a.channels, b.channels);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      for (int c = 0; c < channels; ++c) sum += std::abs(a.At(x, y, c) - b.At(x, y, c));
  return sum / (static_cast<double>(a.width) * a.height * channels);
}

inline bool Same(const Raster &a, const Raster &b) {
  return a.width == b.width && a.height == b.height && a.channels == b.channels && a.pixels == b.pixels;
}

inline bool ReadTiff(const std::string &path, Raster *out, int *bitsPerSample = nullptr);

constexpr int kCardWidth = 4252, kCardHeight = 2598;  // paper index 6
constexpr int kA6Width = 4961, kA6Height = 6992;      // paper index 10

// The save folder holds one TIFF a sheet of a 150-dpi gray card job, each the sheet's gray chart.
inline void ExpectGrayCardTiffs(const Installation &install, int sheets) {
  std::vector<std::string> saved = install.Saved();
  ASSERT_EQ(static_cast<size_t>(sheets), saved.size());
  for (int sheet = 1; sheet <= sheets; ++sheet) {
    SCOPED_TRACE(sheet);
    Raster tiff;
    ASSERT_TRUE(ReadTiff(install.SaveHost(saved[sheet - 1]), &tiff));
    EXPECT_TRUE(Same(Expected(simscan::Chart::GrayRamp, sheet, 150, 1, kCardWidth, kCardHeight), tiff));
  }
}

inline bool ReadTiff(const std::string &path, Raster *out, int *bitsPerSample) {
  TIFF *tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return false;
  uint32_t w = 0, h = 0;
  uint16_t bits = 0, samples = 1;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  if (bitsPerSample) *bitsPerSample = bits;
  out->width = static_cast<int>(w);
  out->height = static_cast<int>(h);
  out->channels = samples;
  out->pixels.assign(static_cast<size_t>(w) * h * samples, 0);
  std::vector<uint8_t> row(TIFFScanlineSize(tif));
  bool ok = true;
  for (uint32_t y = 0; ok && y < h; ++y) {
    ok = TIFFReadScanline(tif, row.data(), y) == 1;
    for (uint32_t x = 0; ok && x < w * samples; ++x)
      out->pixels[y * w * samples + x] = bits == 1 ? ((row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0) : row[x];
  }
  TIFFClose(tif);
  return ok;
}

inline bool ReadJpeg(const std::string &path, Raster *out) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  jpeg_decompress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, f);
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  out->width = static_cast<int>(info.output_width);
  out->height = static_cast<int>(info.output_height);
  out->channels = info.output_components;
  out->pixels.resize(static_cast<size_t>(out->width) * out->height * out->channels);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &out->pixels[static_cast<size_t>(info.output_scanline) * out->width * out->channels];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(f);
  return true;
}

inline int QpdfCheck(const std::string &path) {
  return std::system(("qpdf --check '" + path + "' >/dev/null 2>&1").c_str());
}

inline int PdfPages(const std::string &path) {
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path));
  return doc ? doc->pages() : -1;
}

// Poppler's rendering of a page at |dpi|, as RGB.
inline bool RenderPdfPage(const std::string &path, int index, double dpi, Raster *out) {
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path));
  if (!doc) return false;
  std::unique_ptr<poppler::page> page(doc->create_page(index));
  if (!page) return false;
  poppler::page_renderer renderer;
  poppler::image img = renderer.render_page(page.get(), dpi, dpi);
  if (!img.is_valid()) return false;
  out->width = img.width();
  out->height = img.height();
  out->channels = 3;
  out->pixels.resize(static_cast<size_t>(out->width) * out->height * 3);
  for (int y = 0; y < out->height; ++y)
    for (int x = 0; x < out->width; ++x) {
      const uint8_t *p = reinterpret_cast<const uint8_t *>(img.const_data()) + y * img.bytes_per_row() + x * 4;
      uint8_t *q = &out->pixels[(static_cast<size_t>(y) * out->width + x) * 3];
      q[0] = p[2];  // ARGB32 in memory: B, G, R, A
      q[1] = p[1];
      q[2] = p[0];
    }
  return true;
}

// Mean absolute difference over the area both cover; 1000 when their sizes differ by more than
// two pixels (a rendered page may come out a pixel larger than the scan).
inline double MeanDifferenceOverlap(const Raster &a, const Raster &b) {
  if (a.pixels.empty() || b.pixels.empty() || std::abs(a.width - b.width) > 2 || std::abs(a.height - b.height) > 2)
    return 1000;
  const int w = std::min(a.width, b.width), h = std::min(a.height, b.height);
  const int channels = std::max(a.channels, b.channels);
  double sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) sum += std::abs(a.At(x, y, c) - b.At(x, y, c));
  return sum / (static_cast<double>(w) * h * channels);
}

// Poppler's rendering of a PDF page at the resolution that makes it as wide as |want|, against it.
inline double PdfPageDifference(const std::string &path, int index, const Raster &want) {
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path));
  if (!doc) return 1000;
  std::unique_ptr<poppler::page> page(doc->create_page(index));
  if (!page || page->page_rect().width() <= 0) return 1000;
  double dpi = want.width * 72.0 / page->page_rect().width();
  page.reset();
  doc.reset();
  Raster got;
  if (!RenderPdfPage(path, index, dpi, &got)) return 1000;
  return MeanDifferenceOverlap(want, got);
}

// The save folder holds one PDF, the three 75-dpi colour A6 sheets of a feeder job, which passes
// qpdf's check; the temporary folder is as it was. Its name goes to |name|.
inline void ExpectColourA6Pdf(const Installation &install, const std::vector<std::string> &temporariesBefore,
                              std::string *name) {
  std::vector<std::string> saved = install.Saved();
  ASSERT_EQ(1u, saved.size());
  *name = saved[0];
  EXPECT_EQ("-001.pdf", saved[0].substr(saved[0].size() - 8));
  EXPECT_EQ(temporariesBefore, install.Temporaries());
  const std::string pdf = install.SaveHost(saved[0]);
  EXPECT_EQ(0, QpdfCheck(pdf));
  ASSERT_EQ(3, PdfPages(pdf));
  for (int sheet = 1; sheet <= 3; ++sheet) {
    SCOPED_TRACE(sheet);
    EXPECT_LT(PdfPageDifference(pdf, sheet - 1, Expected(simscan::Chart::Color, sheet, 75, 2, kA6Width, kA6Height)), 6.0);
  }
}

// Answers every message dialog (title kMessageTitle) with OK while it lives, from its own thread,
// and keeps what each showed.
class MessageAnswerer {
 public:
  MessageAnswerer() : thread_([this] { Run(); }) {}
  ~MessageAnswerer() {
    stop_ = true;
    thread_.join();
  }
  std::vector<std::u16string> Texts() const {
    std::lock_guard<std::mutex> hold(lock_);
    return texts_;
  }
  size_t Count() const {
    std::lock_guard<std::mutex> hold(lock_);
    return seen_.size();
  }

 private:
  void Run() {
    while (!stop_) {
      HWND found = nullptr;
      while ((found = FindWindowExW(nullptr, found, nullptr, kMessageTitle)) != nullptr) {
        if (!IsWindowVisible(found)) continue;
        {
          std::lock_guard<std::mutex> hold(lock_);
          if (seen_.count(found)) continue;
          WCHAR text[512] = {};
          GetDlgItemTextW(found, 8007, text, 512);  // empty for another process's window
          seen_.insert(found);
          texts_.push_back(text);
        }
        PostMessageW(found, WM_COMMAND, IDOK, 0);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  mutable std::mutex lock_;
  std::set<HWND> seen_;
  std::vector<std::u16string> texts_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace scanhubtest
