// The general half of the push job's transfer callback: the page streams, the progress dialog
// and the error dialog. The application derives from it and saves the pages.
#pragma once

#include "objbase.h"
#include "push_command.h"
#include "windows.h"

class CProgressDlg;

class CTransferCallbackEx : public CTransferCallback {
 public:
  CTransferCallbackEx() = default;
  CTransferCallbackEx(const CTransferCallbackEx &) = delete;
  CTransferCallbackEx &operator=(const CTransferCallbackEx &) = delete;
  // Releases the last page stream (and frees its memory) and a remaining progress dialog.
  virtual ~CTransferCallbackEx();

  // Releases the previous page stream, hands out a new stream over global memory (one reference
  // for the caller; the previous page's memory is used again, so the stream starts at that page's
  // size) and makes the progress dialog when there is none. 0, or -40 with no current stream.
  int CreatePageStream(void *reserved, IStream **stream) override;
  // The base handler by message type; 202 when the progress dialog's Cancel was pressed, else
  // the message's status.
  int TransferCallback(void *reserved, TransferCallbackMessage *message) override;

  // Releases the progress dialog and, unless the code is 2, runs the error dialog with the
  // code's text.
  void ShowError(int code);
  // String 8012 with every "0" replaced by the percent, the bar, Cancel hidden at 100.
  void UpdateProgress(int percent);
  // The page count rises by one; the bar back to 0 and Cancel shown.
  void OnNewPage();

  // What the scan thread asks between pages: a progress dialog exists and its Cancel was not
  // pressed.
  virtual BOOL IsJobGoingOn() const;
  // A progress dialog exists and its Cancel was pressed.
  BOOL IsCancelPressed() const;

  // The string id of the error dialog's text for a job's code; 0 for code 2 (no message).
  static UINT ErrorStringId(int code);

 protected:
  // Makes the progress dialog (one reference) when there is none.
  void CreateProgressDlg();
  void ReleaseProgressDlg();
  // Runs the error dialog modally with the string's text.
  virtual void RunErrorDialog(UINT stringId);
  void ReleasePageStream();
  // Releases the page stream and hands over its memory.
  HGLOBAL DetachPageMemory();

  IStream *m_pStream = nullptr;      // the current page stream
  HGLOBAL m_hGlobal = nullptr;       // its memory, which the stream does not free
  CProgressDlg *m_pProgressDlg = nullptr;  // one reference, or none
};
