// Page streams and the TIFF and JPEG page writers.
#include "page_writers.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "gdiplus.h"
#include "rgb_rows.h"
#include "scanhub_text.h"

namespace {

// Low byte first, as bitmap headers store numbers, and byte by byte, so the target needs no
// alignment. Put32 turns 54 into 36 00 00 00.
void Put16(BYTE *p, uint32_t v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
void Put32(BYTE *p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}
// The top byte is widened to unsigned before the shift, so a set high bit does not overflow an
// int. FF FF FF FF comes back as -1, which is how a negative height survives the round trip.
int32_t Get32(const BYTE *p) {
  return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

bool Seek(IStream *stream, LONGLONG to) {
  LARGE_INTEGER li;
  li.QuadPart = to;
  return SUCCEEDED(stream->Seek(li, STREAM_SEEK_SET, nullptr));
}

// Reads up to |n| bytes, as many reads as it takes; the bytes delivered.
ULONG ReadUpTo(IStream *stream, void *buf, ULONG n) {
  ULONG total = 0;
  while (total < n) {
    ULONG got = 0;
    if (FAILED(stream->Read(static_cast<BYTE *>(buf) + total, n - total, &got)) || got == 0) break;
    total += got;
  }
  return total;
}

// libtiff over a file handle, so the file is opened through the platform's paths. Writes gather
// in a buffer (libtiff writes a strip at a time); every other call and the close flush it, and a
// failed write of any of them sticks, so the page is reported as not written.
struct TiffFile {
  HANDLE file = INVALID_HANDLE_VALUE;
  std::vector<BYTE> pending;
  bool failed = false;

  // Writes at most 1 GiB per call, as WriteFile takes a 32-bit count. A short write counts as a
  // failure. The buffer is emptied even then, and |failed| makes every later write report an
  // error.
  bool Flush() {
    size_t done = 0;
    while (!failed && done < pending.size()) {
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(pending.size() - done, 1u << 30)), put = 0;
      if (!WriteFile(file, pending.data() + done, chunk, &put, nullptr) || put != chunk) failed = true;
      done += chunk;
    }
    pending.clear();
    return !failed;
  }
};
constexpr size_t kTiffBuffer = 1 << 20;

TiffFile *FileOf(thandle_t h) { return static_cast<TiffFile *>(h); }

// The flush puts the file pointer where libtiff believes it is and lets the read see bytes that
// were only buffered.
tsize_t TiffRead(thandle_t h, tdata_t buf, tsize_t n) {
  TiffFile *f = FileOf(h);
  DWORD got = 0;
  if (!f->Flush() || !ReadFile(f->file, buf, static_cast<DWORD>(n), &got, nullptr)) return -1;
  return static_cast<tsize_t>(got);
}
// Reports success for bytes that are only buffered; a later disk error shows up through |failed|.
// With 900,000 bytes pending, a block of 200,000 would pass the 1,048,576 limit, so the 900,000 go
// out first and the new block waits. A block larger than the buffer is written at once.
tsize_t TiffWrite(thandle_t h, tdata_t buf, tsize_t n) {
  TiffFile *f = FileOf(h);
  if (n < 0 || f->failed) return -1;
  const BYTE *p = static_cast<const BYTE *>(buf);
  if (f->pending.size() + static_cast<size_t>(n) > kTiffBuffer && !f->Flush()) return -1;
  f->pending.insert(f->pending.end(), p, p + n);
  if (f->pending.size() >= kTiffBuffer && !f->Flush()) return -1;
  return n;
}
// Pending bytes belong at the current position, so they must be written before the pointer moves,
// for a relative seek too.
toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
  TiffFile *f = FileOf(h);
  LARGE_INTEGER move, pos;
  move.QuadPart = static_cast<LONGLONG>(off);
  DWORD method = whence == SEEK_CUR ? FILE_CURRENT : whence == SEEK_END ? FILE_END : FILE_BEGIN;
  if (!f->Flush() || !SetFilePointerEx(f->file, move, &pos, method)) return static_cast<toff_t>(-1);
  return static_cast<toff_t>(pos.QuadPart);
}
// The final flush happens here. Its result is also kept in |failed|, because TIFFClose returns
// nothing and SaveStreamAsTiff has no other way to learn of it.
int TiffClose(thandle_t h) {
  TiffFile *f = FileOf(h);
  bool ok = f->Flush();
  ok = CloseHandle(f->file) && ok;
  f->file = INVALID_HANDLE_VALUE;
  if (!ok) f->failed = true;
  return ok ? 0 : -1;
}
toff_t TiffSize(thandle_t h) {
  TiffFile *f = FileOf(h);
  LARGE_INTEGER size;
  return f->Flush() && GetFileSizeEx(f->file, &size) ? static_cast<toff_t>(size.QuadPart) : 0;
}
// Returning 0 declines memory mapping, so libtiff uses the read and seek functions.
int TiffMap(thandle_t, tdata_t *, toff_t *) { return 0; }
void TiffUnmap(thandle_t, tdata_t, toff_t) {}
void TiffQuiet(const char *, const char *, va_list) {}

// Created or overwritten, as TIFFOpenW(path, "w") would; |file| outlives the TIFF.
TIFF *OpenTiffForWriting(LPCWSTR path, TiffFile *file) {
  file->file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
  if (file->file == INVALID_HANDLE_VALUE) return nullptr;
  TIFF *tif = TIFFClientOpen("page", "w", static_cast<thandle_t>(file), TiffRead, TiffWrite, TiffSeek, TiffClose,
                             TiffSize, TiffMap, TiffUnmap);
  // After a failed open libtiff has not called TiffClose, so the handle is closed here, and the
  // empty file is removed.
  if (!tif) {
    CloseHandle(file->file);
    file->file = INVALID_HANDLE_VALUE;
    DeleteFileW(path);
  }
  return tif;
}

// d × 25.4 / 1000 truncated, then up to a multiple of 75.
int RoundedResolution(int32_t pelsPerMeter) {
  // Multiplying by 254 and dividing by 10000 keeps the conversion in integers. A 150 dpi page
  // carries 5905 pixels per metre, which gives 149; rounding up restores 150. Zero or negative
  // input gives 0.
  int d = static_cast<int>(static_cast<int64_t>(pelsPerMeter > 0 ? pelsPerMeter : 0) * 254 / 10000);
  return ((d + 74) / 75) * 75;
}

}  // namespace

size_t MakeBmpHeader(BYTE *out, int pixelsPerLine, int lines, int bitsPerPixel, int resolution) {
  uint32_t entries = bitsPerPixel < 24 ? 1u << bitsPerPixel : 0;
  // Rows are padded to 4 bytes: 101 pixels at 24 bits are 303 bytes, stored as 304.
  // SaveStreamAsTiff repeats this formula, so the two must stay in step.
  uint32_t rowBytes = ((static_cast<uint32_t>(bitsPerPixel) * pixelsPerLine + 31) / 32) * 4;
  uint32_t imageBytes = rowBytes * static_cast<uint32_t>(lines);
  std::memset(out, 0, 54);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out + 2, imageBytes + entries * 4 + 54);
  // The offset of the first row: 62 for 1 bit, 1078 for 8 bits and 54 for 24 bits, which has no
  // palette.
  Put32(out + 10, entries * 4 + 54);
  Put32(out + 14, 40);
  Put32(out + 18, static_cast<uint32_t>(pixelsPerLine));
  Put32(out + 22, static_cast<uint32_t>(-lines));
  Put16(out + 26, 1);
  Put16(out + 28, static_cast<uint32_t>(bitsPerPixel));
  Put32(out + 34, imageBytes);
  uint32_t ppm = static_cast<uint32_t>(resolution * 39.37);
  Put32(out + 38, ppm);
  Put32(out + 42, ppm);
  Put32(out + 46, entries);
  for (uint32_t i = 0; i < entries; ++i) {
    // An even ramp from black to white: 0 and 255 for 1 bit, and the index itself for 8 bits.
    BYTE g = static_cast<BYTE>(i * 255 / (entries - 1));
    BYTE *e = out + 54 + i * 4;
    e[0] = e[1] = e[2] = g;
    e[3] = 0;
  }
  return 54 + entries * 4;
}

int FindImageEncoder(LPCWSTR mime, CLSID *clsid) {
  UINT count = 0, size = 0;
  if (GdipGetImageEncodersSize(&count, &size) != Gdiplus::Ok || count == 0 || size == 0) return -1;
  // The size GDI+ reports covers the strings behind the records as well, so it cannot be replaced
  // by count times the record size. The strings live in this buffer, and the CLSID is therefore
  // copied out before it goes.
  std::unique_ptr<BYTE[]> buf(new (std::nothrow) BYTE[size]);
  if (!buf) return -1;
  auto *codecs = reinterpret_cast<Gdiplus::ImageCodecInfo *>(buf.get());
  if (GdipGetImageEncoders(count, size, codecs) != Gdiplus::Ok) return -1;
  for (UINT i = 0; i < count; ++i) {
    if (codecs[i].MimeType && SameText(codecs[i].MimeType, mime)) {
      if (clsid) *clsid = codecs[i].Clsid;
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Takes the page's shape from its bitmap header, then copies one row at a time, so memory use does
// not grow with the page's height. After the file is open, every failure runs through |ok| to the
// common end, which closes and deletes the file.
int SaveStreamAsTiff(IStream *stream, LPCWSTR path) {
  if (!stream || !path) return -1;
  // Room for the 40-byte info header and 256 palette entries. Only the 40 bytes are required,
  // since a small page may hold less than the rest.
  BYTE info[1064] = {};
  if (!Seek(stream, 14) || ReadUpTo(stream, info, sizeof info) < 40) return -1;
  int32_t width = Get32(info + 4), rawHeight = Get32(info + 8);
  int bits = info[14] | info[15] << 8;
  if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN || (bits != 1 && bits != 8 && bits != 24)) return -1;
  // A height of -1754 means 1754 rows stored top-down. The rows are written in stream order, so
  // only the sign is dropped.
  uint32_t height = static_cast<uint32_t>(rawHeight < 0 ? -static_cast<int64_t>(rawHeight) : rawHeight);
  int samples = bits == 24 ? 3 : 1;
  size_t rowBytes = ((static_cast<size_t>(bits) * width + 31) / 32) * 4;
  // |raw| is needed only for colour, where the stream's row and the row handed to libtiff differ
  // in byte order.
  std::vector<BYTE> row(rowBytes), raw(bits == 24 ? rowBytes : 0);

  TiffFile file;
  TIFF *tif = OpenTiffForWriting(path, &file);
  if (!tif) return -1;
  // The error handler is global to libtiff, so the previous one is put back after the close.
  TIFFErrorHandler oldError = TIFFSetErrorHandler(TiffQuiet);
  // The first refused tag ends the chain. Size, bits and samples come before ROWSPERSTRIP because
  // TIFFDefaultStripSize computes from them.
  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width)) &&
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height) &&
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits / samples) &&
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples) &&
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0)) &&
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, bits == 24 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK) &&
            TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) &&
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(RoundedResolution(Get32(info + 24)))) &&
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(RoundedResolution(Get32(info + 28)))) &&
            TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE) && TIFFSetField(tif, TIFFTAG_PAGENUMBER, 1, 1) &&
            TIFFSetField(tif, TIFFTAG_PAGENAME, "Page 1");
  // The palette is skipped, not copied: MINISBLACK already means a ramp from black to white.
  size_t palette = bits < 24 ? (size_t{1} << bits) * 4 : 0;
  ok = ok && Seek(stream, static_cast<LONGLONG>(54 + palette));
  for (uint32_t y = 0; ok && y < height; ++y) {
    // A row the stream cannot deliver whole fails the page: it is never left out or padded.
    BYTE *in = bits == 24 ? raw.data() : row.data();
    if (ReadUpTo(stream, in, static_cast<ULONG>(rowBytes)) != rowBytes) {
      ok = false;
      break;
    }
    // Bitmaps store blue first and TIFF wants red first. Row padding is not swapped, and libtiff
    // reads only the scanline's own bytes.
    if (bits == 24) SwapRedBlue(row.data(), in, static_cast<size_t>(width) * 3);
    ok = TIFFWriteScanline(tif, row.data(), y, 0) == 1;
  }
  if (ok) ok = TIFFWriteDirectory(tif) == 1;
  // Closing comes before the check of file.failed, since the last buffered bytes are written here.
  // It must also precede DeleteFileW, because the file is open without sharing.
  TIFFClose(tif);
  TIFFSetErrorHandler(oldError);
  ok = ok && !file.failed;
  if (!ok) {
    OutputDebugStringA("SaveStreamAsTiff: page not written\n");
    DeleteFileW(path);
    return -1;
  }
  return 0;
}

int SaveStreamAsJpeg(IStream *stream, LPCWSTR path) {
  // GDI+ reads the stream as a whole bitmap file, so it must start at the file header. GDI+ has to
  // be started before this call.
  if (!stream || !path || !Seek(stream, 0)) return -1;
  GpBitmap *bitmap = nullptr;
  if (GdipCreateBitmapFromStream(stream, &bitmap) != Gdiplus::Ok) return -1;
  CLSID jpeg;
  int result = -1;
  if (FindImageEncoder(TEXT("image/jpeg"), &jpeg) >= 0 &&
      GdipSaveImageToFile(reinterpret_cast<GpImage *>(bitmap), path, &jpeg, nullptr) == Gdiplus::Ok)
    result = 0;
  // Reached whether or not the save worked, so the bitmap is released either way.
  GdipDisposeImage(reinterpret_cast<GpImage *>(bitmap));
  return result;
}

int SaveImageStream(IStream *stream, LPCWSTR path, int saveType) {
  if (!stream) return -1;
  switch (saveType) {
    case SAVE_TYPE_TIFF: return SaveStreamAsTiff(stream, path);
    case SAVE_TYPE_PDF: return SaveStreamAsPdf(stream, path);
    // Any value other than TIFF or PDF is written as JPEG.
    default: return SaveStreamAsJpeg(stream, path);
  }
}
