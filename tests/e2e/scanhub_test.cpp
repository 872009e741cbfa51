// The push-scan manager end to end: installed in a machine root beside its language libraries,
// the simulated scanner driver and the registration library, started as the still-image service
// starts it for the device's button and as the monitor starts it, its files read back against the
// pages the simulated scanner delivered, its dialogs found and answered from this process.
#include <gtest/gtest.h>

#include "scanhub_fixture.h"
#include "sti.h"
#include "winplat/root.h"
#include "winplat/sti.h"

namespace {

using namespace scanhubtest;
using simscan::Chart;

WCHAR kDevice[] = u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0001";

class ScanhubEndToEndTest : public ::testing::Test {
 protected:
  explicit ScanhubEndToEndTest(const std::string &prefix = "TQ4K90") : install_(root_, prefix) {}

  void SetUp() override {
    fs::create_directories(root_.HostPath("Tools"));
    fs::copy_file(wintest::BuildPath("modules/openrecorder.exe"), root_.HostPath("Tools/openrecorder.exe"));
    chmod(root_.HostPath("Tools/openrecorder.exe").c_str(), 0755);
    ASSERT_TRUE(winplat::SetRootSetting("ShellOpenHandler", "\"C:\\Tools\\openrecorder.exe\""));
  }

  // The manager started with |arguments|, as the monitor starts it.
  HANDLE Start(const std::u16string &arguments) {
    std::u16string line = u"\"" + install_.Manager() + u"\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
  }
  // True when the process ended within |seconds| (it is ended otherwise).
  bool Ended(HANDLE process, int seconds = 60, DWORD *code = nullptr) {
    DWORD wait = WaitForSingleObject(process, static_cast<DWORD>(seconds) * 1000);
    if (wait != WAIT_OBJECT_0) TerminateProcess(process, 99);
    if (code) GetExitCodeProcess(process, code);
    CloseHandle(process);
    return wait == WAIT_OBJECT_0;
  }
  bool RunMonitorJob(const std::vector<BYTE> &command) {
    HANDLE process = Start(u"-PUSH_PARAM \"" + std::u16string(kUsb) + u"\" " + Digits(command));
    return process && Ended(process);
  }

  void SetDeviceValue(LPCWSTR device, LPCWSTR name, DWORD type, const void *data, DWORD size) {
    PSTIW sti = nullptr;
    ASSERT_EQ(S_OK, StiCreateInstanceW(nullptr, STI_VERSION, &sti, nullptr));
    EXPECT_EQ(S_OK, sti->SetDeviceValue(const_cast<LPWSTR>(device), const_cast<LPWSTR>(name), type,
                                        static_cast<LPBYTE>(const_cast<void *>(data)), size));
    sti->Release();
  }
  // The device's record as its driver keeps it: the push command and the device path.
  void DeviceRecord(LPCWSTR device, const std::vector<BYTE> &command) {
    SetDeviceValue(device, u"EventData", REG_BINARY, command.data(), static_cast<DWORD>(command.size()));
    SetDeviceValue(device, u"DevicePath", REG_SZ, kUsb, static_cast<DWORD>((std::u16string(kUsb).size() + 1) * 2));
  }
  // What the registration tool registers for the device's button.
  void RegisterManager() {
    std::u16string line = u"\"" + install_.Manager() + u"\" /StiDevice:%1 /StiEvent:%2";
    ASSERT_EQ(S_OK, winplat::RegisterStillImageEventProgram(nullptr, STI_EVENT_USER_DEFINED1, u"Scan Hub",
                                                            line.c_str(), u"Scan Hub", u"sti.dll,0"));
  }
  // The lines the shell's handler wrote, sorted, once |count| are there.
  std::vector<std::string> Opened(size_t count) {
    std::vector<std::string> lines;
    WaitFor(
        [&] {
          lines.clear();
          for (const std::string &name : Installation::Names(root_.HostPath("Opened"))) {
            std::ifstream in(root_.HostPath("Opened/" + name));
            std::string line;
            if (std::getline(in, line)) lines.push_back(line);
          }
          std::sort(lines.begin(), lines.end());
          return lines.size() >= count;
        },
        10);
    return lines;
  }

  wintest::TestRoot root_;
  Installation install_;
};

TEST_F(ScanhubEndToEndTest, DeviceButtonStartsTheRegisteredManager) {
  install_.Settings(1, 1, kSaveFolder);
  RegisterManager();
  DeviceRecord(kDevice, Command(1, 2, 6, 1 /* JPEG */, 0, 0));
  std::vector<HANDLE> started;
  ASSERT_EQ(S_OK, winplat::RaiseStillImageEvent(kDevice, STI_EVENT_USER_DEFINED1, &started));
  ASSERT_EQ(1u, started.size());
  DWORD code = 1;
  ASSERT_TRUE(Ended(started[0], 60, &code));
  EXPECT_EQ(0u, code);
  std::vector<std::string> saved = install_.Saved();
  ASSERT_EQ(1u, saved.size());
  EXPECT_EQ("-001.jpg", saved[0].substr(saved[0].size() - 8));
  Raster jpeg;
  ASSERT_TRUE(ReadJpeg(install_.SaveHost(saved[0]), &jpeg));
  EXPECT_LT(MeanDifference(Expected(Chart::Color, 1, 150, 2, kCardWidth, kCardHeight), jpeg), 4.0);
  // The image and its folder (the shell starts both at once).
  EXPECT_EQ((std::vector<std::string>{"\"C:\\Scans\\\"", "\"C:\\Scans\\" + saved[0] + "\""}), Opened(2));
}

TEST_F(ScanhubEndToEndTest, MonitorStartRunsAFeederJob) {
  install_.Scanner("feeder.sheets = 3\nfeeder.front = chart:gray\n");
  HANDLE process = Start(u"-push_param \"" + std::u16string(kUsb) + u"\" " + Digits(Command(1, 1, 6, 0, 1, 0)));
  ASSERT_TRUE(process && Ended(process));
  ExpectGrayCardTiffs(install_, 3);
  EXPECT_FALSE(fs::exists(root_.HostPath("Opened")));  // the settings open nothing
}

TEST_F(ScanhubEndToEndTest, MultiPagePdfJobLeavesOnePdf) {
  install_.Settings(1, 1, kSaveFolder);
  install_.Scanner("feeder.sheets = 3\nfeeder.front = chart:color\n");
  const std::vector<std::string> before = install_.Temporaries();
  ASSERT_TRUE(RunMonitorJob(Command(0, 2, 10, 2, 1, 1)));
  std::string name;
  ExpectColourA6Pdf(install_, before, &name);
  // One file: it is opened, and its folder.
  EXPECT_EQ((std::vector<std::string>{"\"C:\\Scans\\\"", "\"C:\\Scans\\" + name + "\""}), Opened(2));
}

TEST_F(ScanhubEndToEndTest, DriverErrorShowsTheMessageDialog) {
  install_.Scanner("fault.busy = 1\n");
  MessageAnswerer messages;
  ASSERT_TRUE(RunMonitorJob(Command(1, 1, 6, 0, 0, 0)));
  EXPECT_EQ(1u, messages.Count());
  EXPECT_TRUE(install_.Saved().empty());
}

TEST_F(ScanhubEndToEndTest, MalformedStartsEndWithoutAJob) {
  WCHAR other[] = u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0002";
  WCHAR eight[] = u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0003";
  DeviceRecord(eight, {0x56, 1, 1, 6, 0, 0, 0, 0});
  const std::u16string usb = u"\"" + std::u16string(kUsb) + u"\" ";
  const std::u16string cases[] = {
      u"-PUSH_PARAM " + usb + u"12",                                             // a short command
      u"-PUSH_PARAM \"" + std::u16string(300, u'x') + u"\" 110000",              // an over-long device path
      u"-PUSH_PARAM " + usb + u"910000",                                         // resolution 9
      u"-PUSH_PARAM " + usb + u"1a0000",                                         // colour 'a' - '0'
      u"/StiDevice:" + std::u16string(kDevice),                                  // no event: no launch
      u"/StiDevice:" + std::u16string(other) + u" /StiEvent:" + STI_EVENT_USER_DEFINED1,  // no record
      u"/StiDevice:" + std::u16string(eight) + u" /StiEvent:" + STI_EVENT_USER_DEFINED1,  // 8 bytes of event data
      u"/StiDevice:x\"y /StiEvent:" + std::u16string(STI_EVENT_USER_DEFINED1),   // a malformed device name
  };
  MessageAnswerer messages;
  for (const std::u16string &arguments : cases) {
    SCOPED_TRACE(winplat::ToUtf8(arguments.c_str()));
    HANDLE process = Start(arguments);
    ASSERT_NE(nullptr, process);
    DWORD code = 1;
    EXPECT_TRUE(Ended(process, 30, &code));
    EXPECT_EQ(0u, code);
  }
  EXPECT_EQ(0u, messages.Count());
  EXPECT_TRUE(install_.Saved().empty());
}

TEST_F(ScanhubEndToEndTest, WithoutItsLanguageLibraryTheManagerEndsAtOnce) {
  fs::remove(root_.HostPath("Program Files/TQ4K90/Scan/TQ4K90qvrcenus.dll"));
  MessageAnswerer messages;
  ASSERT_TRUE(RunMonitorJob(Command(1, 1, 6, 0, 0, 0)));
  EXPECT_EQ(0u, messages.Count());
  EXPECT_TRUE(install_.Saved().empty());
}

TEST_F(ScanhubEndToEndTest, SecondSettingsStartBringsTheFirstForward) {
  HANDLE first = Start(u"");
  ASSERT_NE(nullptr, first);
  HWND dialog = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (dialog = FindRunningSettingsDialog()) != nullptr && IsWindowVisible(dialog); }));
  // A restart brings the settings back.
  WCHAR line[64] = {};
  DWORD size = 64, flags = 1;
  ASSERT_TRUE(WaitFor([&] { return GetApplicationRestartSettings(first, line, &size, &flags) == S_OK; }, 10));
  EXPECT_EQ(std::u16string(u"/RESTART"), line);
  EXPECT_EQ(0u, flags);

  ShowWindow(dialog, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(dialog));
  HANDLE second = Start(u"/RESTART");
  ASSERT_TRUE(second && Ended(second, 30));
  EXPECT_FALSE(IsIconic(dialog));
  // Still the one dialog.
  int dialogs = 0;
  EnumWindows(
      [](HWND hwnd, LPARAM count) -> BOOL {
        if (GetPropW(hwnd, SCANHUB_SETTINGS_PROP)) ++*reinterpret_cast<int *>(count);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&dialogs));
  EXPECT_EQ(1, dialogs);
  // Jobs do not wait for the settings dialog.
  ASSERT_TRUE(RunMonitorJob(Command(0, 1, 6, 0, 0, 0)));
  EXPECT_EQ(1u, install_.Saved().size());

  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(Ended(first, 30));
  EXPECT_EQ(nullptr, FindRunningSettingsDialog());
}

TEST_F(ScanhubEndToEndTest, RegistrationModesCallTheRegistrationLibrary) {
  auto value = [](LPCWSTR name) {
    DWORD data = 0xdead, size = sizeof data;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TQ4K90Btnlink", 0, KEY_READ, &key) != ERROR_SUCCESS) return data;
    RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE *>(&data), &size);
    RegCloseKey(key);
    return data;
  };
  HANDLE process = Start(u"-INS");
  ASSERT_TRUE(process && Ended(process));
  EXPECT_EQ(1u, value(u"Registered"));
  process = Start(u"-uni");
  ASSERT_TRUE(process && Ended(process));
  EXPECT_EQ(0u, value(u"Registered"));
  EXPECT_EQ(2u, value(u"Calls"));
}

// A zvr8N20-line installation: 8-byte push commands, the driver's push sources.
class PlatformCEndToEndTest : public ScanhubEndToEndTest {
 protected:
  PlatformCEndToEndTest() : ScanhubEndToEndTest("zvr8N20") {}
};

TEST_F(PlatformCEndToEndTest, DeviceButtonMultiScanLeavesOnePdfOfTheStack) {
  install_.Scanner("feeder.sheets = 3\nfeeder.front = chart:color\ntiming.push_ms = 600\n");
  RegisterManager();
  // Multi scan (byte 7 = 1) asking for TIFF: the line saves a PDF of every sheet.
  DeviceRecord(kDevice, CommandC(0, 2, 10, 0 /* TIFF */, 1));
  const std::vector<std::string> before = install_.Temporaries();
  MessageAnswerer messages;
  std::vector<HANDLE> started;
  ASSERT_EQ(S_OK, winplat::RaiseStillImageEvent(kDevice, STI_EVENT_USER_DEFINED1, &started));
  ASSERT_EQ(1u, started.size());
  DWORD code = 1;
  ASSERT_TRUE(Ended(started[0], 60, &code));
  EXPECT_EQ(0u, code);
  std::string name;
  ExpectColourA6Pdf(install_, before, &name);
  EXPECT_EQ(0u, messages.Count());  // the end of the stack is no error

  // The other line's 7-byte record starts no job here.
  fs::remove(install_.SaveHost(name));
  DeviceRecord(kDevice, Command(1, 1, 6, 0, 0, 0));
  started.clear();
  ASSERT_EQ(S_OK, winplat::RaiseStillImageEvent(kDevice, STI_EVENT_USER_DEFINED1, &started));
  ASSERT_EQ(1u, started.size());
  ASSERT_TRUE(Ended(started[0], 30, &code));
  EXPECT_EQ(0u, code);
  EXPECT_TRUE(install_.Saved().empty());
  EXPECT_EQ(0u, messages.Count());
}

}  // namespace
