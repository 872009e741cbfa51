// GetOpenFileNameW and GetSaveFileNameW: the folder shown with an Up button, the list of its
// folders and of the files the chosen filter matches, the name edit, the filter combo box and
// the read-only box; the name's checks (path and file must exist, overwrite prompt) and the
// result written back into the caller's OPENFILENAMEW.
#include <algorithm>

#include "comdlg_private.h"

namespace comdlg {
namespace {

constexpr int kMargin = 8;
constexpr int kWidth = 430;
constexpr int kRow = 23;
constexpr int kLabel = 80;
constexpr int kListHeight = 190;
constexpr int kButtonWidth = 75;

struct FileDialog {
  OPENFILENAMEW *ofn;
  bool save;
  std::u16string folder;
  std::vector<std::pair<std::u16string, std::u16string>> filters;
  int filterIndex = 1;           // 1-based; 0 when there are no filters
  std::u16string typedPattern;   // a pattern typed into the name edit replaces the filter's
  std::u16string initialName;
  std::u16string chosen;         // the accepted path
  bool readOnly = false;
  HWND hwnd = nullptr;
};

bool HasBadCharacters(const std::u16string &name) { return name.find_first_of(u"<>|\"") != std::u16string::npos; }
bool HasWildcards(const std::u16string &name) { return name.find_first_of(u"*?") != std::u16string::npos; }

std::vector<std::pair<std::u16string, std::u16string>> ParseFilters(LPCWSTR f) {
  std::vector<std::pair<std::u16string, std::u16string>> out;
  if (!f) return out;
  while (*f) {
    std::u16string description = f;
    f += description.size() + 1;
    if (!*f) break;  // a description without patterns ends the list
    std::u16string patterns = f;
    f += patterns.size() + 1;
    out.emplace_back(description, patterns);
  }
  return out;
}

std::u16string Patterns(const FileDialog &d) {
  if (!d.typedPattern.empty()) return d.typedPattern;
  if (d.filterIndex >= 1 && d.filterIndex <= static_cast<int>(d.filters.size()))
    return d.filters[static_cast<size_t>(d.filterIndex - 1)].second;
  return u"*.*";
}

void Fill(FileDialog &d) {
  SetDlgItemTextW(d.hwnd, stc1, d.folder.c_str());
  HWND list = GetDlgItem(d.hwnd, lst1);
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const FolderEntry &e : ListFolder(d.folder, false, Patterns(d))) {
    std::u16string shown = e.folder ? u"[" + e.name + u"]" : e.name;
    LRESULT i = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(i), e.folder ? 1 : 0);
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  EnableWindow(GetDlgItem(d.hwnd, psh1), !ParentFolder(d.folder).empty());
}

void Navigate(FileDialog &d, const std::u16string &folder) {
  d.folder = folder;
  Fill(d);
}

// The list entry |index| as a name and whether it is a folder.
std::pair<std::u16string, bool> Entry(FileDialog &d, int index) {
  HWND list = GetDlgItem(d.hwnd, lst1);
  LRESULT n = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n == LB_ERR) return {u"", false};
  std::u16string text(static_cast<size_t>(n) + 1, u'\0');
  SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(n));
  bool folder = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0) == 1;
  if (folder && text.size() >= 2) text = text.substr(1, text.size() - 2);
  return {text, folder};
}

std::u16string Caption(const FileDialog &d) {
  if (d.ofn->lpstrTitle && *d.ofn->lpstrTitle) return d.ofn->lpstrTitle;
  return d.save ? u"Save As" : u"Open";
}

int Warn(FileDialog &d, const std::u16string &text, UINT type) {
  return MessageBoxW(d.hwnd, text.c_str(), Caption(d).c_str(), type);
}

bool HasExtension(const std::u16string &name) {
  size_t dot = name.find_last_of(u'.');
  return dot != std::u16string::npos && dot > 0;
}

// The name edit's text taken as the user's choice: a pattern filters the list, a folder is
// entered, a file name is checked and, when it passes, accepted.
void Accept(FileDialog &d) {
  std::u16string text = WindowText(GetDlgItem(d.hwnd, edt1));
  text.erase(0, text.find_first_not_of(u' '));
  text.erase(text.find_last_not_of(u' ') + 1);
  if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') text = text.substr(1, text.size() - 2);
  if (text.empty()) {
    // Enter on a folder of the list opens it.
    int sel = static_cast<int>(SendDlgItemMessageW(d.hwnd, lst1, LB_GETCURSEL, 0, 0));
    if (sel >= 0) {
      auto [name, folder] = Entry(d, sel);
      if (folder) Navigate(d, JoinPath(d.folder, name));
    }
    return;
  }
  if (HasWildcards(text) && text.find(u'\\') == std::u16string::npos) {
    d.typedPattern = text;
    Fill(d);
    return;
  }
  if (HasBadCharacters(text)) {
    Warn(d, text + u"\nThe file name is not valid.", MB_OK | MB_ICONWARNING);
    return;
  }
  std::u16string path = ResolvePath(d.folder, text);
  if (path.empty()) {
    Warn(d, text + u"\nThe file name is not valid.", MB_OK | MB_ICONWARNING);
    return;
  }
  if (IsFolder(path)) {
    SetDlgItemTextW(d.hwnd, edt1, u"");
    Navigate(d, path);
    return;
  }
  DWORD flags = d.ofn->Flags;
  std::u16string leaf = LeafName(path);
  if (d.ofn->lpstrDefExt && *d.ofn->lpstrDefExt && !HasExtension(leaf) && leaf.back() != u'.') {
    path += u"." + std::u16string(d.ofn->lpstrDefExt);
    leaf = LeafName(path);
  }
  if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsFolder(ParentFolder(path))) {
    Warn(d, path + u"\nThe folder does not exist.\nCheck the path and try again.", MB_OK | MB_ICONWARNING);
    return;
  }
  bool exists = IsFile(path);
  if (!d.save && (flags & OFN_FILEMUSTEXIST) && !exists) {
    Warn(d, leaf + u"\nFile not found.\nCheck the file name and try again.", MB_OK | MB_ICONWARNING);
    return;
  }
  if (!d.save && (flags & OFN_CREATEPROMPT) && !exists &&
      Warn(d, leaf + u"\nThis file does not exist.\nDo you want to create it?", MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  if (d.save && (flags & OFN_OVERWRITEPROMPT) && exists &&
      Warn(d, leaf + u" already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
    return;
  d.chosen = path;
  d.readOnly = IsDlgButtonChecked(d.hwnd, chx1) == BST_CHECKED;
  EndDialog(d.hwnd, IDOK);
}

void Layout(FileDialog &d) {
  HWND h = d.hwnd;
  int x = kMargin, y = kMargin;
  int right = kWidth - kMargin;
  AddControl(h, u"Static", u"Look in:", SS_LEFT, stc4, x, y + 3, kLabel, 16);
  AddControl(h, u"Static", u"", SS_LEFT | SS_PATHELLIPSIS | SS_SUNKEN, stc1, x + kLabel, y, right - x - kLabel - 60, 21);
  AddControl(h, u"Button", u"Up", BS_PUSHBUTTON | WS_TABSTOP, psh1, right - 52, y, 52, 21);
  y += kRow + 4;
  AddControl(h, u"ListBox", nullptr, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, lst1, x, y,
             right - x, kListHeight, WS_EX_CLIENTEDGE);
  y += kListHeight + 8;
  int fieldW = right - x - kLabel - kButtonWidth - 8;
  AddControl(h, u"Static", u"File &name:", SS_LEFT, stc3, x, y + 3, kLabel, 16);
  HWND edit = AddControl(h, u"Edit", d.initialName.c_str(), ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, edt1, x + kLabel, y,
                         fieldW, 21, WS_EX_CLIENTEDGE);
  SendMessageW(edit, EM_LIMITTEXT, d.ofn->nMaxFile ? d.ofn->nMaxFile - 1 : 0, 0);
  AddControl(h, u"Button", d.save ? u"&Save" : u"&Open", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, right - kButtonWidth, y,
             kButtonWidth, 23);
  y += kRow + 4;
  AddControl(h, u"Static", d.save ? u"Save as &type:" : u"Files of &type:", SS_LEFT, stc2, x, y + 3, kLabel, 16);
  HWND combo = AddControl(h, u"ComboBox", nullptr, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, cmb1, x + kLabel, y,
                          fieldW, 150);
  for (const auto &f : d.filters) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.first.c_str()));
  if (d.filterIndex > 0) SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(d.filterIndex - 1), 0);
  EnableWindow(combo, !d.filters.empty());
  AddControl(h, u"Button", u"Cancel", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, right - kButtonWidth, y, kButtonWidth, 23);
  y += kRow + 4;
  if (!(d.ofn->Flags & OFN_HIDEREADONLY)) {
    HWND box = AddControl(h, u"Button", u"Open as &read-only", BS_AUTOCHECKBOX | WS_TABSTOP, chx1, x + kLabel, y,
                          fieldW, 18);
    if (d.ofn->Flags & OFN_READONLY) SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
    y += 22;
  }
  SizeDialog(h, kWidth, y + kMargin - 4);
  Fill(d);
  SetFocus(edit);
}

winplat::CommonDialogShown Describe(FileDialog &d) {
  winplat::CommonDialogShown shown = Shown(d.save ? winplat::CommonDialogKind::kSaveFile : winplat::CommonDialogKind::kOpenFile,
                                           d.hwnd, d.ofn->hwndOwner, d.ofn->Flags);
  shown.folder = d.folder;
  shown.fileName = WindowText(GetDlgItem(d.hwnd, edt1));
  shown.filters = d.filters;
  shown.filterIndex = d.filterIndex;
  if (d.ofn->lpstrDefExt) shown.defaultExtension = d.ofn->lpstrDefExt;
  return shown;
}

INT_PTR CALLBACK FileDialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto *d = reinterpret_cast<FileDialog *>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (msg == WM_INITDIALOG) {
    d = reinterpret_cast<FileDialog *>(lp);
    d->hwnd = hwnd;
    SetWindowLongPtrW(hwnd, DWLP_USER, lp);
    Layout(*d);
    PostMessageW(hwnd, kAnswerMessage, 0, 0);
    return FALSE;
  }
  if (!d) return FALSE;
  switch (msg) {
    case kAnswerMessage:
      RunAnswerStep(hwnd, Describe(*d), [&](const winplat::CommonDialogAnswer &a) {
        SetDlgItemTextW(hwnd, edt1, a.path.c_str());
        return true;
      });
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK: Accept(*d); return TRUE;
        case IDCANCEL: EndDialog(hwnd, IDCANCEL); return TRUE;
        case psh1: {
          std::u16string up = ParentFolder(d->folder);
          if (!up.empty()) Navigate(*d, up);
          return TRUE;
        }
        case lst1: {
          int sel = static_cast<int>(SendDlgItemMessageW(hwnd, lst1, LB_GETCURSEL, 0, 0));
          if (sel < 0) return TRUE;
          auto [name, folder] = Entry(*d, sel);
          if (HIWORD(wp) == LBN_SELCHANGE && !folder) SetDlgItemTextW(hwnd, edt1, name.c_str());
          if (HIWORD(wp) == LBN_DBLCLK) {
            if (folder) Navigate(*d, JoinPath(d->folder, name));
            else Accept(*d);
          }
          return TRUE;
        }
        case cmb1:
          if (HIWORD(wp) == CBN_SELCHANGE) {
            d->filterIndex = static_cast<int>(SendDlgItemMessageW(hwnd, cmb1, CB_GETCURSEL, 0, 0)) + 1;
            d->typedPattern.clear();
            Fill(*d);
          }
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// Where the dialog starts: the folder of lpstrFile's name when it has one, else lpstrInitialDir,
// else the current directory.
void Start(FileDialog &d) {
  std::u16string name = d.initialName;
  size_t cut = name.find_last_of(u'\\');
  if (cut != std::u16string::npos) {
    std::u16string folder = ResolvePath(u"", name.substr(0, cut + 1));
    if (IsFolder(folder)) {
      d.folder = folder;
      d.initialName = name.substr(cut + 1);
      return;
    }
  }
  if (d.ofn->lpstrInitialDir && *d.ofn->lpstrInitialDir) {
    std::u16string folder = ResolvePath(u"", d.ofn->lpstrInitialDir);
    if (IsFolder(folder)) {
      d.folder = folder;
      return;
    }
  }
  WCHAR current[MAX_PATH];
  DWORD n = GetCurrentDirectoryW(MAX_PATH, current);
  d.folder = n && n < MAX_PATH ? ResolvePath(u"", std::u16string(current, n)) : u"C:\\";
  if (!IsFolder(d.folder)) d.folder = u"C:\\";
}

// The chosen path into the caller's structure.
BOOL Deliver(FileDialog &d) {
  OPENFILENAMEW *ofn = d.ofn;
  const std::u16string &path = d.chosen;
  if (path.size() + 1 > ofn->nMaxFile) {
    // The characters needed, in the first WORD of the buffer.
    if (ofn->nMaxFile >= 1) ofn->lpstrFile[0] = static_cast<WCHAR>(std::min<size_t>(path.size() + 1, 0xFFFF));
    SetError(FNERR_BUFFERTOOSMALL);
    return FALSE;
  }
  std::copy(path.begin(), path.end(), ofn->lpstrFile);
  ofn->lpstrFile[path.size()] = 0;
  size_t leaf = path.find_last_of(u'\\') + 1;
  ofn->nFileOffset = static_cast<WORD>(leaf);
  size_t dot = path.find_last_of(u'.');
  if (dot == std::u16string::npos || dot < leaf) ofn->nFileExtension = static_cast<WORD>(path.size());
  else if (dot + 1 == path.size()) ofn->nFileExtension = 0;
  else ofn->nFileExtension = static_cast<WORD>(dot + 1);
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) {
    std::u16string title = path.substr(leaf, ofn->nMaxFileTitle - 1);
    std::copy(title.begin(), title.end(), ofn->lpstrFileTitle);
    ofn->lpstrFileTitle[title.size()] = 0;
  }
  if (d.filterIndex > 0) ofn->nFilterIndex = static_cast<DWORD>(d.filterIndex);
  ofn->Flags &= ~(OFN_READONLY | OFN_EXTENSIONDIFFERENT);
  if (d.readOnly) ofn->Flags |= OFN_READONLY;
  if (ofn->lpstrDefExt && *ofn->lpstrDefExt) {
    std::u16string ext = ofn->nFileExtension && ofn->nFileExtension < path.size() ? path.substr(ofn->nFileExtension) : u"";
    if (lstrcmpiW(ext.c_str(), ofn->lpstrDefExt) != 0) ofn->Flags |= OFN_EXTENSIONDIFFERENT;
  }
  if (!(ofn->Flags & OFN_NOCHANGEDIR)) SetCurrentDirectoryW(ParentFolder(path).c_str());
  return TRUE;
}

BOOL RunFileDialog(OPENFILENAMEW *ofn, bool save) {
  SetError(0);
  if (!ofn || (ofn->lStructSize != sizeof(OPENFILENAMEW) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400W)) {
    SetError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
    SetError(CDERR_INITIALIZATION);
    return FALSE;
  }
  if (ofn->hwndOwner && !IsWindow(ofn->hwndOwner)) {
    SetError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  FileDialog d{ofn, save};
  const WCHAR *end = std::find(ofn->lpstrFile, ofn->lpstrFile + ofn->nMaxFile, 0);
  d.initialName.assign(ofn->lpstrFile, static_cast<size_t>(end - ofn->lpstrFile));
  if (HasBadCharacters(d.initialName) || HasWildcards(d.initialName)) {
    SetError(FNERR_INVALIDFILENAME);
    return FALSE;
  }
  d.filters = ParseFilters(ofn->lpstrFilter);
  if (!d.filters.empty())
    d.filterIndex = ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= d.filters.size() ? static_cast<int>(ofn->nFilterIndex) : 1;
  else
    d.filterIndex = 0;
  Start(d);
  std::vector<WORD> t = EmptyDialogTemplate(Caption(d));
  INT_PTR r = DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), ofn->hwndOwner,
                                      FileDialogProc, reinterpret_cast<LPARAM>(&d));
  if (r == -1 || r == 0) {
    SetError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  if (r != IDOK) return FALSE;
  return Deliver(d);
}

}  // namespace
}  // namespace comdlg

BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW lpofn) { return comdlg::RunFileDialog(lpofn, false); }
BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW lpofn) { return comdlg::RunFileDialog(lpofn, true); }
