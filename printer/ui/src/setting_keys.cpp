// The setting-key table: private fields the pages read and write by name.
#include <cstring>

#include "devmode.h"

namespace driverui {
namespace {

#define KEY(field) {#field, sizeof(PRIVDEVMODE::field), offsetof(PRIVDEVMODE, field)}
#define EMPTY {"", 0, 0}

// Slot order is part of the table; the empty slots stay where they are.
const SettingKey kKeys[kSettingKeySlots] = {
    KEY(OutputSize), KEY(ScaleFlag), KEY(ScaleRadio), EMPTY, KEY(FeedOrient), KEY(PosterPrint),
    KEY(MultipleUp), KEY(PageOrder), KEY(PageBorder), KEY(MixedOrient), KEY(PosterType),
    KEY(CropMarks), KEY(BookletPrint), KEY(BookletBinding), KEY(BookletSubsets),
    KEY(BookletSheets), KEY(BookletGutter), KEY(BookletAutoFit), KEY(BoookletMargins), KEY(Rotate),
    KEY(ImageShift), KEY(MarginsAutoFit), KEY(Side), KEY(PrintPosition), KEY(AdjustPrintPosition),
    KEY(LeftRight), KEY(UpDown), EMPTY, EMPTY, KEY(FavoriteName), KEY(FavoriteIndex),
    KEY(FirstPageOnly), KEY(WatermarkData), KEY(OverlayFlag), KEY(OverlayFileName),
    KEY(HeaderBold), KEY(HeaderItalic), KEY(HeaderFontSize), KEY(HeaderFontName),
    KEY(PrintItems), KEY(CustomPaperSize), KEY(SourceTray), KEY(ManualDuplex), EMPTY, EMPTY,
    KEY(DuplexIndex), KEY(HeaderColor), KEY(HeaderColorIndex), KEY(Side2), KEY(TonerSavingMode),
    KEY(ScreenType), KEY(Duplex), KEY(ColorMode), EMPTY, KEY(ImageAdjustMode),
    {"ImageType", 4, offsetof(PRIVDEVMODE, ImageType)}, KEY(ApplyElements),
    KEY(DocumentElement), KEY(Brightness), KEY(Constrast), KEY(AdjustBalance), KEY(TargetColor),
    KEY(Highlights), KEY(Midtones), KEY(Shadows), KEY(Profile), KEY(ColorTemperature),
    KEY(GammaCorrection), KEY(Monitor), KEY(InputImage), KEY(Saturation), KEY(ImageInputIndex),
    KEY(Mismatch), KEY(Rotate180), KEY(Mirror), KEY(Thickness), KEY(Negative),
};

#undef KEY
#undef EMPTY

}  // namespace

const SettingKey *SettingKeys() { return kKeys; }

const SettingKey *FindSettingKey(const char *name) {
  if (!name || !*name) return nullptr;
  for (const SettingKey &key : kKeys) {
    if (key.size && strcmp(key.name, name) == 0) return &key;
  }
  return nullptr;
}

}  // namespace driverui
