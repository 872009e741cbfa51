// Key operations on what a handle points at: one hive's key, HKEY_USERS, or the classes view
// (HKCU\Software\Classes over HKLM\SOFTWARE\Classes). In the classes view reads see the user's
// key over the machine's; values are written to the user's key when it exists, else to the
// machine's; new keys go to the machine's hive unless only the user has their parent.
#include <algorithm>
#include <iterator>

#include "registry.h"

namespace winplat::reg {
namespace {

Path ClassesPath(bool machine, const Path &path) {
  Path full = {machine ? u"SOFTWARE" : u"Software", u"Classes"};
  full.insert(full.end(), path.begin(), path.end());
  return full;
}

DWORD Exists(const HiveId &hive, const Path &path, bool *exists) {
  return ReadHive(hive, [&](const Node &root, const FILETIME &) {
    *exists = Find(root, path) != nullptr;
    return ERROR_SUCCESS;
  });
}

// Which hives hold a classes-view key.
struct ClassesPresence {
  bool user = false, machine = false;
};

DWORD FindClassesKey(const Path &path, ClassesPresence *where) {
  if (DWORD err = Exists(CurrentUserHive(), ClassesPath(false, path), &where->user)) return err;
  return Exists(MachineHive(), ClassesPath(true, path), &where->machine);
}

// The hive key a write to a classes-view key changes: the user's when the user has the key.
DWORD ClassesWriteTarget(const Path &path, KeyRef *target) {
  ClassesPresence where;
  if (DWORD err = FindClassesKey(path, &where)) return err;
  if (!where.user && !where.machine) return ERROR_KEY_DELETED;
  *target = where.user ? KeyRef{KeyRef::Kind::Hive, CurrentUserHive(), ClassesPath(false, path)}
                       : KeyRef{KeyRef::Kind::Hive, MachineHive(), ClassesPath(true, path)};
  return ERROR_SUCCESS;
}

using NodeWriter = std::function<DWORD(Node &node, bool *changed)>;

DWORD WriteNode(const KeyRef &ref, const NodeWriter &writer) {
  return WriteHive(ref.hive, [&](Node &root, bool *changed) -> DWORD {
    Node *node = Find(root, ref.path);
    return node ? writer(*node, changed) : ERROR_KEY_DELETED;
  });
}

DWORD CreateInHive(const HiveId &hive, const Path &path, bool mayCreate, bool checkTop, DWORD *disposition) {
  return WriteHive(hive, [&](Node &root, bool *changed) -> DWORD {
    if (Find(root, path)) {
      *disposition = REG_OPENED_EXISTING_KEY;
      return ERROR_SUCCESS;
    }
    if (!mayCreate) return ERROR_ACCESS_DENIED;
    // The machine hive's root holds only its built-in keys (on Windows each is a hive of its own).
    if (checkTop && hive.machine && !root.Child(path[0])) return ERROR_ACCESS_DENIED;
    bool created;
    Create(root, path, &created);
    *changed = true;
    *disposition = REG_CREATED_NEW_KEY;
    return ERROR_SUCCESS;
  });
}

int64_t Ticks(const FILETIME &t) { return static_cast<int64_t>(static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime); }

DWORD DeleteInHive(const KeyRef &ref, bool tree, bool keepKey) {
  return WriteHive(ref.hive, [&](Node &root, bool *changed) -> DWORD {
    Node *node = Find(root, ref.path);
    if (!node) return ERROR_FILE_NOT_FOUND;
    if (HasProtectedKeyBelow(ref.hive, ref.path) || (!keepKey && IsProtectedKey(ref.hive, ref.path)))
      return ERROR_ACCESS_DENIED;
    if (!tree && !node->children.empty()) return ERROR_ACCESS_DENIED;
    if (keepKey) {
      *changed = !node->values.empty() || !node->children.empty();
      node->values.clear();
      node->children.clear();
    } else {
      *changed = Remove(root, ref.path);
    }
    return ERROR_SUCCESS;
  });
}

}  // namespace

const Value *KeyView::FindValue(wstring_view name) const {
  const Value *v = first ? first->FindValue(name) : nullptr;
  return v || !second ? v : second->FindValue(name);
}

std::vector<const Value *> KeyView::Values() const {
  std::vector<const Value *> out;
  if (first)
    for (const Value &v : first->values) out.push_back(&v);
  if (second)
    for (const Value &v : second->values)
      if (!first->FindValue(v.name)) out.push_back(&v);
  return out;
}

std::vector<const wstring *> KeyView::Subkeys() const {
  std::vector<const wstring *> out;
  if (users) {
    for (const wstring &name : *users) out.push_back(&name);
    return out;
  }
  if (first)
    for (const auto &entry : first->children) out.push_back(&entry.first);
  if (!second) return out;
  // Both keys' subkeys in one order, a name both have counted once.
  size_t fromFirst = out.size();
  for (const auto &entry : second->children)
    if (!first->Child(entry.first)) out.push_back(&entry.first);
  NoCaseLess less;
  std::inplace_merge(out.begin(), out.begin() + static_cast<ptrdiff_t>(fromFirst), out.end(),
                     [&](const wstring *a, const wstring *b) { return less(*a, *b); });
  return out;
}

size_t KeyView::SubkeyCount() const {
  if (!second && !users) return first ? first->children.size() : 0;
  return Subkeys().size();
}

const wstring *KeyView::SubkeyAt(size_t index) const {
  if (!second && !users) {
    if (!first || index >= first->children.size()) return nullptr;
    return &std::next(first->children.begin(), static_cast<ptrdiff_t>(index))->first;
  }
  std::vector<const wstring *> names = Subkeys();
  return index < names.size() ? names[index] : nullptr;
}

size_t KeyView::LongestSubkeyName() const {
  size_t longest = 0;
  for (const wstring *name : Subkeys()) longest = std::max(longest, name->size());
  return longest;
}

DWORD ReadKey(const KeyRef &ref, const KeyReader &reader) {
  switch (ref.kind) {
    case KeyRef::Kind::Users: {
      std::vector<wstring> names = HiveUserNames();
      KeyView view;
      view.users = &names;
      return reader(view);
    }
    case KeyRef::Kind::Hive:
      return ReadHive(ref.hive, [&](const Node &root, const FILETIME &written) -> DWORD {
        KeyView view;
        view.first = Find(root, ref.path);
        view.written = written;
        return view.first ? reader(view) : ERROR_KEY_DELETED;
      });
    case KeyRef::Kind::Classes:
      return ReadHive(CurrentUserHive(), [&](const Node &userRoot, const FILETIME &userWritten) -> DWORD {
        return ReadHive(MachineHive(), [&](const Node &machineRoot, const FILETIME &machineWritten) -> DWORD {
          const Node *user = Find(userRoot, ClassesPath(false, ref.path));
          const Node *machine = Find(machineRoot, ClassesPath(true, ref.path));
          if (!user && !machine) return ERROR_KEY_DELETED;
          KeyView view;
          view.first = user ? user : machine;
          view.second = user ? machine : nullptr;
          bool userLater = Ticks(userWritten) > Ticks(machineWritten);
          view.written = user && userLater ? userWritten : machineWritten;
          return reader(view);
        });
      });
  }
  return ERROR_INVALID_HANDLE;
}

DWORD KeyStatus(const KeyRef &ref) {
  return ReadKey(ref, [](const KeyView &) -> DWORD { return ERROR_SUCCESS; });
}

DWORD CreateKey(const KeyRef &parent, REGSAM parentAccess, const KeyRef &child, DWORD *disposition) {
  if (DWORD err = KeyStatus(parent)) return err;
  if (child.kind == KeyRef::Kind::Users) {
    *disposition = REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  }
  bool mayCreate = (parentAccess & KEY_CREATE_SUB_KEY) != 0;
  if (child.kind == KeyRef::Kind::Hive) return CreateInHive(child.hive, child.path, mayCreate, true, disposition);
  ClassesPresence where;
  if (DWORD err = FindClassesKey(child.path, &where)) return err;
  if (where.user || where.machine) {
    *disposition = REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  }
  if (!mayCreate) return ERROR_ACCESS_DENIED;
  ClassesPresence parentWhere;
  if (DWORD err = FindClassesKey(Path(child.path.begin(), child.path.end() - 1), &parentWhere)) return err;
  bool toUser = parentWhere.user && !parentWhere.machine;
  return CreateInHive(toUser ? CurrentUserHive() : MachineHive(), ClassesPath(!toUser, child.path), true, false,
                      disposition);
}

DWORD DeleteKey(const KeyRef &ref) {
  if (ref.kind == KeyRef::Kind::Users) return ERROR_ACCESS_DENIED;
  if (ref.kind == KeyRef::Kind::Hive) return DeleteInHive(ref, false, false);
  if (ref.path.empty()) return ERROR_ACCESS_DENIED;
  KeyRef target;
  DWORD err = ClassesWriteTarget(ref.path, &target);
  if (err) return err == ERROR_KEY_DELETED ? ERROR_FILE_NOT_FOUND : err;
  return DeleteInHive(target, false, false);
}

DWORD DeleteTree(const KeyRef &ref, bool keepKey) {
  if (ref.kind == KeyRef::Kind::Users) return ERROR_ACCESS_DENIED;
  if (ref.kind == KeyRef::Kind::Hive) return DeleteInHive(ref, true, keepKey);
  if (ref.path.empty() && !keepKey) return ERROR_ACCESS_DENIED;
  ClassesPresence where;
  if (DWORD err = FindClassesKey(ref.path, &where)) return err;
  if (!where.user && !where.machine) return ERROR_FILE_NOT_FOUND;
  // A key of the classes view goes from both hives.
  for (bool machine : {false, true}) {
    if (!(machine ? where.machine : where.user)) continue;
    KeyRef target{KeyRef::Kind::Hive, machine ? MachineHive() : CurrentUserHive(), ClassesPath(machine, ref.path)};
    if (DWORD err = DeleteInHive(target, true, keepKey); err && err != ERROR_FILE_NOT_FOUND) return err;
  }
  return ERROR_SUCCESS;
}

DWORD SetValue(const KeyRef &ref, wstring_view name, DWORD type, std::vector<BYTE> data) {
  KeyRef target = ref;
  if (ref.kind == KeyRef::Kind::Users) return ERROR_ACCESS_DENIED;
  if (ref.kind == KeyRef::Kind::Classes)
    if (DWORD err = ClassesWriteTarget(ref.path, &target)) return err;
  return WriteNode(target, [&](Node &node, bool *changed) -> DWORD {
    node.SetValue(name, type, std::move(data));
    *changed = true;
    return ERROR_SUCCESS;
  });
}

DWORD DeleteValue(const KeyRef &ref, wstring_view name) {
  if (ref.kind == KeyRef::Kind::Users) return ERROR_FILE_NOT_FOUND;
  std::vector<KeyRef> targets = {ref};
  if (ref.kind == KeyRef::Kind::Classes) {
    ClassesPresence where;
    if (DWORD err = FindClassesKey(ref.path, &where)) return err;
    if (!where.user && !where.machine) return ERROR_KEY_DELETED;
    targets.clear();
    if (where.user) targets.push_back({KeyRef::Kind::Hive, CurrentUserHive(), ClassesPath(false, ref.path)});
    if (where.machine) targets.push_back({KeyRef::Kind::Hive, MachineHive(), ClassesPath(true, ref.path)});
  }
  // In the classes view the value the caller sees goes: the user's when the user has it.
  DWORD result = ERROR_FILE_NOT_FOUND;
  for (const KeyRef &target : targets) {
    result = WriteNode(target, [&](Node &node, bool *changed) -> DWORD {
      *changed = node.DeleteValue(name);
      return *changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
    if (result != ERROR_FILE_NOT_FOUND) break;
  }
  return result;
}

DWORD FlushKey(const KeyRef &ref) {
  if (ref.kind == KeyRef::Kind::Users) return ERROR_SUCCESS;
  if (ref.kind == KeyRef::Kind::Hive) return FlushHive(ref.hive);
  if (DWORD err = FlushHive(CurrentUserHive())) return err;
  return FlushHive(MachineHive());
}

}  // namespace winplat::reg
