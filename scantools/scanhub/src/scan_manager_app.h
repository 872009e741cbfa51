// The push-scan manager's application: the start modes of its command line, the push job it runs,
// and the job's half of the transfer callback (saving the pages, the end of the job).
#pragma once

#include <string>
#include <vector>

#include "afxwin.h"
#include "page_writers.h"
#include "push_command.h"
#include "scan_utility.h"
#include "start_modes.h"
#include "transfer_callback_ex.h"
#include "windows.h"

// "Local\ZVR7T30_SCANMANAGER": one settings dialog per logon session.
#define SCANHUB_MUTEX_NAME TEXT("Local\\ZVR7T30_SCANMANAGER")

// The multi-page assembly failed and the pages were kept as JPEG files (the language library may
// lack it: the disk-space text stands in then).
#define IDS_PAGES_KEPT 8027

class CScanManagerApp : public CWinApp, public CTransferCallbackEx {
 public:
  CScanManagerApp();
  ~CScanManagerApp() override;

  // Start-up in order: the language library (or the end at once), COM, common controls, restart
  // registration, GDI+, then the job the command line asks for. Always FALSE: one job per process.
  BOOL InitInstance() override;
  int ExitInstance() override;

  // The language library of the own folder becomes the resource handle; FALSE (with the
  // diagnostic) when it cannot be loaded.
  BOOL LoadResourceLibrary();
  // COM for this thread, common controls, restart registration, GDI+ and the control container.
  void StartServices();
  void RegisterForRestart();
  // Splits the process's command line and runs the mode it names.
  void Dispatch();
  void RunMode(ScanhubStartMode mode, const ScanhubStart &start);

  void HandleStiLaunch();
  void HandlePushParam(const ScanhubStart &start);
  // Decodes the command into the job and starts the scan thread; FALSE when refused (the caller
  // ends the process).
  BOOL StartScanJob(LPCWSTR devicePath, const BYTE *command, size_t length);
  // Waits for the scan thread of a started job.
  void WaitForScanJob();
  // The save folder and the open flags of the user's settings, for a job; never writes.
  void UpdateScanhubSettings();
  void RunSettingsMode();

  // Saves each finished page and ends the job; other messages go to the general half.
  int TransferCallback(void *reserved, TransferCallbackMessage *message) override;

  // A new name in the save folder, "img-YYMMDDhhmmss-NNN.<ext>", claimed by creating the file
  // (empty) exclusively, so two managers never share one: 1, or -55 when no name can be had.
  int GetFilePathForScanhub(LPWSTR out);
  int GetFilePathForScanhub(LPWSTR out, LPCWSTR extension);

  ULONG_PTR m_gdiplusToken = 0;
  HANDLE m_hScanhubMutex = nullptr;
  WCHAR m_szSaveFolder[MAX_PATH] = {};
  ScanFileList m_lstScanFile;
  int m_nOpenImage = 0;
  int m_nOpenFolder = 1;
  int m_nSaveType = SAVE_TYPE_PDF;
  int m_nResolution = 0;
  int m_nColorMode = 0;
  int m_bMultiPage = 0;
  HINSTANCE m_hResourceHandle = nullptr;
  int m_nPageWidth = 0;
  int m_nPageHeight = 0;
  DWORD m_dwRestartRegistered = 0;  // tick count of a successful restart registration
  // Last, so it goes first: its destructor stops a scan thread that still runs before the
  // members that thread's notifications use are gone.
  CScanUtility m_scanUtility;

 protected:
  int OnEndOfStream(void *reserved, TransferCallbackMessage *message);
  int OnEndOfTransfer(void *reserved, TransferCallbackMessage *message);
  // Joins the pages of a multi-page PDF job; FALSE (the user told) when it failed.
  BOOL AssemblePdf();
  // Opens the single file, then the first file's folder, as the settings ask.
  void OpenResults();
  void OpenFolderOf(const std::basic_string<WCHAR> &file);
  // A temporary JPEG name of the user's temporary folder for a page of a multi-page PDF job.
  BOOL MakePageTempFile(LPWSTR out);
  // The error dialog with a text of the language library (|fallback| when it lacks |id|).
  virtual void ShowMessage(UINT id, UINT fallback);

 private:
  bool IsMultiPagePdf() const { return m_nSaveType == SAVE_TYPE_PDF && m_bMultiPage; }
  int m_nComStarted = 0;  // COM initialisations to undo
};
