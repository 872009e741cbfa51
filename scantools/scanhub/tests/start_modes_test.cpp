// "-INS" and "-UNI" through the registration library of the manager's own folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "paths.h"
#include "start_modes.h"
#include "wintest/test_root.h"

namespace {

DWORD Recorded(LPCWSTR name) {
  DWORD value = 0xFFFFFFFF, size = sizeof value;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, TEXT("SOFTWARE\\zvr7T30Btnlink"), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return value;
  RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE *>(&value), &size);
  RegCloseKey(key);
  return value;
}

TEST(StartModesTest, RegistrationLibraryOfTheOwnFolder) {
  wintest::TestRoot root;
  WritePrivateProfileStringW(TEXT("TWAIN"), TEXT("File Prefix"), TEXT("zvr7T30"), TEXT("C:\\Windows\\zvr7T30.ini"));
  SetScanhubModulePath(TEXT("C:\\Program Files\\Maker\\zvr7T30Scanhub.exe"));
  // No library yet: nothing happens.
  RegisterBtnlink();
  EXPECT_EQ(0xFFFFFFFFu, Recorded(TEXT("Calls")));

  std::filesystem::create_directories(root.HostPath("Program Files/Maker"));
  std::filesystem::copy_file(wintest::BuildPath("stage/scantools/zvr7T30Btnlink.dll"),
                             root.HostPath("Program Files/Maker/zvr7T30Btnlink.dll"));
  RegisterBtnlink();
  EXPECT_EQ(1u, Recorded(TEXT("Registered")));
  UnregisterBtnlink();
  EXPECT_EQ(0u, Recorded(TEXT("Registered")));
  EXPECT_EQ(2u, Recorded(TEXT("Calls")));
  SetScanhubModulePath(nullptr);
}

}  // namespace
