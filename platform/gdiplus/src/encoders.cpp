// The image encoders: the list GdipGetImageEncoders hands out and the save calls.
#include <cstring>
#include <new>

#include "gdiplus_private.h"
#include "windows.h"

using namespace Gdiplus;

namespace {

// Lists the built-in image encoders and saves images through them. One static table drives both:
// the query calls copy it into a buffer the caller sized beforehand, and Encode searches it by
// CLSID to choose the BMP, JPEG or PNG routine. Callers first ask GdipGetImageEncodersSize for the
// count and byte size, then pass both to GdipGetImageEncoders. The two save calls share Encode,
// which builds the complete output in memory before anything is written to a file or stream.
struct Encoder {
  CLSID clsid;
  const GUID *format;
  const WCHAR *name;
  const WCHAR *description;
  const WCHAR *extensions;
  const WCHAR *mime;
};

// Table order is the order callers see. Adding a row updates the count and list size by itself,
// but Encode also needs a branch for it, because its last branch sends any other format to PNG.
const Encoder kEncoders[] = {
    {{0x557CF400, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}}, &ImageFormatBMP,
     TEXT("Built-in BMP Codec"), TEXT("BMP"), TEXT("*.BMP;*.DIB;*.RLE"), TEXT("image/bmp")},
    {{0x557CF401, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}}, &ImageFormatJPEG,
     TEXT("Built-in JPEG Codec"), TEXT("JPEG"), TEXT("*.JPG;*.JPEG;*.JPE;*.JFIF"), TEXT("image/jpeg")},
    {{0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}}, &ImageFormatPNG,
     TEXT("Built-in PNG Codec"), TEXT("PNG"), TEXT("*.PNG"), TEXT("image/png")},
};
constexpr UINT kEncoderCount = sizeof kEncoders / sizeof kEncoders[0];

// Includes the terminating null: "PNG" takes 4 characters, so 8 bytes where WCHAR is 2 bytes wide.
size_t TextBytes(const WCHAR *s) {
  size_t n = 0;
  while (s[n]) ++n;
  return (n + 1) * sizeof(WCHAR);
}

// Must cover exactly the strings that GdipGetImageEncoders packs behind the structures; a text
// added there has to be counted here too.
UINT ListSize() {
  size_t size = sizeof(ImageCodecInfo) * kEncoderCount;
  for (const Encoder &e : kEncoders)
    size += TextBytes(e.name) + TextBytes(e.description) + TextBytes(e.extensions) + TextBytes(e.mime);
  return static_cast<UINT>(size);
}

// Encodes |image| with the encoder |clsid| names.
GpStatus Encode(GpImage *image, const CLSID *clsid, const EncoderParameters *params, std::vector<BYTE> *out) {
  if (!image || !clsid) return InvalidParameter;
  if (!gdiplus_impl::Started()) return GdiplusNotInitialized;
  const Encoder *encoder = nullptr;
  for (const Encoder &e : kEncoders)
    if (IsEqualGUID(e.clsid, *clsid)) encoder = &e;
  if (!encoder) return FileNotFound;  // as GDI+ answers an unknown encoder
  // Used for JPEG when the caller passes no quality parameter.
  int quality = 75;
  if (params) {
    for (UINT i = 0; i < params->Count; ++i) {
      const EncoderParameter &p = params->Parameter[i];
      // Parameters other than quality are skipped without an error. If quality appears more than
      // once, the last value wins.
      if (!IsEqualGUID(p.Guid, EncoderQuality)) continue;
      // Quality is accepted only for JPEG and only as a single long. These checks come before the
      // pointer is read as a ULONG.
      if (encoder->format != &ImageFormatJPEG || p.Type != EncoderParameterValueTypeLong || p.NumberOfValues != 1 ||
          !p.Value)
        return InvalidParameter;
      ULONG q = *static_cast<const ULONG *>(p.Value);
      if (q > 100) return InvalidParameter;
      quality = static_cast<int>(q);
    }
  }
  bool done;
  // Output vectors can grow large; running out of memory is turned into a status here instead of
  // leaving the API as an exception.
  try {
    // Formats are told apart by the address stored in the table, not by comparing GUID contents.
    if (encoder->format == &ImageFormatBMP)
      done = gdiplus_impl::EncodeBmp(*image, out);
    else if (encoder->format == &ImageFormatJPEG)
      done = gdiplus_impl::EncodeJpeg(*image, quality, out);
    else
      done = gdiplus_impl::EncodePng(*image, out);
  } catch (const std::bad_alloc &) {
    return OutOfMemory;
  }
  return done ? Ok : GenericError;
}

}  // namespace

GpStatus WINAPI GdipGetImageEncodersSize(UINT *numEncoders, UINT *size) {
  if (!numEncoders || !size) return InvalidParameter;
  if (!gdiplus_impl::Started()) return GdiplusNotInitialized;
  *numEncoders = kEncoderCount;
  *size = ListSize();
  return Ok;
}

GpStatus WINAPI GdipGetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo *encoders) {
  if (!encoders) return InvalidParameter;
  if (!gdiplus_impl::Started()) return GdiplusNotInitialized;
  // The count must match exactly, while the buffer may be larger than needed.
  if (numEncoders != kEncoderCount || size < ListSize()) return GenericError;
  // Strings start right after the last structure in the same buffer, so the caller releases
  // everything with one free and the pointers die with it.
  BYTE *texts = reinterpret_cast<BYTE *>(encoders + kEncoderCount);
  // Copies one string with its terminator, moves the write position past it and returns where the
  // copy begins.
  auto put = [&texts](const WCHAR *s) {
    size_t n = TextBytes(s);
    std::memcpy(texts, s, n);
    const WCHAR *at = reinterpret_cast<const WCHAR *>(texts);
    texts += n;
    return at;
  };
  for (UINT i = 0; i < kEncoderCount; ++i) {
    const Encoder &e = kEncoders[i];
    ImageCodecInfo &info = encoders[i];
    std::memset(&info, 0, sizeof info);
    info.Clsid = e.clsid;
    info.FormatID = *e.format;
    info.CodecName = put(e.name);
    info.FormatDescription = put(e.description);
    info.FilenameExtension = put(e.extensions);
    info.MimeType = put(e.mime);
    info.Flags = ImageCodecFlagsEncoder | ImageCodecFlagsSupportBitmap | ImageCodecFlagsBuiltin;
    info.Version = 1;
  }
  return Ok;
}

GpStatus WINAPI GdipSaveImageToFile(GpImage *image, const WCHAR *filename, const CLSID *clsidEncoder,
                                    const EncoderParameters *params) {
  if (!filename) return InvalidParameter;
  std::vector<BYTE> bytes;
  // Encoding comes before the file is opened, so a bad parameter or failed encode leaves an
  // existing file untouched. CREATE_ALWAYS below would empty it.
  GpStatus status = Encode(image, clsidEncoder, params, &bytes);
  if (status != Ok) return status;
  HANDLE file = CreateFileW(filename, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_ACCESS_DENIED ? AccessDenied : Win32Error;
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size();
  // CloseHandle stands first so that it runs even after a failed write; its own failure also
  // counts as a failed save.
  ok = CloseHandle(file) && ok;
  if (!ok) {
    DeleteFileW(filename);  // no half-written image is left behind
    return Win32Error;
  }
  return Ok;
}

GpStatus WINAPI GdipSaveImageToStream(GpImage *image, IStream *stream, const CLSID *clsidEncoder,
                                      const EncoderParameters *params) {
  if (!stream) return InvalidParameter;
  std::vector<BYTE> bytes;
  GpStatus status = Encode(image, clsidEncoder, params, &bytes);
  if (status != Ok) return status;
  ULONG written = 0;
  // A short write is reported as a failure, but bytes the stream has already taken are not
  // withdrawn.
  if (FAILED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written)) || written != bytes.size())
    return Win32Error;
  return Ok;
}
