// The Data Source Manager's entry: dispatch by DAT, the manager's own state (DAT_PARENT) and its
// condition code (DAT_STATUS).
#include "manager.h"

#include <cstring>
#include <string>

#include "dsm.h"

namespace twaindsm {

OpenSource::~OpenSource() {
  if (module) FreeLibrary(module);
}

Manager &Manager::Instance() {
  static Manager *manager = new Manager;  // never destroyed: sources may call in during exit
  return *manager;
}

TW_UINT16 Manager::Entry(const Triplet &t) {
  // DAT_NULL comes from a source: its origin is the source, its destination the application.
  if (t.dat == DAT_NULL) return Notice(t);
  if (!t.origin) {
    std::lock_guard<std::mutex> guard(lock_);
    return Fail(nullptr, TWCC_BADVALUE);
  }
  switch (t.dat) {
    case DAT_PARENT:
      return Parent(t);
    case DAT_IDENTITY:
      return Identity(t);
    case DAT_CALLBACK:
      return Callback(t);
    case DAT_EVENT:
      return Event(t);
    case DAT_STATUS:
      if (!t.dest) return Status(t);
      return Route(t);
    default:
      return Route(t);
  }
}

// States 2 (loaded) and 3 (open) of each application. The parent window MSG_OPENDSM passes is not
// needed: notices reach the application through its callback or its DAT_EVENT calls.
TW_UINT16 Manager::Parent(const Triplet &t) {
  std::unique_lock<std::mutex> guard(lock_);
  if (t.dg != DG_CONTROL) return Fail(t.origin, TWCC_BADPROTOCOL);
  switch (t.msg) {
    case MSG_OPENDSM: {
      if (FindApp(t.origin)) return Fail(t.origin, TWCC_SEQERROR);
      auto app = std::make_unique<Application>();
      app->identity = TerminatedCopy(*t.origin);
      app->identity.Id = nextId_++;
      t.origin->Id = app->identity.Id;
      TW_IDENTITY identity = app->identity;
      apps_[identity.Id] = std::move(app);
      guard.unlock();
      RefreshSources(identity);
      return TWRC_SUCCESS;
    }
    case MSG_CLOSEDSM: {
      Application *app = FindApp(t.origin);
      if (!app || !app->sources.empty()) return Fail(t.origin, TWCC_SEQERROR);
      apps_.erase(app->identity.Id);
      return TWRC_SUCCESS;
    }
    default:
      return Fail(t.origin, TWCC_BADPROTOCOL);
  }
}

// The manager's condition code for this caller: reported once, then reset.
TW_UINT16 Manager::Status(const Triplet &t) {
  std::lock_guard<std::mutex> guard(lock_);
  if (t.dg != DG_CONTROL || t.msg != MSG_GET) return Fail(t.origin, TWCC_BADPROTOCOL);
  if (!t.data) return Fail(t.origin, TWCC_BADVALUE);
  Application *app = FindApp(t.origin);
  TW_UINT16 &code = app ? app->conditionCode : strangerCode_;
  auto *status = static_cast<pTW_STATUS>(t.data);
  status->ConditionCode = code;
  status->Reserved = 0;
  code = TWCC_SUCCESS;
  return TWRC_SUCCESS;
}

Application *Manager::FindApp(const pTW_IDENTITY origin) {
  if (!origin) return nullptr;
  auto it = apps_.find(origin->Id);
  return it == apps_.end() ? nullptr : it->second.get();
}

TW_UINT16 Manager::Fail(const pTW_IDENTITY origin, TW_UINT16 code) {
  Application *app = FindApp(origin);
  (app ? app->conditionCode : strangerCode_) = code;
  return TWRC_FAILURE;
}

SourceRef Manager::FindOpen(Application &app, const pTW_IDENTITY dest, TW_UINT16 *code) {
  if (!dest) {
    *code = TWCC_BADDEST;
    return nullptr;
  }
  auto it = app.sources.find(dest->Id);
  if (it != app.sources.end()) return it->second;
  // A source of the list that is not open is still in state 3 for this application.
  *code = FindListed(dest->Id) ? TWCC_SEQERROR : TWCC_BADDEST;
  return nullptr;
}

const SourceFile *Manager::FindListed(TW_UINT32 id) const {
  for (const SourceFile &s : sources_)
    if (s.identity.Id == id) return &s;
  return nullptr;
}

void Trace(const wstring &text) { OutputDebugStringW((u"TWAIN DSM: " + text + u"\n").c_str()); }

std::string IdentityName(const TW_IDENTITY &identity) {
  return std::string(identity.ProductName, strnlen(identity.ProductName, sizeof identity.ProductName));
}

TW_IDENTITY TerminatedCopy(const TW_IDENTITY &identity) {
  TW_IDENTITY copy = identity;
  copy.Version.Info[sizeof copy.Version.Info - 1] = '\0';
  copy.Manufacturer[sizeof copy.Manufacturer - 1] = '\0';
  copy.ProductFamily[sizeof copy.ProductFamily - 1] = '\0';
  copy.ProductName[sizeof copy.ProductName - 1] = '\0';
  return copy;
}

TW_UINT16 ManagerEntry(pTW_IDENTITY pOrigin, pTW_IDENTITY pDest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                       TW_MEMREF pData) {
  return Manager::Instance().Entry(Triplet{pOrigin, pDest, DG, DAT, MSG, pData});
}

}  // namespace twaindsm
