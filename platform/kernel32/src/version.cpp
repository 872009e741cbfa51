// GetFileVersionInfoSizeW, GetFileVersionInfoW and VerQueryValueW over VS_VERSIONINFO data.
#include <algorithm>
#include <cstring>
#include <vector>

#include "errhandlingapi.h"
#include "resource_table.h"
#include "winplat/path.h"
#include "winver.h"

namespace {

using winplat::resources::Table;

// The VERSIONINFO resource of a module file, which need not be loaded.
DWORD FindVersionResource(LPCWSTR fileName, const uint8_t **data, DWORD *size) {
  if (!fileName) return ERROR_INVALID_PARAMETER;
  winplat::MappedPath mapped;
  DWORD error = winplat::MapWindowsPath(fileName, &mapped);
  if (error != ERROR_SUCCESS) return error;
  Table table;
  error = winplat::resources::FileTable(mapped.host, &table);
  size_t index = 0;
  if (error == ERROR_SUCCESS)
    error = winplat::resources::Find(table, winplat::resources::MakeKey(VS_FILE_INFO),
                                     winplat::resources::MakeKey(MAKEINTRESOURCEW(VS_VERSION_INFO)),
                                     MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), &index);
  if (error != ERROR_SUCCESS) return error;
  winplat::ResourceTableEntry e = table.Entry(index);
  *data = table.Data(e);
  *size = e.dataSize;
  return ERROR_SUCCESS;
}

uint16_t Word(const uint8_t *p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// One node of the version tree: wLength, wValueLength, wType, key, padding, value, children.
struct Node {
  size_t start = 0, end = 0;  // offsets in the block
  size_t keyStart = 0, keyEnd = 0;
  size_t value = 0, valueBytes = 0, children = 0;
  uint16_t valueLength = 0;
};

// Reads the node at |start| of |block| (|limit| bytes may be read); false when it is malformed.
bool ReadNode(const uint8_t *block, size_t start, size_t limit, Node *node) {
  if (start + 6 > limit) return false;
  size_t length = Word(block + start);
  if (length < 6 || start + length > limit) return false;
  node->start = start;
  node->end = start + length;
  node->valueLength = Word(block + start + 2);
  uint16_t type = Word(block + start + 4);
  node->keyStart = start + 6;
  size_t at = node->keyStart;
  while (at + 2 <= node->end && Word(block + at) != 0) at += 2;
  if (at + 2 > node->end) return false;
  node->keyEnd = at;
  node->value = (at + 2 + 3) & ~size_t{3};
  node->valueBytes = type == 1 ? node->valueLength * size_t{2} : node->valueLength;
  if (node->value > node->end || node->valueBytes > node->end - node->value) {
    // Some writers leave no room for an empty value; treat it as absent.
    node->value = std::min(node->value, node->end);
    node->valueBytes = 0;
  }
  node->children = (node->value + node->valueBytes + 3) & ~size_t{3};
  return true;
}

bool KeyIs(const uint8_t *block, const Node &node, winplat::wstring_view name) {
  winplat::wstring key;
  for (size_t at = node.keyStart; at < node.keyEnd; at += 2) key += static_cast<WCHAR>(Word(block + at));
  return winplat::EqualNoCase(key, name);
}

}  // namespace

DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  const uint8_t *data = nullptr;
  DWORD size = 0;
  DWORD error = FindVersionResource(lptstrFilename, &data, &size);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return 0;
  }
  return size;
}

BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData) {
  if (!lpData || dwLen == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const uint8_t *data = nullptr;
  DWORD size = 0;
  DWORD error = FindVersionResource(lptstrFilename, &data, &size);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  // A short buffer gets the start of the data; its length field is cut to match, so
  // VerQueryValueW never reads past what was copied.
  DWORD n = std::min(dwLen, size);
  std::memcpy(lpData, data, n);
  if (n < size && n >= 2) {
    uint16_t cut = static_cast<uint16_t>(std::min<DWORD>(n, Word(data)));
    std::memcpy(lpData, &cut, sizeof cut);
  }
  return TRUE;
}

BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID *lplpBuffer, PUINT puLen) {
  if (!pBlock || !lpSubBlock || !lplpBuffer || !puLen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto *block = static_cast<const uint8_t *>(pBlock);
  Node node;
  if (!ReadNode(block, 0, Word(block), &node)) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  winplat::wstring_view path(lpSubBlock, winplat::WideLength(lpSubBlock));
  size_t at = 0;
  while (at < path.size()) {
    if (path[at] == u'\\') {
      ++at;
      continue;
    }
    size_t end = path.find(u'\\', at);
    if (end == winplat::wstring_view::npos) end = path.size();
    winplat::wstring_view name = path.substr(at, end - at);
    at = end;
    bool found = false;
    for (size_t child = node.children; child + 6 <= node.end;) {
      Node c;
      if (!ReadNode(block, child, node.end, &c)) break;
      if (KeyIs(block, c, name)) {
        node = c;
        found = true;
        break;
      }
      child = (c.end + 3) & ~size_t{3};
    }
    if (!found) {
      SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
      return FALSE;
    }
  }
  *lplpBuffer = const_cast<uint8_t *>(block + node.value);
  *puLen = node.valueBytes ? node.valueLength : 0;
  return TRUE;
}
