// The profile INI's place, languages by locale and the busy mutex's name.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "scanprofile.h"
#include "wintest/test_root.h"

namespace {

using WString = std::basic_string<WCHAR>;

TEST(ScanProfileTest, IniPathAndModelKeyFromTheModulePath) {
  wintest::TestRoot root;
  // The INI name is the file name less its last five characters: "ABCTW.ds" gives "ABC", and
  // "a.ds", being shorter, gives an empty name before ".ini". The model is the folder that holds
  // the module, empty directly under the drive. A path without a backslash gives two empty
  // strings.
  static const struct {
    LPCWSTR module;
    LPCWSTR ini;
    LPCWSTR model;
  } cases[] = {
      {TEXT("C:\\Windows\\twain_32\\model\\ABCTW.ds"), TEXT("C:\\Windows\\ABC.ini"), TEXT("model")},
      {TEXT("C:\\Windows\\twain_64\\R7T30\\zvr7T30Twain.ds"), TEXT("C:\\Windows\\zvr7T30Twa.ini"), TEXT("R7T30")},
      {TEXT("C:\\a.ds"), TEXT("C:\\Windows\\.ini"), TEXT("")},
      {TEXT("noslash.ds"), TEXT(""), TEXT("")},
  };
  for (const auto &c : cases) {
    WCHAR ini[MAX_PATH], model[MAX_PATH];
    ScanProfileIni_PathFor(c.module, ini, model);
    EXPECT_EQ(WString(c.ini), ini);
    EXPECT_EQ(WString(c.model), model);
  }
}

TEST(ScanProfileTest, LanguageIndexOfLocale) {
  // Neither the whole id nor its low part alone decides: 1025 and 16385 share one index, while
  // 2052 and 1028 are both Chinese and differ. 22538 has the same primary language as 21514 but
  // falls back to 1, as do 0 and 1042.
  static const struct {
    LCID lcid;
    int index;
  } cases[] = {
      {1025, 10}, {16385, 10}, {2052, 0},  {4100, 0},  {1028, 20}, {5124, 20}, {1033, 1},  {13321, 1},
      {1041, 2},  {1049, 3},   {1046, 4},  {2070, 4},  {21514, 5}, {1036, 6},  {1045, 7},  {5127, 8},
      {2064, 9},  {1055, 11},  {1030, 12}, {1035, 13}, {2067, 14}, {1029, 15}, {2068, 16}, {2077, 17},
      {1051, 18}, {1038, 19},  {1037, 21}, {0, 1},     {1042, 1},  {22538, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.lcid);
    EXPECT_EQ(c.index, GetLanguageIdFromLCID(c.lcid));
  }
  // The locale is given in hexadecimal: 0416 is 1046, which the table above maps to 4.
  wintest::TestRoot root(std::map<std::string, std::string>{{"SystemLCID", "0416"}});
  EXPECT_EQ(4, GetLanguageIdFromLCID());
}

TEST(ScanProfileTest, BusyMutexExistsWhileSomeoneHoldsIt) {
  wintest::TestRoot root;
  WCHAR name[64];
  DsBusyMutex_Name(TEXT("zvr7"), name, 64);
  EXPECT_EQ(WString(TEXT("Global\\zvr7_sign")), name);
  DsBusyMutex_Name(nullptr, name, 64);
  EXPECT_EQ(WString(TEXT("Global\\_sign")), name);
  EXPECT_FALSE(DsBusyMutex_Exists(TEXT("zvr7")));
  HANDLE h = CreateMutexW(nullptr, FALSE, TEXT("Global\\zvr7_sign"));
  ASSERT_NE(nullptr, h);
  EXPECT_TRUE(DsBusyMutex_Exists(TEXT("zvr7")));
  EXPECT_FALSE(DsBusyMutex_Exists(TEXT("")));
  // A named mutex lasts as long as some handle to it is open, so the check after this also shows
  // that the earlier queries kept none.
  CloseHandle(h);
  EXPECT_FALSE(DsBusyMutex_Exists(TEXT("zvr7")));
}

TEST(ScanProfileTest, BusyMutexIsMadeOnceAndOnlyShownToOthers) {
  wintest::TestRoot root;
  // Starting from true proves that the call itself writes false.
  bool existed = true;
  HANDLE mine = DsBusyMutex_Create(TEXT("zvr7"), &existed);
  ASSERT_NE(nullptr, mine);
  EXPECT_FALSE(existed);
  EXPECT_TRUE(DsBusyMutex_Exists(TEXT("zvr7")));
  // A second maker learns that it is there and gets no handle.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, DsBusyMutex_Create(TEXT("zvr7"), &existed));
  EXPECT_TRUE(existed);
  // The error was set to another value just before, so this one comes from the second call.
  EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
  // Not owned; its maker keeps every right.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(mine, 0));
  // Only the owning thread can release a mutex; this balances the wait just above.
  EXPECT_TRUE(ReleaseMutex(mine));
  HANDLE all = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, TEXT("Global\\zvr7_sign"));
  EXPECT_NE(nullptr, all);
  CloseHandle(all);
  CloseHandle(mine);
  EXPECT_FALSE(DsBusyMutex_Exists(TEXT("zvr7")));
  // Once the last handle is closed the name is free, and making it counts as new again.
  HANDLE again = DsBusyMutex_Create(TEXT("zvr7"), &existed);
  EXPECT_NE(nullptr, again);
  EXPECT_FALSE(existed);
  CloseHandle(again);
}

}  // namespace
