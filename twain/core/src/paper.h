// The scan sizes of the feeder and the flatbed, their names, and the manual-duplex and
// scan-start flags.
#pragma once

#include "afxcoll.h"
#include "dshelpers.h"

struct PaperSize {
  int id;
  int name;  // string id of the localized name
  int unit;  // 0 inch, 2 millimetre
  float width;
  float height;
};

constexpr int kAdfPaperCount = 7;
constexpr int kFlatbedPaperCount = 6;
extern PaperSize g_AdfPaperSizes[kAdfPaperCount];
extern PaperSize g_FlatbedPaperSizes[kFlatbedPaperCount];

// Copies the record at |index| of the feeder (|adf| non-zero) or flatbed list and returns
// |dest|; an index outside the list copies the first record and returns null.
PaperSize *GetPaperSize(PaperSize *dest, int adf, int index);
const CStringArray &GetAdfPaperNames();
const CStringArray &GetFlatbedPaperNames();
// Throws a CInvalidArgException for an index outside the list.
CString GetPaperName(int adf, int index);

void SetManualDuplex(bool on);
bool GetManualDuplex();
void SetScanStartFlag(int value);
int GetScanStartFlag();
