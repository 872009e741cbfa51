// GDI+: start-up, bitmaps from memory and streams, their format queries, and the image encoders
// (BMP, JPEG, PNG) through the flat API.
#pragma once

#include "objidl.h"
#include "windef.h"

namespace Gdiplus {

enum Status {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
  PropertyNotFound = 19,
  PropertyNotSupported = 20,
};

typedef float REAL;
typedef INT PixelFormat;

#define PixelFormatIndexed 0x00010000
#define PixelFormatGDI 0x00020000
#define PixelFormatAlpha 0x00040000
#define PixelFormatCanonical 0x00200000
#define PixelFormatUndefined 0
#define PixelFormat1bppIndexed (1 | (1 << 8) | PixelFormatIndexed | PixelFormatGDI)
#define PixelFormat4bppIndexed (2 | (4 << 8) | PixelFormatIndexed | PixelFormatGDI)
#define PixelFormat8bppIndexed (3 | (8 << 8) | PixelFormatIndexed | PixelFormatGDI)
#define PixelFormat24bppRGB (8 | (24 << 8) | PixelFormatGDI)
#define PixelFormat32bppRGB (9 | (32 << 8) | PixelFormatGDI)
#define PixelFormat32bppARGB (10 | (32 << 8) | PixelFormatAlpha | PixelFormatGDI | PixelFormatCanonical)

struct GdiplusStartupInput {
  UINT32 GdiplusVersion = 1;
  void *DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = FALSE;
  BOOL SuppressExternalCodecs = FALSE;
};
struct GdiplusStartupOutput {
  void *NotificationHook;
  void *NotificationUnhook;
};

struct ImageCodecInfo {
  CLSID Clsid;
  GUID FormatID;
  const WCHAR *CodecName;
  const WCHAR *DllName;
  const WCHAR *FormatDescription;
  const WCHAR *FilenameExtension;
  const WCHAR *MimeType;
  DWORD Flags;
  DWORD Version;
  DWORD SigCount;
  DWORD SigSize;
  const BYTE *SigPattern;
  const BYTE *SigMask;
};

enum ImageCodecFlags {
  ImageCodecFlagsEncoder = 0x1,
  ImageCodecFlagsDecoder = 0x2,
  ImageCodecFlagsSupportBitmap = 0x4,
  ImageCodecFlagsBuiltin = 0x10000,
};

enum EncoderParameterValueType {
  EncoderParameterValueTypeByte = 1,
  EncoderParameterValueTypeASCII = 2,
  EncoderParameterValueTypeShort = 3,
  EncoderParameterValueTypeLong = 4,
  EncoderParameterValueTypeRational = 5,
  EncoderParameterValueTypeLongRange = 6,
  EncoderParameterValueTypeUndefined = 7,
  EncoderParameterValueTypeRationalRange = 8,
};

struct EncoderParameter {
  GUID Guid;
  ULONG NumberOfValues;
  ULONG Type;
  void *Value;
};
struct EncoderParameters {
  UINT Count;
  EncoderParameter Parameter[1];
};

// Opaque objects of the flat API.
struct GpImage;
struct GpBitmap;

}  // namespace Gdiplus

typedef Gdiplus::Status GpStatus;
using Gdiplus::GpBitmap;
using Gdiplus::GpImage;

// Encoder parameter: quality 0..100 (one long value; JPEG).
DEFINE_GUID(EncoderQuality, 0x1D5BE4B5, 0xFA4A, 0x452D, 0x9C, 0xDD, 0x5D, 0xB3, 0x51, 0x05, 0xE7, 0xEB);
// File formats (ImageCodecInfo.FormatID).
DEFINE_GUID(ImageFormatBMP, 0xB96B3CAB, 0x0728, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E);
DEFINE_GUID(ImageFormatJPEG, 0xB96B3CAE, 0x0728, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E);
DEFINE_GUID(ImageFormatPNG, 0xB96B3CAF, 0x0728, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E);

extern "C" {

// Start-up is counted; every other call needs a start-up that is still in force.
GpStatus WINAPI GdiplusStartup(ULONG_PTR *token, const Gdiplus::GdiplusStartupInput *input,
                               Gdiplus::GdiplusStartupOutput *output);
void WINAPI GdiplusShutdown(ULONG_PTR token);

// Bitmaps. A stream or file holds a BMP (1, 4, 8, 24 or 32 bits, uncompressed, top-down or
// bottom-up); the stream is read from its current position and not kept.
GpStatus WINAPI GdipCreateBitmapFromStream(IStream *stream, GpBitmap **bitmap);
GpStatus WINAPI GdipCreateBitmapFromFile(const WCHAR *filename, GpBitmap **bitmap);
// Pixels copied from scan0 (stride bytes a row, negative for bottom-up), or zeros when scan0 is
// NULL; indexed formats get a gray palette.
GpStatus WINAPI GdipCreateBitmapFromScan0(INT width, INT height, INT stride, Gdiplus::PixelFormat format,
                                          BYTE *scan0, GpBitmap **bitmap);
GpStatus WINAPI GdipDisposeImage(GpImage *image);

GpStatus WINAPI GdipGetImageWidth(GpImage *image, UINT *width);
GpStatus WINAPI GdipGetImageHeight(GpImage *image, UINT *height);
GpStatus WINAPI GdipGetImagePixelFormat(GpImage *image, Gdiplus::PixelFormat *format);
// Dots per inch (a file without a resolution reads as 96).
GpStatus WINAPI GdipGetImageHorizontalResolution(GpImage *image, Gdiplus::REAL *resolution);
GpStatus WINAPI GdipGetImageVerticalResolution(GpImage *image, Gdiplus::REAL *resolution);
GpStatus WINAPI GdipBitmapSetResolution(GpBitmap *bitmap, Gdiplus::REAL xdpi, Gdiplus::REAL ydpi);
// One pixel as 0xAARRGGBB.
GpStatus WINAPI GdipBitmapGetPixel(GpBitmap *bitmap, INT x, INT y, DWORD *color);

// The encoders: "image/bmp", "image/jpeg", "image/png". The buffer holds the records followed by
// their texts.
GpStatus WINAPI GdipGetImageEncodersSize(UINT *numEncoders, UINT *size);
GpStatus WINAPI GdipGetImageEncoders(UINT numEncoders, UINT size, Gdiplus::ImageCodecInfo *encoders);

// BMP keeps the bitmap's depth (bottom-up, palette kept); JPEG is always three components (indexed
// pixels through their palette), EncoderQuality 0..100, default 75; PNG keeps palettes.
GpStatus WINAPI GdipSaveImageToFile(GpImage *image, const WCHAR *filename, const CLSID *clsidEncoder,
                                    const Gdiplus::EncoderParameters *params);
GpStatus WINAPI GdipSaveImageToStream(GpImage *image, IStream *stream, const CLSID *clsidEncoder,
                                      const Gdiplus::EncoderParameters *params);

}  // extern "C"
