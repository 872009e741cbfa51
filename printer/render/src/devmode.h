// Reading the driver DEVMODE: validation with the DLL's limits, the job settings and the page geometry.
#pragma once

#include "drvdevmode.h"

// One row of the paper table (sizes in tenths of a millimetre, margin in millimetres).
struct PaperRow {
  SHORT id;
  SHORT width;
  SHORT height;
  SHORT margin;
  SHORT code;
  BOOL envelope;
};

int FindPaperRow(SHORT paperId);
const PaperRow &PaperTableRow(int row);

// The settings a PDEV holds, read from the DEVMODE it was enabled with.
struct PdevSettings {
  // Geometry.
  SHORT paperId = 0;
  LONG paperWidth = 0, paperHeight = 0;
  LONG printableWidth = 0, printableHeight = 0;
  LONG surfaceWidth = 0, surfaceHeight = 0;
  LONG sheetWidth = 0, sheetHeight = 0;
  SHORT paperCode = 0;
  LONG resolutionX = 600, resolutionY = 600;
  DWORD twoUpLayout = 0;
  DWORD banding = 0;
  double scale = 100.0;
  double logicalScale = 100.0;
  // Job settings.
  SHORT printQuality = 600;
  SHORT paperSource = 0;
  SHORT pagesPerSheet = 1;
  DWORD pageOrder = 1;
  DWORD pageBorder = 0;
  DWORD orientation = DMORIENT_PORTRAIT;
  DWORD pageFlags = 0;
  WORD copies = 1;
  DWORD collate = 0;
  DWORD reverse = 0;
  BYTE posterFactor = 1;
  BYTE densityCode = 2;
  WORD mediaType = DMMEDIA_STANDARD;
  BYTE feedOrientation = 1;
  BYTE manualDuplex = 0;
  DWORD firstPageOnly = 0;
  // Watermark.
  WORD watermarkType = 0;
  WORD watermarkDensity = 50;
  WCHAR watermarkTypeface[32] = {};
  WORD watermarkSize = 0;
  WORD watermarkStyle = 0;
  SHORT watermarkAngle = 0;
  WCHAR watermarkText[64] = {};
  DWORD watermarkPlaced = 0;
  LONG watermarkX = 0, watermarkY = 0;
  WCHAR watermarkBitmap[260] = {};
  DWORD watermarkTransparent = 0;
  // The whole DRVDEVMODE was handed and is kept.
  BOOL haveDevmodeCopy = FALSE;
};

constexpr DWORD kPageFlagNegative = 2;
constexpr DWORD kPageFlagRotate180 = 4;
constexpr DWORD kPageFlagMirror = 8;

// True when the DEVMODE carries the whole private block (dmSize + dmDriverExtra covers 5064 bytes).
[[nodiscard]] BOOL HasPrivateBlock(const DEVMODEW *dm);

// The private block the UI DLL fills by default (Thickness 1).
void DefaultDrvDevmode(DRVDEVMODE *out);

// Corrects the DEVMODE in place; writes only inside dmSize and, for the private block, only
// when it is all there.
void ValidateDevmodePriv(DEVMODEW *dm);

// A full DRVDEVMODE from a handed DEVMODE of any size: public fields within dmSize, the private
// block when present, the driver's defaults elsewhere; validated.
void EffectiveDevmode(const DEVMODEW *dm, DRVDEVMODE *out);

// Settings and geometry from a validated full DEVMODE; FALSE when the geometry is unusable.
[[nodiscard]] BOOL InitSettingsFromDevmode(const DRVDEVMODE &dm, PdevSettings *s);

[[nodiscard]] BOOL ComputePageGeometry(const DRVDEVMODE &dm, PdevSettings *s);
DWORD ComputeTwoUpScale(LONG w, LONG h, LONG *reduced);
