// The capability table: the values the source offers, their storage and the records.
#include <cstring>

#include "capability.h"

namespace {

// Value storage; it outlives the table, so values carry over between openings.
TW_UINT16 supportedCaps[42] = {0x1005, 0x0103, 0x111F, 0x1120, 0x0100, 0x1111, 0x1112, 0x1130, 0x1131,
                               0x0102, 0x100F, 0x1100, 0x1101, 0x1103, 0x110A, 0x1110, 0x1113, 0x1124,
                               0x1125, 0x0101, 0x112B, 0x112C, 0x111C, 0x1109, 0x1123, 0x1114, 0x111A,
                               0x1122, 0x1116, 0x1117, 0x1118, 0x1119, 0x0001, 0x110C, 0x112D, 0x100B,
                               0x100E, 0x8123, 0x8124, 0,      0,      0};
TW_UINT16 trueValue = 1, falseValue = 0;
TW_UINT16 feederEnabled = 1, autoFeed = 0, feederLoaded = 0, autoBright = 0;
TW_UINT16 deviceOnline = 1, undefinedSize = 1, indicators = 1, uiControllable = 1, appMode = 0, noAdjust = 0;
TW_UINT16 flavorAllowed[] = {0, 1}, flavor = 0, flavorDefault = 0;
TW_UINT16 xferAllowed[] = {0, 2}, xfer = 0, xferDefault = 0;
TW_UINT16 planarAllowed[] = {0, 1}, planar = 0;
TW_UINT16 compressionAllowed[] = {0}, compression = 0;
float minWidth = 1, minHeight = 1, physWidth = 8.5f, physHeight = 11;
TW_UINT16 unitsAllowed[] = {0, 1, 5}, units = 0, unitsDefault = 0;
float brightnessRange[] = {-1000, 1000, 1000}, brightness = 0, brightnessDefault = 0;
float contrastRange[] = {-1000, 1000, 1000}, contrast = 0, contrastDefault = 0;
float highlightRange[] = {0, 255, 1}, highlight = 128, highlightDefault = 128;
TW_UINT16 orientationAllowed[] = {0, 1, 2, 3}, orientation = 0, orientationDefault = 0;
float shadowRange[] = {0, 255, 1}, shadow = 128, shadowDefault = 128;
float scalingAllowed[] = {100}, scaling = 100, scalingDefault = 100;
TW_UINT16 bitDepthAllowed[] = {1}, bitDepth = 1, bitDepthDefault = 1;
TW_UINT16 pixelTypeAllowed[] = {0, 1, 2}, pixelType = 2, pixelTypeDefault = 2;
TW_UINT16 reductionAllowed[] = {0, 1, 3}, reduction = 0, reductionDefault = 0;
TW_UINT16 bitOrderAllowed[] = {1, 0}, bitOrder = 1;
float thresholdRange[] = {0, 255, 1}, threshold = 128, thresholdDefault = 128;
char halftonesAllowed[2][34] = {"FLOYD/STEINBURG", "ORDERED"};
char halftones[34] = "FLOYD/STEINBURG", halftonesDefault[34] = "FLOYD/STEINBURG";
float frame[4] = {0, 0, 8.5f, 11.69f}, frameDefault[4] = {0, 0, 8.5f, 11.69f};  // top, left, right, bottom
TW_UINT16 maxFrames = 1;
TW_UINT16 sizesAllowed[] = {3}, sizes = 3, sizesDefault = 3;
float nativeRes = 150;
float resAllowed[] = {75, 150, 300, 600, 1200}, xRes = 150, yRes = 150, resDefault = 150;
TW_UINT16 xferCount = 1, xferCountDefault = 1;
TW_UINT16 fileFormatAllowed[] = {0, 2}, fileFormat = 2, fileFormatDefault = 2;
// Defaults of the booleans that can be set.
TW_UINT16 feederEnabledDefault = 1, autoFeedDefault = 0, feederLoadedDefault = 0, autoBrightDefault = 0;
TW_UINT16 undefinedSizeDefault = 1, indicatorsDefault = 1, appModeDefault = 0, noAdjustDefault = 0;

constexpr TW_UINT32 R = TWQC_GET | TWQC_GETCURRENT | TWQC_GETDEFAULT;
constexpr TW_UINT32 RS = R | TWQC_SET;
constexpr TW_UINT32 ALL = RS | TWQC_RESET;

#define N(a) static_cast<TW_UINT32>(sizeof(a) / sizeof((a)[0])), (a)

const CapRecord kRecords[kCapCount] = {
    {CAP_SUPPORTEDCAPS, TWTY_UINT16, TWON_ARRAY, TWON_ARRAY, R, N(supportedCaps), N(supportedCaps), N(supportedCaps)},
    {CAP_FEEDERENABLED, TWTY_BOOL, TWON_ONEVALUE, TWON_ONEVALUE, ALL, 0, nullptr, 1, &feederEnabledDefault, 1, &feederEnabled},
    {ICAP_PIXELFLAVOR, TWTY_UINT16, TWON_ENUMERATION, TWON_ONEVALUE, ALL, N(flavorAllowed), 1, &flavorDefault, 1, &flavor},
    {ICAP_XFERMECH, TWTY_UINT16, TWON_ENUMERATION, TWON_ONEVALUE, ALL, N(xferAllowed), 1, &xferDefault, 1, &xfer},
    {ICAP_PLANARCHUNKY, TWTY_UINT16, TWON_ENUMERATION, TWON_ONEVALUE, R, N(planarAllowed), 1, &falseValue, 1, &planar},
    {ICAP_COMPRESSION, TWTY_UINT16, TWON_ENUMERATION, TWON_ONEVALUE, ALL, N(compressionAllowed), 1, &falseValue, 1, &compression},
    {ICAP_MINIMUMWIDTH, TWTY_FIX32, TWON_ONEVALUE, TWON_ONEVALUE, R, 0, nullptr, 1, &minWidth, 1, &minWidth},
    {ICAP_MINIMUMHEIGHT, TWTY_FIX32, TWON_ONEVALUE, TWON_ONEVALUE, R, 0, nullptr, 1, &minHeight, 1, &minHeight},
    {ICAP_PHYSICALWIDTH, TWTY_FIX32, TWON_ONEVALUE, TWON_ONEVALUE, R, 0, nullptr, 1, &physWidth, 1, &physWidth},
    {ICAP_PHYSICALHEIGHT, TWTY_FIX32, TWON_ONEVALUE, TWON_ONEVALUE, R, 0, nullptr, 1, &physHeight, 1, &physHeight},
    {ICAP_UNITS, TWTY_UINT16, TWON_ENUMERATION, TWON_ONEVALUE, ALL, N(unitsAllowed), 1, &unitsDefault, 1, &units},
    {CAP_DEVICEONLINE, TWTY_BOOL, TWON_ONEVALUE, TWON_ONEVALUE, R, 0, nullptr, 1, &trueValue, 1, &deviceOnline},
    {CAP_AUTOFEED, TWTY_BOOL, TWON_ONEVALUE, TWON_ONEVALUE, RS, 0, nullptr, 1, &autoFeedDefault, 1, &autoFeed},
    {CAP_FEEDERLOADED, TWTY_BOOL, TWON_ONEVALUE, TWON_ONEVALUE, RS, 0, nullptr, 1, &feederLoadedDefault, 1, &feederLoaded},
    {ICAP_AUTOBRIGHT, TWTY_BOOL, TWON_ONEVALUE, TWON_ONEVALUE, ALL, 0, nullptr, 1, &autoBrightDefault, 1, &autoBright},
    {ICAP_BRIGHTNESS, TWTY_FIX32, TWON_RANGE, TWON_ONEVALUE, ALL, N(brightnessRange), 1, &brightnessDefault, 1, &brightness},
    {ICAP_CONTRAST, TWTY_FIX32, TWON_RANGE, TWON_ONEVALUE, ALL, N(contrastRange), 1, &contrastDefault, 1, &contrast},
    {ICAP_HIGHLIGHT, TWTY_FIX32, TWON_RANGE, TWON_ONEVALUE, ALL, N(highlightRange), 1, &highlightDefault, 1, &highlight},
    {ICAP_ORIENTATION, TWTY_UINT16, TWON_ENUMERATION, TWON_ONEVALUE, ALL, N(orientationAllowed), 1, &orientationDefault, 1, &orientation},
    {ICAP_SHADOW, TWTY_FIX32, TWON_RANGE, TWON_ONEVALUE, ALL, N(shadowRange), 1, &shadowDefault, 1, &shadow},
    {ICAP_XSCALING, TWTY_FIX32, TWON_ENUMERATION, TWON_ONEVALUE, ALL, N(scalingAllowed), 1, &scalingDefault, 1, &scaling},
    {ICAP_YSCALING, TWTY_FIX32, TWON_ENUMERATION, TWON_ONEVALUE, ALL, N(scalingAllowed), 1, &scalingDefault, 1, &scaling},
    {ICAP_BITDEPTH, TWTY_UINT16, TWON_ENUMERATION, TWON_ONEVALUE, ALL, N(bitDepthAllowed), 1, &bitDepthDefault, 1, &bitDepth},
    {ICAP_PIXELTYPE, TWTY_UINT16, TWON_ENUMERATION, TWON_ONEVALUE, ALL, N(pixelTypeAllowed), 1, &pixelTypeDefault, 1, &pixelType},
    {ICAP_BITDEPTHREDUCTION, TWTY_UINT16, TWON_ENUMERATION, TWON_ONEVALUE, ALL, N(reductionAllowed), 1, &reductionDefault, 1, &reduction},
    {ICAP_BITORDER, TWTY_UINT16, TWON_ENUMERATION, TWON_ONEVALUE, R, N(bitOrderAllowed), 1, &trueValue, 1, &bitOrder},
    {ICAP_THRESHOLD, TWTY_FIX32, TWON_RANGE, TWON_ONEVALUE, ALL, N(thresholdRange), 1, &thresholdDefault, 1, &threshold},
    {ICAP_HALFTONES, TWTY_STR32, TWON_ENUMERATION, TWON_ONEVALUE, ALL, 2, halftonesAllowed, 1, halftonesDefault, 1, halftones},
    {ICAP_FRAMES, TWTY_FRAME, TWON_ONEVALUE, TWON_ONEVALUE, ALL, 0, nullptr, 1, frameDefault, 1, frame},
    {ICAP_MAXFRAMES, TWTY_UINT16, TWON_ONEVALUE, TWON_ONEVALUE, R, 0, nullptr, 1, &trueValue, 1, &maxFrames},
    {ICAP_SUPPORTEDSIZES, TWTY_UINT16, TWON_ENUMERATION, TWON_ONEVALUE, ALL, N(sizesAllowed), 1, &sizesDefault, 1, &sizes},
    {ICAP_XNATIVERESOLUTION, TWTY_FIX32, TWON_ONEVALUE, TWON_ONEVALUE, R, 0, nullptr, 1, &nativeRes, 1, &nativeRes},
    {ICAP_YNATIVERESOLUTION, TWTY_FIX32, TWON_ONEVALUE, TWON_ONEVALUE, R, 0, nullptr, 1, &nativeRes, 1, &nativeRes},
    {ICAP_XRESOLUTION, TWTY_FIX32, TWON_ENUMERATION, TWON_ONEVALUE, ALL, N(resAllowed), 1, &resDefault, 1, &xRes},
    {ICAP_YRESOLUTION, TWTY_FIX32, TWON_ENUMERATION, TWON_ONEVALUE, ALL, N(resAllowed), 1, &resDefault, 1, &yRes},
    {CAP_XFERCOUNT, TWTY_INT16, TWON_ONEVALUE, TWON_ONEVALUE, ALL, 0, nullptr, 1, &xferCountDefault, 1, &xferCount},
    {ICAP_IMAGEFILEFORMAT, TWTY_UINT16, TWON_ENUMERATION, TWON_ONEVALUE, ALL, N(fileFormatAllowed), 1, &fileFormatDefault, 1, &fileFormat},
    {ICAP_UNDEFINEDIMAGESIZE, TWTY_BOOL, TWON_ONEVALUE, TWON_ONEVALUE, ALL, 0, nullptr, 1, &undefinedSizeDefault, 1, &undefinedSize},
    {CAP_INDICATORS, TWTY_BOOL, TWON_ONEVALUE, TWON_ONEVALUE, ALL, 0, nullptr, 1, &indicatorsDefault, 1, &indicators},
    {CAP_UICONTROLLABLE, TWTY_BOOL, TWON_ONEVALUE, TWON_ONEVALUE, R, 0, nullptr, 1, &trueValue, 1, &uiControllable},
    {CAP_APPMODE, TWTY_BOOL, TWON_ONEVALUE, TWON_ONEVALUE, ALL, 0, nullptr, 1, &appModeDefault, 1, &appMode},
    {CAP_NOADJUST, TWTY_BOOL, TWON_ONEVALUE, TWON_ONEVALUE, ALL, 0, nullptr, 1, &noAdjustDefault, 1, &noAdjust},
};

}  // namespace

CapRecord g_CapTable[kCapCount];
int g_nCapTableSize;

void InitCapabilities() {
  memcpy(g_CapTable, kRecords, sizeof(kRecords));
  g_nCapTableSize = kCapCount;
}

void FreeCapabilities() {
  memset(g_CapTable, 0, sizeof(g_CapTable));
  g_nCapTableSize = 0;
}

CapRecord *FindCap(TW_UINT16 id) {
  for (int i = 0; i < g_nCapTableSize; ++i)
    if (g_CapTable[i].CapId == id) return &g_CapTable[i];
  return nullptr;
}

void GetCurrentFrame(float out[4]) { memcpy(out, frame, sizeof(frame)); }
void SetCurrentFrame(const float value[4]) { memcpy(frame, value, sizeof(frame)); }
