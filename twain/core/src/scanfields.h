// What the scanner binding and the page acquisition read of the scan dialog.
#pragma once

#include "windows.h"

// The scan dialog implements this; tests implement it too.
class CScanDialogFields {
 public:
  virtual ~CScanDialogFields() = default;
  // The current image size in pixels, as the scan area and resolution give it.
  virtual int GetImageWidth() = 0;
  virtual int GetImageHeight() = 0;
  // 0 black and white, 1 gray, 2 colour.
  virtual int GetColourMode() = 0;
  // The setting's rotation: 0 none, 1 by 270 degrees, 2 by 90, 3 by 180.
  virtual int GetRotation() = 0;
  // The resolution index of the current setting (resolution table).
  virtual int GetResolutionIndex() = 0;
  // The progress dialog that WM_SCANPROGRESS goes to; null when none is shown.
  virtual HWND GetProgressWindow() = 0;
  // The error dialog with a string of the language DLL, or with a fixed text.
  virtual void ShowErrorString(UINT id) = 0;
  virtual void ShowErrorText(LPCWSTR text) = 0;
};

// The scan dialog of this process (the main window); null while there is none.
void SetScanDialogFields(CScanDialogFields *fields);
CScanDialogFields *GetScanDialogFields();
