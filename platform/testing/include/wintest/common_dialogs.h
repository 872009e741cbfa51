// Answering the common dialogs in tests (open/save file, colour, folder browser): every dialog is
// recorded as it was shown and answered by a chooser, without anyone at the screen.
#pragma once

#include <functional>
#include <vector>

#include "winplat/common_dialog.h"

namespace wintest {

using CommonDialogKind = winplat::CommonDialogKind;
using CommonDialogAnswer = winplat::CommonDialogAnswer;

struct CommonDialogRecord : winplat::CommonDialogShown {
  CommonDialogAnswer answer;
};

// While it lives, the process's common dialogs are answered by it (by default: cancelled).
class CommonDialogs {
 public:
  using Chooser = std::function<CommonDialogAnswer(const CommonDialogRecord &)>;
  CommonDialogs();
  explicit CommonDialogs(Chooser chooser);
  ~CommonDialogs();
  CommonDialogs(const CommonDialogs &) = delete;
  CommonDialogs &operator=(const CommonDialogs &) = delete;

  void SetChooser(Chooser chooser);
  // Answers every next dialog with OK and |path| (file dialogs, folder browser) or |color|.
  void AnswerPath(const std::u16string &path);
  void AnswerColor(COLORREF color);
  void AnswerCancel();
  // Every dialog shown so far.
  std::vector<CommonDialogRecord> Dialogs() const;

  static CommonDialogAnswer Ok(const std::u16string &path);
  static CommonDialogAnswer OkColor(COLORREF color);
  static CommonDialogAnswer Cancel();
  static CommonDialogAnswer Leave();

 private:
  struct State;
  State *state_;
};

}  // namespace wintest
