// SHBrowseForFolderW: the folder browser as a list of the folders in view, with its callback
// (BFFM_INITIALIZED, BFFM_SELCHANGED, BFFM_VALIDATEFAILEDW) and the messages the callback sends.
#include <algorithm>

#include "pidl_private.h"
#include "windows.h"
#include "winplat/dialog_kit.h"

namespace shellns {
namespace {

using namespace winplat::dialogkit;

constexpr int kListId = 0x3741, kTitleId = 0x3742, kStatusId = 0x3743, kEditId = 0x3744, kFolderId = 0x3745,
              kNewFolderId = 0x3746;
constexpr LPARAM kUpEntry = 2, kFolderEntry = 1;
constexpr int kMargin = 8, kWidth = 340, kListHeight = 220;
const char16_t kComputerName[] = u"Computer";
const char16_t kComputerParsing[] = u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";

bool SameText(const std::u16string &a, const std::u16string &b) { return lstrcmpiW(a.c_str(), b.c_str()) == 0; }

struct Browser {
  BROWSEINFOW *bi;
  std::u16string root;       // "" is the computer (the drives)
  std::u16string folder;     // whose folders the list shows; "" is the computer
  std::u16string selection;  // "" is the computer
  bool okForced = false;     // BFFM_ENABLEOK was sent
  bool okEnabled = true;
  HWND hwnd = nullptr;
};

bool Under(const std::u16string &path, const std::u16string &root) {
  if (root.empty()) return true;
  if (path.size() < root.size() || !SameText(path.substr(0, root.size()), root)) return false;
  return path.size() == root.size() || root.back() == u'\\' || path[root.size()] == u'\\';
}

LPITEMIDLIST IdListOf(const std::u16string &path) {
  LPITEMIDLIST pidl = nullptr;
  if (FAILED(SHParseDisplayName(path.empty() ? kComputerParsing : path.c_str(), nullptr, &pidl, 0, nullptr))) return nullptr;
  return pidl;
}

std::u16string DisplayName(const std::u16string &path) { return path.empty() ? kComputerName : LeafName(path); }
std::u16string FullName(const std::u16string &path) { return path.empty() ? kComputerName : path; }

void UpdateOk(Browser &b) {
  bool ok = b.okForced ? b.okEnabled : !((b.bi->ulFlags & BIF_RETURNONLYFSDIRS) && b.selection.empty());
  EnableWindow(GetDlgItem(b.hwnd, IDOK), ok);
}

void Select(Browser &b, const std::u16string &path) {
  b.selection = path;
  b.okForced = false;
  SetDlgItemTextW(b.hwnd, kFolderId, FullName(path).c_str());
  if (HWND edit = GetDlgItem(b.hwnd, kEditId)) SetWindowTextW(edit, DisplayName(path).c_str());
  HWND list = GetDlgItem(b.hwnd, kListId);
  int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  int highlight = -1;
  for (int i = 0; i < count; ++i) {
    if (SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0) != kFolderEntry) continue;
    WCHAR text[MAX_PATH] = {};
    if (SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) >= MAX_PATH) continue;
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    if (SameText(JoinPath(b.folder, text), path)) highlight = i;
  }
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(highlight), 0);
  UpdateOk(b);
  if (b.bi->lpfn) {
    LPITEMIDLIST pidl = IdListOf(path);
    b.bi->lpfn(b.hwnd, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(pidl), b.bi->lParam);
    ILFree(pidl);
  }
}

// Shows the folders of |folder| (the drives for ""), with ".." above them unless it is the root.
void Show(Browser &b, const std::u16string &folder) {
  b.folder = folder;
  HWND list = GetDlgItem(b.hwnd, kListId);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  auto add = [&](const std::u16string &text, LPARAM kind) {
    LRESULT i = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(i), kind);
  };
  if (!SameText(folder, b.root)) add(u"..", kUpEntry);
  if (folder.empty()) {
    add(u"C:\\", kFolderEntry);
  } else {
    for (const FolderEntry &e : ListFolder(folder, true, u"")) add(e.name, kFolderEntry);
  }
  InvalidateRect(list, nullptr, TRUE);
}

std::u16string Above(const std::u16string &path) { return path.size() <= 3 ? u"" : ParentFolder(path); }

// Selects |path| as BFFM_SETSELECTIONW does: its folder comes into view with it highlighted.
bool SetSelection(Browser &b, const std::u16string &path) {
  if (!(path.empty() || IsFolder(path)) || !Under(path, b.root)) return false;
  Show(b, SameText(path, b.root) ? path : Above(path));
  Select(b, path);
  return true;
}

std::pair<std::u16string, LPARAM> EntryAt(Browser &b, int index) {
  HWND list = GetDlgItem(b.hwnd, kListId);
  WCHAR text[MAX_PATH] = {};
  if (index < 0 || SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0) >= MAX_PATH) return {u"", 0};
  SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  return {text, SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0)};
}

void Open(Browser &b, int index) {
  auto [name, kind] = EntryAt(b, index);
  if (kind == kUpEntry) {
    std::u16string up = Above(b.folder);
    Show(b, up);
    Select(b, up);
  } else if (kind == kFolderEntry) {
    std::u16string in = b.folder.empty() ? name : JoinPath(b.folder, name);
    Show(b, in);
    Select(b, in);
  }
}

void NewFolder(Browser &b) {
  if (b.selection.empty()) return;
  std::u16string base = JoinPath(b.selection, u"New Folder"), path = base;
  for (int n = 2; GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES && n < 1000; ++n)
  {
    std::string digits = std::to_string(n);
    path = base + u" (" + std::u16string(digits.begin(), digits.end()) + u")";
  }
  if (!CreateDirectoryW(path.c_str(), nullptr)) {
    MessageBoxW(b.hwnd, u"The folder could not be made.", u"Browse For Folder", MB_OK | MB_ICONWARNING);
    return;
  }
  SetSelection(b, path);
}

// OK: the edit box's text, when the user changed it, names the folder chosen.
void Accept(Browser &b) {
  if (HWND edit = GetDlgItem(b.hwnd, kEditId)) {
    std::u16string text = WindowText(edit);
    if (!text.empty() && text != DisplayName(b.selection)) {
      std::u16string path = ResolvePath(b.folder.empty() ? u"C:\\" : b.folder, text);
      if (IsFolder(path) && Under(path, b.root)) {
        b.selection = path;
      } else if (b.bi->ulFlags & BIF_VALIDATE) {
        int stay = b.bi->lpfn ? b.bi->lpfn(b.hwnd, BFFM_VALIDATEFAILEDW, reinterpret_cast<LPARAM>(text.c_str()),
                                           b.bi->lParam)
                              : 0;
        if (!stay) EndDialog(b.hwnd, IDCANCEL);
        return;
      } else {
        MessageBoxW(b.hwnd, (text + u"\nThe folder does not exist.").c_str(), u"Browse For Folder",
                    MB_OK | MB_ICONWARNING);
        return;
      }
    }
  }
  if ((b.bi->ulFlags & BIF_RETURNONLYFSDIRS) && b.selection.empty()) return;
  EndDialog(b.hwnd, IDOK);
}

void Layout(Browser &b) {
  HWND h = b.hwnd;
  int x = kMargin, y = kMargin, w = kWidth - 2 * kMargin;
  if (b.bi->lpszTitle) {
    AddControl(h, u"Static", b.bi->lpszTitle, SS_LEFT | SS_NOPREFIX, kTitleId, x, y, w, 32);
    y += 36;
  }
  if (b.bi->ulFlags & BIF_STATUSTEXT) {
    AddControl(h, u"Static", u"", SS_LEFT | SS_NOPREFIX, kStatusId, x, y, w, 16);
    y += 20;
  }
  AddControl(h, u"Static", u"", SS_LEFT | SS_NOPREFIX | SS_SUNKEN, kFolderId, x, y, w, 20);
  y += 26;
  AddControl(h, u"ListBox", nullptr, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, kListId,
             x, y, w, kListHeight, WS_EX_CLIENTEDGE);
  y += kListHeight + 8;
  if (b.bi->ulFlags & BIF_EDITBOX) {
    AddControl(h, u"Static", u"Folder:", SS_LEFT, kEditId + 0x10, x, y + 3, 50, 16);
    AddControl(h, u"Edit", u"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, kEditId, x + 54, y, w - 54, 21, WS_EX_CLIENTEDGE);
    y += 29;
  }
  if ((b.bi->ulFlags & BIF_NEWDIALOGSTYLE) && !(b.bi->ulFlags & BIF_NONEWFOLDERBUTTON))
    AddControl(h, u"Button", u"&Make New Folder", BS_PUSHBUTTON | WS_TABSTOP, kNewFolderId, x, y, 120, 23);
  AddControl(h, u"Button", u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, kWidth - kMargin - 156, y, 75, 23);
  AddControl(h, u"Button", u"Cancel", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, kWidth - kMargin - 75, y, 75, 23);
  SizeDialog(h, kWidth, y + 23 + kMargin);
}

winplat::CommonDialogShown Describe(Browser &b) {
  winplat::CommonDialogShown shown = Shown(winplat::CommonDialogKind::kFolder, b.hwnd, b.bi->hwndOwner, b.bi->ulFlags);
  shown.folder = b.selection;
  if (b.bi->lpszTitle) shown.fileName = b.bi->lpszTitle;
  return shown;
}

INT_PTR CALLBACK BrowserProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto *b = reinterpret_cast<Browser *>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (msg == WM_INITDIALOG) {
    b = reinterpret_cast<Browser *>(lp);
    b->hwnd = hwnd;
    SetWindowLongPtrW(hwnd, DWLP_USER, lp);
    Layout(*b);
    Show(*b, b->root);
    b->selection = b->root;
    SetDlgItemTextW(hwnd, kFolderId, FullName(b->root).c_str());
    if (HWND edit = GetDlgItem(hwnd, kEditId)) SetWindowTextW(edit, DisplayName(b->root).c_str());
    UpdateOk(*b);
    if (b->bi->lpfn) b->bi->lpfn(hwnd, BFFM_INITIALIZED, 0, b->bi->lParam);
    PostMessageW(hwnd, kAnswerMessage, 0, 0);
    return TRUE;
  }
  if (!b) return FALSE;
  switch (msg) {
    case kAnswerMessage:
      RunAnswerStep(hwnd, Describe(*b), [&](const winplat::CommonDialogAnswer &a) {
        std::u16string path = ResolvePath(u"C:\\", a.path);
        if (!SetSelection(*b, path)) return false;
        if (HWND edit = GetDlgItem(hwnd, kEditId)) SetWindowTextW(edit, DisplayName(path).c_str());
        return true;
      });
      return TRUE;
    case BFFM_SETSELECTIONW: {
      std::u16string path;
      if (wp) {
        if (lp) path = ResolvePath(u"C:\\", reinterpret_cast<LPCWSTR>(lp));
      } else {
        WCHAR buffer[MAX_PATH] = {};
        if (lp && SHGetPathFromIDListW(reinterpret_cast<LPCITEMIDLIST>(lp), buffer)) path = buffer;
        else if (!lp || ReadIdList(reinterpret_cast<LPCITEMIDLIST>(lp), nullptr) != IdListKind::kComputer) return TRUE;
      }
      SetSelection(*b, path);
      return TRUE;
    }
    case BFFM_SETSTATUSTEXTW:
      SetDlgItemTextW(hwnd, kStatusId, lp ? reinterpret_cast<LPCWSTR>(lp) : u"");
      return TRUE;
    case BFFM_ENABLEOK:
      b->okForced = true;
      b->okEnabled = lp != 0;
      UpdateOk(*b);
      return TRUE;
    case BFFM_SETOKTEXT:
      SetDlgItemTextW(hwnd, IDOK, lp ? reinterpret_cast<LPCWSTR>(lp) : u"OK");
      return TRUE;
    case BFFM_SETEXPANDED: return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK: Accept(*b); return TRUE;
        case IDCANCEL: EndDialog(hwnd, IDCANCEL); return TRUE;
        case kNewFolderId: NewFolder(*b); return TRUE;
        case kListId: {
          int sel = static_cast<int>(SendDlgItemMessageW(hwnd, kListId, LB_GETCURSEL, 0, 0));
          if (HIWORD(wp) == LBN_DBLCLK) {
            Open(*b, sel);
          } else if (HIWORD(wp) == LBN_SELCHANGE) {
            auto [name, kind] = EntryAt(*b, sel);
            if (kind == kFolderEntry) Select(*b, b->folder.empty() ? name : JoinPath(b->folder, name));
          }
          return TRUE;
        }
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace
}  // namespace shellns

PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderW(LPBROWSEINFOW lpbi) {
  using namespace shellns;
  if (!lpbi || (lpbi->hwndOwner && !IsWindow(lpbi->hwndOwner))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Browser b{lpbi};
  if (lpbi->pidlRoot) {
    winplat::wstring root;
    IdListKind kind = ReadIdList(lpbi->pidlRoot, &root);
    if (kind == IdListKind::kInvalid) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    if (kind == IdListKind::kPath) b.root = root;
  }
  std::vector<WORD> t = EmptyDialogTemplate(u"Browse For Folder");
  INT_PTR r = DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), lpbi->hwndOwner, BrowserProc,
                                      reinterpret_cast<LPARAM>(&b));
  if (r != IDOK) return nullptr;
  LPITEMIDLIST pidl = IdListOf(b.selection);
  if (pidl && lpbi->pszDisplayName) {
    std::u16string name = DisplayName(b.selection).substr(0, MAX_PATH - 1);
    std::copy(name.begin(), name.end(), lpbi->pszDisplayName);
    lpbi->pszDisplayName[name.size()] = 0;
  }
  lpbi->iImage = 0;
  return pidl;
}
