// "-INS" and "-UNI" through the registration library of the manager's own folder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "paths.h"
#include "start_modes.h"
#include "wintest/test_root.h"

namespace {

DWORD Recorded(LPCWSTR name) {
  DWORD value = 0xFFFFFFFF, size = sizeof value;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, TEXT("SOFTWARE\\TQ4K90Btnlink"), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return value;
  RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE *>(&value), &size);
  RegCloseKey(key);
  return value;
}

TEST(StartModesTest, RegistrationLibraryOfTheOwnFolder) {
  wintest::TestRoot root;
  WritePrivateProfileStringW(TEXT("TWAIN"), TEXT("File Prefix"), TEXT("TQ4K90"), TEXT("C:\\Windows\\TQ4K90.ini"));
  SetScanhubModulePath(TEXT("C:\\Program Files\\Maker\\TQ4K90Scanhub.exe"));
  // No library yet: nothing happens.
  RegisterBtnlink();
  EXPECT_EQ(0xFFFFFFFFu, Recorded(TEXT("Calls")));

  std::filesystem::create_directories(root.HostPath("Program Files/Maker"));
  std::filesystem::copy_file(wintest::BuildPath("stage/scan/TQ4K90Btnlink.dll"),
                             root.HostPath("Program Files/Maker/TQ4K90Btnlink.dll"));
  RegisterBtnlink();
  EXPECT_EQ(1u, Recorded(TEXT("Registered")));
  UnregisterBtnlink();
  EXPECT_EQ(0u, Recorded(TEXT("Registered")));
  EXPECT_EQ(2u, Recorded(TEXT("Calls")));
  SetScanhubModulePath(nullptr);
}

TEST(StartModesTest, DeviceEventRecord) {
  wintest::TestRoot root;
  WCHAR device[] = TEXT("{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0001");
  IStillImageW *sti = nullptr;
  ASSERT_EQ(S_OK, StiCreateInstance(nullptr, STI_VERSION, &sti, nullptr));
  auto set = [&](LPCWSTR name, DWORD type, const void *data, DWORD size) {
    sti->SetDeviceValue(device, const_cast<LPWSTR>(name), type, static_cast<LPBYTE>(const_cast<void *>(data)), size);
  };
  ScanhubStart start;
  // No record at all: the event data is not 7 bytes long.
  EXPECT_FALSE(ReadDeviceEventRecord(sti, device, FALSE, &start));
  const BYTE event[8] = {0x56, 2, 2, 0, 1, 0, 0, 1};
  set(TEXT("EventData"), REG_BINARY, event, 7);
  // A missing device path is left empty (the device open fails later).
  ASSERT_TRUE(ReadDeviceEventRecord(sti, device, FALSE, &start));
  EXPECT_EQ(7u, start.commandLength);
  EXPECT_EQ(0, std::memcmp(event, start.command, 7));
  EXPECT_EQ(0, start.devicePath[0]);
  EXPECT_FALSE(ReadDeviceEventRecord(sti, device, TRUE, &start));  // the zvr8N20 line wants 8
  set(TEXT("EventData"), REG_BINARY, event, 8);
  EXPECT_TRUE(ReadDeviceEventRecord(sti, device, TRUE, &start));
  EXPECT_FALSE(ReadDeviceEventRecord(sti, device, FALSE, &start));
  std::vector<BYTE> big(65, 0x56);
  set(TEXT("EventData"), REG_BINARY, big.data(), 65);
  EXPECT_FALSE(ReadDeviceEventRecord(sti, device, FALSE, &start));

  set(TEXT("EventData"), REG_BINARY, event, 7);
  const WCHAR path[] = TEXT("\\\\.\\usbscan0");
  set(TEXT("DevicePath"), REG_SZ, path, sizeof path);
  ASSERT_TRUE(ReadDeviceEventRecord(sti, device, FALSE, &start));
  EXPECT_EQ(0, std::memcmp(path, start.devicePath, sizeof path));
  // 260 characters with or without their end, or more: refused, never cut.
  for (DWORD chars : {MAX_PATH, MAX_PATH + 1, 400}) {
    std::vector<WCHAR> longPath(chars, u'x');
    set(TEXT("DevicePath"), REG_SZ, longPath.data(), chars * 2);
    EXPECT_FALSE(ReadDeviceEventRecord(sti, device, FALSE, &start)) << chars;
  }
  sti->Release();

  // This process was not started by the still-image service.
  EXPECT_FALSE(ReadStiLaunchCommand(FALSE, &start));
}

}  // namespace
