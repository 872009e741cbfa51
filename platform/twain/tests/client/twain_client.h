// A TWAIN application for tests: loads the manager, opens it, lists and opens a source,
// negotiates capabilities, enables and disables, and receives the source's notices.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "twain.h"
#include "twain_containers.h"
#include "windows.h"

namespace wintest {
class TestRoot;
}

namespace twaintest {

// The twain folder this process lists sources from, under drive C: ("Windows/twain_64", or
// "Windows/twain_32" for a process that plays a 32-bit program).
std::string SourceFolder();
// Copies the built manager into the root: "TWAIN_32.DLL" into C:\Windows, "TWAINDSM.dll" into
// |appFolder| (a folder under drive C:, "App" for C:\App).
void InstallManager(const wintest::TestRoot &root, const std::string &appFolder);
// Copies a file the build made (|built|, relative to the build folder: "modules/x.ds") to
// |target| under drive C:.
void InstallBuilt(const wintest::TestRoot &root, const std::string &built, const std::string &target);

// A notice as the application's callback received it.
struct Notice {
  TW_UINT16 msg;
  TW_UINT32 originId;  // the source
  TW_UINT32 destId;    // the application
  TW_UINT32 dg;
  TW_UINT16 dat;
  TW_MEMREF data;  // the RefCon registered with the callback
  DWORD threadId;
};

class TwainClient {
 public:
  TwainClient();
  // Disables and closes the source and closes the manager when still open, frees the library.
  ~TwainClient();
  TwainClient(const TwainClient &) = delete;
  TwainClient &operator=(const TwainClient &) = delete;

  // Loads the manager by its Windows path and takes DSM_Entry by ordinal 1.
  bool Load(LPCWSTR path);
  HMODULE module() const { return module_; }
  DSMENTRYPROC entry() const { return entry_; }

  TW_IDENTITY &app() { return app_; }
  TW_IDENTITY &source() { return source_; }

  // One triplet; TWRC_FAILURE without a call when no manager is loaded.
  TW_UINT16 Call(pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
  TW_UINT16 ToSource(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    return Call(&source_, dg, dat, msg, data);
  }

  TW_UINT16 OpenDsm(HWND parent = nullptr);
  TW_UINT16 CloseDsm();
  // MSG_GETFIRST, then MSG_GETNEXT while they succeed; |end| gets the code of the last call.
  std::vector<TW_IDENTITY> Sources(TW_UINT16 *end = nullptr);
  // Opens the source with this ProductName, as found in the list (TWRC_FAILURE when not listed).
  TW_UINT16 OpenSource(const std::string &productName);
  // MSG_OPENDS with |identity|; on success source() is the opened identity.
  TW_UINT16 OpenSource(const TW_IDENTITY &identity);
  TW_UINT16 CloseSource();
  TW_UINT16 Enable(TW_BOOL showUI, TW_BOOL modalUI = FALSE, HWND parent = nullptr);
  TW_UINT16 Disable();
  // The condition code DAT_STATUS reports, of the manager or of the open source; 0xFFFF when
  // the status call itself fails.
  TW_UINT16 ManagerCondition();
  TW_UINT16 SourceCondition();

  // DAT_CAPABILITY: a request that answers a container (MSG_GET, GETCURRENT, GETDEFAULT, RESET,
  // QUERYSUPPORT) reads it into |out| and frees it; a malformed answer leaves out->conType
  // TWON_DONTCARE16.
  TW_UINT16 GetCapability(TW_UINT16 msg, TW_UINT16 cap, Container *out);
  TW_UINT16 SetCapability(TW_UINT16 cap, const Container &value);

  // DAT_CALLBACK with this client's callback; the notices it receives are kept in order.
  TW_UINT16 RegisterCallback();
  std::vector<Notice> TakeNotices();
  bool WaitForNotice(TW_UINT16 msg, DWORD timeoutMs);
  // DAT_EVENT / MSG_PROCESSEVENT with no window message: the notice it answers, in |message|.
  TW_UINT16 ProcessEvent(TW_UINT16 *message);

  TW_UINT32 refCon() const { return refCon_; }

 private:
  static TW_UINT16 PASCAL CallbackProc(pTW_IDENTITY pOrigin, pTW_IDENTITY pDest, TW_UINT32 DG, TW_UINT16 DAT,
                                       TW_UINT16 MSG, TW_MEMREF pData);

  HMODULE module_ = nullptr;
  DSMENTRYPROC entry_ = nullptr;
  TW_IDENTITY app_{};
  TW_IDENTITY source_{};
  bool dsmOpen_ = false;
  bool sourceOpen_ = false;
  bool enabled_ = false;
  TW_UINT32 refCon_;

  std::mutex noticeLock_;
  std::condition_variable noticeArrived_;
  std::vector<Notice> notices_;
};

}  // namespace twaintest
