// N-up: the finished pages of a sheet collected in a temporary file and composed in a grid; the
// band positions of a 2 x 2 poster.
#pragma once

#include <windows.h>

constexpr int kMaxNupPages = 9;

// One collected page: its rows in the N-up file; rowBytes 0 is an empty slot.
struct NupEntry {
  DWORD rowBytes = 0;
  DWORD rows = 0;
  DWORD bytes = 0;
  DWORD offset = 0;
  DWORD orientation = 0;  // 1 portrait, 2 landscape
};

struct NupFile {
  HANDLE file = INVALID_HANDLE_VALUE;
  char path[MAX_PATH] = {};
  DWORD writeOffset = 0;
  DWORD collected = 0;
  NupEntry table[kMaxNupPages] = {};
};

struct PageJob;
struct PdevSettings;

BOOL IsNup(const PdevSettings &s);
int NupGridSize(const PdevSettings &s);
// The placement code used for composition: one that does not fit the pages per sheet is mapped
// to 1 for 2-up and to 3 otherwise.
DWORD EffectivePageOrder(SHORT pagesPerSheet, DWORD code);
// Sheet rows of page indexes (-1 past the end of a row); answers the number of rows.
int NupPlacement(SHORT pagesPerSheet, DWORD code, BOOL landscapeFirst, int rows[3][3]);

[[nodiscard]] BOOL CreateNupSpoolFile(PageJob *job);
void DeleteNupSpoolFile(PageJob *job);
void ResetNupCollection(PageJob *job);
[[nodiscard]] BOOL CollectNupPage(PageJob *job);
// Composes the pending sheet when mode asks for it (1 a full sheet after a page, 2 whatever is
// left at the job end, 3 either at a reset). *composed tells whether a sheet is ready; FALSE is a
// failure, after which nothing of that sheet is kept.
[[nodiscard]] BOOL FlushNupSheet(PageJob *job, int mode, BOOL *composed);
[[nodiscard]] BOOL ComposeNupSheet(PageJob *job);

// Poster bands: the origin of the band after *bandIndex, or (-1, -1) when the page is done.
void NextBandOrigin(const PdevSettings &s, BYTE *bandIndex, POINTL *origin);
