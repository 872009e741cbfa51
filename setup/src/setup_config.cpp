// SetupCFG.xml accessors over the process-wide pugixml document, and the bitness texts.
#include "setup_config.h"

#include <pugixml.hpp>

#ifndef SETUP_BUILD_X64
#error "SETUP_BUILD_X64 must be 0 (x32 build) or 1 (x64 build)"
#endif

#if SETUP_BUILD_X64
const WCHAR kSystembit[] = TEXT("x64");
#else
const WCHAR kSystembit[] = TEXT("x32");
#endif

namespace {

// Written once before any reader starts, read-only afterwards (readers may run on any thread).
pugi::xml_document &Document() {
  static auto *document = new pugi::xml_document();
  return *document;
}

bool HasRoot() { return static_cast<bool>(Document().document_element()); }

// The nodes |query| selects, in document order; an invalid query selects nothing.
pugi::xpath_node_set Select(LPCWSTR query) {
  if (!query) return pugi::xpath_node_set();
  try {
    pugi::xpath_node_set nodes = Document().select_nodes(NarrowUtf8(query).c_str());
    nodes.sort();
    return nodes;
  } catch (const pugi::xpath_exception &) {
    return pugi::xpath_node_set();
  }
}

WideString NodeText(const pugi::xml_node &node) {
  if (!node) return WideString();
  if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) return WidenUtf8(node.value());
  return WidenUtf8(node.child_value());
}

WideString AttributeValue(const pugi::xml_node &node, const std::string &name) {
  if (name.empty() || !node) return WideString();
  return WidenUtf8(node.attribute(name.c_str()).value());
}

}  // namespace

bool LoadSetupConfigText(const char *data, size_t size) {
  pugi::xml_document &document = Document();
  document.reset();
  if (!data) return false;
  pugi::xml_parse_result result = document.load_buffer(data, size);
  if (!result) {
    document.reset();
    return false;
  }
  return true;
}

bool GetCfgText(LPCWSTR query, WideString &out) {
  if (!HasRoot()) return false;
  pugi::xpath_node_set nodes = Select(query);
  out = nodes.empty() ? WideString() : NodeText(nodes.first().node());
  return true;
}

bool GetCfgTextByKey(LPCWSTR query, LPCWSTR key, WideString &out) {
  if (!HasRoot() || !key) return false;
  std::string wanted = NarrowUtf8(key);
  for (const pugi::xpath_node &n : Select(query)) {
    for (const pugi::xml_attribute &a : n.node().attributes()) {
      if (wanted == a.value()) {
        out = NodeText(n.node());
        return true;
      }
    }
  }
  return false;
}

bool GetCfgList(LPCWSTR query, LPCWSTR attribute, CfgList &list) {
  list.clear();
  if (!HasRoot()) return false;
  std::string name = NarrowUtf8(attribute);
  for (const pugi::xpath_node &n : Select(query)) list.push_back({AttributeValue(n.node(), name), NodeText(n.node())});
  return true;
}

bool GetCfgListByPath(LPCWSTR path, LPCWSTR attribute, CfgList &list) {
  list.clear();
  if (!HasRoot() || !path) return false;
  std::string name = NarrowUtf8(attribute);
  std::string where = NarrowUtf8(path);
  pugi::xml_node first = Document().first_element_by_path(where.c_str(), '/');
  if (!first || first.type() != pugi::node_element) return true;
  for (pugi::xml_node e = first; e; e = e.next_sibling()) {
    if (e.type() != pugi::node_element) continue;
    list.push_back({AttributeValue(e, name), NodeText(e)});
  }
  return true;
}

bool GetCfgListByKey(LPCWSTR query, LPCWSTR key, CfgList &list) {
  list.clear();
  if (!HasRoot()) return false;
  if (!key) return true;
  std::string wanted = NarrowUtf8(key);
  for (const pugi::xpath_node &n : Select(query)) {
    for (const pugi::xml_attribute &a : n.node().attributes())
      if (wanted == a.value()) list.push_back({WidenUtf8(a.value()), NodeText(n.node())});
  }
  return true;
}

void SplitCfgList(WideString &text) {
  for (WCHAR &c : text)
    if (c == TEXT('#')) c = 0;
  text.push_back(0);
}

WideString ReplaceSystembit(WideView text) {
  static const WideView placeholder = TEXT("%Systembit%");
  WideString out;
  size_t at = 0;
  for (;;) {
    size_t found = text.find(placeholder, at);
    if (found == WideView::npos) break;
    out.append(text.substr(at, found - at));
    out.append(kSystembit);
    at = found + placeholder.size();
  }
  out.append(text.substr(at));
  return out;
}

WideString ProgramDstQuery() { return WideString(TEXT("/SERTUP_INFO/Program/Dst/")) + kSystembit; }

WideString CopyFilesBuildQuery(LPCWSTR style) {
  return WideString(TEXT("SERTUP_INFO/COPYFILES/")) + (style ? style : TEXT("")) + TEXT("/") + kSystembit;
}

WideString AppendCfgLevels(WideView base, LPCWSTR path) {
  WideString out(base);
  CfgList levels;
  GetCfgListByPath(path, nullptr, levels);
  for (const CfgItem &level : levels) {
    out += TEXT('\\');
    out += level.text;
  }
  return out;
}
