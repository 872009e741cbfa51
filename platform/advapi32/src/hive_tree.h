// The keys and values of one hive in memory, and their text form in a hive file.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "windef.h"
#include "winplat/text.h"

namespace winplat::reg {

// Key and value names compare case-insensitively; subkeys are kept in this order, as Windows
// enumerates them.
struct NoCaseLess {
  using is_transparent = void;
  bool operator()(wstring_view a, wstring_view b) const { return CompareNoCase(a, b) < 0; }
};

struct Value {
  wstring name;  // empty: the default value
  DWORD type = 0;
  std::vector<BYTE> data;
};

struct Node {
  std::vector<Value> values;  // in the order they were first set, as Windows enumerates them
  std::map<wstring, std::unique_ptr<Node>, NoCaseLess> children;  // keyed by the name as created

  Node *Child(wstring_view name);
  const Node *Child(wstring_view name) const;
  const Value *FindValue(wstring_view name) const;
  // Replaces the data of an existing value in place (keeping its position and spelling) or appends.
  void SetValue(wstring_view name, DWORD type, std::vector<BYTE> data);
  bool DeleteValue(wstring_view name);
};

// Key names from a hive's root down.
using Path = std::vector<wstring>;

const Node *Find(const Node &root, const Path &path);
Node *Find(Node &root, const Path &path);
// Creates the missing keys of |path|; *created says whether the last one is new.
Node *Create(Node &root, const Path &path, bool *created);
// Removes the key at |path| (not the root) with everything below it.
bool Remove(Node &root, const Path &path);

// Hive file text: every key as "[<rootName>\path]" followed by its values, depth first.
std::string Serialize(const Node &root, wstring_view rootName);
// Builds the tree from hive file text whose keys lie below |rootName|; false with a message
// (naming the line) when the text is not a hive of that root.
bool Load(std::string_view text, wstring_view rootName, Node *root, std::string *error);

// Splits "a\b\c" at backslashes, dropping empty parts.
Path SplitPath(wstring_view path);
wstring JoinPath(const Path &path);

}  // namespace winplat::reg
