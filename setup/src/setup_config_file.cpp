// SetupCFG.xml as a file: loading it from the program's folder and copying it for the uninstaller.
#include <vector>

#include "setup_config.h"
#include "system_queries.h"

namespace {

// Larger files are no configuration of ours.
constexpr LONGLONG kMaxConfigBytes = 16 * 1024 * 1024;

}  // namespace

bool LoadSetupConfigFile(LPCWSTR path) {
  static_cast<void>(LoadSetupConfigText(nullptr, 0));  // empties the document
  if (!path) return false;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size = {};
  std::vector<char> data;
  bool read = GetFileSizeEx(file, &size) && size.QuadPart <= kMaxConfigBytes;
  if (read) {
    data.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    read = data.empty() || (ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &got, nullptr) &&
                            got == data.size());
  }
  CloseHandle(file);
  return read && LoadSetupConfigText(data.data(), data.size());
}

void LoadSetupConfig() {
  WideString folder = RunningProgramFolder();
  if (folder.empty() || !LoadSetupConfigFile((folder + TEXT("\\SetupCFG.xml")).c_str())) {
    OutputDebugStringW(TEXT("XMLload fail"));
    ExitProcess(1);
  }
}

void CopySetupConfig() {
  WideString source = RunningProgramFolder() + TEXT("\\SetupCFG.xml");
  WideString system = SystemFolder();
  if (system.empty()) return;
  WideString uninstaller;
  GetCfgText(TEXT("/SERTUP_INFO/CreateFolder/uisname"), uninstaller);
  WideString destination =
      AppendCfgLevels(system, TEXT("/SERTUP_INFO/CreateFolder/Folder/Dir")) + TEXT("\\") + uninstaller +
      TEXT("\\SetupCFG.xml");
  if (!CopyFileW(source.c_str(), destination.c_str(), FALSE)) {
    CopyFileW(source.c_str(), destination.c_str(), FALSE);
    SetFileAttributesW(destination.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}
