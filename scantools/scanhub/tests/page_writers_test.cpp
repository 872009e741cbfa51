// The page writers: TIFF read back with libtiff, JPEG decoded with libjpeg, PDFs checked with qpdf
// and rendered with Poppler, each compared with the chart that was scanned.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "windef.h"
#define XMD_H  // INT32 comes from windef.h
#include <jpeglib.h>

#include "gdiplus.h"
#include "page_writers.h"
#include "wintest/test_root.h"

namespace {

// The test chart: 32-pixel blocks of distinct grays/colours; 0xRRGGBB.
uint32_t Chart(int x, int y, int bits) {
  int bx = x / 32, by = y / 32;
  if (bits == 1) return (bx + by) % 2 ? 0xFFFFFF : 0x000000;
  if (bits == 8) {
    // The remainder keeps the gray in one byte: block (3, 3) gives 111 + 213 = 324, so 68, which
    // goes into all three channels.
    uint32_t g = static_cast<uint32_t>((bx * 37 + by * 71) % 256);
    return g << 16 | g << 8 | g;
  }
  // Block (1, 2) gives red 53, green 194 and blue 3 * 29 = 87, so 0x35C257. Different factors per
  // channel make swapped channels or shifted blocks visible.
  return static_cast<uint32_t>((bx * 53 % 256) << 16 | (by * 97 % 256) << 8 | ((bx + by) * 29 % 256));
}

// A page stream as the scan thread writes it.
IStream *PageStream(int w, int h, int bits, int dpi, size_t dropTail = 0) {
  // Room for the largest header: 54 bytes of bitmap headers and 256 palette entries of 4 bytes.
  // MakeBmpHeader returns the length it used, and the pixels follow directly after that.
  std::vector<BYTE> bytes(54 + 1024);
  bytes.resize(MakeBmpHeader(bytes.data(), w, h, bits, dpi));
  // Bitmap rows are padded to whole 4 bytes. 99 pixels of 24 bits are 2376 bits; (2376 + 31) / 32
  // = 75 words, so 300 bytes for 297 bytes of pixels.
  size_t stride = ((static_cast<size_t>(bits) * w + 31) / 32) * 4;
  std::vector<BYTE> row(stride);
  for (int y = 0; y < h; ++y) {
    // Needed for every row: the 1-bit case only sets bits, so white pixels of the row before would
    // stay.
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < w; ++x) {
      uint32_t c = Chart(x, y, bits);
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
      if (bits == 1 && c) row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
      if (bits == 8) row[x] = static_cast<BYTE>(c);
      if (bits == 24) {
        row[3 * x] = static_cast<BYTE>(c);  // blue first
        row[3 * x + 1] = static_cast<BYTE>(c >> 8);
        row[3 * x + 2] = static_cast<BYTE>(c >> 16);
      }
    }
    bytes.insert(bytes.end(), row.begin(), row.end());
  }
  // Cuts the given number of bytes off the last row, for the tests of incomplete pages; the header
  // still promises the full height.
  bytes.resize(bytes.size() - dropTail);
  IStream *s = nullptr;
  // TRUE ties the memory to the stream, so the caller's Release frees both.
  CreateStreamOnHGlobal(nullptr, TRUE, &s);
  ULONG n = 0;
  s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &n);
  return s;  // left at its end, as the scan thread leaves it
}

// Read in binary, because the PDF checks use byte offsets into this string. A file that cannot be
// opened gives an empty string.
std::string ReadHost(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool HostExists(const std::string &path) { return std::ifstream(path).good(); }

// k counts from the top byte: 0 is red, 1 green, 2 blue.
int Channel(uint32_t c, int k) { return static_cast<int>((c >> (16 - 8 * k)) & 0xFF); }

class PageWritersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Gdiplus::GdiplusStartupInput input;
    ASSERT_EQ(Gdiplus::Ok, GdiplusStartup(&token_, &input, nullptr));
    // Each test has its own root_, so the folder has to be made anew every time.
    CreateDirectoryW(TEXT("C:\\Scans"), nullptr);
  }
  void TearDown() override { GdiplusShutdown(token_); }
  // The host's path of a file in C:\Scans, for libtiff, qpdf and Poppler, which open files outside
  // the Windows paths.
  std::string Host(const char *name) { return root_.HostPath(std::string("Scans/") + name); }

  // Poppler's rendering of each page at |dpi|, compared with the chart at the centre of every
  // block; the worst channel difference.
  int WorstBlockDifference(const std::string &pdf, int pageIndex, double dpi, int w, int h, int bits) {
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(pdf));
    // 1000 is beyond any real channel difference (255 at most), so a page that cannot be opened or
    // rendered fails every limit the callers set.
    if (!doc) return 1000;
    std::unique_ptr<poppler::page> page(doc->create_page(pageIndex));
    if (!page) return 1000;
    poppler::page_renderer renderer;
    poppler::image img = renderer.render_page(page.get(), dpi, dpi);
    if (!img.is_valid()) return 1000;
    int worst = 0;
    // Only the centres are compared, since JPEG and scaling blur the block edges. A cut-off block
    // counts when its centre is still inside the page.
    for (int by = 0; by * 32 + 16 < h; ++by)
      for (int bx = 0; bx * 32 + 16 < w; ++bx) {
        int x = bx * 32 + 16, y = by * 32 + 16;
        // The rendering need not have the chart's size, because the page is whole points: 224 rows
        // at 299 dpi become 53 points, which render to about 220 rows. The position is therefore
        // scaled.
        int px = static_cast<int>(x * img.width() / static_cast<double>(w));
        int py = static_cast<int>(y * img.height() / static_cast<double>(h));
        const BYTE *p = reinterpret_cast<const BYTE *>(img.const_data()) + py * img.bytes_per_row() + px * 4;
        uint32_t got = p[2] << 16 | p[1] << 8 | p[0];  // ARGB32 in memory: B, G, R, A
        uint32_t want = Chart(x, y, bits);
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(Channel(got, k) - Channel(want, k)));
      }
    return worst;
  }

  wintest::TestRoot root_;
  ULONG_PTR token_ = 0;
};

// 0 only when qpdf ran and found neither errors nor warnings. A machine without qpdf also gives a
// non-zero status, so the tests fail there instead of passing unchecked.
int QpdfCheck(const std::string &path) { return std::system(("qpdf --check '" + path + "' >/dev/null 2>&1").c_str()); }

TEST_F(PageWritersTest, TiffTagsAndPixels) {
  struct Case {
    int w, h, bits, dpi;
    // The expected strip heights are 8192 bytes divided by the row without padding, rounded down:
    // 8192 / 310 = 26, 8192 / 200 = 40, 8192 / 297 = 27.
    int bitsPerSample, samples, photometric, rowsPerStrip, resolution;
  } cases[] = {
      {2480, 60, 1, 300, 1, 1, PHOTOMETRIC_MINISBLACK, 26, 300},  // A4 width at 300 dpi: 310 bytes a row
      {200, 70, 8, 150, 8, 1, PHOTOMETRIC_MINISBLACK, 40, 150},   // 5905 pixels per metre: 150, not 149
      {99, 45, 24, 75, 8, 3, PHOTOMETRIC_RGB, 27, 75},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bits);
    IStream *s = PageStream(c.w, c.h, c.bits, c.dpi);
    // Every case writes the same name, so a save must replace the file that is there. The stream
    // stays the caller's, who releases it afterwards.
    ASSERT_EQ(0, SaveImageStream(s, TEXT("C:\\Scans\\page.tif"), SAVE_TYPE_TIFF));
    s->Release();
    TIFF *tif = TIFFOpen(Host("page.tif").c_str(), "r");
    ASSERT_NE(nullptr, tif);
    // TIFFGetField writes through these pointers in the tag's own type, so the widths must match:
    // 32 bits for sizes, rows per strip and subfile type, 16 bits for the others, float for
    // resolutions.
    uint32_t w = 0, h = 0, rps = 0;
    uint16_t bps = 0, spp = 0, photo = 0, comp = 0, unit = 0, page = 0, pages = 0;
    uint32_t subfile = 0;
    float xres = 0, yres = 0;
    // Points into libtiff's own memory and is gone after TIFFClose.
    char *name = nullptr;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photo);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &comp);
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rps);
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres);
    TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &subfile);
    TIFFGetField(tif, TIFFTAG_PAGENUMBER, &page, &pages);
    TIFFGetField(tif, TIFFTAG_PAGENAME, &name);
    EXPECT_EQ(static_cast<uint32_t>(c.w), w);
    EXPECT_EQ(static_cast<uint32_t>(c.h), h);
    EXPECT_EQ(c.bitsPerSample, bps);
    EXPECT_EQ(c.samples, spp);
    EXPECT_EQ(c.photometric, photo);
    EXPECT_EQ(COMPRESSION_LZW, comp);
    EXPECT_EQ(static_cast<uint32_t>(c.rowsPerStrip), rps);
    EXPECT_EQ(RESUNIT_INCH, unit);
    // The cast drops the fraction, so a stored 149.99 would fail against 150.
    EXPECT_EQ(c.resolution, static_cast<int>(xres));
    EXPECT_EQ(c.resolution, static_cast<int>(yres));
    EXPECT_EQ(static_cast<uint32_t>(FILETYPE_PAGE), subfile);
    EXPECT_EQ(1, page);
    EXPECT_EQ(1, pages);
    EXPECT_STREQ("Page 1", name);
    std::vector<BYTE> row(TIFFScanlineSize(tif));
    for (uint32_t y = 0; y < h; ++y) {
      ASSERT_EQ(1, TIFFReadScanline(tif, row.data(), y));
      for (int x = 0; x < c.w; ++x) {
        // LZW loses nothing, so every pixel must match exactly, unlike the JPEG tests with their
        // tolerance.
        uint32_t want = Chart(x, static_cast<int>(y), c.bits), got;
        // A set bit is white, which is what PHOTOMETRIC_MINISBLACK above promises.
        if (c.bits == 1) got = (row[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFF : 0;
        else if (c.bits == 8) got = row[x] * 0x010101u;
        else got = row[3 * x] << 16 | row[3 * x + 1] << 8 | row[3 * x + 2];  // red first
        ASSERT_EQ(want, got) << x << "," << y;
      }
    }
    TIFFClose(tif);
  }
}

TEST_F(PageWritersTest, TiffFailuresLeaveNoFile) {
  // A page stream missing the end of its last row: never padded into a page.
  for (int bits : {1, 8, 24}) {
    // 64 pixels fill whole 4-byte words at each depth (8, 64 and 192 bytes), so the three missing
    // bytes are pixels and not padding.
    IStream *s = PageStream(64, 10, bits, 300, 3);
    EXPECT_EQ(-1, SaveImageStream(s, TEXT("C:\\Scans\\short.tif"), SAVE_TYPE_TIFF)) << bits;
    EXPECT_FALSE(HostExists(Host("short.tif"))) << bits;
    s->Release();
  }
  // One complete stream serves the remaining failures: a missing folder, no stream at all, and
  // then a header patched in place.
  IStream *s = PageStream(64, 10, 8, 300);
  EXPECT_EQ(-1, SaveImageStream(s, TEXT("C:\\NoFolder\\page.tif"), SAVE_TYPE_TIFF));
  EXPECT_EQ(-1, SaveImageStream(nullptr, TEXT("C:\\Scans\\page.tif"), SAVE_TYPE_TIFF));
  // A header that is no page: 4 bits per pixel, zero width.
  LARGE_INTEGER at;
  // Offset 28 is the 16-bit depth field: 14 bytes of file header and 14 into the info header. The
  // value is written low byte first.
  at.QuadPart = 28;
  s->Seek(at, STREAM_SEEK_SET, nullptr);
  s->Write("\x04\x00", 2, nullptr);
  EXPECT_EQ(-1, SaveImageStream(s, TEXT("C:\\Scans\\bad.tif"), SAVE_TYPE_TIFF));
  // Offset 18 is the 32-bit width, 4 bytes into the info header.
  at.QuadPart = 18;
  s->Seek(at, STREAM_SEEK_SET, nullptr);
  s->Write("\x00\x00\x00\x00", 4, nullptr);
  EXPECT_EQ(-1, SaveImageStream(s, TEXT("C:\\Scans\\bad.tif"), SAVE_TYPE_TIFF));
  EXPECT_FALSE(HostExists(Host("bad.tif")));
  s->Release();
}

TEST_F(PageWritersTest, JpegPagesAreColourJpegsOfTheChart) {
  for (int bits : {1, 8, 24}) {
    SCOPED_TRACE(bits);
    IStream *s = PageStream(160, 96, bits, 300);
    ASSERT_EQ(0, SaveImageStream(s, TEXT("C:\\Scans\\page.jpg"), SAVE_TYPE_JPEG));
    s->Release();
    std::string bytes = ReadHost(Host("page.jpg"));
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    // libjpeg reads straight from this buffer, so the string must live until the decompressor is
    // destroyed.
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    ASSERT_EQ(JPEG_HEADER_OK, jpeg_read_header(&cinfo, TRUE));
    // Three components at every depth: black-and-white and gray pages are written as colour too.
    EXPECT_EQ(3, cinfo.num_components);
    jpeg_start_decompress(&cinfo);
    ASSERT_EQ(160u, cinfo.output_width);
    ASSERT_EQ(96u, cinfo.output_height);
    std::vector<BYTE> px(160 * 96 * 3);
    while (cinfo.output_scanline < 96) {
      JSAMPROW row = &px[cinfo.output_scanline * 160 * 3];
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // The centres of all 15 blocks (5 across, 3 down) are compared. JPEG is lossy, so differences
    // up to 19 pass.
    int worst = 0;
    for (int y = 16; y < 96; y += 32)
      for (int x = 16; x < 160; x += 32)
        for (int k = 0; k < 3; ++k)
          worst = std::max(worst, std::abs(px[(y * 160 + x) * 3 + k] - Channel(Chart(x, y, bits), k)));
    EXPECT_LT(worst, 20);
  }
}

// Every cross-reference entry of a PDF points at "N 0 obj"; the entries' numbers.
std::vector<int> CheckXref(const std::string &pdf) {
  // The last one counts, since readers look for it from the end of the file.
  size_t sx = pdf.rfind("startxref");
  EXPECT_NE(std::string::npos, sx);
  // 10 skips the nine letters and the first line-break character. strtoul passes over a second
  // one, so both PDF writers' line endings work.
  size_t xref = std::strtoul(pdf.c_str() + sx + 10, nullptr, 10);
  EXPECT_EQ(0u, pdf.compare(xref, 4, "xref"));
  size_t line = pdf.find_first_not_of("\r\n", xref + 4);
  int first = 0, count = 0;
  // The subsection line, such as "0 11": the first object number and the number of entries.
  std::sscanf(pdf.c_str() + line, "%d %d", &first, &count);
  size_t entries = pdf.find_first_of("\r\n", line);
  while (pdf[entries] == '\r' || pdf[entries] == '\n') ++entries;
  std::vector<int> numbers;
  // Entry 0 is the head of the free list and points at no object, so 11 entries yield 10 numbers.
  for (int k = 1; k < count; ++k) {
    // Entries are exactly 20 bytes long, line end included, and begin with a ten-digit offset.
    // Base 10 is given because leading zeros would otherwise mean octal.
    size_t off = std::strtoul(pdf.c_str() + entries + 20 * k, nullptr, 10);
    std::string want = std::to_string(k) + " 0 obj";
    EXPECT_EQ(want, pdf.substr(off, want.size())) << "object " << k;
    numbers.push_back(k);
  }
  return numbers;
}

TEST_F(PageWritersTest, SinglePagePdfOfEachDepth) {
  for (int bits : {1, 8, 24}) {
    SCOPED_TRACE(bits);
    const int w = 320, h = 224;
    IStream *s = PageStream(w, h, bits, 300);
    ASSERT_EQ(0, SaveImageStream(s, TEXT("C:\\Scans\\page.pdf"), SAVE_TYPE_PDF));
    s->Release();
    std::string path = Host("page.pdf"), pdf = ReadHost(path);
    EXPECT_EQ(0, QpdfCheck(path));
    EXPECT_EQ(0u, pdf.find("%PDF-1.3 \r1 0 obj\r"));
    EXPECT_EQ(10u, CheckXref(pdf).size());
    EXPECT_NE(std::string::npos, pdf.find("/Size 11\r"));
    EXPECT_NE(std::string::npos, pdf.find("/Kids [9 0 R ]"));
    EXPECT_NE(std::string::npos, pdf.find("/Name /im1\r"));
    EXPECT_NE(std::string::npos, pdf.find("/Producer(Scan Hub)"));
    // 300 dpi reads as 299 (11811 pixels per metre): 320 × 72 / 299 = 77, 224 × 72 / 299 = 53.
    EXPECT_NE(std::string::npos, pdf.find("/MediaBox [ 0 0 77 53 ]"));
    EXPECT_NE(std::string::npos, pdf.find(bits == 1 ? "/ColorSpace /DeviceGray" : "/Filter /DCTDecode"));
    // One-bit pages must come back exactly. The other depths pass through JPEG and may differ by
    // up to 23. At 299 dpi one rendered pixel is about one image pixel.
    EXPECT_LT(WorstBlockDifference(path, 0, 299.0, w, h, bits), bits == 1 ? 1 : 24);
  }
  // No temporary file is left behind.
  WIN32_FIND_DATAW found;
  WCHAR temp[MAX_PATH], pattern[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // GetTempPathW ends its path with a backslash, so the star can follow directly.
  wsprintfW(pattern, TEXT("%s*"), temp);
  HANDLE find = FindFirstFileW(pattern, &found);
  int files = 0;
  // FindFirstFileW already delivers the first entry, hence the loop that counts before it asks for
  // the next. Directories, "." and ".." among them, are not counted.
  if (find != INVALID_HANDLE_VALUE) {
    do
      files += !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    while (FindNextFileW(find, &found));
    FindClose(find);
  }
  EXPECT_EQ(0, files);
}

TEST_F(PageWritersTest, SinglePagePdfOfAnA4GrayPageAt300Dpi) {
  IStream *s = PageStream(2480, 3507, 8, 300);
  ASSERT_EQ(0, SaveStreamAsPdf(s, TEXT("C:\\Scans\\a4.pdf")));
  s->Release();
  std::string pdf = ReadHost(Host("a4.pdf"));
  // Again with 299 dpi and fractions dropped: 2480 * 72 / 299 = 597.2 and 3507 * 72 / 299 = 844.5.
  // The matrix below uses the same whole points, so the image fills the page.
  EXPECT_NE(std::string::npos, pdf.find("/MediaBox [ 0 0 597 844 ]"));
  EXPECT_NE(std::string::npos, pdf.find("q\r597 0 0 844 0 0 cm \r/im1 Do\rQ\r"));
  EXPECT_EQ(0, QpdfCheck(Host("a4.pdf")));
}

TEST_F(PageWritersTest, PdfOfAnUnusablePageFailsAndLeavesNoFile) {
  // A 32-bit bitmap is no page format of the scanner.
  IStream *s = PageStream(64, 64, 24, 300);
  LARGE_INTEGER at;
  at.QuadPart = 28;
  s->Seek(at, STREAM_SEEK_SET, nullptr);
  // 0x20 is 32 bits per pixel. Only the header changes; the pixels behind it are still 24-bit.
  s->Write("\x20\x00", 2, nullptr);
  EXPECT_EQ(-1, SaveImageStream(s, TEXT("C:\\Scans\\none.pdf"), SAVE_TYPE_PDF));
  EXPECT_FALSE(HostExists(Host("none.pdf")));
  s->Release();
}

// Three JPEG pages of different sizes joined by the builder.
TEST_F(PageWritersTest, MultiPagePdfFromJpegFiles) {
  // The second page is shorter and the third narrower than the first, whose size the document is
  // created with.
  const int sizes[3][2] = {{320, 448}, {320, 416}, {288, 448}};
  PdfDocument *doc = PDF_CreateDocument(320, 448);
  ASSERT_NE(nullptr, doc);
  for (int i = 0; i < 3; ++i) {
    WCHAR path[MAX_PATH];
    wsprintfW(path, TEXT("C:\\Scans\\p%d.jpg"), i);
    IStream *s = PageStream(sizes[i][0], sizes[i][1], 24, 150);
    ASSERT_EQ(0, SaveStreamAsJpeg(s, path));
    s->Release();
    int w = 0, h = 0, comps = 0;
    DWORD length = 0;
    ASSERT_TRUE(ReadJpegInfo(path, &w, &h, &comps, &length));
    EXPECT_EQ(sizes[i][0], w);
    EXPECT_EQ(sizes[i][1], h);
    EXPECT_EQ(3, comps);
    // The length read from the file is recorded with the page; PDF_ToFile fails later if the file
    // turns out shorter.
    ASSERT_EQ(0, PDF_AddJpeg(path, doc, w, h, 150, length));
  }
  DWORD total = 0;
  // PDF_EndDocument comes after the last page and before PDF_ToFile. It already knows the size of
  // the finished file, which is compared with the real one below.
  ASSERT_EQ(0, PDF_EndDocument(doc, &total));
  ASSERT_EQ(0, PDF_ToFile(doc, TEXT("C:\\Scans\\all.pdf")));
  std::string path = Host("all.pdf"), pdf = ReadHost(path);
  EXPECT_EQ(total, pdf.size());
  EXPECT_EQ(0, QpdfCheck(path));
  EXPECT_EQ(0u, pdf.find("%PDF-1.3\r\n%\xFF---\xFF\r\n"));
  // Object 1 is the page tree and 17 the catalog, which leaves 15 for three pages, five each. That
  // is why the page objects are five apart: 3, 8 and 13. /Size is 18 because it counts entry 0.
  EXPECT_EQ(17u, CheckXref(pdf).size());
  EXPECT_NE(std::string::npos, pdf.find("17 0 obj\r\n<</Type/Catalog/Pages 1 0 R>>"));
  EXPECT_NE(std::string::npos, pdf.find("/Kids [3 0 R 8 0 R 13 0 R] /Count 3"));
  EXPECT_NE(std::string::npos, pdf.find("<</Root 17 0 R /Size 18>>"));
  // "%%EOF" and its line end are 7 bytes, so nothing may follow them.
  EXPECT_EQ(pdf.size() - 7, pdf.rfind("%%EOF\r\n"));
  std::unique_ptr<poppler::document> d(poppler::document::load_from_file(path));
  ASSERT_NE(nullptr, d);
  ASSERT_EQ(3, d->pages());
  for (int i = 0; i < 3; ++i) {
    std::unique_ptr<poppler::page> page(d->create_page(i));
    // Each page is as large as its own image.
    EXPECT_EQ(sizes[i][0] * 72 / 150, static_cast<int>(page->page_rect().width()));
    EXPECT_EQ(sizes[i][1] * 72 / 150, static_cast<int>(page->page_rect().height()));
    EXPECT_LT(WorstBlockDifference(path, i, 150.0, sizes[i][0], sizes[i][1], 24), 24) << i;
  }
}

TEST_F(PageWritersTest, MultiPageNumbersAndLimits) {
  // A 600-dpi A4 page: the media box in whole points, the matrix with two decimals.
  CreateDirectoryW(TEXT("C:\\Scans"), nullptr);
  HANDLE f = CreateFileW(TEXT("C:\\Scans\\fake.jpg"), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD put = 0;
  // Ten digits are enough here: the builder takes size and length from its caller and does not
  // look for a JPEG in the file.
  WriteFile(f, "0123456789", 10, &put, nullptr);
  CloseHandle(f);
  PdfDocument *doc = PDF_CreateDocument(4960, 7015);
  ASSERT_EQ(0, PDF_AddJpeg(TEXT("C:\\Scans\\fake.jpg"), doc, 4960, 7015, 600, 10));
  ASSERT_EQ(0, PDF_EndDocument(doc, nullptr));
  ASSERT_EQ(0, PDF_ToFile(doc, TEXT("C:\\Scans\\numbers.pdf")));
  std::string pdf = ReadHost(Host("numbers.pdf"));
  // 4960 * 72 / 600 = 595.2 and 7015 * 72 / 600 = 841.8. The media box drops the fractions, the
  // matrix keeps them.
  EXPECT_NE(std::string::npos, pdf.find("/MediaBox[0 0 595 841]"));
  EXPECT_NE(std::string::npos, pdf.find("q\r\n 595.20 0 0 841.80 0 0 cm \r\n/I0 Do\r\nQ\r\n"));

  // A JPEG that is shorter than recorded: no PDF is left under the output name.
  doc = PDF_CreateDocument(10, 10);
  // 11 is one byte more than the file holds. Adding the page and ending the document still
  // succeed; the shortage shows only when PDF_ToFile reads the file.
  ASSERT_EQ(0, PDF_AddJpeg(TEXT("C:\\Scans\\fake.jpg"), doc, 10, 10, 75, 11));
  ASSERT_EQ(0, PDF_EndDocument(doc, nullptr));
  EXPECT_EQ(1627, PDF_ToFile(doc, TEXT("C:\\Scans\\short.pdf")));
  EXPECT_FALSE(HostExists(Host("short.pdf")));
  // An output that cannot be created gives the system's error.
  doc = PDF_CreateDocument(10, 10);
  PDF_EndDocument(doc, nullptr);
  EXPECT_EQ(static_cast<int>(ERROR_PATH_NOT_FOUND), PDF_ToFile(doc, TEXT("C:\\NoFolder\\x.pdf")));

  // 1000 pages at most.
  doc = PDF_CreateDocument(10, 10);
  // The same file may be added again and again. The next call is refused with the code that a null
  // document gets.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(0, PDF_AddJpeg(TEXT("C:\\Scans\\fake.jpg"), doc, 10, 10, 75, 10));
  EXPECT_EQ(1627, PDF_AddJpeg(TEXT("C:\\Scans\\fake.jpg"), doc, 10, 10, 75, 10));
  EXPECT_EQ(1627, PDF_AddJpeg(TEXT("C:\\Scans\\fake.jpg"), nullptr, 10, 10, 75, 10));
  // This document never goes to PDF_ToFile and is freed directly.
  PDF_FreeDocument(doc);

  int w, h, c;
  DWORD len;
  // Both calls return FALSE, for a file that is no JPEG and for one that is missing, so the unset
  // variables are never read.
  EXPECT_FALSE(ReadJpegInfo(TEXT("C:\\Scans\\fake.jpg"), &w, &h, &c, &len));
  EXPECT_FALSE(ReadJpegInfo(TEXT("C:\\Scans\\missing.jpg"), &w, &h, &c, &len));
}

}  // namespace

namespace {

// A JPEG page of the chart in a fresh temporary file, as a multi-page PDF job keeps its pages.
std::basic_string<WCHAR> TempJpeg(int w, int h) {
  WCHAR dir[MAX_PATH], path[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  // With 0 as the number, Windows picks a free name and creates an empty file to hold it, which
  // the JPEG then replaces.
  GetTempFileNameW(dir, TEXT("Jpg"), 0, path);
  IStream *s = PageStream(w, h, 24, 150);
  // EXPECT and not ASSERT: gtest's ASSERT macros return without a value and do not compile in a
  // function that returns one.
  EXPECT_EQ(0, SaveStreamAsJpeg(s, path));
  s->Release();
  return path;
}

bool Exists(const std::basic_string<WCHAR> &path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

TEST_F(PageWritersTest, JpegPagesJoinIntoOnePdfOrStayInTheFolderWhenThatFails) {
  const int sizes[3][2] = {{320, 448}, {288, 416}, {320, 384}};
  ScanFileList pages;
  for (const auto &size : sizes) pages.push_back(TempJpeg(size[0], size[1]));
  // CreatePdfFromJpg rewrites the list it is given, so the old names are kept to check that those
  // files are gone.
  ScanFileList temporaries = pages;
  ASSERT_EQ(0, CreatePdfFromJpg(&pages, TEXT("C:\\Scans\\job.pdf"), 150, nullptr));
  EXPECT_EQ(ScanFileList{TEXT("C:\\Scans\\job.pdf")}, pages);
  for (const auto &t : temporaries) EXPECT_FALSE(Exists(t));
  std::string path = Host("job.pdf");
  EXPECT_EQ(0, QpdfCheck(path));
  std::unique_ptr<poppler::document> d(poppler::document::load_from_file(path));
  ASSERT_NE(nullptr, d);
  ASSERT_EQ(3, d->pages());
  for (int i = 0; i < 3; ++i) {
    // Each page in the size it was delivered in.
    std::unique_ptr<poppler::page> page(d->create_page(i));
    EXPECT_EQ(sizes[i][0] * 72 / 150, static_cast<int>(page->page_rect().width()));
    EXPECT_EQ(sizes[i][1] * 72 / 150, static_cast<int>(page->page_rect().height()));
    EXPECT_LT(WorstBlockDifference(path, i, 150.0, sizes[i][0], sizes[i][1], 24), 24) << i;
  }

  // A page that is no JPEG: no PDF, and every page moves to the name the folder gives it.
  pages = {TempJpeg(320, 448), TempJpeg(288, 416)};
  // CREATE_ALWAYS empties the second page's JPEG, which then holds ten bytes of text. The first
  // page stays good, so the job fails part of the way through.
  HANDLE bad = CreateFileW(pages[1].c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD put = 0;
  WriteFile(bad, "not a jpeg", 10, &put, nullptr);
  CloseHandle(bad);
  temporaries = pages;
  int n = 0;
  auto keep = [&n](std::basic_string<WCHAR> *name) {
    WCHAR path[MAX_PATH];
    wsprintfW(path, TEXT("C:\\Scans\\img-%03d.jpg"), ++n);
    // CREATE_NEW fails if the name is taken and otherwise leaves an empty file that holds it. The
    // page moved there must therefore replace an existing file.
    HANDLE claimed = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (claimed == INVALID_HANDLE_VALUE) return false;
    CloseHandle(claimed);
    *name = path;
    return true;
  };
  // The output name is claimed in the same way, so an empty job2.pdf exists before the call, and
  // the failure has to remove it.
  HANDLE claimed = CreateFileW(TEXT("C:\\Scans\\job2.pdf"), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  CloseHandle(claimed);
  EXPECT_EQ(-1, CreatePdfFromJpg(&pages, TEXT("C:\\Scans\\job2.pdf"), 150, keep));
  EXPECT_FALSE(HostExists(Host("job2.pdf")));
  EXPECT_EQ((ScanFileList{TEXT("C:\\Scans\\img-001.jpg"), TEXT("C:\\Scans\\img-002.jpg")}), pages);
  for (const auto &t : temporaries) EXPECT_FALSE(Exists(t));
  int w = 0, h = 0, comps = 0;
  DWORD length = 0;
  EXPECT_TRUE(ReadJpegInfo(pages[0].c_str(), &w, &h, &comps, &length));
  // The bad page is moved as it is: its ten bytes arrive under the second name, and the order of
  // the pages is kept.
  EXPECT_EQ(10u, ReadHost(Host("img-002.jpg")).size());

  // Without a name to move to, the pages stay where they are.
  pages = {TempJpeg(320, 448)};
  temporaries = pages;
  // The missing folder makes the PDF fail although the page is a good JPEG, and null means there
  // is no function to ask for names.
  EXPECT_EQ(-1, CreatePdfFromJpg(&pages, TEXT("C:\\NoFolder\\job.pdf"), 150, nullptr));
  EXPECT_EQ(temporaries, pages);
  EXPECT_TRUE(Exists(pages[0]));
}

TEST(PageWritersDiskTest, ATiffThatDoesNotFitTheDiskFailsAndLeavesNoFile) {
  // The writes are gathered: the one that finds the disk full still fails the page.
  wintest::TestRoot root(std::map<std::string, std::string>{{"DiskFreeBytes", "3000"}});
  CreateDirectoryW(TEXT("C:\\Scans"), nullptr);
  // 640 * 480 * 3 = 921600 bytes of pixels, which exceed the 3000 free bytes even after LZW.
  IStream *s = PageStream(640, 480, 24, 300);
  EXPECT_EQ(-1, SaveStreamAsTiff(s, TEXT("C:\\Scans\\full.tif")));
  // The file was already begun when the disk ran full, so the failure must also delete what had
  // been written.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(TEXT("C:\\Scans\\full.tif")));
  s->Release();
}
