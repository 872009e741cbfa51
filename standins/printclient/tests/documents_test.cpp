// Documents as pages: Poppler's gray rasters of PDF pages, decoded PNG, BMP and TIFF images with
// their resolutions, several files joined, and clear refusals of files that are not what they say.
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "documents.h"
#include "image_document.h"
#include "pdf_writer.h"

namespace printclient {
namespace {

namespace fs = std::filesystem;

// Builds small document files, opens them and checks page counts, sizes in inches, fits and single
// pixels of the rendered rasters. SetUp makes a temporary directory for the test, Write puts the
// input there and returns its path, and TearDown deletes the directory with all it holds. The
// builders further down take the resolution as a parameter, so the expected sizes can be worked
// out by hand. The refusal test uses the same builders and then cuts or overwrites bytes at known
// header offsets.
class Documents : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name together keep tests that run at the same time out of each
    // other's files.
    dir_ = fs::temp_directory_path() / ("printclient-docs-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string &name, const std::string &data) {
    const std::string path = (dir_ / name).string();
    // EXPECT, not ASSERT: GoogleTest's fatal checks return without a value, which a function
    // returning a string can't do.
    EXPECT_TRUE(WriteFile(path, data));
    return path;
  }
  fs::path dir_;
};

// Rows are stride bytes apart, not width times channels, because they are padded. In a gray raster
// 3 pixels wide with stride 4, pixel (1, 1) is byte 5. Nothing checks the coordinates, so callers
// must stay inside the raster.
int Pixel(const Raster &r, int x, int y, int channel = 0) { return r.data[size_t(y) * r.stride + size_t(x) * r.channels + channel]; }

TEST_F(Documents, PdfPagesRasteriseInGrayAtTheAskedResolution) {
  // 2 x 3 inches; a black square inch whose corner is half an inch from the lower left, a 50% gray
  // inch-wide band at the top; a second page turned by /Rotate.
  PdfPage first;
  // PDF units are 1/72 inch, so 144 x 216 is 2 x 3 inches.
  first.width = 144, first.height = 216;
  // Each rectangle is x, y, width, height and gray level, with y counted up from the bottom edge:
  // the band at 180 with height 36 ends at the page's top, 216.
  first.rects = {{36, 36, 72, 72, 0.0}, {0, 180, 72, 36, 0.5}};
  PdfPage second = first;
  second.rotate = 90;
  auto doc = OpenDocument(Write("two.pdf", MakePdf({first, second})), nullptr);
  ASSERT_TRUE(doc);
  ASSERT_EQ(2, doc->PageCount());
  EXPECT_EQ(Fit::Shrink, doc->PageFit(0));
  EXPECT_DOUBLE_EQ(2.0, doc->PageSize(0).widthIn);
  EXPECT_DOUBLE_EQ(3.0, doc->PageSize(0).heightIn);
  EXPECT_DOUBLE_EQ(3.0, doc->PageSize(1).widthIn) << "turned page";
  EXPECT_DOUBLE_EQ(2.0, doc->PageSize(1).heightIn);

  Raster r;
  std::string error;
  ASSERT_TRUE(doc->Render(0, 100, 100, &r, &error)) << error;
  // 2 inches at 100 dpi are 200 columns and 3 inches are 300 rows.
  ASSERT_EQ(200, r.width);
  ASSERT_EQ(300, r.height);
  EXPECT_EQ(1, r.channels);
  // A DIB's rows begin on four-byte boundaries.
  EXPECT_EQ(0, r.stride % 4);
  // Edges on pixel boundaries: every pixel is exactly ink or paper, but for the gray band.
  long black = 0, white = 0;
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      const int v = Pixel(r, x, y);
      // Raster rows count down from the top while PDF counts up. The square spans 36 to 108
      // points, which is 50 to 150 pixels from the bottom, so in 300 rows it takes rows 150 to
      // 249.
      const bool inSquare = x >= 50 && x < 150 && y >= 150 && y < 250;
      // 72 points wide and 36 high at the top edge: 100 columns and the first 50 rows.
      const bool inBand = x < 100 && y < 50;
      if (inBand) {
        // Half of 255 is 127.5, so the renderer may round either way.
        ASSERT_NEAR(128, v, 1) << x << "," << y;
        continue;
      }
      ASSERT_EQ(inSquare ? 0 : 255, v) << x << "," << y;
      (inSquare ? black : white)++;
    }
  // One square inch at 100 dpi is 100 x 100 pixels.
  EXPECT_EQ(10000, black);

  // Scaled rasterising and the turned page.
  ASSERT_TRUE(doc->Render(0, 300, 150, &r, &error)) << error;
  // The two resolutions are applied separately: 2 x 300 columns and 3 x 150 rows.
  EXPECT_EQ(600, r.width);
  EXPECT_EQ(450, r.height);
  ASSERT_TRUE(doc->Render(1, 100, 100, &r, &error)) << error;
  EXPECT_EQ(300, r.width);
  EXPECT_EQ(200, r.height);

  // A slice is that part of the whole page's raster.
  Raster whole, slice;
  ASSERT_TRUE(doc->Render(0, 100, 100, &whole, &error)) << error;
  ASSERT_TRUE(doc->RendersSlices(0));
  // The area starts at column 40 and row 30 and is 120 x 140, so it cuts through both the gray
  // band and the black square. A slice shifted or scaled by mistake would differ from the whole
  // page at their edges.
  ASSERT_TRUE(doc->RenderSlice(0, 100, 100, Area{40, 30, 120, 140}, &slice, &error)) << error;
  ASSERT_EQ(120, slice.width);
  ASSERT_EQ(140, slice.height);
  for (int y = 0; y < 140; ++y)
    for (int x = 0; x < 120; ++x) ASSERT_EQ(Pixel(whole, 40 + x, 30 + y), Pixel(slice, x, y)) << x << "," << y;
}

TEST_F(Documents, TextPdfHasInkOnEveryPage) {
  auto doc = OpenDocument(Write("text.pdf", MakePdf(TextPages(3))), nullptr);
  ASSERT_TRUE(doc);
  ASSERT_EQ(3, doc->PageCount());
  for (int page = 0; page < 3; ++page) {
    Raster r;
    std::string error;
    // At 72 dpi one pixel is one point, which makes the column checked for the margin 10 points
    // from the left edge.
    ASSERT_TRUE(doc->Render(page, 72, 72, &r, &error)) << error;
    long dark = 0;
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x) dark += Pixel(r, x, y) < 128;
    EXPECT_GT(dark, 2000) << "page " << page + 1;
    // The margins stay paper.
    for (int y = 0; y < r.height; ++y) ASSERT_EQ(255, Pixel(r, 10, y)) << y;
  }
}

// A PNG written by libpng, with a pHYs chunk put in after IHDR when |ppm| is set.
std::string MakePng(int w, int h, bool colour, const std::vector<unsigned char> &pixels, uint32_t ppm = 0) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = colour ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  // With no buffer, libpng only works out the size needed. The second call, with the same
  // arguments, writes the data. A row stride of 0 means the pixel rows are packed without padding.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
  std::string png(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, nullptr));
  // The second call sets size to the number of bytes it wrote, so the string is cut to that.
  png.resize(size);
  if (ppm) {
    // A PNG chunk is a four-byte length, a four-byte type, the data and a four-byte CRC. The
    // length counts the data alone, here 9 bytes, so the whole chunk is 4 + 4 + 9 + 4 = 21.
    unsigned char chunk[21] = {0, 0, 0, 9, 'p', 'H', 'Y', 's'};
    // Writes the same value twice, at offsets 8 and 12, for the horizontal and vertical
    // resolution. PNG numbers are big-endian, so the top byte goes first.
    for (int i = 0; i < 2; ++i)
      for (int b = 0; b < 4; ++b) chunk[8 + 4 * i + b] = (unsigned char)(ppm >> (24 - 8 * b));
    // Unit 1 says the resolution is per metre; 0 would give only the pixels' aspect ratio.
    chunk[16] = 1;
    // The CRC covers the type and the data, 4 + 9 = 13 bytes, but not the length before them.
    const uLong crc = crc32(crc32(0, nullptr, 0), chunk + 4, 13);
    for (int b = 0; b < 4; ++b) chunk[17 + b] = (unsigned char)(crc >> (24 - 8 * b));
    // The signature takes 8 bytes and IHDR 4 + 4 + 13 + 4 = 25, so byte 33 is the first place
    // after IHDR. pHYs has to come before the image data.
    png.insert(33, reinterpret_cast<const char *>(chunk), sizeof chunk);
  }
  return png;
}

TEST_F(Documents, PngImagesKeepGrayOrColourAndTheirResolution) {
  auto gray = OpenDocument(Write("g.png", MakePng(3, 2, false, {0, 128, 255, 10, 20, 30}, 11811)), nullptr);
  ASSERT_TRUE(gray);
  ASSERT_EQ(1, gray->PageCount());
  Raster r;
  std::string error;
  // An image comes back in its own pixels: 600 dpi is asked for, yet the raster stays 3 x 2.
  ASSERT_TRUE(gray->Render(0, 600, 600, &r, &error));
  ASSERT_EQ(3, r.width);
  ASSERT_EQ(2, r.height);
  EXPECT_EQ(1, r.channels);
  // Three gray bytes a row, padded to four.
  EXPECT_EQ(4, r.stride);
  EXPECT_EQ(std::vector<int>({0, 128, 255, 10, 20, 30}),
            std::vector<int>({Pixel(r, 0, 0), Pixel(r, 1, 0), Pixel(r, 2, 0), Pixel(r, 0, 1), Pixel(r, 1, 1), Pixel(r, 2, 1)}));
  // 11811 pixels per metre is 300 dpi: the image keeps its size.
  EXPECT_EQ(Fit::Shrink, gray->PageFit(0));
  // 3 pixels at 300 dpi are 0.01 inch. The tolerance is needed because whole pixels per metre
  // can't express 300 dpi exactly.
  EXPECT_NEAR(0.01, gray->PageSize(0).widthIn, 1e-4);

  auto colour = OpenDocument(Write("c.png", MakePng(2, 1, true, {255, 0, 0, 1, 2, 3})), nullptr);
  ASSERT_TRUE(colour);
  ASSERT_TRUE(colour->Render(0, 600, 600, &r, &error));
  EXPECT_EQ(3, r.channels);
  // Two pixels of three bytes make 6, padded to 8.
  EXPECT_EQ(8, r.stride);
  EXPECT_EQ(std::vector<int>({0, 0, 255, 3, 2, 1}), std::vector<int>({Pixel(r, 0, 0, 0), Pixel(r, 0, 0, 1), Pixel(r, 0, 0, 2),
                                                                     Pixel(r, 1, 0, 0), Pixel(r, 1, 0, 1), Pixel(r, 1, 0, 2)}))
      << "BGR as a DIB holds it";
  EXPECT_EQ(Fit::Fill, colour->PageFit(0)) << "no resolution";
}

// A BMP file: header, optional palette, rows as given (already padded).
std::string MakeBmp(int32_t w, int32_t h, uint16_t bpp, const std::vector<uint32_t> &palette,
                    const std::vector<unsigned char> &rows, int32_t ppm = 0) {
  // 14 bytes of file header and 40 of info header. Fields not set below stay zero, which for the
  // compression field means uncompressed rows.
  std::string f(54, '\0');
  // BMP fields are little-endian, so the low byte goes first.
  auto put32 = [&](size_t at, uint32_t v) { for (int b = 0; b < 4; ++b) f[at + b] = char(v >> (8 * b)); };
  auto put16 = [&](size_t at, uint16_t v) { f[at] = char(v), f[at + 1] = char(v >> 8); };
  f[0] = 'B', f[1] = 'M';
  // Pixels follow the palette at four bytes a colour: with two colours they start at 54 + 8 = 62.
  const uint32_t bitsAt = 54 + uint32_t(palette.size()) * 4;
  put32(2, bitsAt + uint32_t(rows.size()));
  put32(10, bitsAt);
  put32(14, 40);
  put32(18, uint32_t(w));
  // A negative height marks rows stored top-down; the cast keeps its bit pattern.
  put32(22, uint32_t(h));
  put16(26, 1);
  put16(28, bpp);
  put32(38, uint32_t(ppm));
  put32(42, uint32_t(ppm));
  put32(46, uint32_t(palette.size()));
  // A colour given as 0xRRGGBB lands in the file as blue, green, red, zero: 0x112233 becomes 33 22
  // 11 00.
  for (uint32_t c : palette)
    for (int b = 0; b < 4; ++b) f += char(c >> (8 * b));
  f.append(rows.begin(), rows.end());
  return f;
}

TEST_F(Documents, BmpImagesBottomUpTopDownAndPalettes) {
  std::string error;
  Raster r;
  // 24-bit, 2 x 2, bottom-up: the first row in the file is the bottom row.
  auto bgr = OpenDocument(Write("a.bmp", MakeBmp(2, 2, 24, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}, 23622)),
                          &error);
  ASSERT_TRUE(bgr) << error;
  // The resolution has no effect on an image's raster, so zeros will do.
  ASSERT_TRUE(bgr->Render(0, 0, 0, &r, &error));
  EXPECT_EQ(3, r.channels);
  // The raster's top row is the second row in the file, 7 to 12. Its last pixel ends in 12, and
  // the file's first row turns up as row 1.
  EXPECT_EQ(7, Pixel(r, 0, 0, 0));
  EXPECT_EQ(12, Pixel(r, 1, 0, 2));
  EXPECT_EQ(1, Pixel(r, 0, 1, 0));
  EXPECT_NEAR(2 / 600.0, bgr->PageSize(0).widthIn, 1e-5) << "23622 pixels per metre: 600 dpi";
  // 1-bit, top-down, with a gray palette: an 8-bit gray raster.
  auto mono = OpenDocument(Write("m.bmp", MakeBmp(10, -1, 1, {0x000000, 0xFFFFFF}, {0xA5, 0x80, 0, 0})), &error);
  ASSERT_TRUE(mono) << error;
  // 0xA5 is 10100101 and the top two bits of 0x80 are 10, which gives the ten pixels expected
  // below. The rest of the four-byte row is padding.
  ASSERT_TRUE(mono->Render(0, 0, 0, &r, &error));
  EXPECT_EQ(1, r.channels);
  std::string bits;
  for (int x = 0; x < 10; ++x) bits += Pixel(r, x, 0) ? '1' : '0';
  EXPECT_EQ("1010010110", bits);
  // 8-bit with a colour palette: BGR.
  auto indexed = OpenDocument(Write("i.bmp", MakeBmp(1, 1, 8, {0x112233, 0x445566}, {1, 0, 0, 0})), &error);
  ASSERT_TRUE(indexed) << error;
  ASSERT_TRUE(indexed->Render(0, 0, 0, &r, &error));
  EXPECT_EQ(3, r.channels);
  // Index 1 picks 0x445566, and blue comes first in the raster: 0x66, with red 0x44 last.
  EXPECT_EQ(0x66, Pixel(r, 0, 0, 0));
  EXPECT_EQ(0x44, Pixel(r, 0, 0, 2));
}

TEST_F(Documents, TiffPagesEachDirectoryWithItsResolution) {
  const std::string path = (dir_ / "two.tif").string();
  TIFF *tif = TIFFOpen(path.c_str(), "w");
  ASSERT_TRUE(tif);
  for (int page = 0; page < 2; ++page) {
    // Tags belong to one directory, so both pages need the full set, and before their first
    // scanline is written.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, page ? 200.0f : 100.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 100.0f);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, page ? RESUNIT_CENTIMETER : RESUNIT_INCH);
    // The last pixel holds the page index, which shows later that page 1 was rendered and not page
    // 0.
    unsigned char rows[2][4] = {{0, 50, 100, 150}, {200, 250, 7, static_cast<unsigned char>(page)}};
    for (int y = 0; y < 2; ++y) ASSERT_EQ(1, TIFFWriteScanline(tif, rows[y], uint32_t(y), 0));
    // Finishes this page; what is set next goes into a new directory.
    TIFFWriteDirectory(tif);
  }
  // The file must be closed before it is opened for reading, since closing writes out what is
  // still buffered.
  TIFFClose(tif);
  std::string error;
  auto doc = OpenDocument(path, &error);
  ASSERT_TRUE(doc) << error;
  ASSERT_EQ(2, doc->PageCount());
  Raster r;
  ASSERT_TRUE(doc->Render(1, 0, 0, &r, &error));
  EXPECT_EQ(1, r.channels);
  EXPECT_EQ(50, Pixel(r, 1, 0));
  EXPECT_EQ(1, Pixel(r, 3, 1));
  // 4 pixels at 100 per inch.
  EXPECT_DOUBLE_EQ(0.04, doc->PageSize(0).widthIn);
  // 200 x 2.54 = 508 pixels per inch.
  EXPECT_NEAR(4 / 508.0, doc->PageSize(1).widthIn, 1e-9) << "200 pixels per centimetre";
}

TEST_F(Documents, SeveralFilesAreOneDocument) {
  std::string error;
  const std::string png = Write("g.png", MakePng(2, 2, false, {0, 0, 0, 0}));
  const std::string pdf = Write("t.pdf", MakePdf(TextPages(2)));
  // The same file may appear twice. Pages are numbered through in list order: 0 is the image, 1
  // and 2 are the PDF, 3 is the image again.
  auto doc = OpenDocuments({png, pdf, png}, &error);
  ASSERT_TRUE(doc) << error;
  EXPECT_EQ(4, doc->PageCount());
  EXPECT_EQ(Fit::Fill, doc->PageFit(0));
  EXPECT_EQ(Fit::Shrink, doc->PageFit(1));
  EXPECT_EQ(Fit::Fill, doc->PageFit(3));
  // One bad file fails the whole set, naming it.
  const std::string bad = Write("bad.png", "\x89PNG\r\n\x1a\n" + std::string(40, 'x'));
  EXPECT_FALSE(OpenDocuments({png, bad}, &error));
  EXPECT_NE(std::string::npos, error.find("bad.png")) << error;
}

TEST_F(Documents, FilesThatAreNotWhatTheySayAreRefused) {
  const std::string goodBmp = MakeBmp(2, 2, 24, {}, std::vector<unsigned char>(16, 0));
  std::string hugeBmp = MakeBmp(2, 2, 24, {}, std::vector<unsigned char>(16, 0));
  // The width field at offset 18 becomes 0x7FFFFFFF, the largest a signed 32-bit field holds, so
  // the size of a row has to be worked out without overflowing.
  hugeBmp[18] = hugeBmp[19] = hugeBmp[20] = char(0xFF), hugeBmp[21] = 0x7F;
  std::string badPalette = MakeBmp(1, 1, 8, {0, 1}, {0, 0, 0, 0});
  badPalette[46] = char(0xFF), badPalette[47] = 0x7F;  // more colours than the file holds
  const std::string pdf = MakePdf(TextPages(1));
  static const struct {
    const char *what;
    std::string data;
    const char *reason;
  } cases[] = {
      {"empty file", "", "not a PDF, PNG, TIFF or BMP"},
      {"text file", "hello, printer", "not a PDF, PNG, TIFF or BMP"},
      {"PDF header only", "%PDF-1.4\nnothing here", "bad PDF"},
      {"truncated PNG", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR", "bad PNG"},
      {"TIFF header only", std::string("II*\0\x08\0\0\0", 8), "bad TIFF"},
      {"BMP header only", "BM1234", "short header"},
      {"BMP pixels cut off", goodBmp.substr(0, goodBmp.size() - 4), "pixels past the end"},
      {"BMP wider than memory", hugeBmp, "too large"},
      {"BMP palette past the end", badPalette, "palette"},
      {"BMP 16-bit", MakeBmp(1, 1, 16, {}, {0, 0, 0, 0}), "bit depth"},
      {"BMP run-length coded", [&] { std::string b = goodBmp; b[30] = 1; return b; }(), "compression"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    // The name's extension fits no format, so the kind of file has to be told from its first
    // bytes.
    EXPECT_FALSE(OpenDocument(Write("bad.bin", c.data), &error));
    EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
    EXPECT_NE(std::string::npos, error.find("bad.bin")) << "names the file: " << error;
  }
  std::string error;
  // This path was not written, so opening fails before any format is looked at.
  EXPECT_FALSE(OpenDocument((dir_ / "missing.pdf").string(), &error));
  EXPECT_NE(std::string::npos, error.find("cannot open")) << error;
}

}  // namespace
}  // namespace printclient
