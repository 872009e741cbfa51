// The transfer callback's general half with the real progress dialog of the language library:
// page streams, progress text and bar, page count, Cancel, and the error for each job code.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "afx.h"
#include "commctrl.h"
#include "paths.h"
#include "progress_dlg.h"
#include "transfer_callback_ex.h"
#include "wintest/test_root.h"

namespace {

// The base handler as it is, with the error dialog's string ids recorded instead of shown.
class Callback : public CTransferCallbackEx {
 public:
  std::vector<UINT> errors;
  CProgressDlg *Dialog() const { return m_pProgressDlg; }
  IStream *Stream() const { return m_pStream; }
  int Send(int type, int status = 0, int percent = 0) {
    TransferCallbackMessage m{type, percent, 0, status};
    return TransferCallback(nullptr, &m);
  }

 protected:
  void RunErrorDialog(UINT stringId) override { errors.push_back(stringId); }
};

std::u16string ItemText(HWND dialog, int id) {
  WCHAR text[256] = {};
  GetDlgItemTextW(dialog, id, text, 256);
  return std::u16string(text);
}

class TransferCallbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_.HostPath("Scan"));
    std::filesystem::copy_file(wintest::BuildPath("stage/scan/TQ4K90qvrcenus.dll"),
                               root_.HostPath("Scan/TQ4K90qvrcenus.dll"));
    SetScanhubModulePath(TEXT("C:\\Scan\\TQ4K90Scanhub.exe"));
    language_ = LoadLibraryW(TEXT("C:\\Scan\\TQ4K90qvrcenus.dll"));
    ASSERT_NE(nullptr, language_);
    AfxSetResourceHandle(language_);
  }
  void TearDown() override {
    AfxSetResourceHandle(nullptr);
    if (language_) FreeLibrary(language_);
  }

  wintest::TestRoot root_;
  HMODULE language_ = nullptr;
};

TEST_F(TransferCallbackTest, EachJobCodeShowsItsMessage) {
  static const struct {
    int code;
    UINT id;  // 0: no message
  } cases[] = {{3, 8018},   {6, 8023},   {7, 8024},    {8, 8026},  {12, 8017}, {-51, 8016}, {-54, 8019},
               {-55, 8021}, {-1, 8017},  {-3, 8017},   {-40, 8017}, {5, 8017},  {2, 0},      {199, 8017},
               {0, 0},      {1, 0},      {201, 0},     {202, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.code);
    Callback callback;
    // A status of 200 or more (and 0, 1) is progress; everything else an error, which ends the
    // progress dialog and comes back as the result.
    EXPECT_EQ(c.code, callback.Send(TRANSFER_MSG_STATUS, c.code));
    EXPECT_EQ(c.id ? std::vector<UINT>{c.id} : std::vector<UINT>{}, callback.errors);
  }
}

TEST_F(TransferCallbackTest, ProgressDialogFollowsThePages) {
  Callback callback;
  IStream *stream = nullptr;
  ASSERT_EQ(0, callback.CreatePageStream(nullptr, &stream));
  ASSERT_NE(nullptr, stream);
  ASSERT_NE(nullptr, callback.Dialog());
  HWND dialog = callback.Dialog()->m_hWnd;
  ASSERT_NE(nullptr, dialog);
  ASSERT_TRUE(callback.IsJobGoingOn());
  // The caller's reference and the callback's: the page written through one is the other's.
  ULONG written = 0;
  EXPECT_EQ(S_OK, stream->Write("BM", 2, &written));
  STATSTG st{};
  callback.Stream()->Stat(&st, STATFLAG_NONAME);
  EXPECT_EQ(2u, st.cbSize.QuadPart);
  stream->Release();

  for (int page = 1; page <= 3; ++page) {
    EXPECT_EQ(0, callback.Send(TRANSFER_MSG_NEW_PAGE));
    std::string expected = std::to_string(page);
    EXPECT_EQ(std::u16string(expected.begin(), expected.end()), ItemText(dialog, 8009));
    EXPECT_EQ(0, SendDlgItemMessageW(dialog, 8006, PBM_GETPOS, 0, 0));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDCANCEL)));
    EXPECT_EQ(0, callback.Send(TRANSFER_MSG_STATUS, 0, 57));
    EXPECT_EQ(u"Scanning... 57%", ItemText(dialog, 8005));
    EXPECT_EQ(57, SendDlgItemMessageW(dialog, 8006, PBM_GETPOS, 0, 0));
    // At 100 the page is being saved: no Cancel.
    EXPECT_EQ(201, callback.Send(TRANSFER_MSG_STATUS, 201, 100));
    EXPECT_EQ(u"Scanning... 100%", ItemText(dialog, 8005));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDCANCEL)));
    EXPECT_EQ(100, callback.Dialog()->m_nPercent.load());
    // A new stream for every page; the dialog stays.
    ASSERT_EQ(0, callback.CreatePageStream(nullptr, &stream));
    stream->Release();
    EXPECT_EQ(dialog, callback.Dialog()->m_hWnd);
  }
  EXPECT_TRUE(callback.errors.empty());

  // The end of the job ends the dialog.
  EXPECT_EQ(0, callback.Send(TRANSFER_MSG_END_OF_TRANSFER));
  EXPECT_EQ(nullptr, callback.Dialog());
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_FALSE(callback.IsJobGoingOn());
}

TEST_F(TransferCallbackTest, CancelIsTheResultOfEveryMessage) {
  Callback callback;
  EXPECT_EQ(0, callback.Send(TRANSFER_MSG_NEW_PAGE));
  ASSERT_NE(nullptr, callback.Dialog());
  HWND dialog = callback.Dialog()->m_hWnd;
  ASSERT_NE(nullptr, dialog);
  SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(callback.IsJobGoingOn());
  EXPECT_TRUE(callback.IsCancelPressed());
  EXPECT_EQ(202, callback.Send(TRANSFER_MSG_STATUS, 0, 10));
  EXPECT_EQ(202, callback.Send(TRANSFER_MSG_NEW_PAGE));
  // The end of the page ends the dialog first; nothing is cancelled any more.
  EXPECT_EQ(0, callback.Send(TRANSFER_MSG_END_OF_STREAM));
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ(0, callback.Send(TRANSFER_MSG_STATUS, 0, 10));
  EXPECT_TRUE(callback.errors.empty());
}

TEST_F(TransferCallbackTest, WithoutTheDialogTemplateTheJobStillRuns) {
  // No language library: the dialog cannot be made, and nothing waits for it.
  AfxSetResourceHandle(nullptr);
  FreeLibrary(language_);
  language_ = nullptr;
  Callback callback;
  EXPECT_EQ(0, callback.Send(TRANSFER_MSG_NEW_PAGE));
  ASSERT_NE(nullptr, callback.Dialog());
  EXPECT_EQ(nullptr, callback.Dialog()->m_hWnd);
  EXPECT_TRUE(callback.IsJobGoingOn());
  EXPECT_EQ(0, callback.Send(TRANSFER_MSG_STATUS, 0, 40));
  EXPECT_EQ(-54, callback.Send(TRANSFER_MSG_STATUS, -54));
  EXPECT_EQ(std::vector<UINT>{8019}, callback.errors);
  EXPECT_EQ(nullptr, callback.Dialog());
}

}  // namespace
