// The still-image object: launch arguments and device values.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sti.h"
#include "winplat/sti.h"
#include "wintest/test_root.h"

namespace {

WCHAR kDevice[] = TEXT("{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0003");

TEST(StillImageTest, LaunchArgumentsOfTheService) {
  winplat::wstring device, event;
  EXPECT_TRUE(winplat::ParseStiLaunch(
      u"\"C:\\P\\Scanhub.exe\" /StiDevice:{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0003 /StiEvent:{A6C5A715-8C6E}",
      &device, &event));
  EXPECT_EQ(u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0003", device);
  EXPECT_EQ(u"{A6C5A715-8C6E}", event);
  EXPECT_TRUE(winplat::ParseStiLaunch(u"x /stidevice:D /STIEVENT:E", &device, &event));
  EXPECT_EQ(u"D", device);
  EXPECT_FALSE(winplat::ParseStiLaunch(u"x /StiDevice:D", &device, &event));
  EXPECT_FALSE(winplat::ParseStiLaunch(u"x /StiDevice: /StiEvent:E", &device, &event));
  EXPECT_FALSE(winplat::ParseStiLaunch(u"x -PUSH_PARAM d 210000", &device, &event));

  // This test process was not started by the service.
  wintest::TestRoot root;
  PSTIW sti = nullptr;
  ASSERT_EQ(S_OK, StiCreateInstance(nullptr, STI_VERSION, &sti, nullptr));
  WCHAR name[STI_MAX_INTERNAL_NAME_LENGTH], eventName[64];
  DWORD code = 0;
  EXPECT_EQ(STIERR_GENERIC, sti->GetSTILaunchInformation(name, &code, eventName));
  sti->Release();
  EXPECT_EQ(STIERR_OLD_VERSION, StiCreateInstance(nullptr, STI_VERSION_REAL, &sti, nullptr));
  EXPECT_EQ(nullptr, sti);
}

TEST(StillImageTest, DeviceValuesFromTheDevicesRecord) {
  wintest::TestRoot root;
  PSTIW sti = nullptr;
  ASSERT_EQ(S_OK, StiCreateInstanceW(nullptr, STI_VERSION, &sti, nullptr));
  BYTE event[7] = {0x56, 2, 1, 0, 2, 1, 0};
  ASSERT_EQ(S_OK, sti->SetDeviceValue(kDevice, const_cast<LPWSTR>(TEXT("EventData")), REG_BINARY, event, 7));
  const WCHAR path[] = TEXT("\\\\?\\usb#vid_1234&pid_5678#0001");
  ASSERT_EQ(S_OK, sti->SetDeviceValue(kDevice, const_cast<LPWSTR>(TEXT("DevicePath")), REG_SZ,
                                      reinterpret_cast<LPBYTE>(const_cast<WCHAR *>(path)), sizeof path));

  BYTE data[64] = {};
  DWORD type = 0, size = sizeof data;
  ASSERT_EQ(S_OK, sti->GetDeviceValue(kDevice, const_cast<LPWSTR>(TEXT("EventData")), &type, data, &size));
  EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
  EXPECT_EQ(7u, size);
  EXPECT_EQ(0, std::memcmp(event, data, 7));
  WCHAR got[260] = {};
  size = 520;
  ASSERT_EQ(S_OK, sti->GetDeviceValue(kDevice, const_cast<LPWSTR>(TEXT("DevicePath")), &type,
                                      reinterpret_cast<LPBYTE>(got), &size));
  EXPECT_EQ(0, std::memcmp(path, got, sizeof path));

  size = 3;
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_MORE_DATA),
            sti->GetDeviceValue(kDevice, const_cast<LPWSTR>(TEXT("EventData")), &type, data, &size));
  EXPECT_EQ(7u, size);
  size = sizeof data;
  EXPECT_EQ(STIERR_OBJECTNOTFOUND, sti->GetDeviceValue(kDevice, const_cast<LPWSTR>(TEXT("Nothing")), &type, data, &size));
  WCHAR other[] = TEXT("{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0004");
  EXPECT_EQ(STIERR_OBJECTNOTFOUND, sti->GetDeviceValue(other, const_cast<LPWSTR>(TEXT("EventData")), &type, data, &size));
  // Names that would reach other keys are refused.
  for (LPCWSTR bad : {TEXT("{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\..\\0003"), TEXT("..\\..\\Services"),
                      TEXT("{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0003\\x"), TEXT("")}) {
    EXPECT_EQ(STIERR_INVALID_DEVICE_NAME,
              sti->GetDeviceValue(const_cast<LPWSTR>(bad), const_cast<LPWSTR>(TEXT("EventData")), &type, data, &size));
  }
  sti->Release();
}

}  // namespace

namespace {

std::string ReadHostFile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

DWORD WaitExit(HANDLE process) {
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 30000));
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return code;
}

TEST(StillImageEventTest, RegisteredProgramsStartWithTheDeviceAndEvent) {
  wintest::TestRoot root;
  std::filesystem::path to = root.HostPath("Program Files/Hub/stilaunched.exe");
  std::filesystem::create_directories(to.parent_path());
  std::filesystem::copy_file(wintest::BuildPath("modules/stilaunched.exe"), to);
  chmod(to.c_str(), 0755);
  LPCWSTR program = TEXT("\"C:\\Program Files\\Hub\\stilaunched.exe\" /StiDevice:%1 /StiEvent:%2");

  std::vector<HANDLE> started;
  EXPECT_EQ(S_FALSE, winplat::RaiseStillImageEvent(kDevice, STI_EVENT_USER_DEFINED1, &started));
  ASSERT_EQ(S_OK, winplat::RegisterStillImageEventProgram(kDevice, STI_EVENT_USER_DEFINED1, TEXT("Hub"),
                                                          (std::u16string(program) + u" mine").c_str(),
                                                          TEXT("Scan Hub"), TEXT("sti.dll,0")));
  ASSERT_EQ(S_OK, winplat::RegisterStillImageEventProgram(nullptr, STI_EVENT_USER_DEFINED1, TEXT("Any"),
                                                          (std::u16string(program) + u" any").c_str(), nullptr,
                                                          nullptr));
  WCHAR other[] = TEXT("{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0004");
  ASSERT_EQ(S_OK, winplat::RegisterStillImageEventProgram(other, STI_EVENT_USER_DEFINED1, TEXT("Other"),
                                                          (std::u16string(program) + u" other").c_str(), nullptr,
                                                          nullptr));

  ASSERT_EQ(S_OK, winplat::RaiseStillImageEvent(kDevice, STI_EVENT_USER_DEFINED1, &started));
  ASSERT_EQ(2u, started.size());
  for (HANDLE process : started) EXPECT_EQ(0u, WaitExit(process));
  const std::string expected =
      "cmdline=\"C:\\Program Files\\Hub\\stilaunched.exe\" /StiDevice:{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0003 "
      "/StiEvent:{C00EB795-8C6E-11D2-977A-0000F87A926F} mine\n"
      "device={6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0003\nevent={C00EB795-8C6E-11D2-977A-0000F87A926F}\n";
  EXPECT_EQ(expected, ReadHostFile(root.HostPath("launched-mine.txt")));
  EXPECT_NE(std::string::npos, ReadHostFile(root.HostPath("launched-any.txt")).find("device={6BDD1FC6"));
  EXPECT_FALSE(std::filesystem::exists(root.HostPath("launched-other.txt")));
  // Another event of the device starts nothing.
  EXPECT_EQ(S_FALSE, winplat::RaiseStillImageEvent(kDevice, TEXT("{00000000-0000-0000-0000-000000000001}"), &started));
}

TEST(StillImageEventTest, MalformedNamesAndMissingProgramsAreRefused) {
  wintest::TestRoot root;
  std::vector<HANDLE> started;
  // Names go into a command line: nothing that could add arguments or reach other keys.
  for (LPCWSTR device : {TEXT("{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0003 /x"), TEXT("x\" -INS"), TEXT("")})
    EXPECT_EQ(E_INVALIDARG, winplat::RaiseStillImageEvent(device, STI_EVENT_USER_DEFINED1, &started));
  for (LPCWSTR event : {TEXT("{C00EB795-8C6E-11D2-977A-0000F87A926F} -INS"), TEXT("..\\..\\x"), TEXT("")})
    EXPECT_EQ(E_INVALIDARG, winplat::RaiseStillImageEvent(kDevice, event, &started));
  EXPECT_EQ(E_INVALIDARG, winplat::RegisterStillImageEventProgram(kDevice, STI_EVENT_USER_DEFINED1, TEXT("a\\b"),
                                                                  TEXT("x"), nullptr, nullptr));
  ASSERT_EQ(S_OK, winplat::RegisterStillImageEventProgram(kDevice, STI_EVENT_USER_DEFINED1, TEXT("Gone"),
                                                          TEXT("\"C:\\Nowhere\\gone.exe\" /StiDevice:%1"), nullptr,
                                                          nullptr));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND),
            winplat::RaiseStillImageEvent(kDevice, STI_EVENT_USER_DEFINED1, &started));
  EXPECT_TRUE(started.empty());
}

}  // namespace
