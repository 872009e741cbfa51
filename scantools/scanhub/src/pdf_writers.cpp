// The PDF writers: the single-file writer of one page stream and the multi-page builder over JPEG
// files.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gdiplus.h"
#include "page_writers.h"
#include "paths.h"

namespace {

constexpr int kPdfError = 1627;  // ERROR_FUNCTION_FAILED
constexpr int kMaxPages = 1000;

// Formats printf-style into 512 bytes on the stack and, when the text is longer, a second time
// into a string of the exact length. The argument list is restarted for the second pass because
// the first one has used it up. A formatting error gives an empty string. The attribute lets the
// compiler check each call's arguments against its format.
std::string Format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  va_start(ap, fmt);
  vsnprintf(big.data(), big.size(), fmt, ap);
  va_end(ap);
  big.resize(static_cast<size_t>(n));
  return big;
}

// Output through a file handle, counting the offset; the first failure sticks.
class FileOut {
 public:
  explicit FileOut(HANDLE file) : m_file(file) {}
  void Write(const void *data, size_t n) {
    const BYTE *p = static_cast<const BYTE *>(data);
    while (m_ok && n) {
      // Pieces of at most 1 MiB keep a size_t length within WriteFile's DWORD; 2.5 MiB takes three
      // calls. A short write counts as a failure.
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(n, 1 << 20)), put = 0;
      if (!WriteFile(m_file, p, chunk, &put, nullptr) || put != chunk) m_ok = false;
      p += chunk;
      n -= chunk;
      // The offset also moves past a piece that failed. The writers test Ok() at the end and
      // delete the file then, so such an offset is not left in a finished PDF.
      m_offset += chunk;
    }
  }
  void Write(const std::string &s) { Write(s.data(), s.size()); }
  uint64_t Offset() const { return m_offset; }
  bool Ok() const { return m_ok; }

 private:
  HANDLE m_file;
  uint64_t m_offset = 0;
  bool m_ok = true;
};

// Reads a whole file into memory; false when it cannot be read whole.
bool ReadWholeFile(LPCWSTR path, std::vector<BYTE> *out) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  // The limit of just under 2 GiB keeps the size within the DWORD that ReadFile takes. An empty
  // file is read without a ReadFile call and gives true with an empty vector.
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart < 0x7FFFFFFF;
  if (ok) {
    out->resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    ok = out->empty() || (ReadFile(file, out->data(), static_cast<DWORD>(out->size()), &got, nullptr) &&
                          got == out->size());
  }
  CloseHandle(file);
  return ok;
}

// A fresh, unique file in the user's temporary folder (GetTempFileNameW creates it).
bool MakeTempFile(LPCWSTR prefix, WCHAR *path) {
  WCHAR dir[MAX_PATH];
  DWORD n = GetTempPathW(MAX_PATH, dir);
  if (n == 0 || n >= MAX_PATH) return false;
  return GetTempFileNameW(dir, prefix, 0, path) != 0;
}

// The page as a temporary file of the encoder |mime|, read back into |bytes|.
bool EncodeThroughTempFile(GpImage *image, LPCWSTR mime, const Gdiplus::EncoderParameters *params,
                           std::vector<BYTE> *bytes) {
  CLSID clsid;
  WCHAR temp[MAX_PATH];
  // The encoder is looked up before the temporary file is made, so a missing encoder leaves
  // nothing behind to delete.
  if (FindImageEncoder(mime, &clsid) < 0 || !MakeTempFile(TEXT("Pdf"), temp)) return false;
  bool ok = GdipSaveImageToFile(image, temp, &clsid, params) == Gdiplus::Ok && ReadWholeFile(temp, bytes);
  DeleteFileW(temp);
  return ok;
}

uint32_t Le32(const BYTE *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// The rows of a 1-bit page, top row first, (w + 7) / 8 bytes each, from the bitmap file GDI+
// writes (bottom row first).
bool BilevelRows(GpImage *image, UINT w, UINT h, std::vector<BYTE> *rows) {
  std::vector<BYTE> bmp;
  if (!EncodeThroughTempFile(image, TEXT("image/bmp"), nullptr, &bmp) || bmp.size() < 54) return false;
  // Rows in a bitmap file are padded to 4 bytes, the PDF wants them padded to whole bytes. For w =
  // 2550 the stride is 320 and rowBytes is 319.
  size_t stride = ((static_cast<size_t>(w) + 31) / 32) * 4, rowBytes = (w + 7) / 8;
  size_t offBits = Le32(&bmp[10]);
  // The 14-byte file header and the 40-byte info header hold the pixel offset at 10, the width at
  // 18, the height at 22 and the bits per pixel at 28. offBits is compared with the file size
  // before the subtraction, which would otherwise wrap. Dividing by the stride then proves that h
  // whole rows are present, so the copy below stays inside the buffer.
  if (Le32(&bmp[18]) != w || Le32(&bmp[22]) != h || bmp[28] != 1 || offBits > bmp.size() ||
      (bmp.size() - offBits) / stride < h)
    return false;  // not the bitmap that was saved: the page is not made up
  rows->resize(rowBytes * h);
  // Row y of the page is row h - 1 - y of the file: with h = 3508, the top row comes from file row
  // 3507.
  for (UINT y = 0; y < h; ++y)
    std::copy_n(&bmp[offBits + (h - 1 - y) * stride], rowBytes, rows->begin() + static_cast<ptrdiff_t>(y * rowBytes));
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Single-file writer.

int SaveStreamAsPdf(IStream *stream, LPCWSTR path) {
  if (!stream || !path) return -1;
  LARGE_INTEGER zero{};
  // A stream that has just been written stands at its end, so it is rewound before GDI+ reads it.
  if (FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr))) return -1;
  GpBitmap *bitmap = nullptr;
  if (GdipCreateBitmapFromStream(stream, &bitmap) != Gdiplus::Ok) return -1;
  auto *image = reinterpret_cast<GpImage *>(bitmap);
  // Disposes the image on every return below.
  std::unique_ptr<GpImage, GpStatus (*)(GpImage *)> hold(image, GdipDisposeImage);
  UINT w = 0, h = 0;
  Gdiplus::REAL dpi = 0;
  Gdiplus::PixelFormat format = 0;
  GdipGetImageWidth(image, &w);
  GdipGetImageHeight(image, &h);
  GdipGetImageVerticalResolution(image, &dpi);
  GdipGetImagePixelFormat(image, &format);
  // The vertical resolution serves both axes. W and H are in points of 1/72 inch, rounded down:
  // 2480 x 3508 pixels at 300 dpi give 595 x 841. The test for r <= 0 has to come before the
  // division.
  int r = static_cast<int>(dpi);
  if (r <= 0 || w == 0 || h == 0) return -1;
  long W = static_cast<long>(static_cast<int64_t>(w) * 72 / r), H = static_cast<long>(static_cast<int64_t>(h) * 72 / r);

  // The page's image first: a page that cannot be had leaves no file at all.
  bool jpeg = format == PixelFormat24bppRGB || format == PixelFormat8bppIndexed;
  std::vector<BYTE> data;
  if (jpeg) {
    // Quality falls as resolution rises: 75 dpi gives 91, 300 dpi gives 65 and 600 dpi gives 30.
    // Above 857 dpi the formula turns negative, hence the clamp before the cast to an unsigned
    // type.
    double q = std::trunc(100.0 - r * 70.0 / 600.0);
    ULONG quality = static_cast<ULONG>(q < 0 ? 0 : q > 100 ? 100 : q);
    Gdiplus::EncoderParameters params;
    params.Count = 1;
    params.Parameter[0] = {EncoderQuality, 1, Gdiplus::EncoderParameterValueTypeLong, &quality};
    if (!EncodeThroughTempFile(image, TEXT("image/jpeg"), &params, &data)) return -1;
  } else if (format == PixelFormat1bppIndexed) {
    if (!BilevelRows(image, w, h, &data)) return -1;
  } else {
    return -1;
  }

  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  FileOut out(file);
  // Offsets are stored by object number, not by order of writing: object 6 is written last, yet
  // its cross-reference entry has to stand between those of 5 and 7.
  std::vector<uint64_t> start(11);  // objects 1..10
  auto object = [&](int number, const std::string &text) {
    start[number] = out.Offset();
    out.Write(text);
  };
  out.Write("%PDF-1.3 \r");
  // Objects 1, 3 and 4 have no use but keep their numbers; each holds null so the file parses.
  object(1, "1 0 obj\rnull\rendobj\r");
  object(2, "2 0 obj\r<<\r/Type /Catalog\r/Pages 6 0 R\r>>\rendobj\r");
  object(3, "3 0 obj\rnull\rendobj\r");
  object(4, "4 0 obj\rnull\rendobj\r");
  object(5, Format("5 0 obj\r<</Creator(%s)/Title()/Author()/Subject(image)/Producer(%s)>>\rendobj\r", "",
                   GetProducerName()));
  // With n = 1 the content stream is object 7, its length 8, the page 9 and the image 10. The
  // /Kids entry of object 6 and the table size of 11 depend on these numbers.
  const int n = 1, c = 4 * n + 3, l = 4 * n + 4, p = 4 * n + 5, i = 4 * n + 6;
  // A PDF image fills a square of one unit, so the matrix stretches it by W and H to cover the
  // page.
  std::string content = Format("q\r%ld 0 0 %ld 0 0 cm \r/im%d Do\rQ\r", W, H, n);
  object(c, Format("%d 0 obj\r<<\r/Length %d 0 R\r>>\rstream\r\n", c, l) + content + "endstream\rendobj\r");
  object(l, Format("%d 0 obj\r%zu\rendobj\r", l, content.size()));
  if (jpeg) {
    object(p, Format("%d 0 obj\r<<\r/Type /Page\r/Parent 6 0 R\r/Resources <<\r/XObject <<\r/im%d %d 0 R \r>>\r"
                     "/ProcSet [/PDF /ImageC]\r>>\r/Contents [ %d 0 R ]\r/MediaBox [ 0 0 %ld %ld ]\r>>\rendobj\r",
                     p, n, i, c, W, H));
    object(i, Format("%d 0 obj\r<<\r/Type /XObject\r/Subtype /Image\r/Name /im%d\r/Width %u\r/Height %u\r"
                     "/Filter /DCTDecode\r/BitsPerComponent 8\r/ColorSpace /DeviceRGB \r/Length %zu\r>>\rstream\r\n",
                     i, n, w, h, data.size()));
  } else {
    // This page has no /MediaBox of its own and inherits the one in its parent, object 6.
    object(p, Format("%d 0 obj\r<<\r/Type /Page\r/Parent 6 0 R\r/Resources <<\r/XObject <<\r/im%d %d 0 R \r>>\r"
                     "/ProcSet [/PDF /ImageB]\r>>\r/Contents [ %d 0 R  ]\r>>\rendobj\r",
                     p, n, i, c));
    object(i, Format("%d 0 obj\r<<\r/Type /XObject\r/Subtype /Image\r/Name /im%d\r/Width %u\r/Height %u\r"
                     "/BitsPerComponent 1\r/ColorSpace /DeviceGray\r/Length %zu\r>>\rstream\r\n",
                     i, n, w, h, data.size()));
  }
  // The image object's text ended at "stream", so the data must follow it directly, exactly as
  // many bytes as its /Length says.
  out.Write(data.data(), data.size());
  out.Write("\rendstream\rendobj\r");
  object(6, Format("6 0 obj\r<<\r/Kids [%d 0 R ]\r/Count 1\r/Type /Pages\r/MediaBox [ 0 0 %ld %ld ]\r>>\rendobj\r",
                   4 * 0 + 9, W, H));
  uint64_t xref = out.Offset();
  const int size = 11;
  std::string tail = Format("xref\r0 %d\r0000000000 65535 f \r", size);
  // Every cross-reference entry must be exactly 20 bytes, because readers find one by multiplying.
  // The space before the carriage return makes up the two-byte line end.
  for (int k = 1; k < size; ++k) tail += Format("%010llu 00000 n \r", static_cast<unsigned long long>(start[k]));
  tail += Format("trailer\r<<\r/Size %d\r/Root 2 0 R\r/Info 5 0 R\r>>\rstartxref\r%llu\r%%%%EOF\r", size,
                 static_cast<unsigned long long>(xref));
  out.Write(tail);
  // CloseHandle stands first so that the handle is closed even after a failed write. The file was
  // opened without sharing, so DeleteFileW could not remove it while it was open.
  bool ok = CloseHandle(file) && out.Ok();
  if (!ok) {
    DeleteFileW(path);
    return -1;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Multi-page builder.

struct PdfPage {
  WCHAR path[MAX_PATH];
  DWORD length;
  std::string imageText;  // the image object up to its data
  std::string otherText;  // the end of the image object, the page, content, length, resources
};

// Holds the text of the PDF but no image data; the JPEG files are read when PDF_ToFile copies
// them. The calls run PDF_CreateDocument, PDF_AddJpeg for each page, PDF_EndDocument, PDF_ToFile.
// offset is the file position at which the next page will start. Object numbers are handed out
// from 2, because 1 is kept for the page tree, which can be written only once all pages are known.
struct PdfDocument {
  std::vector<PdfPage> pages;
  std::string header;
  std::string tail;
  std::vector<uint64_t> xref;  // by object number
  int width = 0, height = 0;
  uint64_t offset = 0;
  int nextObject = 2;
  int imageCount = 0;
};

PdfDocument *PDF_CreateDocument(int width, int height) {
  auto *doc = new (std::nothrow) PdfDocument;
  if (!doc) return nullptr;
  doc->width = width;
  doc->height = height;
  // The bytes above 127 in the second line mark the file as binary for programs that would
  // otherwise treat it as text. The header is 18 bytes long, so the first page starts at offset
  // 18.
  doc->header = "%PDF-1.3\r\n%\xFF---\xFF\r\n";
  doc->offset = doc->header.size();
  doc->xref.assign(2, 0);
  return doc;
}

void PDF_FreeDocument(PdfDocument *doc) { delete doc; }

// Lays out one page as five objects: image N, page N + 1, content N + 2, content length N + 3 and
// resources N + 4. Offsets are worked out from text sizes and |fileLength| without opening the
// JPEG, so the file must keep that length and stay in place until PDF_ToFile has run. All
// arguments are checked before the document changes, so a refused page leaves it as it was.
int PDF_AddJpeg(LPCWSTR jpegPath, PdfDocument *doc, int width, int height, int resolution, DWORD fileLength) {
  if (!doc || !jpegPath || width <= 0 || height <= 0 || resolution <= 0) return kPdfError;
  if (doc->pages.size() >= kMaxPages) return kPdfError;
  size_t pathLen = 0;
  while (jpegPath[pathLen]) ++pathLen;
  if (pathLen >= MAX_PATH) return kPdfError;
  PdfPage page{};
  std::copy_n(jpegPath, pathLen + 1, page.path);
  page.length = fileLength;
  const int N = doc->nextObject, k = doc->imageCount;
  const long pw = static_cast<long>(static_cast<int64_t>(width) * 72 / resolution);
  const long ph = static_cast<long>(static_cast<int64_t>(height) * 72 / resolution);
  doc->xref.resize(static_cast<size_t>(N) + 5);
  // The image text begins with a line break, and the entry must point at the object number behind
  // it: 20 for the first page, not 18.
  doc->xref[N] = doc->offset + 2;
  page.imageText = Format("\r\n%d 0 obj\r\n<</Type/XObject/Subtype/Image/Filter/DCTDecode/BitsPerComponent 8"
                          "/ColorSpace/%s/Width %d/Height %d/Length %lu>>\r\nstream\r\n",
                          N, "DeviceRGB", width, height, static_cast<unsigned long>(fileLength));
  // The file position right behind the JPEG data, where otherText begins. The four offsets below
  // are this plus the length of the text gathered so far, so each must be taken before its object
  // is appended.
  uint64_t at = doc->offset + page.imageText.size() + fileLength;
  std::string &o = page.otherText;
  o = "\r\nendstream\r\nendobj\r\n";
  doc->xref[N + 1] = at + o.size();
  o += Format("%d 0 obj\r\n<</Type/Page/Parent 1 0 R/MediaBox[0 0 %ld %ld]/Contents %d 0 R/Resources %d 0 R>>\r\n"
              "endobj\r\n",
              N + 1, pw, ph, N + 2, N + 4);
  // The image is scaled with two decimals while the page box is cut to whole points: 2480 pixels
  // at 300 dpi are drawn 595.20 wide on a page of 595.
  std::string stream = Format("q\r\n %.2f 0 0 %.2f 0 0 cm \r\n/I%d Do\r\nQ\r\n", width * 72.0 / resolution,
                              height * 72.0 / resolution, k);
  doc->xref[N + 2] = at + o.size();
  o += Format("%d 0 obj\r\n<</Length %d 0 R>>stream\r\n", N + 2, N + 3) + stream + "endstream\r\nendobj\r\n";
  doc->xref[N + 3] = at + o.size();
  o += Format("%d 0 obj\r\n%ld\r\nendobj\r\n", N + 3, static_cast<long>(stream.size()));
  doc->xref[N + 4] = at + o.size();
  o += Format("%d 0 obj\r\n<</ProcSet[/PDF/%s]/XObject<</I%d %d 0 R>>>>\r\nendobj\r\n", N + 4, "ImageB", k, N);
  doc->offset = at + o.size();
  doc->nextObject = N + 5;
  doc->imageCount = k + 1;
  doc->pages.push_back(std::move(page));
  return 0;
}

// Builds the catalog, the page tree, the cross-reference table and the trailer, and reports the
// size of the finished file. No page may be added afterwards, since the catalog takes the next
// free object number. With two pages that is 12, and the page objects are 3 and 8.
int PDF_EndDocument(PdfDocument *doc, DWORD *totalLength) {
  if (!doc) return kPdfError;
  const int C = doc->nextObject;
  doc->xref.resize(static_cast<size_t>(C) + 1);
  doc->xref[C] = doc->offset;
  std::string &t = doc->tail;
  t = Format("%d 0 obj\r\n<</Type/Catalog/Pages 1 0 R>>\r\nendobj\r\n", C);
  doc->xref[1] = doc->offset + t.size();
  std::string kids;
  // The page is the second of the five objects each JPEG takes, hence the step of 5 and the + 1.
  for (size_t j = 0; j < doc->pages.size(); ++j) kids += Format("%d 0 R ", 2 + 5 * static_cast<int>(j) + 1);
  if (!kids.empty()) kids.pop_back();
  t += "1 0 obj\r\n<</Type /Pages /Kids [" + kids + Format("] /Count %d>>\r\nendobj\r\n", static_cast<int>(doc->pages.size()));
  uint64_t xrefAt = doc->offset + t.size();
  t += Format("xref\r\n0 %d\r\n", C + 1);
  t += Format("%010d 65535 f\r\n", 0);
  for (int k = 1; k <= C; ++k) t += Format("%010llu 00000 %c\r\n", static_cast<unsigned long long>(doc->xref[k]), 'n');
  t += Format("trailer\r\n<</Root %d 0 R /Size %d>>\r\n", C, C + 1);
  t += Format("startxref\r\n%llu\r\n%%%%EOF\r\n", static_cast<unsigned long long>(xrefAt));
  uint64_t total = doc->offset + t.size();
  // Without pages, offset still equals the header size, so the total is no more than header plus
  // tail and the document is refused. A total beyond 32 bits is refused too, because it is
  // returned as a DWORD.
  if (doc->header.empty() || t.empty() || total <= doc->header.size() + t.size() || total > 0xFFFFFFFFu)
    return kPdfError;
  if (totalLength) *totalLength = static_cast<DWORD>(total);
  return 0;
}

namespace {

// Copies exactly |length| bytes of the file; a file that has become shorter fails.
bool CopyFileBytes(LPCWSTR path, DWORD length, FileOut *out) {
  HANDLE in = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (in == INVALID_HANDLE_VALUE) return false;
  std::vector<BYTE> buf(1 << 16);
  DWORD left = length;
  bool ok = true;
  while (ok && left) {
    DWORD want = std::min<DWORD>(left, static_cast<DWORD>(buf.size())), got = 0;
    ok = ReadFile(in, buf.data(), want, &got, nullptr) && got == want;
    if (ok) out->Write(buf.data(), got);
    left -= ok ? got : 0;
  }
  CloseHandle(in);
  return ok && out->Ok();
}

}  // namespace

// Writes header, pages and tail in the order the offsets were computed for. It takes ownership of
// |doc| and frees it on every path, failures included, so the caller must not use or free it
// again. An empty tail means that PDF_EndDocument has not run. Returns 0, the system's error code
// when the output cannot be created, or kPdfError.
int PDF_ToFile(PdfDocument *doc, LPCWSTR outputPath) {
  if (!doc) return kPdfError;
  std::unique_ptr<PdfDocument> hold(doc);
  if (!outputPath || doc->tail.empty()) return kPdfError;
  HANDLE file = CreateFileW(outputPath, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    char line[64];
    snprintf(line, sizeof line, "PDF_ToFile error :%lu\n", static_cast<unsigned long>(error));
    OutputDebugStringA(line);
    return error ? static_cast<int>(error) : kPdfError;
  }
  FileOut out(file);
  out.Write(doc->header);
  bool ok = true;
  for (const PdfPage &page : doc->pages) {
    out.Write(page.imageText);
    ok = ok && CopyFileBytes(page.path, page.length, &out);
    out.Write(page.otherText);
    if (!ok) break;
  }
  out.Write(doc->tail);
  ok = CloseHandle(file) && ok && out.Ok();
  if (!ok) {
    OutputDebugStringA("PDF_ToFile error :write\n");
    DeleteFileW(outputPath);  // no half-written PDF is left under the output name
    return kPdfError;
  }
  return 0;
}

// Walks the JPEG's segments up to the first frame header and takes the size and component count
// from it; no picture data is decoded. The outputs count only when it returns true.
bool ReadJpegInfo(LPCWSTR path, int *width, int *height, int *components, DWORD *length) {
  HANDLE in = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (in == INVALID_HANDLE_VALUE) return false;
  auto read = [in](BYTE *buf, DWORD n) {
    DWORD got = 0;
    return ReadFile(in, buf, n, &got, nullptr) && got == n;
  };
  LARGE_INTEGER size;
  BYTE b[8];
  bool found = false;
  bool ok = GetFileSizeEx(in, &size) && size.QuadPart <= 0xFFFFFFFF && read(b, 2) && b[0] == 0xFF && b[1] == 0xD8;
  while (ok && !found) {
    ok = read(b, 2) && b[0] == 0xFF;
    while (ok && b[1] == 0xFF) ok = read(b + 1, 1);  // fill bytes
    if (!ok) break;
    BYTE marker = b[1];
    if (marker == 0xD9 || marker == 0xDA) {  // end of image or start of scan before any frame
      ok = false;
      break;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    ok = read(b, 2);
    // Lengths are big-endian and include their own two bytes, so a value under 2 is malformed.
    int segment = b[0] << 8 | b[1];
    if (!ok || segment < 2) {
      ok = false;
      break;
    }
    // The frame headers are C0 to CF without C4 (Huffman tables), C8 (reserved) and CC (arithmetic
    // coding conditions).
    bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // The six bytes are the sample precision, two of height, two of width and the component
      // count; with the length field that makes 8.
      ok = segment >= 8 && read(b, 6);
      if (ok) {
        *height = b[1] << 8 | b[2];
        *width = b[3] << 8 | b[4];
        *components = b[5];
        found = *width > 0 && *height > 0;
        ok = found;
      }
    } else {
      LARGE_INTEGER move;
      // The two length bytes have been read already, so a segment of 16 is skipped by moving 14.
      move.QuadPart = segment - 2;
      ok = SetFilePointerEx(in, move, nullptr, FILE_CURRENT);
    }
  }
  CloseHandle(in);
  if (!found) return false;
  *length = static_cast<DWORD>(size.QuadPart);
  return true;
}

// Binds the page files into one PDF. On success the page files are deleted and the list holds just
// the PDF's path; on failure it returns -1 and the list still names every page, under its new name
// where it could be moved.
int CreatePdfFromJpg(ScanFileList *pages, LPCWSTR outputPath, int resolution,
                     const std::function<bool(std::basic_string<WCHAR> *)> &keepName) {
  if (!pages) return -1;
  bool ok = !pages->empty() && outputPath && outputPath[0] && resolution > 0;
  PdfDocument *doc = ok ? PDF_CreateDocument(0, 0) : nullptr;
  ok = doc != nullptr;
  for (size_t i = 0; ok && i < pages->size(); ++i) {
    // Each page keeps the size it was delivered in (a narrower device line, a clamped flatbed).
    int width = 0, height = 0, components = 0;
    DWORD length = 0;
    // The image object declares DeviceRGB, so a JPEG without exactly three components is refused.
    ok = ReadJpegInfo((*pages)[i].c_str(), &width, &height, &components, &length) && components == 3 &&
         PDF_AddJpeg((*pages)[i].c_str(), doc, width, height, resolution, length) == 0;
  }
  DWORD total = 0;
  ok = ok && PDF_EndDocument(doc, &total) == 0;
  if (ok) {
    ok = PDF_ToFile(doc, outputPath) == 0;  // frees the document
  } else if (doc) {
    PDF_FreeDocument(doc);
  }
  if (ok) {
    // The pages go only after PDF_ToFile has closed the finished PDF. One that cannot be deleted
    // is logged and does not make the job fail.
    for (const auto &page : *pages)
      if (!DeleteFileW(page.c_str())) OutputDebugStringA("CreatePdfFromJpg: a page file could not be deleted\n");
    pages->assign(1, std::basic_string<WCHAR>(outputPath));
    return 0;
  }
  // The scanned pages are all the user has of the job: they stay, under names of the save folder
  // where that is possible.
  if (outputPath) DeleteFileW(outputPath);
  for (auto &page : *pages) {
    std::basic_string<WCHAR> kept;
    // Replacing is allowed because keepName may have created the file to claim its name, and
    // copying because the save folder may be on another volume. When the move fails, the entry
    // keeps its old path.
    if (keepName && keepName(&kept) && MoveFileExW(page.c_str(), kept.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
      page = kept;
    } else if (!kept.empty()) {
      DeleteFileW(kept.c_str());  // the claimed name stays unused
    }
  }
  return -1;
}
