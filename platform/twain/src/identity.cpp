// DAT_IDENTITY: the list of installed sources, the default source, opening and closing a source.
#include <algorithm>
#include <cstring>

#include "manager.h"

namespace twaindsm {
namespace {

// The condition code of the source's last failure, asked as the application would.
TW_UINT16 ConditionOf(OpenSource &source) {
  TW_STATUS status{};
  if (source.entry(&source.application, DG_CONTROL, DAT_STATUS, MSG_GET, &status) != TWRC_SUCCESS) return TWCC_BUMMER;
  return status.ConditionCode;
}

}  // namespace

TW_UINT16 Manager::Identity(const Triplet &t) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (t.dg != DG_CONTROL) return Fail(t.origin, TWCC_BADPROTOCOL);
    if (!FindApp(t.origin)) return Fail(t.origin, TWCC_SEQERROR);
    if (!t.data) return Fail(t.origin, TWCC_BADVALUE);
  }
  switch (t.msg) {
    case MSG_GETFIRST:
      return ListSource(t, true);
    case MSG_GETNEXT:
      return ListSource(t, false);
    case MSG_GETDEFAULT:
      return DefaultSource(t, false);
    case MSG_USERSELECT:
      return DefaultSource(t, true);
    case MSG_OPENDS:
      return OpenDs(t);
    case MSG_CLOSEDS:
      return CloseDs(t);
    default: {
      std::lock_guard<std::mutex> guard(lock_);
      return Fail(t.origin, TWCC_BADPROTOCOL);
    }
  }
}

TW_UINT16 Manager::ListSource(const Triplet &t, bool first) {
  std::lock_guard<std::mutex> guard(lock_);
  Application *app = FindApp(t.origin);
  if (!app) return Fail(t.origin, TWCC_SEQERROR);
  if (first)
    app->nextSource = 0;
  else if (app->nextSource == SIZE_MAX)
    return Fail(t.origin, TWCC_SEQERROR);  // MSG_GETNEXT before MSG_GETFIRST
  if (app->nextSource >= sources_.size()) return TWRC_ENDOFLIST;
  *static_cast<pTW_IDENTITY>(t.data) = sources_[app->nextSource++].identity;
  return TWRC_SUCCESS;
}

// There is no selection dialog: MSG_USERSELECT takes the source the root setting names, else
// the default, and records the choice as the new default.
TW_UINT16 Manager::DefaultSource(const Triplet &t, bool userSelect) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!FindApp(t.origin)) return Fail(t.origin, TWCC_SEQERROR);
  if (sources_.empty()) return Fail(t.origin, TWCC_NODS);
  const SourceFile *pick = DefaultListed();
  if (userSelect) {
    std::string wanted = UserSelection();
    if (!wanted.empty()) {
      auto it = std::find_if(sources_.begin(), sources_.end(),
                             [&](const SourceFile &s) { return IdentityName(s.identity) == wanted; });
      if (it == sources_.end()) return TWRC_CANCEL;
      pick = &*it;
    }
    RecordDefault(pick->path);
  }
  *static_cast<pTW_IDENTITY>(t.data) = pick->identity;
  return TWRC_SUCCESS;
}

// The source loads for the time it is open. When it refuses to open, its condition code becomes
// the manager's, since the application asks the manager for the status of MSG_OPENDS.
TW_UINT16 Manager::OpenDs(const Triplet &t) {
  auto source = std::make_shared<OpenSource>();
  {
    std::lock_guard<std::mutex> guard(lock_);
    Application *app = FindApp(t.origin);
    if (!app) return Fail(t.origin, TWCC_SEQERROR);
    const SourceFile *pick = PickSource(*static_cast<pTW_IDENTITY>(t.data));
    if (!pick) return Fail(t.origin, TWCC_NODS);
    if (app->sources.count(pick->identity.Id)) return Fail(t.origin, TWCC_SEQERROR);
    source->path = pick->path;
    source->identity = pick->identity;
    source->application = app->identity;
  }
  if (!LoadSource(source->path, &source->module, &source->entry)) {
    std::lock_guard<std::mutex> guard(lock_);
    return Fail(t.origin, TWCC_NODS);
  }
  TW_IDENTITY offered = source->identity;
  TW_UINT16 rc = source->entry(&source->application, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &offered);
  if (rc != TWRC_SUCCESS) {
    TW_UINT16 code = ConditionOf(*source);
    std::lock_guard<std::mutex> guard(lock_);
    Fail(t.origin, code);
    return rc;
  }
  std::lock_guard<std::mutex> guard(lock_);
  Application *app = FindApp(t.origin);
  if (!app) return Fail(t.origin, TWCC_SEQERROR);  // the application closed the manager meanwhile
  app->sources[source->identity.Id] = source;
  *static_cast<pTW_IDENTITY>(t.data) = source->identity;
  return TWRC_SUCCESS;
}

TW_UINT16 Manager::CloseDs(const Triplet &t) {
  SourceRef source;
  {
    std::lock_guard<std::mutex> guard(lock_);
    Application *app = FindApp(t.origin);
    if (!app) return Fail(t.origin, TWCC_SEQERROR);
    TW_UINT16 code = TWCC_SUCCESS;
    source = FindOpen(*app, static_cast<pTW_IDENTITY>(t.data), &code);
    if (!source) return Fail(t.origin, code);
  }
  TW_IDENTITY offered = source->identity;
  TW_UINT16 rc = source->entry(&source->application, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &offered);
  if (rc != TWRC_SUCCESS) {
    TW_UINT16 code = ConditionOf(*source);
    std::lock_guard<std::mutex> guard(lock_);
    Fail(t.origin, code);
    return rc;
  }
  std::lock_guard<std::mutex> guard(lock_);
  if (Application *app = FindApp(t.origin)) app->sources.erase(source->identity.Id);
  return TWRC_SUCCESS;  // the module is freed with the last reference to |source|
}

// By Id when the application passes one from the list, else by ProductName, else the default.
const SourceFile *Manager::PickSource(const TW_IDENTITY &wanted) const {
  if (wanted.Id != 0)
    if (const SourceFile *s = FindListed(wanted.Id)) return s;
  std::string name(wanted.ProductName, strnlen(wanted.ProductName, sizeof wanted.ProductName));
  if (name.empty()) return wanted.Id == 0 ? DefaultListed() : nullptr;
  for (const SourceFile &s : sources_)
    if (IdentityName(s.identity) == name) return &s;
  return nullptr;
}

// The recorded default when it is still installed, else the first source of the list.
const SourceFile *Manager::DefaultListed() const {
  if (sources_.empty()) return nullptr;
  wstring recorded = RecordedDefault();
  for (const SourceFile &s : sources_)
    if (!recorded.empty() && winplat::EqualNoCase(s.path, recorded)) return &s;
  return &sources_.front();
}

// Sources that are open keep the identity they were opened with: asking them again would come
// from another application than the one connected.
void Manager::RefreshSources(const TW_IDENTITY &app) {
  std::vector<wstring> paths = SourcePaths();
  std::map<wstring, TW_IDENTITY> open;
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto &a : apps_)
      for (const auto &s : a.second->sources) open[winplat::Upcase(s.second->path)] = s.second->identity;
  }
  std::vector<SourceFile> found;
  for (const wstring &path : paths) {
    SourceFile file{path, {}};
    auto it = open.find(winplat::Upcase(path));
    if (it != open.end())
      file.identity = it->second;
    else if (!QueryIdentity(path, app, &file.identity))
      continue;
    found.push_back(file);
  }
  std::lock_guard<std::mutex> guard(lock_);
  for (SourceFile &f : found) f.identity.Id = IdForPath(f.path);
  sources_ = std::move(found);
}

TW_UINT32 Manager::IdForPath(const wstring &path) {
  auto [it, added] = pathIds_.emplace(winplat::Upcase(path), 0);
  if (added) it->second = nextId_++;
  return it->second;
}

}  // namespace twaindsm
