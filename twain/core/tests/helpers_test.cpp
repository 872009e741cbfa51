// Paper tables, the language choice, file names in folders and the locale helpers.
#include "ds_fixture.h"
#include "paper.h"
#include "twain_client.h"

namespace {

using WString = std::basic_string<WCHAR>;

// Whether GetPaperName refuses the index with the framework's invalid-argument error.
bool PaperNameRefused(int adf, int index) {
  try {
    GetPaperName(adf, index);
  } catch (CInvalidArgException *e) {
    e->Delete();
    return true;
  }
  return false;
}

// Makes |module| the resource module for the life of the object.
class ResourceModule {
 public:
  explicit ResourceModule(HINSTANCE module) : previous_(AfxGetResourceHandle()) { AfxSetResourceHandle(module); }
  ~ResourceModule() { AfxSetResourceHandle(previous_); }

 private:
  HINSTANCE previous_;
};

TEST(PaperTest, ListsHoldTheirRecordsInOrder) {
  static const struct {
    int adf, index, id, name, unit;
    float width, height;
  } cases[] = {
      {1, 0, 1, 1038, 2, 210, 297},  {1, 1, 2, 1039, 2, 148, 210},  {1, 2, 12, 1146, 2, 105, 148},
      {1, 3, 4, 1041, 2, 182, 257},  {1, 4, 7, 1043, 0, 8.5f, 11},  {1, 5, 10, 1136, 2, 216, 356},
      {1, 6, 11, 1137, 2, 216, 330}, {0, 0, 1, 1038, 2, 210, 297},  {0, 1, 2, 1039, 2, 148, 210},
      {0, 2, 4, 1041, 2, 182, 257},  {0, 3, 6, 1042, 2, 216, 297},  {0, 4, 7, 1043, 0, 8.5f, 11},
      {0, 5, 9, 1045, 2, 216, 297},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "adf " << c.adf << " index " << c.index);
    PaperSize p{};
    ASSERT_EQ(&p, GetPaperSize(&p, c.adf, c.index));
    EXPECT_EQ(c.id, p.id);
    EXPECT_EQ(c.name, p.name);
    EXPECT_EQ(c.unit, p.unit);
    EXPECT_FLOAT_EQ(c.width, p.width);
    EXPECT_FLOAT_EQ(c.height, p.height);
  }
  // An index from a damaged settings file gets the first record and no answer.
  for (int bad : {-1, 7, 1 << 30}) {
    PaperSize p{};
    EXPECT_EQ(nullptr, GetPaperSize(&p, 1, bad));
    EXPECT_EQ(1, p.id);
  }
  PaperSize p{};
  EXPECT_EQ(nullptr, GetPaperSize(&p, 0, 6));
}

TEST(PaperTest, NamesAreCachedAndBadIndexesThrow) {
  wintest::TestRoot root;
  // Without a resource module holding them, every name is the stand-in text.
  ASSERT_EQ(7, GetAdfPaperNames().GetSize());
  ASSERT_EQ(6, GetFlatbedPaperNames().GetSize());
  EXPECT_EQ(WString(TEXT("Load String Error!")), GetPaperName(1, 6).GetString());
  EXPECT_EQ(&GetAdfPaperNames(), &GetAdfPaperNames());
  EXPECT_TRUE(PaperNameRefused(0, 6));
  EXPECT_TRUE(PaperNameRefused(1, -1));
  EXPECT_FALSE(PaperNameRefused(1, 6));

  EXPECT_FALSE(GetManualDuplex());
  SetManualDuplex(true);
  EXPECT_TRUE(GetManualDuplex());
  SetScanStartFlag(3);
  EXPECT_EQ(3, GetScanStartFlag());
}

class HelpersTest : public dstest::DsTest {};

TEST_F(HelpersTest, IniPathAndModelKey) {
  WCHAR ini[MAX_PATH];
  GetIniFilePath(ini);
  EXPECT_EQ(WString(TEXT("C:\\Windows\\zvr7T30Twa.ini")), ini);
  EXPECT_EQ(WString(TEXT("R7T30")), g_szModelKey);
  EXPECT_EQ(WString(TEXT("Vastel")), GetProfileText(TEXT("TWAIN"), TEXT("Manufacturer")).GetString());
  EXPECT_EQ(WString(), GetProfileText(TEXT("TWAIN"), TEXT("Missing")).GetString());
}

// A machine whose system locale is Portuguese (Brazil).
class LanguageTest : public dstest::DsTest {
 protected:
  LanguageTest() : DsTest({{"SystemLCID", "0416"}}) {}
};

TEST_F(LanguageTest, FromTheProductKeyElseTheLocale) {
  static const struct {
    LPCWSTR value;
    int index;
    LPCWSTR code;
    WCHAR separator;
    int preview, scan;
  } cases[] = {
      {TEXT("Simplified_Chinese"), 0, TEXT("zhcn"), '.', 'P', 'S'},
      {TEXT("Traditional_Chinese"), 20, TEXT("zhtw"), '.', 'P', 'S'},
      {TEXT("Russian"), 3, TEXT("ru"), ',', 177, 179},
      {TEXT("Spanish"), 5, TEXT("esmx"), '.', 'V', 'E'},
      {TEXT("Italian"), 9, TEXT("it"), ',', 'A', 'S'},
      {TEXT("Arabic"), 10, TEXT("ar"), '.', '?', '?'},
      {TEXT("Swedish"), 17, TEXT("sv"), ',', 'F', 'S'},
      {TEXT("German"), 8, TEXT("de"), ',', 'P', 'S'},
      {TEXT("Polish"), 7, TEXT("pl"), '.', 'P', 'S'},
      {TEXT("Hebrew"), 21, TEXT("he"), '.', 'P', 'S'},
      // Not in the list, or not exactly: the system locale (pt-BR here) decides.
      {TEXT("Portuguese"), 4, TEXT("enus"), '.', 'P', 'S'},
      {TEXT("english"), 4, TEXT("enus"), '.', 'P', 'S'},
      {TEXT(""), 4, TEXT("enus"), '.', 'P', 'S'},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.index);
    SetProductLanguage(c.value);
    WCHAR code[MAX_PATH];
    GetLanguageId(code);
    EXPECT_EQ(c.index, g_LangugueID);
    EXPECT_EQ(WString(c.code), code);
    EXPECT_EQ(c.separator, g_cDecimalSeparator);
    EXPECT_EQ(c.preview, g_nPreviewAccelKey);
    EXPECT_EQ(c.scan, g_nScanAccelKey);
  }
  EXPECT_NE(std::string::npos, Debug().find("MFP_REG_PATH = \nSoftware\\R7T30\ng_LangugueID == 4"));
  EXPECT_EQ(WString(TEXT("Hungarian")), GetLanguageName(19));
  EXPECT_EQ(nullptr, GetLanguageName(22));
}

TEST_F(HelpersTest, DatedAndNumberedNames) {
  std::filesystem::create_directories(root_.HostPath("Scans"));
  SYSTEMTIME now;
  GetLocalTime(&now);
  char day[32];
  snprintf(day, sizeof day, "%04d-%02d-%02d_", now.wYear, now.wMonth, now.wDay);
  WCHAR out[MAX_PATH];
  MakeDatedFileName(TEXT("C:\\Scans"), out);
  auto Ascii = [](const WString &w) { return std::string(w.begin(), w.end()); };
  EXPECT_EQ(std::string(day) + "001", Ascii(out));
  for (const char *f : {"_001.jpg", "_007.pdf"})
    std::ofstream(root_.HostPath("Scans/" + std::string(day, 10) + f)) << "x";
  MakeDatedFileName(TEXT("C:\\Scans\\"), out);
  EXPECT_EQ(std::string(day) + "008", Ascii(out));

  MakeNumberedName(TEXT("C:\\Scans"), TEXT("Scan"), out);
  EXPECT_EQ(WString(TEXT("Scan")), out);
  std::ofstream(root_.HostPath("Scans/Scan.jpg")) << "x";
  std::ofstream(root_.HostPath("Scans/Scan 3.jpg")) << "x";
  MakeNumberedName(TEXT("C:\\Scans"), TEXT("Scan"), out);
  EXPECT_EQ(WString(TEXT("Scan 4")), out);
  MakeNumberedName(TEXT("C:\\Missing"), TEXT("Scan"), out);
  EXPECT_EQ(WString(TEXT("Scan")), out);
}

TEST_F(HelpersTest, TmpdataFolderAndMemoryCheck) {
  WCHAR out[MAX_PATH], appData[MAX_PATH];
  ASSERT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData));
  GetTmpdataFolder(out, TEXT(""), TEXT("temp.bin"));
  EXPECT_EQ(WString(appData) + TEXT("\\Tmpdata\\temp.bin"), out);
  GetTmpdataFolder(out, TEXT("C:\\Out"), TEXT("a.bmp"));
  EXPECT_EQ(WString(TEXT("C:\\Out\\a.bmp")), out);

  EXPECT_EQ(1, checkMem(2550, 3300, 1));
  EXPECT_NE(std::string::npos, Debug().find("dwDIBSize 1: 8422664"));  // 2552 * 3300 + 1064
  EXPECT_NE(std::string::npos, Debug().find("checkMem ok"));
  EXPECT_EQ(0, checkMem(0x7fffffff, 0x7fffffff, 2));
  EXPECT_NE(std::string::npos, Debug().find("checkMem fasle"));
}

TEST(MetricTest, CountryDecides) {
  static const struct {
    const char *lcid;
    BOOL metric;
  } cases[] = {{"0409", FALSE}, {"080A", FALSE}, {"0809", TRUE}, {"0407", TRUE}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.lcid);
    wintest::TestRoot root(std::map<std::string, std::string>{{"UserLCID", c.lcid}});
    EXPECT_EQ(c.metric, IsMetricLocale());
    EXPECT_EQ(c.metric ? 1 : 0, IsMetric());
  }
}

}  // namespace

namespace {

TEST(LanguageDllTest, PaperNamesComeFromTheResourceModuleOnce) {
  wintest::TestRoot root;
  twaintest::InstallBuilt(root, "modules/zvr7twrcenus.dll", "Windows/twain_64/R7T30/zvr7twrcenus.dll");
  HMODULE dll = LoadLibraryW(TEXT("C:\\Windows\\twain_64\\R7T30\\zvr7twrcenus.dll"));
  ASSERT_NE(nullptr, dll);
  {
    ResourceModule language(dll);
    EXPECT_EQ(WString(TEXT("A6")), GetPaperName(1, 2).GetString());
    EXPECT_EQ(WString(TEXT("Oficio 216 x 297")), GetPaperName(0, 5).GetString());
    EXPECT_EQ(WString(TEXT("Load String Error!")), LoadResString(4000).GetString());
  }
  // The names stay those of their first use.
  EXPECT_EQ(WString(TEXT("Legal")), GetAdfPaperNames()[5].GetString());
  EXPECT_EQ(WString(TEXT("Load String Error!")), LoadResString(1038).GetString());
  FreeLibrary(dll);
}

}  // namespace

namespace {

std::vector<WString> g_comboItems;
int g_comboResets;

LRESULT CALLBACK ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == CB_RESETCONTENT) {
    ++g_comboResets;
    g_comboItems.clear();
    return 0;
  }
  if (msg == CB_ADDSTRING) {
    g_comboItems.push_back(reinterpret_cast<LPCWSTR>(lParam));
    return static_cast<LRESULT>(g_comboItems.size() - 1);
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST(LanguageDllTest, TextsGoIntoControls) {
  wintest::TestRoot root;
  twaintest::InstallBuilt(root, "modules/zvr7twrcenus.dll", "Windows/twain_64/R7T30/zvr7twrcenus.dll");
  HMODULE dll = LoadLibraryW(TEXT("C:\\Windows\\twain_64\\R7T30\\zvr7twrcenus.dll"));
  ASSERT_NE(nullptr, dll);
  ResourceModule language(dll);
  WNDCLASSW wc{};
  wc.lpfnWndProc = ComboProc;
  wc.lpszClassName = TEXT("TestCombo");
  ASSERT_NE(0, RegisterClassW(&wc));
  HWND label = CreateWindowExW(0, TEXT("TestCombo"), TEXT("old"), 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND other = CreateWindowExW(0, TEXT("TestCombo"), TEXT("old"), 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(label && other);
  const CtrlText pairs[] = {{label, 1146}, {other, 999}};
  SetCtrlTexts(pairs, 2);
  WCHAR text[64];
  GetWindowTextW(label, text, 64);
  EXPECT_EQ(WString(TEXT("A6")), text);
  GetWindowTextW(other, text, 64);
  EXPECT_EQ(WString(TEXT("Load String Error!")), text);
  g_comboItems = {TEXT("stale")};
  const UINT ids[] = {1038, 1136};
  FillComboBox(label, ids, 2);
  EXPECT_EQ(1, g_comboResets);
  EXPECT_EQ((std::vector<WString>{TEXT("A4"), TEXT("Legal")}), g_comboItems);
  DestroyWindow(label);
  DestroyWindow(other);
  FreeLibrary(dll);
}

}  // namespace
