// The hive files of the machine root: which files there are, and reading and changing them so that
// every call sees what other processes wrote.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "hive_tree.h"

namespace winplat::reg {

// One hive: the machine's (HKEY_LOCAL_MACHINE) or a user's (HKEY_USERS\<name>, ".DEFAULT" too).
struct HiveId {
  bool machine = true;
  wstring user;
  bool operator==(const HiveId &) const = default;
};

HiveId MachineHive();
HiveId CurrentUserHive();
// The hive of a name under HKEY_USERS (any case); false for a user without a hive.
bool FindUserHive(wstring_view name, HiveId *hive);
// Names under HKEY_USERS: ".DEFAULT", the current user and every user with a hive file.
std::vector<wstring> HiveUserNames();
// "HKEY_LOCAL_MACHINE" or "HKEY_USERS\<name>".
wstring HiveRootName(const HiveId &hive);
// The machine root's Architecture is x64 (there is a 32-bit registry view).
bool MachineHas32BitView();

// Keys that cannot be deleted: a hive root and the keys every hive of its kind has.
bool IsProtectedKey(const HiveId &hive, const Path &path);
// Whether such a key lies below |path|.
bool HasProtectedKeyBelow(const HiveId &hive, const Path &path);

using HiveReader = std::function<DWORD(const Node &root, const FILETIME &written)>;
using HiveWriter = std::function<DWORD(Node &root, bool *changed)>;

// Runs |reader| on the hive as its file holds it now. ERROR_REGISTRY_CORRUPT when the file cannot
// be read as a hive, ERROR_REGISTRY_IO_FAILED when it cannot be read at all. A reader may read
// the machine hive while it reads a user hive, never the other way round.
DWORD ReadHive(const HiveId &hive, const HiveReader &reader);
// Runs |writer| on the newest tree under the hive's lock; when it sets *changed the tree is
// written back (even when it fails after a change).
DWORD WriteHive(const HiveId &hive, const HiveWriter &writer);
// Forces the hive file to the disk.
DWORD FlushHive(const HiveId &hive);

}  // namespace winplat::reg
