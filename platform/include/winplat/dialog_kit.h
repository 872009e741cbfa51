// Platform-internal, implemented by comdlg32 and used by the shell's folder browser too: dialogs
// built in code, the folders they browse, and the step that lets the common-dialog handler answer
// a dialog once it is up.
#pragma once

#include <string>
#include <vector>

#include "../windows.h"
#include "common_dialog.h"

namespace winplat::dialogkit {

// An empty modal dialog template (8-point shell font) with |caption|; the dialog makes its
// controls in WM_INITDIALOG and sizes itself with SizeDialog.
std::vector<WORD> EmptyDialogTemplate(const std::u16string &caption);
// A visible child control of |dialog| in pixels, in the dialog's font.
HWND AddControl(HWND dialog, LPCWSTR cls, LPCWSTR text, DWORD style, int id, int x, int y, int cx, int cy,
                DWORD exStyle = 0);
// Sizes the dialog's client area to |cx| x |cy| and centres it over its owner (or the screen).
void SizeDialog(HWND dialog, int cx, int cy);
std::u16string WindowText(HWND hwnd);

// Folders as the dialogs show them: "C:\" for a drive's top, no trailing backslash below it.
struct FolderEntry {
  std::u16string name;
  bool folder;
};
bool IsFolder(const std::u16string &path);
bool IsFile(const std::u16string &path);
std::u16string JoinPath(const std::u16string &folder, const std::u16string &name);
// The folder above |path| ("" above a drive's top).
std::u16string ParentFolder(const std::u16string &path);
// The last component of |path| ("C:\" for a drive's top).
std::u16string LeafName(const std::u16string &path);
// |text| as the user typed it, relative to |folder| unless it is a full path ("C:\x", "\x"), made
// full with "." and ".." resolved ("" when it cannot be).
std::u16string ResolvePath(const std::u16string &folder, const std::u16string &text);
// Subfolders (and, unless |foldersOnly|, files that match one of the ';'-separated |patterns|)
// of |folder|, folders first, each group in case-insensitive order; hidden entries are left out.
std::vector<FolderEntry> ListFolder(const std::u16string &folder, bool foldersOnly, const std::u16string &patterns);
// Case-insensitive wildcard match ('*', '?') against one of the ';'-separated patterns; "*.*"
// matches every name.
bool MatchesPatterns(const std::u16string &name, const std::u16string &patterns);

// What every dialog tells the handler about itself; the caller adds what its kind shows.
CommonDialogShown Shown(CommonDialogKind kind, HWND dialog, HWND owner, DWORD flags);

// Posted by a dialog at the end of its WM_INITDIALOG: when its loop takes it, the dialog asks the
// handler through RunAnswerStep.
constexpr UINT kAnswerMessage = WM_APP + 0x3FF0;
// Asks the handler about |shown| and applies the answer: for kOk |accept| puts the answer in
// (false when it cannot) and OK is pressed; a dialog still open after that is cancelled.
template <typename Accept>
void RunAnswerStep(HWND dialog, const CommonDialogShown &shown, Accept accept) {
  CommonDialogAnswer answer = AnswerCommonDialog(shown);
  // Input the handler gave may have ended the dialog already.
  if (answer.action == CommonDialogAnswer::kLeave || !IsWindow(dialog) || !IsWindowVisible(dialog)) return;
  if (answer.action == CommonDialogAnswer::kOk && accept(answer)) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    if (!IsWindow(dialog) || !IsWindowVisible(dialog)) return;
  }
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

}  // namespace winplat::dialogkit
