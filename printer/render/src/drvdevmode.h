// The driver DEVMODE: the public DEVMODEW followed by the driver's private block.
#pragma once

#include <windows.h>

#pragma pack(push, 2)
typedef struct _WATERMARKDATA {
  BYTE reserved0[2];
  WORD type;  // 0 none, 1 text, 2 bitmap
  BYTE reserved4[66];
  WCHAR text[65];
  WCHAR typeface[32];
  WCHAR bitmapPath[260];
  WORD size;
  WORD bold;
  WORD italic;
  WORD transparent;
  BYTE reserved792[2];
  SHORT angle;
  BYTE reserved796[2];
  WORD position;  // 5 = centred
  BYTE reserved800[10];
  SHORT x;
  SHORT y;
  WORD density;
} WATERMARKDATA;
#pragma pack(pop)

static_assert(sizeof(WATERMARKDATA) == 816);
static_assert(offsetof(WATERMARKDATA, type) == 2 && offsetof(WATERMARKDATA, text) == 70 &&
              offsetof(WATERMARKDATA, typeface) == 200 && offsetof(WATERMARKDATA, bitmapPath) == 264 &&
              offsetof(WATERMARKDATA, size) == 784 && offsetof(WATERMARKDATA, bold) == 786 &&
              offsetof(WATERMARKDATA, italic) == 788 && offsetof(WATERMARKDATA, transparent) == 790 &&
              offsetof(WATERMARKDATA, angle) == 794 && offsetof(WATERMARKDATA, position) == 798 &&
              offsetof(WATERMARKDATA, x) == 810 && offsetof(WATERMARKDATA, y) == 812 &&
              offsetof(WATERMARKDATA, density) == 814);

// The signature occupies the first four bytes, ahead of ColorMode; the UI DLL shares this layout.
#define PRIVDEVMODE_SIGNATURE 0x56495250u  // "PRIV" read little-endian

typedef struct _PRIVDEVMODE {
  DWORD signature;
  WORD ColorMode;
  WORD Duplex;
  BYTE reserved8[2];
  WORD Opposite;
  BYTE reserved12[264];
  DWORD ScaleRadio;
  WORD MultipleUp;
  WORD PageOrder;
  WORD PageBorder;
  BYTE reserved286[14];
  WORD FeedOrient;
  BYTE reserved302[1644];
  WORD TonerSavingMode;
  WORD Rotate180;
  WORD Mirror;
  WORD Thickness;
  WORD Negative;
  WORD ScalePercent;
  WORD FirstPageOnly;
  WATERMARKDATA WatermarkData;
  BYTE reserved2776[2068];
} PRIVDEVMODE;

static_assert(sizeof(PRIVDEVMODE) == 4844);
static_assert(offsetof(PRIVDEVMODE, ColorMode) == 4 && offsetof(PRIVDEVMODE, Duplex) == 6 &&
              offsetof(PRIVDEVMODE, Opposite) == 10 && offsetof(PRIVDEVMODE, ScaleRadio) == 276 &&
              offsetof(PRIVDEVMODE, MultipleUp) == 280 && offsetof(PRIVDEVMODE, PageOrder) == 282 &&
              offsetof(PRIVDEVMODE, PageBorder) == 284 && offsetof(PRIVDEVMODE, FeedOrient) == 300 &&
              offsetof(PRIVDEVMODE, TonerSavingMode) == 1946 && offsetof(PRIVDEVMODE, Rotate180) == 1948 &&
              offsetof(PRIVDEVMODE, Mirror) == 1950 && offsetof(PRIVDEVMODE, Thickness) == 1952 &&
              offsetof(PRIVDEVMODE, Negative) == 1954 && offsetof(PRIVDEVMODE, ScalePercent) == 1956 &&
              offsetof(PRIVDEVMODE, FirstPageOnly) == 1958 && offsetof(PRIVDEVMODE, WatermarkData) == 1960);

typedef struct _DRVDEVMODE {
  DEVMODEW dmPublic;
  PRIVDEVMODE dmPrivate;
} DRVDEVMODE, *PDRVDEVMODE;

static_assert(sizeof(DRVDEVMODE) == 5064 && offsetof(DRVDEVMODE, dmPrivate) == 220);

constexpr DWORD kDrvDevmodeSize = sizeof(DRVDEVMODE);
