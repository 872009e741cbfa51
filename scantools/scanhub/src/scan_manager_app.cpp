// The push-scan manager's application: start-up, the start modes, the push job and its end.
#include "scan_manager_app.h"

#include <cstdio>
#include <cstring>

#include "commctrl.h"
#include "error_dlg.h"
#include "gdiplus.h"
#include "objbase.h"
#include "paths.h"
#include "settings_dlg.h"
#include "shellapi.h"
#include "strsafe.h"

namespace {

// The INVALID_FILE_ATTRIBUTES test must come first: that value has every bit set, the directory
// bit included, so a missing folder would otherwise count as one.
bool FolderExists(LPCWSTR folder) {
  if (!folder || !folder[0]) return false;
  DWORD attributes = GetFileAttributesW(folder);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The format must take exactly one int. Text beyond 95 characters is cut, since snprintf keeps the
// terminator inside the buffer.
void Trace(const char *format, int value) {
  char line[96];
  std::snprintf(line, sizeof line, format, value);
  OutputDebugStringA(line);
}

LPCWSTR ExtensionOf(int saveType) {
  switch (saveType) {
    case SAVE_TYPE_TIFF: return TEXT("tif");
    case SAVE_TYPE_JPEG: return TEXT("jpg");
    default: return TEXT("pdf");
  }
}

// The job record the scan thread is started with.
ScanJobParam g_scanJobParam;

}  // namespace

CScanManagerApp::CScanManagerApp() = default;

CScanManagerApp::~CScanManagerApp() = default;

// Returning FALSE makes MFC skip its message loop and go straight to ExitInstance, so the whole
// job or dialog has to finish inside Dispatch. Without the language library nothing else is
// started.
BOOL CScanManagerApp::InitInstance() {
  CWinApp::InitInstance();
  if (!LoadResourceLibrary()) return FALSE;
  StartServices();
  Dispatch();
  return FALSE;
}

int CScanManagerApp::ExitInstance() {
  if (m_gdiplusToken) {
    GdiplusShutdown(m_gdiplusToken);
    m_gdiplusToken = 0;
  }
  // Undoes what is left of the COM count. When both initialisations succeed the count is 2: a job
  // mode takes it to 1 at the end of RunMode and this loop to 0, while settings mode leaves both
  // for here.
  while (m_nComStarted > 0) {
    CoUninitialize();
    --m_nComStarted;
  }
  if (m_hScanhubMutex) {
    CloseHandle(m_hScanhubMutex);
    m_hScanhubMutex = nullptr;
  }
  if (m_hResourceHandle) {
    // The program's own module becomes the resource handle again before the library is unloaded,
    // so that later resource lookups do not go to a module that is gone.
    if (AfxGetResourceHandle() == m_hResourceHandle) AfxSetResourceHandle(AfxGetInstanceHandle());
    FreeLibrary(m_hResourceHandle);
    m_hResourceHandle = nullptr;
  }
  return CWinApp::ExitInstance();
}

BOOL CScanManagerApp::LoadResourceLibrary() {
  WCHAR path[MAX_PATH];
  // The handle stays null both when no path can be built and when the load fails, so one test
  // covers the two cases.
  if (GetResourceDllPath(path)) m_hResourceHandle = LoadLibraryW(path);
  if (!m_hResourceHandle) {
    Trace("m_hResourceHandle =0 ;GetLastError:%d\n", static_cast<int>(GetLastError()));
    return FALSE;
  }
  AfxSetResourceHandle(m_hResourceHandle);
  return TRUE;
}

void CScanManagerApp::StartServices() {
  if (SUCCEEDED(CoInitialize(nullptr))) ++m_nComStarted;
  // A repeated initialisation with the same apartment type returns S_FALSE, which SUCCEEDED
  // accepts and which needs its own CoUninitialize. That is why each success is counted
  // separately.
  if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) ++m_nComStarted;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  RegisterForRestart();
  Gdiplus::GdiplusStartupInput input;
  // A token of 0 tells ExitInstance that there is no GDI+ session to shut down.
  if (GdiplusStartup(&m_gdiplusToken, &input, nullptr) != Gdiplus::Ok) m_gdiplusToken = 0;
  AfxEnableControlContainer();
}

void CScanManagerApp::RegisterForRestart() {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExW(&version)) return;
  if (version.dwMajorVersion <= 5 || version.dwMinorVersion != 0 || version.dwBuildNumber < 6000) return;
  HMODULE kernel = LoadLibraryW(TEXT("KERNEL32.DLL"));
  if (!kernel) return;
  typedef HRESULT(WINAPI * Register)(PCWSTR, DWORD);
  // The function is looked up at run time, so the program also starts where kernel32 does not
  // export it. FreeLibrary below balances the LoadLibraryW above.
  if (auto registerRestart = reinterpret_cast<Register>(GetProcAddress(kernel, "RegisterApplicationRestart")))
    if (SUCCEEDED(registerRestart(TEXT("/RESTART"), 0))) m_dwRestartRegistered = GetTickCount();
  FreeLibrary(kernel);
}

void CScanManagerApp::Dispatch() {
  int argc = 0;
  LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) {
    Trace("CommandLineToArgvW fail:%d\n", static_cast<int>(GetLastError()));
    return;
  }
  ScanhubStart start;
  ScanhubStartMode mode = ParseScanhubCommandLine(argc, argv, g_bIsPlatformC, &start);
  // CommandLineToArgvW returns one block that the caller frees. It can go before the mode runs
  // because ScanhubStart holds its path and command in its own arrays, not as pointers into argv.
  LocalFree(argv);
  RunMode(mode, start);
}

void CScanManagerApp::RunMode(ScanhubStartMode mode, const ScanhubStart &start) {
  switch (mode) {
    case SCANHUB_REGISTER:
      RegisterBtnlink();
      break;
    case SCANHUB_UNREGISTER:
      UnregisterBtnlink();
      break;
    case SCANHUB_STI_LAUNCH:
      HandleStiLaunch();
      break;
    case SCANHUB_PUSH_PARAM:
      HandlePushParam(start);
      break;
    case SCANHUB_REFUSED:
      OutputDebugStringA("Scanhub: command line refused\n");
      break;
    default:
      RunSettingsMode();
      // Settings mode returns before the COM release below; ExitInstance does it for that mode.
      return;
  }
  if (m_nComStarted > 0) {
    CoUninitialize();
    --m_nComStarted;
  }
}

void CScanManagerApp::HandleStiLaunch() {
  ScanhubStart start;
  if (!ReadStiLaunchCommand(g_bIsPlatformC, &start)) return;
  m_scanUtility.Load();
  // Without the wait the application would go on to its end, and the destructor of m_scanUtility
  // would cancel the scan that has just started. The driver is loaded first because the scan
  // thread opens the device through it.
  if (StartScanJob(start.devicePath, start.command, start.commandLength)) WaitForScanJob();
}

void CScanManagerApp::HandlePushParam(const ScanhubStart &start) {
  // Each byte takes at most three characters ("ff "), so eight bytes fill 24 of the 26. The
  // newline then lands at index 24 at the latest, and the zero-filled array still ends the string
  // at index 25.
  char line[CMD_LINE_C * 3 + 2] = {};
  size_t used = 0;
  for (size_t i = 0; i < start.commandLength && i < CMD_LINE_C; ++i)
    used += std::snprintf(line + used, sizeof line - used, "%x ", start.command[i]);
  line[used] = '\n';
  OutputDebugStringA(line);
  m_scanUtility.Load();
  WCHAR devicePath[MAX_PATH];
  std::memcpy(devicePath, start.devicePath, sizeof devicePath);
  devicePath[MAX_PATH - 1] = 0;
  if (StartScanJob(devicePath, start.command, start.commandLength)) WaitForScanJob();
}

void CScanManagerApp::UpdateScanhubSettings() {
  ScanhubSettings settings;
  ReadScanhubSettings(&settings);
  m_nOpenImage = settings.openImage;
  m_nOpenFolder = settings.openFolder;
  std::memcpy(m_szSaveFolder, settings.saveFolder, sizeof m_szSaveFolder);
  // Forces an end inside the array, so a folder that fills the whole record loses its last
  // character instead of running on into the next member.
  m_szSaveFolder[MAX_PATH - 1] = 0;
}

// Fills the members that the transfer callback reads on the scan thread, then starts that thread.
// They are read there without a lock, so each must be set before StartScanThread. A missing save
// folder is reported as -51, whereas a refused command or device path ends the job without a
// dialog.
BOOL CScanManagerApp::StartScanJob(LPCWSTR devicePath, const BYTE *command, size_t length) {
  ScanJobParam &job = g_scanJobParam;
  std::memset(&job, 0, sizeof job);
  if (!devicePath) return FALSE;
  // A path whose ANSI form does not fit is refused rather than cut into another path.
  if (!WideCharToMultiByte(CP_ACP, 0, devicePath, -1, job.devicePath, MAX_PATH, nullptr, nullptr)) {
    OutputDebugStringA("StartScanJob: device path does not fit\n");
    return FALSE;
  }
  UpdateScanhubSettings();
  if (!FolderExists(m_szSaveFolder)) {
    ShowError(-51);
    return FALSE;
  }
  PushJobChoice choice{};
  if (!DecodePushCommand(command, length, g_bIsPlatformC, &job, &choice)) return FALSE;
  m_nResolution = choice.resolution;
  m_nColorMode = choice.colorMode;
  m_nSaveType = choice.saveType;
  m_bMultiPage = choice.multiPage;
  m_nPageWidth = choice.pageWidth;
  m_nPageHeight = choice.pageHeight;
  // Set after the decoding, so that 127 replaces the threshold DecodePushCommand put in the job.
  job.threshold = 127;
  job.callback = this;
  std::memcpy(job.saveFolder, m_szSaveFolder, sizeof job.saveFolder);
  return m_scanUtility.StartScanThread(&job);
}

// The wait dispatches no messages, so a window owned by the main thread would not respond while a
// job runs.
void CScanManagerApp::WaitForScanJob() { m_scanUtility.WaitForScanThread(INFINITE); }

void CScanManagerApp::RunSettingsMode() {
  m_hScanhubMutex = CreateMutexW(nullptr, TRUE, SCANHUB_MUTEX_NAME);
  // CreateMutexW also returns a valid handle when the name exists, so only the last error tells
  // the two cases apart, and it must be read before another call changes it. The handle stays open
  // until ExitInstance, which keeps the name taken while the dialog is up. If no mutex can be
  // made, the dialog opens anyway.
  if (m_hScanhubMutex && GetLastError() == ERROR_ALREADY_EXISTS) {
    // The running dialog is found by its mark, whatever title the profile gave it.
    if (HWND running = FindRunningSettingsDialog()) {
      // When the running dialog has a message box or child dialog open, that popup must get the
      // focus, as its disabled owner could not take input.
      HWND popup = GetLastActivePopup(running);
      if (IsIconic(running)) ShowWindow(running, SW_RESTORE);
      SetForegroundWindow(popup ? popup : running);
    }
    return;
  }
  CScanManagerDlg dialog;
  m_pMainWnd = &dialog;
  dialog.DoModal();
  // The dialog is a local object. MFC destroys a main window still set after InitInstance returns
  // FALSE, so the pointer must not outlive it.
  m_pMainWnd = nullptr;
}

// Called on the scan thread. The return value goes back to the page loop, where anything but 0
// ends the job.
int CScanManagerApp::TransferCallback(void *reserved, TransferCallbackMessage *message) {
  if (!message) return -1;
  switch (message->type) {
    case TRANSFER_MSG_END_OF_STREAM:
      return OnEndOfStream(reserved, message);
    case TRANSFER_MSG_END_OF_TRANSFER:
      return OnEndOfTransfer(reserved, message);
    default:
      return CTransferCallbackEx::TransferCallback(reserved, message);
  }
}

int CScanManagerApp::OnEndOfStream(void *reserved, TransferCallbackMessage *message) {
  if (!IsJobGoingOn()) return 0;  // cancelled: the page is not saved
  // Puts the code in the message and passes it to the general half, whose answer decides whether
  // the scan goes on. A page that merely fails to save does not come this way: it is dropped and 0
  // lets the next page follow.
  auto fail = [&](int code) {
    message->status = code;
    return CTransferCallbackEx::TransferCallback(reserved, message);
  };
  if (!FolderExists(m_szSaveFolder)) return fail(-51);
  WCHAR path[MAX_PATH];
  if (GetFilePathForScanhub(path) != 1) return fail(-55);
  int saveType = m_nSaveType;
  if (IsMultiPagePdf()) {
    // The PDF's name is taken at the end; this one only proved the folder takes new files.
    DeleteFileW(path);
    if (!MakePageTempFile(path)) return fail(-1);
    saveType = SAVE_TYPE_JPEG;
  }
  if (SaveImageStream(m_pStream, path, saveType) == 0) {
    // Pages are appended in scan order, and AssemblePdf hands the list on in that order.
    m_lstScanFile.emplace_back(path);
  } else {
    DeleteFileW(path);  // the page is left out; no empty file keeps its name
    OutputDebugStringA("SaveImageStream fail\n");
  }
  return 0;
}

BOOL CScanManagerApp::MakePageTempFile(LPWSTR out) {
  WCHAR folder[MAX_PATH];
  DWORD n = GetTempPathW(MAX_PATH, folder);
  // GetTempPathW returns 0 on failure and the size it needs when the buffer is too small; in both
  // cases the folder text cannot be used.
  if (n == 0 || n >= MAX_PATH) return FALSE;
  // A name of its own, made by creating the file: two managers never write one page file.
  return GetTempFileNameW(folder, TEXT("Jpg"), 0, out) != 0;
}

int CScanManagerApp::OnEndOfTransfer(void *reserved, TransferCallbackMessage *message) {
  // A cancelled job that already has pages goes on: they are still joined or opened. Only one
  // without pages ends here.
  if (!IsJobGoingOn() && m_lstScanFile.empty()) return CTransferCallbackEx::TransferCallback(reserved, message);
  if (IsMultiPagePdf()) {
    if (m_lstScanFile.empty()) return CTransferCallbackEx::TransferCallback(reserved, message);
    // AssemblePdf has already told the user and opened the folder if asked, so neither OpenResults
    // nor the general half follows.
    if (!AssemblePdf()) return 0;
  }
  if (!m_lstScanFile.empty()) OpenResults();
  return CTransferCallbackEx::TransferCallback(reserved, message);
}

// Opens the folder of |file|: its name up to and including the last backslash, the whole name
// when it has none.
void CScanManagerApp::OpenFolderOf(const std::basic_string<WCHAR> &file) {
  std::basic_string<WCHAR> folder = file;
  size_t slash = folder.find_last_of(u'\\');
  // The backslash is kept so that a file in a drive's root gives "C:\" and not "C:", which means
  // the current folder of that drive.
  if (slash != std::basic_string<WCHAR>::npos) folder.resize(slash + 1);
  ShellExecuteW(nullptr, TEXT("open"), folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

BOOL CScanManagerApp::AssemblePdf() {
  WCHAR output[MAX_PATH] = {};
  if (FolderExists(m_szSaveFolder) && GetFilePathForScanhub(output, TEXT("pdf")) != 1) output[0] = 0;
  // Offers a claimed name in the save folder for a page that has to be kept. The extension is
  // given outright, because the save type is PDF here and the short form would make a ".pdf" name.
  auto keepName = [this](std::basic_string<WCHAR> *name) {
    WCHAR path[MAX_PATH];
    if (GetFilePathForScanhub(path, TEXT("jpg")) != 1) return false;
    name->assign(path);
    return true;
  };
  if (CreatePdfFromJpg(&m_lstScanFile, output, m_nResolution, keepName) == 0) return TRUE;
  OutputDebugStringA("CreatePdfFromJpg fail\n");
  // The pages stay as JPEG files (in the save folder where it takes them): the user is told, and
  // their folder opens when the settings ask for the folder.
  ShowMessage(IDS_PAGES_KEPT, 8019);
  if (m_nOpenFolder && !m_lstScanFile.empty()) OpenFolderOf(m_lstScanFile.front());
  return FALSE;
}

void CScanManagerApp::OpenResults() {
  // Three single JPEG pages, for example, open no image, only their folder if that is set. The
  // list must not be empty, as front() is used below.
  if (m_nOpenImage && m_lstScanFile.size() == 1) {
    CMsgDlg owner;
    BOOL created = owner.Create();
    // The window is shown with no size, which gives the shell an owner at the top of the window
    // order without anything to see.
    if (created) ::SetWindowPos(owner.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.hwnd = created ? owner.m_hWnd : nullptr;
    info.lpFile = m_lstScanFile.front().c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) Trace("ShellExecuteEx fail:%d\n", static_cast<int>(GetLastError()));
    if (created) owner.DestroyWindow();
  }
  if (m_nOpenFolder) OpenFolderOf(m_lstScanFile.front());
}

void CScanManagerApp::ShowMessage(UINT id, UINT fallback) {
  ReleaseProgressDlg();
  CString text;
  if (text.LoadString(id))
    ShowScanhubErrorText(text.GetString());
  else
    RunErrorDialog(fallback);
}

int CScanManagerApp::GetFilePathForScanhub(LPWSTR out) { return GetFilePathForScanhub(out, ExtensionOf(m_nSaveType)); }

// The buffer must hold MAX_PATH characters, because the whole array is copied on success. On
// failure it holds an empty string.
int CScanManagerApp::GetFilePathForScanhub(LPWSTR out, LPCWSTR extension) {
  out[0] = 0;
  WCHAR folder[MAX_PATH];
  if (FAILED(StringCchCopyW(folder, MAX_PATH, m_szSaveFolder)) || !folder[0]) return -55;
  size_t length = 0;
  while (folder[length]) ++length;
  // A root such as "D:\" already ends in a backslash; "D:\Scans" gets one. Indexing length - 1
  // relies on the empty folder having been refused above.
  if (folder[length - 1] != u'\\' && FAILED(StringCchCatW(folder, MAX_PATH, TEXT("\\")))) return -55;
  SYSTEMTIME now;
  GetLocalTime(&now);
  WCHAR base[32];
  StringCchPrintfW(base, 32, TEXT("img-%02d%02d%02d%02d%02d%02d"), now.wYear % 100, now.wMonth, now.wDay, now.wHour,
                   now.wMinute, now.wSecond);
  for (int n = 1; n <= 998; ++n) {
    WCHAR path[MAX_PATH];
    if (FAILED(StringCchPrintfW(path, MAX_PATH, TEXT("%s%s-%03d.%s"), folder, base, n, extension))) return -55;
    // Creating the file claims the name: a second manager in the same second takes the next.
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      std::memcpy(out, path, sizeof path);
      return 1;
    }
    DWORD error = GetLastError();
    // Only a taken name is worth another number: after "-001" comes "-002", up to "-998". Any
    // other error, such as a denied folder, would come back for each number, so it ends the search
    // at once.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      Trace("Could not open file (error %d)\n", static_cast<int>(error));
      return -55;
    }
  }
  return -55;
}
