// The transfer callback's general half: page streams, the progress dialog and the error dialog.
#include "transfer_callback_ex.h"

#include <afxwin.h>

#include <cstdio>

#include "commctrl.h"
#include "error_dlg.h"
#include "progress_dlg.h"
#include "strsafe.h"

namespace {

// TransferCallback returns this in place of the message's status once the user has pressed Cancel.
constexpr int kCancelled = 202;
constexpr UINT IDS_PROGRESS_PERCENT = 8012;
constexpr int IDC_PROGRESS_TEXT = 8005;
constexpr int IDC_PROGRESS_BAR = 8006;

}  // namespace

CTransferCallbackEx::~CTransferCallbackEx() {
  ReleasePageStream();
  ReleaseProgressDlg();
}

// Hands the memory block to the caller, who must free or reuse it; null when there is none. A
// stream given out earlier must not be used after this, as its block is then freed or carries the
// next page.
HGLOBAL CTransferCallbackEx::DetachPageMemory() {
  if (m_pStream) {
    // The memory may have moved while the stream grew: take the block it holds now.
    HGLOBAL memory = nullptr;
    if (SUCCEEDED(GetHGlobalFromStream(m_pStream, &memory)) && memory) m_hGlobal = memory;
    // The stream was created not to free its memory on release, so the block outlives it.
    m_pStream->Release();
    m_pStream = nullptr;
  }
  HGLOBAL memory = m_hGlobal;
  m_hGlobal = nullptr;
  return memory;
}

void CTransferCallbackEx::ReleasePageStream() {
  if (HGLOBAL memory = DetachPageMemory()) GlobalFree(memory);
}

int CTransferCallbackEx::CreatePageStream(void *, IStream **stream) {
  if (stream) *stream = nullptr;
  // The previous page's memory carries the next page: the pages of a job have one size, so no
  // page is allocated (and faulted in) afresh. The stream starts at the previous page's size;
  // the scan thread sets each page's size before it writes the page.
  HGLOBAL memory = DetachPageMemory();
  // The detached block no longer belongs to the object, so it is freed here and on the failure
  // path below.
  if (!stream) {
    if (memory) GlobalFree(memory);
    return -40;
  }
  // The first page starts with an empty block. It has to be moveable for the stream to be able to
  // grow it.
  if (!memory) memory = GlobalAlloc(GMEM_MOVEABLE, 0);
  if (!memory) return -40;
  IStream *created = nullptr;
  if (FAILED(CreateStreamOnHGlobal(memory, FALSE, &created)) || !created) {
    GlobalFree(memory);
    return -40;
  }
  m_pStream = created;
  m_hGlobal = memory;
  // Two references now exist: the one in m_pStream, released by DetachPageMemory, and this one for
  // the caller.
  created->AddRef();
  *stream = created;
  // A dialog that could not be made does not fail the page.
  CreateProgressDlg();
  return 0;
}

void CTransferCallbackEx::CreateProgressDlg() {
  // A dialog that is already up is kept for further pages. If the allocation fails the pointer
  // stays null, which the methods using it check for.
  if (m_pProgressDlg) return;
  m_pProgressDlg = new (std::nothrow) CProgressDlg();  // made with the one reference held here
}

void CTransferCallbackEx::ReleaseProgressDlg() {
  CProgressDlg *dialog = m_pProgressDlg;
  // Cleared before the release, so code that runs during it finds no dialog.
  m_pProgressDlg = nullptr;
  if (dialog) dialog->Release();
}

// Not the opposite of IsCancelPressed: without a dialog both are FALSE.
BOOL CTransferCallbackEx::IsJobGoingOn() const { return m_pProgressDlg && m_pProgressDlg->m_nCancel.load() == 0; }

BOOL CTransferCallbackEx::IsCancelPressed() const { return m_pProgressDlg && m_pProgressDlg->m_nCancel.load() != 0; }

// 0 means that no error dialog is shown, as for code 2. Codes not listed share the text of code
// 12.
UINT CTransferCallbackEx::ErrorStringId(int code) {
  switch (code) {
    case 2: return 0;
    case 3: return 8018;
    case 6: return 8023;
    case 7: return 8024;
    case 8: return 8026;
    case 12: return 8017;
    case -51: return 8016;
    case -54: return 8019;
    case -55: return 8021;
    default: return 8017;
  }
}

void CTransferCallbackEx::RunErrorDialog(UINT stringId) {
  ShowScanhubError(stringId);
}

void CTransferCallbackEx::ShowError(int code) {
  char line[48];
  snprintf(line, sizeof line, "ErrorCode:%d\n", code);
  OutputDebugStringA(line);
  // The progress dialog goes first, so it does not stand beside the error dialog. Its cancel flag
  // goes with it.
  ReleaseProgressDlg();
  if (UINT id = ErrorStringId(code)) RunErrorDialog(id);
}

void CTransferCallbackEx::UpdateProgress(int percent) {
  CProgressDlg *dialog = m_pProgressDlg;
  if (!dialog) return;
  // The object can exist without a window; the percent is then only stored in it below.
  if (HWND window = dialog->m_hWnd) {
    CString text;
    text.LoadString(IDS_PROGRESS_PERCENT);
    WCHAR number[16];
    StringCchPrintfW(number, 16, TEXT("%d"), percent);
    // The 0 in the loaded text is the placeholder: at 45 percent a text such as "0 %" becomes "45
    // %". Every 0 is replaced, so the text may hold no other.
    text.Replace(TEXT("0"), number);
    SetDlgItemTextW(window, IDC_PROGRESS_TEXT, text.GetString());
    SendDlgItemMessageW(window, IDC_PROGRESS_BAR, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
    // Cancel is hidden at exactly 100 and shown again at any other value.
    ShowWindow(GetDlgItem(window, IDCANCEL), percent == 100 ? SW_HIDE : SW_SHOW);
  }
  dialog->m_nPercent = percent;
}

void CTransferCallbackEx::OnNewPage() {
  CProgressDlg *dialog = m_pProgressDlg;
  if (!dialog) return;
  ++dialog->m_nPageCount;
  dialog->UpdatePageCount();
  if (HWND window = dialog->m_hWnd) {
    SendDlgItemMessageW(window, IDC_PROGRESS_BAR, PBM_SETPOS, 0, 0);
    // The last page may have hidden the button on reaching 100.
    ShowWindow(GetDlgItem(window, IDCANCEL), SW_SHOW);
  }
  dialog->m_nPercent = 0;
}

int CTransferCallbackEx::TransferCallback(void *, TransferCallbackMessage *message) {
  if (!message) return -1;
  switch (message->type) {
    case TRANSFER_MSG_STATUS:
      // 0, 1 and values from 200 up count as progress, all others as errors, negative ones
      // included: 201 updates the bar, while -51 closes the dialog and shows text 8016.
      if (message->status != 0 && message->status != 1 && message->status < 200) {
        ReleaseProgressDlg();
        ShowError(message->status);
      } else {
        UpdateProgress(message->percent);
      }
      break;
    case TRANSFER_MSG_END_OF_STREAM:
    case TRANSFER_MSG_END_OF_TRANSFER:
      ReleaseProgressDlg();
      break;
    case TRANSFER_MSG_NEW_PAGE:
      // An end-of-stream message has released the dialog, so a further page may need a new one
      // before OnNewPage can count it.
      CreateProgressDlg();
      OnNewPage();
      break;
    default:
      break;
  }
  // Where the dialog was released above there is no cancel flag left to read, and the message's
  // own status is returned.
  return IsCancelPressed() ? kCancelled : message->status;
}
