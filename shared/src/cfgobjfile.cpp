// The config-object file: loader, saver, default file and the tree operations.
#include "cfgobjfile.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr size_t kTagMax = 255;     // bytes of a tag the loader collects
constexpr size_t kValueMax = 127;   // bytes of one header value
constexpr size_t kCommaRunMax = 130;

void FreeNode(CfgObj *node) {
  if (!node) return;
  for (CfgObj *child : node->children) FreeNode(child);
  delete[] node->payload;
  delete node;
}

// A node with a zero-filled payload of len + 32 bytes; null when memory runs out.
CfgObj *NewNode(const char *name, const char *type, const void *payload, int len) {
  CfgObj *node = new (std::nothrow) CfgObj{};
  if (!node) return nullptr;
  snprintf(node->name, sizeof(node->name), "%s", name);
  snprintf(node->type, sizeof(node->type), "%s", type);
  node->len = len;
  if (len > 0) {
    if (static_cast<size_t>(len) > SIZE_MAX - 32) {
      delete node;
      return nullptr;
    }
    node->payload = new (std::nothrow) BYTE[static_cast<size_t>(len) + 32]();
    if (!node->payload) {
      delete node;
      return nullptr;
    }
    if (payload) memcpy(node->payload, payload, static_cast<size_t>(len));
  }
  return node;
}

// One value of a header: from after the next ':' to before the next ','; a value that starts
// with ',' runs to the last comma of that run, so a name made only of commas survives.
bool TakeValue(const std::string &text, size_t *pos, std::string *value) {
  size_t colon = text.find(':', *pos);
  if (colon == std::string::npos) return false;
  size_t start = colon + 1;
  size_t end;
  if (start < text.size() && text[start] == ',') {
    size_t run = 0;
    while (start + run < text.size() && text[start + run] == ',' && run < kCommaRunMax) ++run;
    end = start + run - 1;
  } else {
    end = text.find(',', start);
    if (end == std::string::npos) return false;
  }
  if (end - start > kValueMax) return false;
  *value = text.substr(start, end - start);
  *pos = end + 1;
  return true;
}

bool ParseInt(const std::string &text, int *out) {
  if (text.empty() || text.size() > 11) return false;
  size_t i = (text[0] == '-') ? 1 : 0;
  if (i == text.size()) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  if (text[0] == '-') v = -v;
  if (v < INT_MIN || v > INT_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

// "object:<name>,type:<type>,len:<n>,childobjs:<n>," into a new node.
CfgObj *ParseHeader(const std::string &text) {
  if (text.compare(0, 6, "object") != 0) return nullptr;
  size_t pos = 6;
  std::string name, type, len, count;
  if (!TakeValue(text, &pos, &name) || !TakeValue(text, &pos, &type) || !TakeValue(text, &pos, &len) ||
      !TakeValue(text, &pos, &count))
    return nullptr;
  int nLen = 0, nCount = 0;
  if (!ParseInt(len, &nLen) || !ParseInt(count, &nCount)) return nullptr;
  CfgObj *node = NewNode(name.c_str(), type.c_str(), nullptr, 0);
  if (!node) return nullptr;
  node->len = nLen;
  node->childobjs = nCount;
  return node;
}

void Recount(CfgObj *node) {
  node->childobjs = static_cast<int>(node->children.size());
  for (CfgObj *child : node->children) Recount(child);
}

// Reads the whole file; false when it cannot be opened or read.
bool ReadWhole(LPCWSTR path, std::string *out) {
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  out->clear();
  char chunk[1024];
  bool ok = true;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(h, chunk, sizeof(chunk), &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    out->append(chunk, got);
  }
  CloseHandle(h);
  return ok;
}

// The tree from the file's bytes; null for a malformed file.
CfgObj *ParseTree(const std::string &bytes) {
  CfgObj *root = nullptr;
  CfgObj *current = nullptr;
  std::string tag;
  bool inTag = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (!inTag) {
      if (c == '<') {
        inTag = true;
        tag.clear();
      }
      continue;
    }
    if (c != '>' || (tag.find("childobjs") == std::string::npos && tag.find("endobj") == std::string::npos)) {
      if (tag.size() >= kTagMax) {
        FreeNode(root);
        return nullptr;
      }
      tag.push_back(c);
      continue;
    }
    inTag = false;
    tag.push_back(',');
    if (tag.compare(0, 6, "endobj") == 0) {
      if (current && current->parent) current = current->parent;
      continue;
    }
    CfgObj *node = ParseHeader(tag);
    if (!node) {
      FreeNode(root);
      return nullptr;
    }
    if (node->len > 0) {
      // The payload is counted, not scanned; it must lie within the file.
      if (static_cast<size_t>(node->len) > bytes.size() - (i + 1)) {
        FreeNode(node);
        FreeNode(root);
        return nullptr;
      }
      node->payload = new (std::nothrow) BYTE[static_cast<size_t>(node->len) + 32]();
      if (!node->payload) {
        FreeNode(node);
        FreeNode(root);
        return nullptr;
      }
      memcpy(node->payload, bytes.data() + i + 1, static_cast<size_t>(node->len));
      i += static_cast<size_t>(node->len);
    }
    if (!root) {
      root = node;
    } else {
      node->parent = current;
      current->children.push_back(node);
    }
    current = node;
  }
  if (root) Recount(root);
  return root;
}

void Serialise(const CfgObj *node, std::string *out) {
  char header[400];
  int n = snprintf(header, sizeof(header), "<%s:%s,%s:%s,%s:%d,%s:%d>", "object", node->name, "type", node->type,
                   "len", node->len, "childobjs", node->childobjs);
  out->append(header, static_cast<size_t>(n));
  if (node->len <= 0) out->push_back('\n');
  if (node->childobjs > 0) {
    for (const CfgObj *child : node->children) Serialise(child, out);
  } else if (node->len > 0 && node->payload) {
    out->append(reinterpret_cast<const char *>(node->payload), static_cast<size_t>(node->len));
  }
  n = snprintf(header, sizeof(header), "<%s>\n", "endobj");
  out->append(header, static_cast<size_t>(n));
}

size_t SizeBound(const CfgObj *node) {
  size_t size = 512 + (node->len > 0 ? static_cast<size_t>(node->len) : 0);
  if (node->childobjs > 0)
    for (const CfgObj *child : node->children) size += SizeBound(child);
  return size;
}

// The UTF-8 form of a name in a 128-byte buffer; false when it does not fit.
bool ToUtf8Name(LPCWSTR name, char out[128]) {
  if (!name) return false;
  int n = WideCharToMultiByte(CP_UTF8, 0, name, -1, out, 128, nullptr, nullptr);
  return n > 0;
}

// Whether the loader reads this text back as one header value: no ',' and no '>' once the
// text before it holds "endobj" or "childobjs".
bool Readable(const char *text) {
  std::string s(text);
  if (s.find(',') != std::string::npos) return false;
  size_t gt = s.find('>');
  while (gt != std::string::npos) {
    std::string before = "object:" + s.substr(0, gt);
    if (before.find("endobj") != std::string::npos || before.find("childobjs") != std::string::npos) return false;
    gt = s.find('>', gt + 1);
  }
  return true;
}

CfgObj *FindDepthFirst(CfgObj *node, const char *name) {
  for (CfgObj *child : node->children) {
    if (strcmp(child->name, name) == 0) return child;
    if (CfgObj *found = FindDepthFirst(child, name)) return found;
  }
  return nullptr;
}

}  // namespace

CfgObjFile *CfgFile_Load(LPCWSTR path, LPCSTR defaultVersion) {
  if (!path || lstrlenW(path) > MAX_PATH) return nullptr;
  if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
    if (!CfgFile_CreateDefault(path, defaultVersion)) return nullptr;
  }
  std::string bytes;
  if (!ReadWhole(path, &bytes)) return nullptr;
  CfgObj *root = ParseTree(bytes);
  if (!root) {
    OutputDebugStringW(TEXT("CfgFile_Load: malformed file"));
    return nullptr;
  }
  CfgObjFile *file = new (std::nothrow) CfgObjFile{};
  if (!file) {
    FreeNode(root);
    return nullptr;
  }
  lstrcpynW(file->path, path, MAX_PATH + 1);
  file->root = root;
  return file;
}

bool CfgFile_Save(const CfgObjFile *file) {
  if (!file || !file->root) return false;
  std::string out;
  size_t bound = SizeBound(file->root);
  out.reserve(bound / 1024 * 1024 + 1024);
  Serialise(file->root, &out);
  if (out.size() > MAXDWORD) return false;

  // Written beside the old file, then renamed over it: a failed write leaves the old file.
  WCHAR tmpPath[MAX_PATH + 8];
  lstrcpynW(tmpPath, file->path, MAX_PATH + 1);
  lstrcatW(tmpPath, TEXT(".new"));
  HANDLE h = CreateFileW(tmpPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(h, out.data(), static_cast<DWORD>(out.size()), &written, nullptr) && written == out.size();
  ok = FlushFileBuffers(h) && ok;
  ok = CloseHandle(h) && ok;
  if (ok) ok = MoveFileExW(tmpPath, file->path, MOVEFILE_REPLACE_EXISTING);
  if (!ok) {
    DeleteFileW(tmpPath);
    OutputDebugStringW(TEXT("CfgFile_Save: write failed"));
  }
  return ok;
}

bool CfgFile_CreateDefault(LPCWSTR path, LPCSTR version) {
  if (!path || lstrlenW(path) > MAX_PATH) return false;
  char text[20];
  snprintf(text, sizeof(text), "%s", version ? version : "");
  CfgObjFile file{};
  lstrcpynW(file.path, path, MAX_PATH + 1);
  file.root = NewNode("cfgobj", "null", nullptr, 0);
  CfgObj *child = file.root ? NewNode("version", "string", text, static_cast<int>(strlen(text)) + 1) : nullptr;
  if (!child) {
    FreeNode(file.root);
    return false;
  }
  child->parent = file.root;
  file.root->children.push_back(child);
  file.root->childobjs = 1;
  HANDLE h = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    FreeNode(file.root);
    return false;
  }
  CloseHandle(h);
  bool ok = CfgFile_Save(&file);
  FreeNode(file.root);
  return ok;
}

void CfgFile_Free(CfgObjFile *file) {
  if (!file) return;
  FreeNode(file->root);
  delete file;
}

CfgObj *CfgFileHlper::GetObj(CfgObj *node, LPCWSTR name, bool direct) {
  char utf8[128];
  if (!node || !ToUtf8Name(name, utf8)) return nullptr;
  if (direct) {
    for (CfgObj *child : node->children)
      if (strcmp(child->name, utf8) == 0) return child;
    return nullptr;
  }
  if (strcmp(node->name, utf8) == 0) return node;
  return FindDepthFirst(node, utf8);
}

CfgObj *CfgFileHlper::AddObj(CfgObj *node, LPCWSTR name, LPCSTR type, const void *payload, int len) {
  char utf8[128];
  if (!node || !type || !ToUtf8Name(name, utf8)) return nullptr;
  // The header must stay within what the loader collects of a tag.
  if (strlen(type) > 32 || !Readable(utf8) || !Readable(type)) return nullptr;
  CfgObj *child = NewNode(utf8, type, payload, len);
  if (!child) return nullptr;
  child->parent = node;
  node->children.push_back(child);
  node->childobjs = static_cast<int>(node->children.size());
  return child;
}

bool CfgFileHlper::DelObj(CfgObj *node, LPCWSTR name, bool direct) {
  char utf8[128];
  if (!node || !ToUtf8Name(name, utf8)) return false;
  CfgObj *found = nullptr;
  if (direct) {
    for (CfgObj *child : node->children)
      if (strcmp(child->name, utf8) == 0) {
        found = child;
        break;
      }
  } else {
    found = FindDepthFirst(node, utf8);
  }
  if (!found) return false;
  CfgObj *parent = found->parent;
  for (auto it = parent->children.begin(); it != parent->children.end(); ++it)
    if (*it == found) {
      parent->children.erase(it);
      break;
    }
  parent->childobjs = static_cast<int>(parent->children.size());
  FreeNode(found);
  return true;
}

bool CfgFileHlper::DelObj(CfgObj *node, CfgObj *obj, bool direct) {
  if (!obj) return false;
  WCHAR name[128];
  if (MultiByteToWideChar(CP_UTF8, 0, obj->name, -1, name, 128) <= 0) return false;
  return DelObj(node, name, direct);
}

int CfgFileHlper::GetChildNames(CfgObj *node, WCHAR (*names)[128], int count) {
  if (!node || !names) return 0;
  int n = 0;
  for (CfgObj *child : node->children) {
    if (n >= count) break;
    if (MultiByteToWideChar(CP_UTF8, 0, child->name, -1, names[n], 128) <= 0) names[n][0] = 0;
    ++n;
  }
  return n;
}
