// Triplets for an open source, the application's callback, and the source's notices: delivered
// to the callback, or held until the application's next DAT_EVENT / MSG_PROCESSEVENT.
#include <string>

#include "manager.h"

namespace twaindsm {
namespace {

bool IsNotice(TW_UINT16 msg) {
  return msg == MSG_XFERREADY || msg == MSG_CLOSEDSREQ || msg == MSG_CLOSEDSOK || msg == MSG_DEVICEEVENT;
}

}  // namespace

// No lock is held while the source runs: it may send notices from inside the call, also from
// threads of its own.
TW_UINT16 Manager::Route(const Triplet &t) {
  SourceRef source;
  {
    std::lock_guard<std::mutex> guard(lock_);
    Application *app = FindApp(t.origin);
    if (!app) return Fail(t.origin, TWCC_SEQERROR);
    if (!t.dest) return Fail(t.origin, TWCC_BADPROTOCOL);  // a DAT the manager does not serve
    TW_UINT16 code = TWCC_SUCCESS;
    source = FindOpen(*app, t.dest, &code);
    if (!source) {
      // The status of a source that is not open is the manager's: why it could not be reached.
      if (t.dat == DAT_STATUS && t.dg == DG_CONTROL && t.msg == MSG_GET && t.data) {
        auto *status = static_cast<pTW_STATUS>(t.data);
        status->ConditionCode = app->conditionCode;
        status->Reserved = 0;
        app->conditionCode = TWCC_SUCCESS;
        return TWRC_SUCCESS;
      }
      return Fail(t.origin, code);
    }
  }
  return source->entry(&source->application, t.dg, t.dat, t.msg, t.data);
}

// The source sees the event first; when it does not claim it, a held notice answers as the
// source's own would: TWRC_DSEVENT with the notice in TWMessage.
TW_UINT16 Manager::Event(const Triplet &t) {
  if (t.msg != MSG_PROCESSEVENT) return Route(t);
  if (!t.data) {
    std::lock_guard<std::mutex> guard(lock_);
    return Fail(t.origin, TWCC_BADVALUE);
  }
  TW_UINT16 rc = Route(t);
  auto *event = static_cast<pTW_EVENT>(t.data);
  if (rc != TWRC_NOTDSEVENT || event->TWMessage != MSG_NULL) return rc;
  std::lock_guard<std::mutex> guard(lock_);
  Application *app = FindApp(t.origin);  // the source answered, so the destination was open
  if (!app) return rc;
  auto it = app->sources.find(t.dest->Id);
  if (it == app->sources.end() || it->second->notices.empty()) return rc;
  event->TWMessage = it->second->notices.front();
  it->second->notices.pop_front();
  return TWRC_DSEVENT;
}

TW_UINT16 Manager::Callback(const Triplet &t) {
  std::lock_guard<std::mutex> guard(lock_);
  if (t.dg != DG_CONTROL || t.msg != MSG_REGISTER_CALLBACK) return Fail(t.origin, TWCC_BADPROTOCOL);
  Application *app = FindApp(t.origin);
  if (!app) return Fail(t.origin, TWCC_SEQERROR);
  TW_UINT16 code = TWCC_SUCCESS;
  SourceRef source = FindOpen(*app, t.dest, &code);
  if (!source) return Fail(t.origin, code);
  if (!t.data) return Fail(t.origin, TWCC_BADVALUE);
  const auto *callback = static_cast<const TW_CALLBACK *>(t.data);
  source->callback = reinterpret_cast<DSMENTRYPROC>(callback->CallBackProc);
  source->refCon = callback->RefCon;
  return TWRC_SUCCESS;
}

// From a source: (its identity, the application's identity or null, DG_CONTROL, DAT_NULL, notice).
TW_UINT16 Manager::Notice(const Triplet &t) {
  SourceRef source;
  DSMENTRYPROC callback = nullptr;
  TW_UINT32 refCon = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!t.origin) {
      Trace(u"a notice without the source's identity is dropped");
      return Fail(nullptr, TWCC_BADVALUE);
    }
    if (t.dg != DG_CONTROL || !IsNotice(t.msg)) return Fail(nullptr, TWCC_BADPROTOCOL);
    for (const auto &a : apps_) {
      if (t.dest && a.first != t.dest->Id) continue;
      auto it = a.second->sources.find(t.origin->Id);
      if (it != a.second->sources.end()) {
        source = it->second;
        break;
      }
    }
    if (!source) {
      Trace(u"notice " + winplat::FromUtf8(std::to_string(t.msg)) + u" from source " +
            winplat::FromUtf8(std::to_string(t.origin->Id)) + u" cannot be delivered: no application has it open");
      return Fail(nullptr, TWCC_BADDEST);
    }
    callback = source->callback;
    refCon = source->refCon;
    if (!callback) {
      source->notices.push_back(t.msg);
      return TWRC_SUCCESS;
    }
  }
  callback(&source->identity, &source->application, DG_CONTROL, DAT_NULL, t.msg,
           reinterpret_cast<TW_MEMREF>(static_cast<TW_UINTPTR>(refCon)));
  return TWRC_SUCCESS;
}

}  // namespace twaindsm
