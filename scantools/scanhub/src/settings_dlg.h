// The push-scan manager's settings: the file scanhub_settings.dat (two flags and the save folder)
// and the dialog that edits it.
#pragma once

#include "afxwin.h"
#include "windows.h"

// scanhub_settings.dat: 528 bytes, little-endian, no header.
struct ScanhubSettings {
  int openImage;             // 0 or 1
  int openFolder;            // 0 or 1
  WCHAR saveFolder[260];     // NUL-terminated
};
static_assert(sizeof(ScanhubSettings) == 528, "settings file layout");

enum { kScanhubSettingsSize = 528 };

// The defaults: open image 0, open folder 1, the default picture folder.
void DefaultScanhubSettings(ScanhubSettings *out);
// Reads the file at path (for reading only). FALSE and the defaults when it cannot be opened. A
// file shorter than 528 bytes keeps the fields it holds whole and the defaults for the rest; a
// folder whose terminating NUL is not in the file gives the default folder.
BOOL ReadScanhubSettingsFile(LPCWSTR path, ScanhubSettings *out);
// Writes the 528 bytes to a temporary file beside path and moves it over path, so a failed
// write leaves the old file whole. FALSE when the file could not be replaced.
[[nodiscard]] BOOL WriteScanhubSettingsFile(LPCWSTR path, const ScanhubSettings &settings);
// For a job: the settings of the user's file, the defaults when it is missing; never writes.
void ReadScanhubSettings(ScanhubSettings *out);

// The window property the settings dialog carries, so a second start finds it.
#define SCANHUB_SETTINGS_PROP u"ScanhubSettingsDialog"
// The running settings dialog of this desktop, or null.
HWND FindRunningSettingsDialog();

class CScanManagerDlg : public CDialog {
 public:
  enum {
    IDD = 8000,
    IDC_LABEL = 8000,
    IDC_FOLDER = 8001,
    IDC_BROWSE = 8002,
    IDC_OPEN_IMAGE = 8004,
    IDC_OPEN_FOLDER = 8008,
    IDC_HELP_BUTTON = 57670,
  };
  explicit CScanManagerDlg(CWnd *parent = nullptr);
  ~CScanManagerDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  // The settings file the dialog reads and writes; GetScanhubSettingsPath unless set.
  void SetSettingsPath(LPCWSTR path);
  void LoadSettings();
  // FALSE when the file could not be written (the user is told).
  [[nodiscard]] BOOL SaveSettings();

  HICON m_hIcon = nullptr;
  CString m_strSaveFolder;
  BOOL m_bOpenImage = FALSE;
  BOOL m_bOpenFolder = TRUE;
  CEdit m_editFolder;
  CStatic m_staticLabel;
  CButton m_btnBrowse;
  CButton m_chkOpenImage;
  CButton m_btnOK;
  CButton m_btnCancel;
  CButton m_btnHelp;

 protected:
  void DoDataExchange(CDataExchange *pDX) override;
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnBrowse();
  void OnHelpButton();
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  // The error dialog with string id, focus back to the folder box.
  void Refuse(UINT stringId);
  WCHAR m_settingsPath[MAX_PATH] = {};
};
