// The driver DEVMODE: public DEVMODEW plus the private block the rendering module reads at fixed
// offsets, the watermark and custom-paper records inside it, defaults, repair, merge, conversion.
#pragma once

#include <cstddef>

#include "windows.h"

namespace driverui {

constexpr WORD kSpecVersion = 0x401;
constexpr WORD kDriverVersion = 0x600;
constexpr WORD kPublicSize = 220;
constexpr WORD kPrivateSize = 4844;
constexpr DWORD kDevmodeSize = kPublicSize + kPrivateSize;
constexpr DWORD kPrivSignature = 0x56495250;  // "PRIV"
constexpr DWORD kPublicFields = 0xBF1F;
constexpr short kManualDuplex = 5;  // dmDuplex / private Duplex: the driver's own manual duplex
constexpr int kFirstCustomPaperId = 288;

struct WATERMARKDATA {
  SHORT Index;
  SHORT Type;  // 0 none, 1 text, 2 bitmap
  WCHAR Name[33];
  WCHAR Text[65];
  WCHAR Typeface[32];
  WCHAR FileName[260];
  SHORT Size;
  SHORT Bold;
  SHORT Italic;
  SHORT Transparent;
  SHORT Border;
  SHORT Angle;
  SHORT Scale;
  SHORT Position;
  SHORT Repeat;
  SHORT Flag;
  DWORD Color;  // 0x00BBGGRR
  SHORT Reserved;
  SHORT XPercent;
  SHORT YPercent;
  SHORT Density;
};

struct CUSTOMPAPER {
  SHORT Width;   // 600-dpi pixels
  SHORT Length;  // 600-dpi pixels
  WCHAR Name[25];
  BYTE Padding[2];
  int PaperId;
  int Unit;
  float ExactWidth;
  float ExactLength;
};

struct PRIVDEVMODE {
  DWORD Signature;
  SHORT ColorMode;
  SHORT Duplex;
  SHORT DuplexIndex;
  SHORT Opposite;
  BYTE Reserved1[256];
  int OutputSize;
  int ScaleFlag;
  int ScaleRadio;
  SHORT MultipleUp;
  SHORT PageOrder;
  SHORT PageBorder;
  SHORT MixedOrient;
  SHORT Reserved2;
  SHORT PosterPrint;
  SHORT PosterType;
  SHORT CropMarks;
  SHORT SourceTray;
  SHORT Rotate;
  SHORT FeedOrient;
  SHORT ManualDuplex;
  SHORT Mismatch;
  SHORT BookletPrint;
  SHORT BookletBinding;
  SHORT BookletSubsets;
  SHORT BookletSheets;
  SHORT BookletGutter;
  SHORT BookletAutoFit;
  SHORT BoookletMargins;
  SHORT ImageShift;
  SHORT MarginsAutoFit;
  SHORT Side;
  SHORT Side2;
  SHORT PrintPosition;
  SHORT AdjustPrintPosition;
  SHORT LeftRight;
  SHORT UpDown;
  WCHAR FavoriteName[256];
  SHORT FavoriteIndex;
  SHORT ImageAdjustMode;
  SHORT ImageType;
  SHORT ColorMatching;
  SHORT ApplyElements;
  SHORT DocumentElement;
  SHORT Brightness[4];
  SHORT Constrast[4];
  SHORT Saturation[4];
  SHORT AdjustBalance;
  SHORT TargetColor;
  SHORT Highlights[4];
  SHORT Midtones[4];
  SHORT Shadows[4];
  SHORT Profile;
  SHORT ColorTemperature;
  SHORT GammaCorrection;
  SHORT ImageInputIndex;
  WCHAR Monitor[256];
  WCHAR InputImage[256];
  SHORT ScreenType;
  SHORT TonerSavingMode;
  SHORT Rotate180;
  SHORT Mirror;
  SHORT Thickness;
  SHORT Negative;
  SHORT ScalePercent;
  SHORT FirstPageOnly;
  WATERMARKDATA WatermarkData;
  BYTE Reserved3[4];
  SHORT OverlayFlag;
  WCHAR OverlayFileName[260];
  WCHAR HeaderFontName[32];
  SHORT HeaderFontSize;
  SHORT HeaderBold;
  SHORT HeaderItalic;
  DWORD HeaderColor;
  SHORT HeaderColorIndex;
  struct {
    SHORT Print;
    SHORT Position;
  } PrintItems[6];
  SHORT Reserved4;
  CUSTOMPAPER CustomPaperSize[20];
};

struct DRVDEVMODE {
  DEVMODEW dmPublic;
  PRIVDEVMODE dmPrivate;
};

static_assert(sizeof(WATERMARKDATA) == 816);
static_assert(offsetof(WATERMARKDATA, Type) == 2);
static_assert(offsetof(WATERMARKDATA, Name) == 4);
static_assert(offsetof(WATERMARKDATA, Text) == 70);
static_assert(offsetof(WATERMARKDATA, Typeface) == 200);
static_assert(offsetof(WATERMARKDATA, FileName) == 264);
static_assert(offsetof(WATERMARKDATA, Size) == 784);
static_assert(offsetof(WATERMARKDATA, Bold) == 786);
static_assert(offsetof(WATERMARKDATA, Italic) == 788);
static_assert(offsetof(WATERMARKDATA, Transparent) == 790);
static_assert(offsetof(WATERMARKDATA, Border) == 792);
static_assert(offsetof(WATERMARKDATA, Angle) == 794);
static_assert(offsetof(WATERMARKDATA, Scale) == 796);
static_assert(offsetof(WATERMARKDATA, Position) == 798);
static_assert(offsetof(WATERMARKDATA, Repeat) == 800);
static_assert(offsetof(WATERMARKDATA, Flag) == 802);
static_assert(offsetof(WATERMARKDATA, Color) == 804);
static_assert(offsetof(WATERMARKDATA, Reserved) == 808);
static_assert(offsetof(WATERMARKDATA, XPercent) == 810);
static_assert(offsetof(WATERMARKDATA, YPercent) == 812);
static_assert(offsetof(WATERMARKDATA, Density) == 814);

static_assert(sizeof(CUSTOMPAPER) == 72);
static_assert(offsetof(CUSTOMPAPER, Length) == 2);
static_assert(offsetof(CUSTOMPAPER, Name) == 4);
static_assert(offsetof(CUSTOMPAPER, PaperId) == 56);
static_assert(offsetof(CUSTOMPAPER, Unit) == 60);
static_assert(offsetof(CUSTOMPAPER, ExactWidth) == 64);
static_assert(offsetof(CUSTOMPAPER, ExactLength) == 68);

static_assert(sizeof(PRIVDEVMODE) == kPrivateSize);
static_assert(offsetof(PRIVDEVMODE, ColorMode) == 4);
static_assert(offsetof(PRIVDEVMODE, Duplex) == 6);
static_assert(offsetof(PRIVDEVMODE, DuplexIndex) == 8);
static_assert(offsetof(PRIVDEVMODE, Opposite) == 10);
static_assert(offsetof(PRIVDEVMODE, Reserved1) == 12);
static_assert(offsetof(PRIVDEVMODE, OutputSize) == 268);
static_assert(offsetof(PRIVDEVMODE, ScaleFlag) == 272);
static_assert(offsetof(PRIVDEVMODE, ScaleRadio) == 276);
static_assert(offsetof(PRIVDEVMODE, MultipleUp) == 280);
static_assert(offsetof(PRIVDEVMODE, PageOrder) == 282);
static_assert(offsetof(PRIVDEVMODE, PageBorder) == 284);
static_assert(offsetof(PRIVDEVMODE, MixedOrient) == 286);
static_assert(offsetof(PRIVDEVMODE, Reserved2) == 288);
static_assert(offsetof(PRIVDEVMODE, PosterPrint) == 290);
static_assert(offsetof(PRIVDEVMODE, PosterType) == 292);
static_assert(offsetof(PRIVDEVMODE, CropMarks) == 294);
static_assert(offsetof(PRIVDEVMODE, SourceTray) == 296);
static_assert(offsetof(PRIVDEVMODE, Rotate) == 298);
static_assert(offsetof(PRIVDEVMODE, FeedOrient) == 300);
static_assert(offsetof(PRIVDEVMODE, ManualDuplex) == 302);
static_assert(offsetof(PRIVDEVMODE, Mismatch) == 304);
static_assert(offsetof(PRIVDEVMODE, BookletPrint) == 306);
static_assert(offsetof(PRIVDEVMODE, BoookletMargins) == 318);
static_assert(offsetof(PRIVDEVMODE, ImageShift) == 320);
static_assert(offsetof(PRIVDEVMODE, MarginsAutoFit) == 322);
static_assert(offsetof(PRIVDEVMODE, Side) == 324);
static_assert(offsetof(PRIVDEVMODE, Side2) == 326);
static_assert(offsetof(PRIVDEVMODE, PrintPosition) == 328);
static_assert(offsetof(PRIVDEVMODE, AdjustPrintPosition) == 330);
static_assert(offsetof(PRIVDEVMODE, LeftRight) == 332);
static_assert(offsetof(PRIVDEVMODE, UpDown) == 334);
static_assert(offsetof(PRIVDEVMODE, FavoriteName) == 336);
static_assert(offsetof(PRIVDEVMODE, FavoriteIndex) == 848);
static_assert(offsetof(PRIVDEVMODE, ImageAdjustMode) == 850);
static_assert(offsetof(PRIVDEVMODE, ImageType) == 852);
static_assert(offsetof(PRIVDEVMODE, ColorMatching) == 854);
static_assert(offsetof(PRIVDEVMODE, ApplyElements) == 856);
static_assert(offsetof(PRIVDEVMODE, DocumentElement) == 858);
static_assert(offsetof(PRIVDEVMODE, Brightness) == 860);
static_assert(offsetof(PRIVDEVMODE, Constrast) == 868);
static_assert(offsetof(PRIVDEVMODE, Saturation) == 876);
static_assert(offsetof(PRIVDEVMODE, AdjustBalance) == 884);
static_assert(offsetof(PRIVDEVMODE, TargetColor) == 886);
static_assert(offsetof(PRIVDEVMODE, Highlights) == 888);
static_assert(offsetof(PRIVDEVMODE, Midtones) == 896);
static_assert(offsetof(PRIVDEVMODE, Shadows) == 904);
static_assert(offsetof(PRIVDEVMODE, Profile) == 912);
static_assert(offsetof(PRIVDEVMODE, ColorTemperature) == 914);
static_assert(offsetof(PRIVDEVMODE, GammaCorrection) == 916);
static_assert(offsetof(PRIVDEVMODE, ImageInputIndex) == 918);
static_assert(offsetof(PRIVDEVMODE, Monitor) == 920);
static_assert(offsetof(PRIVDEVMODE, InputImage) == 1432);
static_assert(offsetof(PRIVDEVMODE, ScreenType) == 1944);
static_assert(offsetof(PRIVDEVMODE, TonerSavingMode) == 1946);
static_assert(offsetof(PRIVDEVMODE, Rotate180) == 1948);
static_assert(offsetof(PRIVDEVMODE, Mirror) == 1950);
static_assert(offsetof(PRIVDEVMODE, Thickness) == 1952);
static_assert(offsetof(PRIVDEVMODE, Negative) == 1954);
static_assert(offsetof(PRIVDEVMODE, ScalePercent) == 1956);
static_assert(offsetof(PRIVDEVMODE, FirstPageOnly) == 1958);
static_assert(offsetof(PRIVDEVMODE, WatermarkData) == 1960);
static_assert(offsetof(PRIVDEVMODE, Reserved3) == 2776);
static_assert(offsetof(PRIVDEVMODE, OverlayFlag) == 2780);
static_assert(offsetof(PRIVDEVMODE, OverlayFileName) == 2782);
static_assert(offsetof(PRIVDEVMODE, HeaderFontName) == 3302);
static_assert(offsetof(PRIVDEVMODE, HeaderFontSize) == 3366);
static_assert(offsetof(PRIVDEVMODE, HeaderBold) == 3368);
static_assert(offsetof(PRIVDEVMODE, HeaderItalic) == 3370);
static_assert(offsetof(PRIVDEVMODE, HeaderColor) == 3372);
static_assert(offsetof(PRIVDEVMODE, HeaderColorIndex) == 3376);
static_assert(offsetof(PRIVDEVMODE, PrintItems) == 3378);
static_assert(offsetof(PRIVDEVMODE, Reserved4) == 3402);
static_assert(offsetof(PRIVDEVMODE, CustomPaperSize) == 3404);

static_assert(sizeof(DRVDEVMODE) == kDevmodeSize);
static_assert(offsetof(DRVDEVMODE, dmPrivate) == 220);

// Built-in watermarks: none, two texts, and the templates of a new text and a new bitmap one.
constexpr int kBuiltinWatermarks = 5;
const WATERMARKDATA *BuiltinWatermarks();

// Language strings the DEVMODE uses.
constexpr UINT kStringDefaultFavorite = 202;
constexpr UINT kStringNoWatermark = 146;

HRESULT InitPublicDevmode(DEVMODEW *dm, LPCWSTR driverName);
HRESULT InitPrivateDevmode(PRIVDEVMODE *priv);
BOOL InitDefaultDevmode(DRVDEVMODE *dm, LPCWSTR driverName);
HRESULT ValidatePrivateDevmode(PRIVDEVMODE *priv);
WORD GetDevmodeVersion(const DEVMODEW *dm);
BOOL MergePublicFields(DRVDEVMODE *target, const DEVMODEW *source);
BOOL MergeDevmode(DRVDEVMODE *target, const DEVMODEW *source);
// Converts |in| into the shape |out|'s header asks for; writes nothing beyond |outCapacity| bytes
// and fails (0) when that shape does not fit. Returns the bytes copied.
DWORD ConvertDevmode(DEVMODEW *out, DWORD outCapacity, const DEVMODEW *in);
// The driver DEVMODE in the shape of the caller's input (none: whole), within |outCapacity|.
BOOL CopyDevmodeOut(const DRVDEVMODE *dm, const DEVMODEW *callerIn, DEVMODEW *out, DWORD outCapacity);

struct PaperGeometry {
  int width, height;  // 600-dpi pixels
  int left, top, right, bottom;
};
constexpr int kStandardPapers = 28;
// The standard paper ids in list order.
const SHORT *StandardPaperIds();
bool IsStandardPaper(int id);
void GetPaperGeometry(const PRIVDEVMODE *priv, int paperId, PaperGeometry *out);
BOOL IsMetricLocale();

// Custom papers the user stored by name: the settings file answers unless another lookup is set.
using CustomPaperLookup = BOOL (*)(int paperId, CUSTOMPAPER *out);
void SetCustomPaperLookup(CustomPaperLookup lookup);
BOOL FindCustomPaperById(int paperId, CUSTOMPAPER *out);
// The stored custom papers in file order, at most |max| of them; the count.
using CustomPaperList = int (*)(CUSTOMPAPER *out, int max);
void SetCustomPaperList(CustomPaperList list);
int ListCustomPapers(CUSTOMPAPER *out, int max);

// Setting keys through which the pages reach private fields by name.
struct SettingKey {
  char name[20];
  int size;
  int offset;
};
constexpr int kSettingKeySlots = 77;
const SettingKey *SettingKeys();
const SettingKey *FindSettingKey(const char *name);

}  // namespace driverui
