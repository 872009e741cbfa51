// Platform-internal: who answers the common dialogs (open/save file, colour, folder browser) when
// no person is there. Tests install a handler; without one a dialog is cancelled, as if its user
// had closed it.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../windef.h"

namespace winplat {

enum class CommonDialogKind { kOpenFile, kSaveFile, kColor, kFolder };

// A common dialog once it is up (for the folder browser: after its callback saw BFFM_INITIALIZED).
struct CommonDialogShown {
  CommonDialogKind kind;
  HWND dialog = nullptr;
  HWND owner = nullptr;
  std::u16string caption;  // as shown
  DWORD flags = 0;         // OFN_*, CC_* or BIF_*
  // File dialogs: the folder shown, the name edit's text, the filters (description, patterns),
  // the chosen filter (1-based) and the default extension. Folder browser: the selected folder
  // ("" for the top level) and, in |fileName|, the title text above the folders.
  std::u16string folder;
  std::u16string fileName;
  std::vector<std::pair<std::u16string, std::u16string>> filters;
  int filterIndex = 0;
  std::u16string defaultExtension;
  // Colour dialog: the colour selected and the 16 custom colours.
  COLORREF color = 0;
  std::vector<COLORREF> customColors;
};

struct CommonDialogAnswer {
  enum Action { kLeave, kOk, kCancel };
  Action action = kCancel;  // kLeave: the dialog stays for input or a timer to end
  // kOk: the path the user types (file dialogs: into the name edit; the folder browser selects
  // that folder) and the colour picked. The dialog's own checks then run; when they refuse
  // the answer, the dialog is cancelled.
  std::u16string path;
  COLORREF color = 0;
};

using CommonDialogHandler = std::function<CommonDialogAnswer(const CommonDialogShown &)>;

// Installs |handler| for the process (nullptr: cancel every dialog) and returns the previous one.
CommonDialogHandler SetCommonDialogHandler(CommonDialogHandler handler);

// For the dialogs: asks the handler about |shown| (a cancel when there is none).
CommonDialogAnswer AnswerCommonDialog(const CommonDialogShown &shown);

}  // namespace winplat
