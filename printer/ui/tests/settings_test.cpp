// The per-user settings file: favorites, the last settings used, custom papers and watermarks
// stored, replaced and read back, a favorite checked like any outside DEVMODE, and files that are
// garbled or cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "cfgobjfile.h"
#include "devmode.h"
#include "settings_file.h"
#include "ui_context.h"
#include "winddiui.h"
#include "wintest/test_root.h"

using namespace driverui;

namespace {

std::unique_ptr<UIContext> MakeContext() {
  auto context = std::make_unique<UIContext>();
  context->pub = &context->devmode.dmPublic;
  context->priv = &context->devmode.dmPrivate;
  InitDefaultDevmode(&context->devmode, u"Test Laser Driver");
  return context;
}

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(1, InitSettingsFile()); }
  std::string HostFile() const {
    return root_.HostPath("Users/" + User() + "/AppData/Roaming/TAMREL QUIVENT/TAMREL QUIVENT/TQ4K90/TQ4K90settings.dat");
  }
  static std::string User() {
    char name[64];
    DWORD len = 64;
    GetUserNameA(name, &len);
    return name;
  }
  static std::string Read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Adds an entry the accessors did not write, as a user editing the file might.
  void StoreRaw(LPCWSTR subtree, LPCWSTR name, const void *payload, int size) {
    WCHAR path[MAX_PATH];
    ASSERT_TRUE(GetSettingsFilePath(path));
    CfgObjFile *file = CfgFile_Load(path, "1.001");
    ASSERT_NE(file, nullptr);
    CfgFileHlper helper;
    CfgObj *node = helper.GetObj(helper.GetObj(file->root, u"UIParam", true), subtree, true);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(helper.AddObj(node, name, "binary", payload, size), nullptr);
    ASSERT_TRUE(CfgFile_Save(file));
    CfgFile_Free(file);
  }
  wintest::TestRoot root_;
};

}  // namespace

TEST_F(SettingsFile, FavoritesRoundTrip) {
  EXPECT_TRUE(std::filesystem::exists(HostFile()));
  auto context = MakeContext();
  CSaveSetting favorites(context.get());
  context->pub->dmCopies = 7;
  context->priv->MultipleUp = 4;
  ASSERT_EQ(1, favorites.Save(u"Draft"));
  context->pub->dmCopies = 3;
  ASSERT_EQ(1, favorites.Save(u"Report"));
  context->pub->dmCopies = 9;
  ASSERT_EQ(1, favorites.Save(u"Draft"));  // replaces the first one
  CStringList32 names;
  names.set_count(favorites.Enum(names.names(), 32));
  ASSERT_EQ(2, names.count());
  EXPECT_EQ(std::u16string(names.names()[0]), u"Report");
  EXPECT_EQ(std::u16string(names.names()[1]), u"Draft");
  EXPECT_TRUE(names.Contains(u"Draft"));
  EXPECT_FALSE(names.Contains(u"draft"));
  EXPECT_EQ(2, favorites.GetCount());
  EXPECT_EQ(16, favorites.GetMaxCount());

  auto other = MakeContext();
  CSaveSetting reader(other.get());
  ASSERT_EQ(1, reader.Load(u"Draft"));
  EXPECT_EQ(other->pub->dmCopies, 9);
  EXPECT_EQ(other->priv->MultipleUp, 4);
  ASSERT_EQ(1, reader.Delete(u"Draft"));
  EXPECT_EQ(0, reader.Load(u"Draft"));
  EXPECT_EQ(0, reader.Delete(u"Draft"));
  EXPECT_EQ(1, reader.GetCount());

  // Names of up to 32 characters; a longer one is refused by every operation.
  const std::u16string name32(32, u'n'), name33(33, u'n');
  EXPECT_EQ(1, favorites.Save(name32.c_str()));
  EXPECT_EQ(1, favorites.Load(name32.c_str()));
  EXPECT_EQ(0, favorites.Save(name33.c_str()));
  EXPECT_EQ(0, favorites.Load(name33.c_str()));
  EXPECT_EQ(0, favorites.Delete(name33.c_str()));
  EXPECT_EQ(0, favorites.Save(u""));
  // A name the file's headers cannot carry is refused; one they can comes back; the file stays readable.
  EXPECT_EQ(0, favorites.Save(u"a,b"));
  if (favorites.Save(u"a>b")) {
    EXPECT_EQ(1, favorites.Load(u"a>b"));
  }
  EXPECT_EQ(1, favorites.Load(u"Report"));
}

TEST_F(SettingsFile, CurrentSettingHoldsOneEntry) {
  auto context = MakeContext();
  CSaveSetting current(context.get());
  context->pub->dmCopies = 2;
  ASSERT_EQ(1, current.SaveCurrent(u"First"));
  context->pub->dmCopies = 5;
  ASSERT_EQ(1, current.SaveCurrent(u"Second"));
  auto other = MakeContext();
  WCHAR name[64] = {};
  ASSERT_EQ(1, CSaveSetting(other.get()).LoadCurrent(&name));
  EXPECT_EQ(std::u16string(name), u"Second");
  EXPECT_EQ(other->pub->dmCopies, 5);
  // The last settings used are no favorite.
  EXPECT_EQ(0, current.GetCount());
  EXPECT_EQ(0, CCusPaperSetting().SaveCurrent(u"x"));
}

TEST_F(SettingsFile, StoredFavoriteCheckedLikeAnyDevmode) {
  auto context = MakeContext();
  const DRVDEVMODE before = context->devmode;
  CSaveSetting favorites(context.get());

  // A payload of the DEVMODE alone is not a favorite record.
  StoreRaw(u"savesetting", u"Short", &before, kDevmodeSize);
  EXPECT_EQ(0, favorites.Load(u"Short"));
  EXPECT_EQ(0, memcmp(&context->devmode, &before, kDevmodeSize));

  // A record edited to claim other sizes and out-of-range values.
  DRVDEVMODE hostile = before;
  hostile.dmPublic.dmSize = 0x4000;
  hostile.dmPublic.dmDriverExtra = 0xFFFF;
  hostile.dmPublic.dmCopies = 12;
  hostile.dmPrivate.ScaleRadio = -5;
  memset(hostile.dmPrivate.OverlayFileName, 'x', sizeof hostile.dmPrivate.OverlayFileName);
  BYTE record[kSettingRecordSize] = {};
  memcpy(record, &hostile.dmPrivate, kPrivateSize);
  memcpy(record + kPrivateSize, &hostile.dmPublic, kPublicSize);
  StoreRaw(u"savesetting", u"Edited", record, kSettingRecordSize);
  ASSERT_EQ(1, favorites.Load(u"Edited"));
  EXPECT_EQ(context->pub->dmSize, kPublicSize);
  EXPECT_EQ(context->pub->dmDriverExtra, kPrivateSize);
  EXPECT_EQ(context->pub->dmCopies, 12);
  EXPECT_EQ(context->priv->ScaleRadio, 100);
  EXPECT_EQ(context->priv->OverlayFileName[259], 0);

  // One without a device name is refused and leaves the context alone.
  const DRVDEVMODE loaded = context->devmode;
  hostile.dmPublic.dmDeviceName[0] = 0;
  memcpy(record + kPrivateSize, &hostile.dmPublic, kPublicSize);
  StoreRaw(u"savesetting", u"Nameless", record, kSettingRecordSize);
  EXPECT_EQ(0, favorites.Load(u"Nameless"));
  EXPECT_EQ(0, memcmp(&context->devmode, &loaded, kDevmodeSize));
}

TEST_F(SettingsFile, CustomPapersAndWatermarks) {
  CCusPaperSetting papers;
  CUSTOMPAPER card{};
  card.Width = 3000;
  card.Length = 6000;
  card.PaperId = 290;
  memcpy(card.Name, u"Card", 10);
  ASSERT_EQ(1, papers.Save(u"Card", &card));
  CUSTOMPAPER wide = card;
  wide.PaperId = 291;
  wide.Width = 5000;
  ASSERT_EQ(1, papers.Save(u"Wide", &wide));
  EXPECT_EQ(0, papers.Save(u"Odd", &card, 70));
  CUSTOMPAPER back{};
  ASSERT_EQ(1, papers.Load(u"Wide", &back));
  EXPECT_EQ(0, memcmp(&back, &wide, sizeof wide));
  EXPECT_EQ(0, papers.Load(u"Wide", &back, 60));
  ASSERT_EQ(1, FindCustomPaperByIdInFile(290, &back));
  EXPECT_EQ(back.Width, 3000);
  EXPECT_EQ(0, FindCustomPaperByIdInFile(300, &back));
  // The driver's own lookups read the file: geometry of a stored size, and the paper list.
  PaperGeometry g{};
  DRVDEVMODE dm;
  InitDefaultDevmode(&dm, u"Test");
  GetPaperGeometry(&dm.dmPrivate, 291, &g);
  EXPECT_EQ(g.width, 5000);
  EXPECT_EQ(DrvDeviceCapabilities(nullptr, const_cast<PWSTR>(u"Test"), DC_PAPERS, nullptr, nullptr), 30u);

  CWatermarkSetting marks;
  WATERMARKDATA mark = BuiltinWatermarks()[1];
  ASSERT_EQ(1, marks.Save(u"Secret", &mark, sizeof mark));
  WATERMARKDATA read{};
  EXPECT_EQ(0, marks.Load(u"Secret", &read, 800));
  ASSERT_EQ(1, marks.Load(u"Secret", &read, sizeof read));
  EXPECT_EQ(0, memcmp(&read, &mark, sizeof mark));
  EXPECT_EQ(1, marks.GetCount());
}

TEST_F(SettingsFile, GarbledFileKeptAside) {
  auto context = MakeContext();
  CSaveSetting favorites(context.get());
  ASSERT_EQ(1, favorites.Save(u"Kept"));

  // Unreadable: reading and writing fail and the file stays as it is.
  const std::string junk = "<object:cfgobj,type:nu\x01\x02 garbage";
  std::ofstream(HostFile(), std::ios::binary | std::ios::trunc) << junk;
  EXPECT_EQ(0, favorites.Load(u"Kept"));
  EXPECT_EQ(0, favorites.Save(u"New"));
  EXPECT_EQ(0, favorites.GetCount());
  EXPECT_EQ(Read(HostFile()), junk);
  // The set-up keeps it beside the new file it makes.
  ASSERT_EQ(1, InitSettingsFile());
  EXPECT_EQ(Read(HostFile() + ".bak"), junk);
  EXPECT_EQ(1, favorites.Save(u"New"));
  EXPECT_EQ(1, favorites.GetCount());

  // A readable file whose root has no version is another program's: kept aside, not used.
  WCHAR path[MAX_PATH];
  ASSERT_TRUE(GetSettingsFilePath(path));
  CfgObjFile *file = CfgFile_Load(path, "1.001");
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(CfgFileHlper().DelObj(file->root, u"version", true));
  ASSERT_TRUE(CfgFile_Save(file));
  CfgFile_Free(file);
  const std::string versionless = Read(HostFile());
  ASSERT_EQ(1, InitSettingsFile());
  EXPECT_EQ(Read(HostFile() + ".bak"), versionless);
  EXPECT_EQ(0, favorites.GetCount());
}

TEST_F(SettingsFile, FailedWriteReportedAndFileKept) {
  auto context = MakeContext();
  CSaveSetting favorites(context.get());
  ASSERT_EQ(1, favorites.Save(u"Kept"));
  const std::string before = Read(HostFile());
  // The new file is written beside the old one first: where that cannot be, nothing changes.
  std::filesystem::create_directory(HostFile() + ".new");
  EXPECT_EQ(0, favorites.Save(u"Lost"));
  EXPECT_EQ(0, favorites.Delete(u"Kept"));
  EXPECT_EQ(Read(HostFile()), before);
  EXPECT_EQ(1, favorites.Load(u"Kept"));
}

// However the file is garbled, every accessor and the paper list answer without it, and reading
// leaves it as it is. The set-up keeps a file it cannot read aside and starts a new one; one that
// still reads as a settings file stays.
TEST_F(SettingsFile, EveryStoreSurvivesAGarbledFile) {
  CCusPaperSetting papers;
  CUSTOMPAPER card{};
  card.Width = 3000;
  card.Length = 6000;
  card.PaperId = 290;
  memcpy(card.Name, u"Card", 10);
  ASSERT_EQ(1, papers.Save(u"Card", &card));
  const std::string good = Read(HostFile());
  const size_t len = good.find("len:72");
  ASSERT_NE(len, std::string::npos);
  std::string longer = good;
  longer.replace(len, 6, "len:999999");
  std::string negative = good;
  negative.replace(len, 6, "len:-72");
  std::string manyChildren = good;
  manyChildren.replace(manyChildren.find("childobjs:2"), 11, "childobjs:2000000000");

  static const struct {
    const char *name;
    const std::string *bytes;
    std::string literal;
    bool readable;  // still a settings file
  } cases[] = {
      {"junk", nullptr, std::string("\x7f" "ELF\x02\x01\x01\0\0\0 no settings here", 28), false},
      {"empty", nullptr, "", false},
      {"payload beyond the file", &longer, "", false},
      {"cut in the end tags", nullptr, good.substr(0, good.size() - 40), true},
      {"negative payload length", &negative, "", true},
      {"more children than the file holds", &manyChildren, "", true},
  };
  auto context = MakeContext();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = c.bytes ? *c.bytes : c.literal;
    std::ofstream(HostFile(), std::ios::binary | std::ios::trunc) << bytes;
    std::filesystem::remove(HostFile() + ".bak");
    CUSTOMPAPER back{};
    WCHAR names[4][64] = {};
    const int listed = papers.Enum(names, 4);
    EXPECT_LE(listed, 1);
    papers.Load(u"Card", &back);
    WATERMARKDATA mark{};
    CWatermarkSetting marks;
    EXPECT_EQ(0, marks.Load(u"Secret", &mark, sizeof mark));
    CSaveSetting favorites(context.get());
    EXPECT_EQ(0, favorites.Load(u"Draft"));
    const DWORD count = DrvDeviceCapabilities(nullptr, const_cast<PWSTR>(u"Test"), DC_PAPERS, nullptr, nullptr);
    EXPECT_TRUE(count == 28u || count == 29u) << count;
    EXPECT_EQ(Read(HostFile()), bytes);

    ASSERT_EQ(1, InitSettingsFile());
    EXPECT_EQ(std::filesystem::exists(HostFile() + ".bak"), !c.readable);
    if (!c.readable) {
      EXPECT_EQ(Read(HostFile() + ".bak"), bytes);
      EXPECT_EQ(0, papers.GetCount());
    }
    ASSERT_EQ(1, papers.Save(u"Card", &card));
    EXPECT_EQ(1, papers.Load(u"Card", &back));
    EXPECT_EQ(back.Width, 3000);
    EXPECT_EQ(1, papers.GetCount());
  }
}
