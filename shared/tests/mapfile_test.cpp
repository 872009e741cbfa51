// Data_MapFile: the temporary store, views rounded to the granularity, and its removal.
#include <gtest/gtest.h>

#include <string>

#include "mapfile.h"
#include "winplat/debug.h"
#include "wintest/test_root.h"

namespace {

using WString = std::basic_string<WCHAR>;

// The debug hook is shared beyond one test, so the fixture installs it before each test and clears
// it afterwards.
class MapFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda holds a pointer to this fixture and writes to debug_, so TearDown must clear it
    // before the fixture is destroyed.
    winplat::SetDebugOutputCapture([this](const std::string &text) { debug_ += text + "\n"; });
  }
  void TearDown() override { winplat::SetDebugOutputCapture(nullptr); }
  static bool Exists(LPCWSTR name) { return GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES; }

  wintest::TestRoot root_;
  std::string debug_;
};

TEST_F(MapFileTest, StoreLivesInATemporaryFileUntilClosed) {
  WString name;
  {
    Data_MapFile store;
    ASSERT_EQ(0, store.MapFile_Create(200000, TEXT("")));
    name = store.GetFileName();
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // A find result of 0 means that the path begins with the temporary folder, not merely that it
    // contains it.
    EXPECT_EQ(0u, name.find(temp));
    EXPECT_NE(WString::npos, name.find(TEXT("Vas")));
    EXPECT_EQ(TEXT(".tmp"), name.substr(name.size() - 4));
    EXPECT_TRUE(Exists(name.c_str()));
    EXPECT_EQ(200000u, store.GetSize());
    EXPECT_NE(std::string::npos, debug_.find("Data_MapFile::MapFile_Create : FileName:("));
    // Another holder cannot take the live store away.
    EXPECT_FALSE(DeleteFileW(name.c_str()));
  }
  // The inner scope has ended, so the store's destructor has closed and removed the file without a
  // call to Close.
  EXPECT_FALSE(Exists(name.c_str()));
}

TEST_F(MapFileTest, ViewsCoverTheRangeAndStopAtTheEnd) {
  Data_MapFile store;
  // The size is 196708 bytes: three full steps of 65536 and a tail of 100.
  ASSERT_EQ(0, store.MapFile_Create(3 * 65536 + 100, TEXT("")));
  // An offset off the granularity: the pointer lies inside a view that starts below it.
  BYTE *p = nullptr;
  // 65546 is rounded down to 65536, so the pointer lies 10 bytes into the view. Unmapping takes
  // the view's address, not the pointer.
  LPVOID view = store.GetDataHandle(65536 + 10, 1000, &p);
  ASSERT_NE(nullptr, view);
  EXPECT_EQ(static_cast<BYTE *>(view) + 10, p);
  memset(p, 0x5A, 1000);
  store.UnmapView(view);
  // Mapped again from the step itself, the written bytes are 10 to 1009. Their neighbours 9 and
  // 1010 must still be zero.
  view = store.GetDataHandle(65536, 2000, &p);
  ASSERT_NE(nullptr, view);
  EXPECT_EQ(0, p[9]);
  EXPECT_EQ(0x5A, p[10]);
  EXPECT_EQ(0x5A, p[1009]);
  EXPECT_EQ(0, p[1010]);
  store.UnmapView(view);

  // Ending exactly at the size works; one byte beyond does not.
  view = store.GetDataHandle(3 * 65536, 100, &p);
  EXPECT_NE(nullptr, view);
  store.UnmapView(view);
  // 196608 + 101 is 196709, one more than the size. A refused request also sets the pointer to
  // null.
  EXPECT_EQ(nullptr, store.GetDataHandle(3 * 65536, 101, &p));
  EXPECT_EQ(nullptr, p);
  EXPECT_NE(std::string::npos, debug_.find("GetDataHandle : size error"));
  // In 32 bits this sum wraps to 0x10, which would look like a range inside the store.
  EXPECT_EQ(nullptr, store.GetDataHandle(0xFFFFFFF0u, 0x20, &p));
}

TEST_F(MapFileTest, RefusesStoresTheFormatCannotHold) {
  // The last size becomes 4096 when cut to 32 bits, so it must be refused before any narrowing.
  for (uint64_t size : {uint64_t{0}, uint64_t{1} << 32, (uint64_t{1} << 32) + 4096}) {
    SCOPED_TRACE(size);
    Data_MapFile store;
    EXPECT_EQ(1, store.MapFile_Create(size, TEXT("")));
    EXPECT_FALSE(store.IsOpen());
    EXPECT_EQ(0, store.GetFileName()[0]);
  }
  // Nothing is left behind in the temporary folder.
  WCHAR temp[MAX_PATH], pattern[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  lstrcpyW(pattern, temp);
  lstrcatW(pattern, TEXT("Vas*.tmp"));
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(pattern, &found);
  EXPECT_EQ(INVALID_HANDLE_VALUE, h);
  if (h != INVALID_HANDLE_VALUE) FindClose(h);
}

TEST_F(MapFileTest, NamedStoreAndFailures) {
  Data_MapFile store;
  ASSERT_EQ(0, store.MapFile_Create(4096, TEXT("C:\\page.bin")));
  EXPECT_EQ(WString(TEXT("C:\\page.bin")), store.GetFileName());
  store.Close();
  EXPECT_FALSE(Exists(TEXT("C:\\page.bin")));
  EXPECT_EQ(1, store.MapFile_Create(4096, TEXT("C:\\no such folder\\page.bin")));
  // Error 3 is ERROR_PATH_NOT_FOUND, as the folder is missing.
  EXPECT_NE(std::string::npos, debug_.find("Data_MapFile::MapFile_Create: CreateFile error :(3)"));
}

}  // namespace
