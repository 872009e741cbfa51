// SetupCFG.xml: the process-wide configuration document and its accessors.
#pragma once

#include <vector>

#include "setup_text.h"

// One entry of a list result.
struct CfgItem {
  WideString value;  // the named attribute's value; empty when the element has none or none was named
  WideString text;   // the element's text
};
typedef std::vector<CfgItem> CfgList;

// Loads "SetupCFG.xml" from the running program's folder, replacing any earlier document. A file
// that is missing, unreadable or not well-formed ends the process with exit code 1 after "XMLload
// fail" goes to the debug output.
void LoadSetupConfig();
// The same from a Windows path; false (and an empty document) instead of ending the process.
[[nodiscard]] bool LoadSetupConfigFile(LPCWSTR path);
// The same from the file's bytes.
[[nodiscard]] bool LoadSetupConfigText(const char *data, size_t size);

// Queries are XPath over the document; a query without a leading '/' starts at the document too.
// Every accessor answers false when the document has no root element (nothing loaded).

// Text of the first selected node in document order: a text node's own value, else its first
// text or CDATA child's (empty when it has none). Nothing selected: empty text, still true.
bool GetCfgText(LPCWSTR query, WideString &out);
// Walks the selected nodes and their attributes in order; at the first attribute whose value is
// exactly |key| (whatever the attribute's name), out = that node's text. No match: false, out
// untouched.
bool GetCfgTextByKey(LPCWSTR query, LPCWSTR key, WideString &out);
// One item per selected node: {value of |attribute| (nullptr: none), text}.
bool GetCfgList(LPCWSTR query, LPCWSTR attribute, CfgList &list);
// The first element along |path| ('/'-separated names) and each element sibling after it,
// whatever their names: a chain of trailing siblings.
bool GetCfgListByPath(LPCWSTR path, LPCWSTR attribute, CfgList &list);
// One item {attribute value, text} per selected node and attribute whose value is |key|.
bool GetCfgListByKey(LPCWSTR query, LPCWSTR key, CfgList &list);

// Fixed-width fields: the text is cut to the field.
template <size_t N>
bool GetCfgText(LPCWSTR query, WCHAR (&out)[N]) {
  WideString text;
  bool ok = GetCfgText(query, text);
  if (ok) CopyToField(out, text);
  return ok;
}
template <size_t N>
bool GetCfgTextByKey(LPCWSTR query, LPCWSTR key, WCHAR (&out)[N]) {
  WideString text;
  if (!GetCfgTextByKey(query, key, text)) return false;
  CopyToField(out, text);
  return true;
}

// Turns every '#' into a NUL and adds one NUL at the end, so that the text's c_str() is a list of
// NUL-ended items closed by an empty one (the form of Windows' dependent-file lists).
void SplitCfgList(WideString &text);

// Copies the loaded file from the running program's folder into the uninstaller's folder
// (system folder, the Dir levels, uisname); failures are not reported.
void CopySetupConfig();

// The build's bitness as the configuration spells it: "x32" (Setup, sweeper x32) or "x64"
// (setupx64, sweeper x64).
extern const WCHAR kSystembit[];
// |text| with every "%Systembit%" replaced by kSystembit.
WideString ReplaceSystembit(WideView text);
// "/SERTUP_INFO/Program/Dst/x32" or ".../x64" by build.
WideString ProgramDstQuery();
// "SERTUP_INFO/COPYFILES/<style>/x32" or ".../x64" by build; style is "XPSTYLE" or "W7STYLE".
WideString CopyFilesBuildQuery(LPCWSTR style);

// Level chains: each item of GetCfgListByPath(path, nullptr) as one folder level after |base|,
// each preceded by a backslash.
WideString AppendCfgLevels(WideView base, LPCWSTR path);
