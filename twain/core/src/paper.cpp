// The paper-size lists and their cached names.
#include "paper.h"

namespace {

// Keeps the paper sizes of the feeder and the flatbed in two ordered lists and answers lookups by
// position in a list, not by a record's id. Display names come from string resources the first
// time a list's names are asked for and then stay in a cache for that list. The two flags at the
// end are plain shared globals that callers set and read back.
constexpr PaperSize kA4 = {1, 1038, 2, 210, 297};
constexpr PaperSize kA5 = {2, 1039, 2, 148, 210};
constexpr PaperSize kB5 = {4, 1041, 2, 182, 257};
constexpr PaperSize k6 = {6, 1042, 2, 216, 297};
constexpr PaperSize kLetter = {7, 1043, 0, 8.5f, 11};
constexpr PaperSize k9 = {9, 1045, 2, 216, 297};
constexpr PaperSize kLegal = {10, 1136, 2, 216, 356};
constexpr PaperSize kFolio = {11, 1137, 2, 216, 330};
constexpr PaperSize kA6 = {12, 1146, 2, 105, 148};

bool g_bManualDuplex;
int g_nScanStartFlag;

// Cache order follows list order, so one index fits both. Once built is set, no string is loaded
// again, so names keep the language in force at the first call.
const CStringArray &Names(const PaperSize *list, int count, CStringArray *cache, bool *built) {
  if (!*built) {
    for (int i = 0; i < count; ++i) cache->Add(LoadResString(static_cast<UINT>(list[i].name)));
    *built = true;
  }
  return *cache;
}

CStringArray g_adfNames, g_flatbedNames;
bool g_adfNamesBuilt, g_flatbedNamesBuilt;

}  // namespace

PaperSize g_AdfPaperSizes[kAdfPaperCount] = {kA4, kA5, kA6, kB5, kLetter, kLegal, kFolio};
PaperSize g_FlatbedPaperSizes[kFlatbedPaperCount] = {kA4, kA5, kB5, k6, kLetter, k9};

PaperSize *GetPaperSize(PaperSize *dest, int adf, int index) {
  const PaperSize *list = adf ? g_AdfPaperSizes : g_FlatbedPaperSizes;
  int count = adf ? kAdfPaperCount : kFlatbedPaperCount;
  if (!dest) return nullptr;
  // Index 6 is kFolio for the feeder but outside the flatbed's six, where dest receives kA4 and
  // the result is null.
  if (index < 0 || index >= count) {
    *dest = list[0];
    return nullptr;
  }
  *dest = list[index];
  return dest;
}

const CStringArray &GetAdfPaperNames() {
  return Names(g_AdfPaperSizes, kAdfPaperCount, &g_adfNames, &g_adfNamesBuilt);
}

const CStringArray &GetFlatbedPaperNames() {
  return Names(g_FlatbedPaperSizes, kFlatbedPaperCount, &g_flatbedNames, &g_flatbedNamesBuilt);
}

CString GetPaperName(int adf, int index) {
  const CStringArray &names = adf ? GetAdfPaperNames() : GetFlatbedPaperNames();
  if (index < 0 || index >= names.GetSize()) AfxThrowInvalidArgException();
  return names.GetAt(index);
}

void SetManualDuplex(bool on) { g_bManualDuplex = on; }
bool GetManualDuplex() { return g_bManualDuplex; }
void SetScanStartFlag(int value) { g_nScanStartFlag = value; }
int GetScanStartFlag() { return g_nScanStartFlag; }
