// pushscandemo: installs the push-scan manager into the machine root WINROOT names, beside the
// simulated scanner, registers it for the scanner's button as the registration tool does, presses
// the button (the still-image event, or with --monitor the monitor's command line) and lists what
// the job left in the save folder.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "paths.h"
#include "scanhub_profile.h"
#include "settings_dlg.h"
#include "simscan/simscan.h"
#include "sti.h"
#include "windows.h"
#include "winplat/root.h"
#include "winplat/sti.h"
#include "winplat/text.h"

namespace fs = std::filesystem;

namespace {

const WCHAR kManager[] = u"C:\\Program Files\\TQ4K90\\Scan\\TQ4K90Scanhub.exe";
// Writable, unlike the other two constants, because the still-image calls take the device name as
// a non-const string.
WCHAR kDevice[] = u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0001";
const WCHAR kUsb[] = u"\\\\.\\Usbscan";

// Every path here lies under the machine root, so the manager sees the same files through its C:
// drive. The order matters near the end: GetScanhubSettingsPath finds its ini file through the
// module path, so SetScanhubModulePath has to run first, or this demo's own executable name would
// choose the ini.
bool Install(const fs::path &stage) {
  fs::path folder = fs::path(winplat::MachineRootDir()) / "drive_c/Program Files/TQ4K90/Scan";
  std::error_code ec;
  fs::create_directories(folder, ec);
  for (const char *name : {"TQ4K90Scanhub.exe", "TQ4K90qvrcenus.dll", "TQ4K90qvrcde.dll", "TQ4K90lld.dll",
                           "TQ4K90Btnlink.dll"}) {
    // overwrite_existing lets the demo run again over an earlier installation; one missing file
    // ends the whole installation.
    if (!fs::copy_file(stage / name, folder / name, fs::copy_options::overwrite_existing, ec)) {
      std::fprintf(stderr, "pushscandemo: cannot copy %s from %s\n", name, stage.c_str());
      return false;
    }
    // Sets the execute bits whatever mode the staged copy had.
    chmod((folder / name).c_str(), 0755);
  }
  scanhubtest::WriteScanhubProfile(u"Push Scan");
  CreateDirectoryW(u"C:\\Scans", nullptr);
  SetScanhubModulePath(kManager);
  ScanhubSettings settings{};
  // The sizeof of the literal counts its terminator: 8 characters and the NUL, 18 bytes. The other
  // settings stay zero from the initializer.
  std::memcpy(settings.saveFolder, u"C:\\Scans", sizeof u"C:\\Scans");
  WCHAR path[MAX_PATH];
  if (!GetScanhubSettingsPath(path) || !WriteScanhubSettingsFile(path, settings)) return false;
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before anything is started.
  std::ofstream(simscan::ConfigPathIn(winplat::MachineRootDir())) << "log = 0\nfeeder.sheets = 3\nfeeder.front = chart:text\n";
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  // The default stage is found relative to the program: /x/bin/pushscandemo looks in
  // /x/bin/../stage/scan. --stage replaces it.
  fs::path stage = fs::path(argv[0]).parent_path() / ".." / "stage" / "scan";
  bool monitor = false;
  // Resolution 150, gray, A4, PDF, feeder, several pages.
  std::vector<BYTE> command = {0x56, 1, 1, 0, 2, 1, 1};
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--monitor")) {
      monitor = true;
    } else if (!std::strcmp(argv[i], "--stage") && i + 1 < argc) {
      stage = argv[++i];
    } else {
      std::fprintf(stderr, "usage: pushscandemo [--monitor] [--stage DIR]\n");
      return 1;
    }
  }
  if (!Install(stage)) return 1;
  std::vector<HANDLE> started;
  if (monitor) {
    std::u16string line = u"\"" + std::u16string(kManager) + u"\" -PUSH_PARAM \"" + kUsb + u"\" ";
    // The leading 0x56 is left out and each remaining byte becomes one digit, here "110211". This
    // works only while every value is between 0 and 9.
    for (size_t i = 1; i < command.size(); ++i) line += static_cast<char16_t>(u'0' + command[i]);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessW may modify its command line, so it gets the string's own writable buffer and
    // not a literal.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 1;
    // Only the process handle is needed: it is waited on below and closed once the exit code has
    // been read.
    CloseHandle(pi.hThread);
    started.push_back(pi.hProcess);
    std::printf("started %s\n", winplat::ToUtf8(line.c_str()).c_str());
  } else {
    // %1 and %2 stay in the registered text as placeholders; the device and the event are filled
    // in when the event starts the program.
    std::u16string line = u"\"" + std::u16string(kManager) + u"\" /StiDevice:%1 /StiEvent:%2";
    PSTIW sti = nullptr;
    if (FAILED(StiCreateInstanceW(nullptr, STI_VERSION, &sti, nullptr))) return 1;
    // The command bytes and the device path travel as device values here, where the monitor branch
    // puts them on the command line. Both must be stored before RaiseStillImageEvent, which starts
    // the program.
    sti->SetDeviceValue(kDevice, const_cast<LPWSTR>(u"EventData"), REG_BINARY, command.data(),
                        static_cast<DWORD>(command.size()));
    sti->SetDeviceValue(kDevice, const_cast<LPWSTR>(u"DevicePath"), REG_SZ,
                        reinterpret_cast<LPBYTE>(const_cast<WCHAR *>(kUsb)), sizeof kUsb);
    sti->Release();
    if (FAILED(winplat::RegisterStillImageEventProgram(nullptr, STI_EVENT_USER_DEFINED1, u"Scan Hub", line.c_str(),
                                                       u"Scan Hub", u"sti.dll,0")) ||
        winplat::RaiseStillImageEvent(kDevice, STI_EVENT_USER_DEFINED1, &started) != S_OK) {
      std::fprintf(stderr, "pushscandemo: the manager could not be started for the device's event\n");
      return 1;
    }
    std::printf("the scanner's button raised its event; the manager was started for it\n");
  }
  // Starts as a failure, so an exit code that cannot be read is not taken for success.
  DWORD code = 1;
  // The limit is two minutes; a manager still running then is ended, so that it does not outlive
  // the demo.
  if (WaitForSingleObject(started[0], 120000) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "pushscandemo: the job did not end\n");
    TerminateProcess(started[0], 1);
    return 1;
  }
  GetExitCodeProcess(started[0], &code);
  CloseHandle(started[0]);
  fs::path saved = fs::path(winplat::MachineRootDir()) / "drive_c/Scans";
  std::error_code ec;
  int files = 0;
  // With the error code argument a missing folder gives an empty loop instead of an exception, and
  // the zero count is then reported as a failure.
  for (const auto &entry : fs::directory_iterator(saved, ec)) {
    std::printf("saved C:\\Scans\\%s (%ju bytes) = %s\n", entry.path().filename().c_str(),
                static_cast<uintmax_t>(entry.file_size()), entry.path().c_str());
    ++files;
  }
  if (code != 0 || files == 0) {
    std::fprintf(stderr, "pushscandemo: the job left no file\n");
    return 1;
  }
  return 0;
}
