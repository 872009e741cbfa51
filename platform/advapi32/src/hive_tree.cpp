// The keys and values of one hive in memory, and their text form in a hive file.
#include "hive_tree.h"

#include "reg_text.h"

namespace winplat::reg {

Node *Node::Child(wstring_view name) {
  auto it = children.find(name);
  return it == children.end() ? nullptr : it->second.get();
}

const Node *Node::Child(wstring_view name) const {
  auto it = children.find(name);
  return it == children.end() ? nullptr : it->second.get();
}

const Value *Node::FindValue(wstring_view name) const {
  for (const Value &v : values)
    if (EqualNoCase(v.name, name)) return &v;
  return nullptr;
}

void Node::SetValue(wstring_view name, DWORD type, std::vector<BYTE> data) {
  for (Value &v : values) {
    if (EqualNoCase(v.name, name)) {
      v.type = type;
      v.data = std::move(data);
      return;
    }
  }
  values.push_back(Value{wstring(name), type, std::move(data)});
}

bool Node::DeleteValue(wstring_view name) {
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (EqualNoCase(it->name, name)) {
      values.erase(it);
      return true;
    }
  }
  return false;
}

const Node *Find(const Node &root, const Path &path) {
  const Node *node = &root;
  for (const wstring &name : path)
    if (!(node = node->Child(name))) return nullptr;
  return node;
}

Node *Find(Node &root, const Path &path) {
  return const_cast<Node *>(Find(static_cast<const Node &>(root), path));
}

Node *Create(Node &root, const Path &path, bool *created) {
  Node *node = &root;
  *created = false;
  for (const wstring &name : path) {
    Node *child = node->Child(name);
    *created = !child;
    if (!child) child = node->children.emplace(name, std::make_unique<Node>()).first->second.get();
    node = child;
  }
  return node;
}

bool Remove(Node &root, const Path &path) {
  if (path.empty()) return false;
  Node *parent = Find(root, Path(path.begin(), path.end() - 1));
  if (!parent) return false;
  auto it = parent->children.find(path.back());
  if (it == parent->children.end()) return false;
  parent->children.erase(it);
  return true;
}

namespace {

void SerializeKey(const Node &node, const wstring &fullPath, std::string *out) {
  *out += "\n" + regtext::FormatKeyLine(fullPath);
  for (const Value &v : node.values) *out += regtext::FormatValueLine(v.name, v.type, v.data.data(), v.data.size());
  for (const auto &[name, child] : node.children) SerializeKey(*child, fullPath + u"\\" + name, out);
}

}  // namespace

std::string Serialize(const Node &root, wstring_view rootName) {
  std::string out = std::string(regtext::kHeader) + "\n";
  SerializeKey(root, wstring(rootName), &out);
  return out;
}

bool Load(std::string_view text, wstring_view rootName, Node *root, std::string *error) {
  regtext::ParseResult parsed = regtext::Parse(text);
  if (!parsed.ok) {
    *error = "line " + std::to_string(parsed.errorLine) + ": " + parsed.error;
    return false;
  }
  const Path rootPath = SplitPath(rootName);
  *root = Node();
  // Hive files list keys depth first in name order: each key is found from the previous one's
  // path and a new subkey goes after the last one.
  std::vector<Node *> previousNodes = {root};
  Path previousPath;
  for (const regtext::TextKey &key : parsed.keys) {
    Path path = SplitPath(key.path);
    bool inside = path.size() >= rootPath.size() && key.path.find(u"\\\\") == wstring::npos;
    for (size_t i = 0; inside && i < rootPath.size(); ++i) inside = EqualNoCase(path[i], rootPath[i]);
    if (!inside) {
      *error = "key " + ToUtf8(key.path) + " is not below " + ToUtf8(rootName);
      return false;
    }
    path.erase(path.begin(), path.begin() + static_cast<ptrdiff_t>(rootPath.size()));
    if (key.remove) {
      Remove(*root, path);
      previousNodes.resize(1);
      previousPath.clear();
      continue;
    }
    size_t common = 0;
    while (common < path.size() && common < previousPath.size() && EqualNoCase(path[common], previousPath[common]))
      ++common;
    previousNodes.resize(common + 1);
    Node *node = previousNodes.back();
    for (size_t i = common; i < path.size(); ++i) {
      auto &children = node->children;
      if (children.empty() || NoCaseLess()(children.rbegin()->first, path[i]))
        node = children.emplace_hint(children.end(), path[i], std::make_unique<Node>())->second.get();
      else
        node = children.emplace(path[i], std::make_unique<Node>()).first->second.get();
      previousNodes.push_back(node);
    }
    previousPath = std::move(path);
    for (const regtext::TextValue &v : key.values) {
      if (v.remove)
        node->DeleteValue(v.name);
      else
        node->SetValue(v.name, v.type, v.data);
    }
  }
  return true;
}

Path SplitPath(wstring_view path) {
  Path out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find(u'\\', start);
    size_t end = slash == wstring_view::npos ? path.size() : slash;
    if (end > start) out.emplace_back(path.substr(start, end - start));
    if (slash == wstring_view::npos) break;
    start = slash + 1;
  }
  return out;
}

wstring JoinPath(const Path &path) {
  wstring out;
  for (const wstring &name : path) {
    if (!out.empty()) out += u'\\';
    out += name;
  }
  return out;
}

}  // namespace winplat::reg
