// scanhub_settings.dat (read, replaced) and the settings dialog CScanManagerDlg.
#include "settings_dlg.h"

#include <cstring>

#include "error_dlg.h"
#include "htmlhelp.h"
#include "objbase.h"
#include "paths.h"
#include "shlobj.h"

namespace {

// Texts of the language library.
enum : UINT {
  kLabelText = 8006,
  kBrowseText = 8007,
  kOpenImageText = 8008,
  kHelpText = 8009,
  kCancelText = 8010,
  kOkText = 8011,
  kNoFolder = 8015,
  kBadFolder = 8016,
  kCannotSave = 8020,
  kCannotWrite = 8021,
  kTooLong = 8022,
};
constexpr UINT kIconId = 8006;
constexpr UINT kBrowseFlags = 0x1053;  // file-system folders, edit box, new style, computers
// The limit counts the trailing backslash. CanWriteInto adds at most 12 digits, "_99" and
// "temp.dat", 23 characters, so a probe name is at most 223 long and stays below MAX_PATH (260).
constexpr int kMaxFolder = 200;

// Other readers are let in, but the open fails while another handle holds the file for writing.
HANDLE OpenForRead(LPCWSTR path) {
  return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The folder with one trailing backslash.
CString WithBackslash(const CString &folder) {
  // "D:\Scans" becomes "D:\Scans\" and "C:\" stays as it is. The empty test comes first because
  // the index would otherwise be -1.
  CString s = folder;
  if (s.IsEmpty() || s[s.GetLength() - 1] != TEXT('\\')) s += TEXT('\\');
  return s;
}

// Creates and deletes a file of the probe's name in the folder. A file of that name that is
// already there is left alone and the next name tried.
BOOL CanWriteInto(const CString &folder) {
  // The name is made from the local time: on 5 March 2024 at 14:07:09 the first try is
  // "240305140709temp.dat", the second "240305140709_1temp.dat". The folder must already end in a
  // backslash, since the name is simply appended.
  SYSTEMTIME t;
  GetLocalTime(&t);
  for (int n = 0; n < 100; ++n) {
    CString name;
    name.Format(TEXT("%s%02d%02d%02d%02d%02d%02d"), folder.GetString(), t.wYear % 100, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond);
    if (n) name.AppendFormat(TEXT("_%d"), n);
    name += TEXT("temp.dat");
    // CREATE_NEW fails on an existing file instead of emptying it, so the delete below can only
    // hit a file made here.
    HANDLE h = CreateFileW(name, GENERIC_ALL, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      DeleteFileW(name);
      return TRUE;
    }
    // Only a taken name is worth another try; a failure such as denied access would be the same
    // for the next name.
    if (GetLastError() != ERROR_FILE_EXISTS) return FALSE;
  }
  return FALSE;
}

int CALLBACK BrowseCallback(HWND hwnd, UINT msg, LPARAM, LPARAM data) {
  // FALSE as wParam tells the shell that data is an item ID list, not a path string. OnBrowse
  // passes null when there is no folder to preselect.
  if (msg == BFFM_INITIALIZED && data) SendMessageW(hwnd, BFFM_SETSELECTIONW, FALSE, data);
  return 0;
}

}  // namespace

void DefaultScanhubSettings(ScanhubSettings *out) {
  // Clearing the whole struct first leaves the folder an empty, terminated string until the
  // default is written into it.
  std::memset(out, 0, sizeof *out);
  out->openImage = 0;
  out->openFolder = 1;
  GetDefaultSaveFolder(out->saveFolder);
}

BOOL ReadScanhubSettingsFile(LPCWSTR path, ScanhubSettings *out) {
  // The defaults go in first, so the early returns below still hand back a filled struct.
  DefaultScanhubSettings(out);
  if (!path || !path[0]) return FALSE;
  HANDLE h = OpenForRead(path);
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  unsigned char bytes[kScanhubSettingsSize] = {};
  // ReadFile may deliver less than asked, so the loop goes on until 528 bytes are in or a read
  // fails or brings nothing; what came before that is still used.
  DWORD got = 0, n = 0;
  while (got < sizeof bytes && ReadFile(h, bytes + got, sizeof bytes - got, &n, nullptr) && n) got += n;
  CloseHandle(h);
  // Four bytes, lowest first; any non-zero value counts as 1, so 00 01 00 00 (256) gives 1.
  auto flag = [&](int at) {
    return (bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24) != 0 ? 1 : 0;
  };
  // A short file keeps what it holds; the fields it lacks keep their defaults.
  if (got >= 4) out->openImage = flag(0);
  if (got >= 8) out->openFolder = flag(4);
  // A full file gives (528 - 8) / 2 = 260 characters, exactly the size of folder. An odd last byte
  // is dropped: 13 bytes give 2 characters.
  const DWORD chars = got > 8 ? (got - 8) / 2 : 0;
  WCHAR folder[260];
  for (DWORD i = 0; i < chars; ++i) {
    folder[i] = static_cast<WCHAR>(bytes[8 + 2 * i] | bytes[9 + 2 * i] << 8);
    if (folder[i] == 0) {
      // Only a whole, terminated folder replaces the default.
      std::memcpy(out->saveFolder, folder, (i + 1) * sizeof(WCHAR));
      break;
    }
  }
  // TRUE says only that the file could be opened; even an empty file gets here, with the defaults
  // in place.
  return TRUE;
}

BOOL WriteScanhubSettingsFile(LPCWSTR path, const ScanhubSettings &settings) {
  if (!path || !path[0]) return FALSE;
  unsigned char bytes[kScanhubSettingsSize] = {};
  const unsigned flags[2] = {settings.openImage ? 1u : 0u, settings.openFolder ? 1u : 0u};
  for (int f = 0; f < 2; ++f)
    for (int b = 0; b < 4; ++b) bytes[4 * f + b] = static_cast<unsigned char>(flags[f] >> (8 * b));
  // Stopping at 259 characters leaves the last two of the zeroed bytes untouched, so the folder in
  // the file is terminated even when the source fills its array.
  for (int i = 0; i < 259 && settings.saveFolder[i]; ++i) {
    bytes[8 + 2 * i] = static_cast<unsigned char>(settings.saveFolder[i] & 0xFF);
    bytes[9 + 2 * i] = static_cast<unsigned char>(settings.saveFolder[i] >> 8);
  }
  // The new contents go to a file of their own beside the old one, which they then replace.
  WCHAR folder[MAX_PATH], temp[MAX_PATH];
  // lstrcpyW does not check the size of its target, so the length test has to come before it.
  if (lstrlenW(path) >= MAX_PATH) return FALSE;
  lstrcpyW(folder, path);
  WCHAR *slash = nullptr;
  for (WCHAR *p = folder; *p; ++p)
    if (*p == u'\\') slash = p;
  if (!slash) return FALSE;
  // Keeps the folder part with its backslash. A temporary file in the same folder is on the same
  // volume, which the move needs because it is not allowed to copy.
  slash[1] = 0;
  // With 0 as its number this call also creates the empty file. The open below therefore finds it
  // there, and each later failure has to delete it.
  if (!GetTempFileNameW(folder, u"shs", 0, temp)) return FALSE;
  HANDLE h = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  BOOL ok = h != INVALID_HANDLE_VALUE;
  if (ok) {
    // The bytes are flushed before the move, so the old file is not replaced by one whose contents
    // are still in the cache.
    ok = WriteFile(h, bytes, sizeof bytes, &written, nullptr) && written == sizeof bytes && FlushFileBuffers(h);
    // The handle was opened without sharing; the move would fail while it is open.
    CloseHandle(h);
  }
  ok = ok && MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) {
    DeleteFileW(temp);
    OutputDebugStringW(u"Scanhub settings not written");
  }
  return ok;
}

void ReadScanhubSettings(ScanhubSettings *out) {
  WCHAR path[MAX_PATH];
  // An empty path makes the read below fail at once and give the defaults.
  if (!GetScanhubSettingsPath(path)) path[0] = 0;
  ReadScanhubSettingsFile(path, out);
}

// Walks the top-level windows and stops at the first that carries the property. OnInitDialog sets
// it and OnDestroy removes it, so a dialog is found only between the two.
HWND FindRunningSettingsDialog() {
  struct Search {
    HWND found = nullptr;
  } search;
  EnumWindows(
      [](HWND hwnd, LPARAM data) -> BOOL {
        if (!GetPropW(hwnd, SCANHUB_SETTINGS_PROP)) return TRUE;
        reinterpret_cast<Search *>(data)->found = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

BEGIN_MESSAGE_MAP(CScanManagerDlg, CDialog)
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_WM_DESTROY()
  ON_BN_CLICKED(IDC_BROWSE, &CScanManagerDlg::OnBrowse)
  ON_BN_CLICKED(IDC_HELP_BUTTON, &CScanManagerDlg::OnHelpButton)
END_MESSAGE_MAP()

CScanManagerDlg::CScanManagerDlg(CWnd *parent) : CDialog(IDD, parent) {
  m_hIcon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(kIconId));
}

// LoadIconW hands out a shared icon, so there is none to destroy here.
CScanManagerDlg::~CScanManagerDlg() {}

// Call it before the dialog opens: OnInitDialog looks up a path only when this one is empty, then
// loads from it. A longer path is cut to MAX_PATH - 1 characters.
void CScanManagerDlg::SetSettingsPath(LPCWSTR path) { lstrcpynW(m_settingsPath, path, MAX_PATH); }

// Runs in both directions: UpdateData(FALSE) fills the controls from the members, UpdateData(TRUE)
// the members from the controls. The first run also attaches the control members to their windows.
void CScanManagerDlg::DoDataExchange(CDataExchange *pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_FOLDER, m_editFolder);
  DDX_Control(pDX, IDC_LABEL, m_staticLabel);
  DDX_Control(pDX, IDC_BROWSE, m_btnBrowse);
  DDX_Control(pDX, IDC_OPEN_IMAGE, m_chkOpenImage);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Control(pDX, IDC_HELP_BUTTON, m_btnHelp);
  DDX_Text(pDX, IDC_FOLDER, m_strSaveFolder);
  DDX_Check(pDX, IDC_OPEN_IMAGE, m_bOpenImage);
  DDX_Check(pDX, IDC_OPEN_FOLDER, m_bOpenFolder);
}

BOOL CScanManagerDlg::OnInitDialog() {
  // Must come first: it runs DoDataExchange, and before that the control members used below have
  // no window.
  CDialog::OnInitDialog();
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  // The folder is chosen with the browse button only.
  m_editFolder.LimitText(kMaxFolder);
  m_editFolder.EnableWindow(FALSE);
  // When no path is found it stays empty: the dialog then shows the defaults, and OK ends in the
  // kCannotSave message because the write refuses an empty path.
  if (!m_settingsPath[0] && !GetScanhubSettingsPath(m_settingsPath)) m_settingsPath[0] = 0;
  LoadSettings();

  WCHAR ini[MAX_PATH] = {}, title[MAX_PATH] = {};
  if (GetIniFilePath(ini)) GetPrivateProfileStringW(GetLanguageName(), u"Push UI Title", u"", title, MAX_PATH, ini);
  SetWindowText(title);
  const std::pair<CWnd *, UINT> texts[] = {{&m_staticLabel, kLabelText}, {&m_btnBrowse, kBrowseText},
                                           {&m_chkOpenImage, kOpenImageText}, {&m_btnOK, kOkText},
                                           {&m_btnCancel, kCancelText}, {&m_btnHelp, kHelpText}};
  for (const auto &[control, id] : texts) {
    CString text;
    text.LoadString(id);
    control->SetWindowText(text);
  }
  // The dialog answers its help button itself, main window or not.
  m_btnHelp.ShowWindow(SW_SHOW);
  // A second start of the manager finds the dialog by this mark.
  SetPropW(m_hWnd, SCANHUB_SETTINGS_PROP, reinterpret_cast<HANDLE>(1));
  // TRUE leaves the first focus to the dialog manager; nothing above sets one.
  return TRUE;
}

// The property has to go while the window handle is still valid, hence before the base class call.
void CScanManagerDlg::OnDestroy() {
  RemovePropW(m_hWnd, SCANHUB_SETTINGS_PROP);
  CDialog::OnDestroy();
}

void CScanManagerDlg::LoadSettings() {
  ScanhubSettings s;
  // Opened for reading only: a read-only file still gives the user's choices. Defaults that
  // cannot be written now are written, or reported, at OK.
  if (!ReadScanhubSettingsFile(m_settingsPath, &s)) (void)WriteScanhubSettingsFile(m_settingsPath, s);
  m_bOpenImage = s.openImage;
  m_bOpenFolder = s.openFolder;
  m_strSaveFolder = s.saveFolder;
  // Without a window only the members are set. In OnInitDialog this call is needed, because the
  // base class has already filled the controls with the older values.
  if (m_hWnd) UpdateData(FALSE);
}

// Saves the members, not the controls, so UpdateData(TRUE) has to run first, as OnOK does.
BOOL CScanManagerDlg::SaveSettings() {
  ScanhubSettings s{};
  s.openImage = m_bOpenImage ? 1 : 0;
  s.openFolder = m_bOpenFolder ? 1 : 0;
  lstrcpynW(s.saveFolder, m_strSaveFolder.GetString(), 260);
  return WriteScanhubSettingsFile(m_settingsPath, s);
}

// Does not close the dialog. OnOK returns through it before reaching EndDialog, so the user can
// choose again.
void CScanManagerDlg::Refuse(UINT stringId) {
  ShowScanhubError(stringId, this);
  m_editFolder.SetFocus();
}

void CScanManagerDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  if (m_strSaveFolder.IsEmpty()) return Refuse(kNoFolder);
  // The tests use the form with the backslash, so "C:" means the root and not the drive's current
  // folder. What is saved is the text as chosen.
  const CString folder = WithBackslash(m_strSaveFolder);
  const DWORD attributes = GetFileAttributesW(folder);
  // Folders on network shares and relative folders are refused with missing ones.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) || folder[0] == TEXT('.') ||
      folder[0] == TEXT('\\'))
    return Refuse(kBadFolder);
  // The edit box limit holds only for typed text, not for a path set by OnBrowse, so the length is
  // tested here. With the added backslash a 199-character folder passes and one of 200 is refused.
  if (folder.GetLength() > kMaxFolder) return Refuse(kTooLong);
  if (!CanWriteInto(folder)) return Refuse(kCannotWrite);
  if (!SaveSettings()) return Refuse(kCannotSave);
  EndDialog(IDOK);
}

void CScanManagerDlg::OnBrowse() {
  UpdateData(TRUE);
  PIDLIST_ABSOLUTE current = nullptr;
  // A missing folder is not parsed; current then stays null and the browse dialog opens without a
  // preselection.
  if (!m_strSaveFolder.IsEmpty()) {
    const DWORD attributes = GetFileAttributesW(m_strSaveFolder);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      SHParseDisplayName(m_strSaveFolder, nullptr, &current, 0, nullptr);
  }
  WCHAR name[MAX_PATH] = {};
  BROWSEINFOW bi{};
  bi.hwndOwner = m_hWnd;
  bi.pszDisplayName = name;
  bi.ulFlags = kBrowseFlags;
  bi.lpfn = BrowseCallback;
  // Reaches BrowseCallback as its data, so the ID list must live until the browse call returns.
  bi.lParam = reinterpret_cast<LPARAM>(current);
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&bi);
  WCHAR path[MAX_PATH] = {};
  // Cancel gives null, and an item without a file-system path fails the conversion; in both cases
  // the old folder stays.
  if (chosen && SHGetPathFromIDListW(chosen, path)) {
    m_strSaveFolder = path;
    UpdateData(FALSE);
  }
  // The shell allocated both ID lists, and the caller has to free them.
  if (chosen) CoTaskMemFree(chosen);
  if (current) CoTaskMemFree(current);
}

void CScanManagerDlg::OnHelpButton() {
  WCHAR path[MAX_PATH];
  if (GetHelpFilePath(path)) HtmlHelpW(m_hWnd, path, HH_DISPLAY_TOPIC, 0);
}

void CScanManagerDlg::OnPaint() {
  if (!IsIconic()) {
    CDialog::OnPaint();
    return;
  }
  // Minimised, the window shows just its icon, so it is painted by hand.
  CPaintDC dc(this);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
  RECT rc;
  GetClientRect(&rc);
  // Centres the icon, rounding a half up: a client width of 37 and an icon of 32 give (37 - 32 +
  // 1) / 2 = 3.
  const int x = (rc.right - GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (rc.bottom - GetSystemMetrics(SM_CYICON) + 1) / 2;
  ::DrawIcon(dc.GetSafeHdc(), x, y, m_hIcon);
}

HCURSOR CScanManagerDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }
