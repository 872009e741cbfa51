// The test application's side of TWAIN: triplets through the manager's DSM_Entry.
#include "twain_client.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>

#include "winplat/bitness.h"
#include "wintest/test_root.h"

namespace twaintest {
namespace {

namespace fs = std::filesystem;

// Clients by the RefCon they register, for the callback.
std::mutex g_clientsLock;
std::map<TW_UINT32, TwainClient *> g_clients;
TW_UINT32 g_nextRefCon = 0x5EED0001;

void CopyText(char *slot, size_t size, const char *text) {
  memset(slot, 0, size);
  strncpy(slot, text, size - 1);
}

}  // namespace

std::string SourceFolder() { return winplat::ProcessIs32Bit() ? "Windows/twain_32" : "Windows/twain_64"; }

void InstallBuilt(const wintest::TestRoot &root, const std::string &built, const std::string &target) {
  fs::path to = root.HostPath(target);
  fs::create_directories(to.parent_path());
  fs::copy_file(wintest::BuildPath(built), to, fs::copy_options::overwrite_existing);
}

void InstallManager(const wintest::TestRoot &root, const std::string &appFolder) {
  InstallBuilt(root, "stage/Windows/TWAIN_32.DLL", "Windows/TWAIN_32.DLL");
  InstallBuilt(root, "stage/twaindsm/TWAINDSM.dll", appFolder + "/TWAINDSM.dll");
}

TwainClient::TwainClient() {
  app_.Version.MajorNum = 1;
  app_.Version.MinorNum = 0;
  app_.Version.Language = TWLG_USA;
  app_.Version.Country = TWCY_USA;
  CopyText(app_.Version.Info, sizeof app_.Version.Info, "1.0");
  app_.ProtocolMajor = TWON_PROTOCOLMAJOR;
  app_.ProtocolMinor = TWON_PROTOCOLMINOR;
  app_.SupportedGroups = DG_CONTROL | DG_IMAGE;
  CopyText(app_.Manufacturer, sizeof app_.Manufacturer, "Test");
  CopyText(app_.ProductFamily, sizeof app_.ProductFamily, "Test");
  CopyText(app_.ProductName, sizeof app_.ProductName, "TWAIN test client");
  std::lock_guard<std::mutex> guard(g_clientsLock);
  refCon_ = g_nextRefCon++;
  g_clients[refCon_] = this;
}

TwainClient::~TwainClient() {
  if (enabled_) Disable();
  if (sourceOpen_) CloseSource();
  if (dsmOpen_) CloseDsm();
  if (module_) FreeLibrary(module_);
  std::lock_guard<std::mutex> guard(g_clientsLock);
  g_clients.erase(refCon_);
}

bool TwainClient::Load(LPCWSTR path) {
  module_ = LoadLibraryW(path);
  if (!module_) return false;
  entry_ = reinterpret_cast<DSMENTRYPROC>(GetProcAddress(module_, MAKEINTRESOURCEA(1)));
  return entry_ != nullptr;
}

TW_UINT16 TwainClient::Call(pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  if (!entry_) return TWRC_FAILURE;
  return entry_(&app_, dest, dg, dat, msg, data);
}

TW_UINT16 TwainClient::OpenDsm(HWND parent) {
  TW_UINT16 rc = Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent);
  dsmOpen_ = rc == TWRC_SUCCESS;
  return rc;
}

TW_UINT16 TwainClient::CloseDsm() {
  HWND parent = nullptr;
  TW_UINT16 rc = Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent);
  if (rc == TWRC_SUCCESS) dsmOpen_ = false;
  return rc;
}

std::vector<TW_IDENTITY> TwainClient::Sources(TW_UINT16 *end) {
  std::vector<TW_IDENTITY> list;
  TW_IDENTITY identity{};
  TW_UINT16 rc = Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &identity);
  while (rc == TWRC_SUCCESS) {
    list.push_back(identity);
    identity = TW_IDENTITY{};
    rc = Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &identity);
  }
  if (end) *end = rc;
  return list;
}

TW_UINT16 TwainClient::OpenSource(const std::string &productName) {
  for (const TW_IDENTITY &identity : Sources())
    if (productName == std::string(identity.ProductName, strnlen(identity.ProductName, sizeof identity.ProductName)))
      return OpenSource(identity);
  return TWRC_FAILURE;
}

TW_UINT16 TwainClient::OpenSource(const TW_IDENTITY &identity) {
  TW_IDENTITY wanted = identity;
  TW_UINT16 rc = Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &wanted);
  if (rc == TWRC_SUCCESS) {
    source_ = wanted;
    sourceOpen_ = true;
  }
  return rc;
}

TW_UINT16 TwainClient::CloseSource() {
  TW_UINT16 rc = Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source_);
  if (rc == TWRC_SUCCESS) sourceOpen_ = enabled_ = false;
  return rc;
}

TW_UINT16 TwainClient::Enable(TW_BOOL showUI, TW_BOOL modalUI, HWND parent) {
  TW_USERINTERFACE ui{showUI, modalUI, parent};
  TW_UINT16 rc = ToSource(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
  enabled_ = rc == TWRC_SUCCESS || rc == TWRC_CHECKSTATUS;
  return rc;
}

TW_UINT16 TwainClient::Disable() {
  TW_USERINTERFACE ui{};
  TW_UINT16 rc = ToSource(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
  if (rc == TWRC_SUCCESS) enabled_ = false;
  return rc;
}

TW_UINT16 TwainClient::ManagerCondition() {
  TW_STATUS status{};
  return Call(nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status) == TWRC_SUCCESS ? status.ConditionCode : 0xFFFF;
}

TW_UINT16 TwainClient::SourceCondition() {
  TW_STATUS status{};
  return ToSource(DG_CONTROL, DAT_STATUS, MSG_GET, &status) == TWRC_SUCCESS ? status.ConditionCode : 0xFFFF;
}

TW_UINT16 TwainClient::GetCapability(TW_UINT16 msg, TW_UINT16 cap, Container *out) {
  TW_CAPABILITY capability{cap, TWON_DONTCARE16, nullptr};
  TW_UINT16 rc = ToSource(DG_CONTROL, DAT_CAPABILITY, msg, &capability);
  *out = Container();
  out->conType = TWON_DONTCARE16;
  if (capability.hContainer) {
    ReadContainer(capability.ConType, capability.hContainer, out);
    GlobalFree(capability.hContainer);
  }
  return rc;
}

TW_UINT16 TwainClient::SetCapability(TW_UINT16 cap, const Container &value) {
  TW_CAPABILITY capability{cap, value.conType, BuildContainer(value)};
  if (!capability.hContainer) return TWRC_FAILURE;
  TW_UINT16 rc = ToSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
  GlobalFree(capability.hContainer);
  return rc;
}

TW_UINT16 TwainClient::RegisterCallback() {
  TW_CALLBACK callback{reinterpret_cast<TW_MEMREF>(&CallbackProc), refCon_, 0};
  return ToSource(DG_CONTROL, DAT_CALLBACK, MSG_REGISTER_CALLBACK, &callback);
}

TW_UINT16 PASCAL TwainClient::CallbackProc(pTW_IDENTITY pOrigin, pTW_IDENTITY pDest, TW_UINT32 DG, TW_UINT16 DAT,
                                           TW_UINT16 MSG, TW_MEMREF pData) {
  Notice notice{MSG, pOrigin ? pOrigin->Id : 0, pDest ? pDest->Id : 0, DG, DAT, pData, GetCurrentThreadId()};
  std::lock_guard<std::mutex> guard(g_clientsLock);
  auto it = g_clients.find(static_cast<TW_UINT32>(reinterpret_cast<TW_UINTPTR>(pData)));
  if (it == g_clients.end()) return TWRC_FAILURE;
  TwainClient *client = it->second;
  std::lock_guard<std::mutex> noticeGuard(client->noticeLock_);
  client->notices_.push_back(notice);
  client->noticeArrived_.notify_all();
  return TWRC_SUCCESS;
}

std::vector<Notice> TwainClient::TakeNotices() {
  std::lock_guard<std::mutex> guard(noticeLock_);
  return std::exchange(notices_, {});
}

bool TwainClient::WaitForNotice(TW_UINT16 msg, DWORD timeoutMs) {
  std::unique_lock<std::mutex> guard(noticeLock_);
  return noticeArrived_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
    for (const Notice &n : notices_)
      if (n.msg == msg) return true;
    return false;
  });
}

TW_UINT16 TwainClient::ProcessEvent(TW_UINT16 *message) {
  TW_EVENT event{nullptr, MSG_NULL};
  TW_UINT16 rc = ToSource(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
  *message = event.TWMessage;
  return rc;
}

}  // namespace twaintest
