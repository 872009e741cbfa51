// The Data Source Manager's records and the handlers of its triplets (private to platform/twain).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "twain.h"
#include "windows.h"
#include "winplat/text.h"

namespace twaindsm {

using winplat::wstring;

// One DSM_Entry call.
struct Triplet {
  pTW_IDENTITY origin;
  pTW_IDENTITY dest;
  TW_UINT32 dg;
  TW_UINT16 dat;
  TW_UINT16 msg;
  TW_MEMREF data;
};

// A data source found in the twain folder of this process's bitness.
struct SourceFile {
  wstring path;          // Windows path of the .ds file
  TW_IDENTITY identity;  // as the source answers DAT_IDENTITY / MSG_GET, with the Id given here
};

// A source an application has opened. Its module stays loaded while anyone holds this record:
// calls into the source and callbacks keep a reference, so a close on another thread cannot
// unload the code they run.
struct OpenSource {
  ~OpenSource();
  wstring path;
  TW_IDENTITY identity{};     // what the source was opened with (and the application was given)
  TW_IDENTITY application{};  // the manager's copy of the application's identity
  HMODULE module = nullptr;
  DSENTRYPROC entry = nullptr;
  DSMENTRYPROC callback = nullptr;  // DAT_CALLBACK, or null: notices wait for DAT_EVENT
  TW_UINT32 refCon = 0;
  std::deque<TW_UINT16> notices;
};
using SourceRef = std::shared_ptr<OpenSource>;

// An application between MSG_OPENDSM and MSG_CLOSEDSM (the manager's state 3).
struct Application {
  TW_IDENTITY identity{};
  TW_UINT16 conditionCode = TWCC_SUCCESS;
  size_t nextSource = SIZE_MAX;            // MSG_GETNEXT cursor; SIZE_MAX before MSG_GETFIRST
  std::map<TW_UINT32, SourceRef> sources;  // by the source's Id
};

class Manager {
 public:
  static Manager &Instance();

  TW_UINT16 Entry(const Triplet &t);

 private:
  // Handlers, one per DAT; each checks the caller's state and its data first.
  TW_UINT16 Parent(const Triplet &t);
  TW_UINT16 Identity(const Triplet &t);
  TW_UINT16 Status(const Triplet &t);
  TW_UINT16 Callback(const Triplet &t);
  TW_UINT16 Event(const Triplet &t);
  TW_UINT16 Notice(const Triplet &t);
  TW_UINT16 Route(const Triplet &t);

  // DAT_IDENTITY messages.
  TW_UINT16 ListSource(const Triplet &t, bool first);
  TW_UINT16 DefaultSource(const Triplet &t, bool userSelect);
  TW_UINT16 OpenDs(const Triplet &t);
  TW_UINT16 CloseDs(const Triplet &t);

  // The caller's record, or null while it has not opened the manager. Callers hold lock_.
  Application *FindApp(const pTW_IDENTITY origin);
  // Stores the condition code for the caller (or for callers the manager does not know) and
  // answers TWRC_FAILURE.
  TW_UINT16 Fail(const pTW_IDENTITY origin, TW_UINT16 code);
  // The open source an application's call names, or null with the failure's code.
  SourceRef FindOpen(Application &app, const pTW_IDENTITY dest, TW_UINT16 *code);
  const SourceFile *FindListed(TW_UINT32 id) const;
  const SourceFile *PickSource(const TW_IDENTITY &wanted) const;
  const SourceFile *DefaultListed() const;

  // Scans the twain folder (without lock_: it calls into each source) and replaces the list.
  void RefreshSources(const TW_IDENTITY &app);
  TW_UINT32 IdForPath(const wstring &path);

  std::mutex lock_;
  std::map<TW_UINT32, std::unique_ptr<Application>> apps_;
  std::vector<SourceFile> sources_;
  std::map<wstring, TW_UINT32> pathIds_;  // upper-cased path -> Id, stable for the process
  TW_UINT32 nextId_ = 1;
  TW_UINT16 strangerCode_ = TWCC_SUCCESS;  // condition code of callers the manager does not know
};

// Helpers shared by the handlers.
void Trace(const wstring &text);
std::string IdentityName(const TW_IDENTITY &identity);
// A copy of the identity whose strings end inside their fields.
TW_IDENTITY TerminatedCopy(const TW_IDENTITY &identity);

// Source discovery and loading (sources.cpp).
// The .ds files of the model folders under <Windows>\twain_32 or twain_64, sorted by path.
std::vector<wstring> SourcePaths();
// Loads the source and takes DS_Entry; traces why when it cannot.
bool LoadSource(const wstring &path, HMODULE *module, DSENTRYPROC *entry);
// The source's identity through DAT_IDENTITY / MSG_GET, asked for |app|; false (traced) when the
// source cannot be loaded or does not answer.
bool QueryIdentity(const wstring &path, const TW_IDENTITY &app, TW_IDENTITY *out);
// The Windows path recorded as the default source ("" when none), and recording a new one.
wstring RecordedDefault();
void RecordDefault(const wstring &path);
// The choice MSG_USERSELECT makes without a dialog: the root setting TwainUserSelect, the
// ProductName of the source to take; empty when unset (the default source is taken).
std::string UserSelection();

}  // namespace twaindsm
