// The config-object file: a tree of named, typed nodes holding children or payload bytes.
#pragma once

#include <vector>

#include "windows.h"

// A node in memory.
struct CfgObj {
  char name[128];  // UTF-8, NUL-terminated
  char type[128];  // "null", "string", "binary"
  int childobjs;   // the number of children
  int len;         // payload bytes; 0 or less: none
  BYTE *payload;   // len + 32 bytes, zero-filled; null when len <= 0
  CfgObj *parent;
  std::vector<CfgObj *> children;
};

// A loaded file: its path and its root node.
struct CfgObjFile {
  WCHAR path[MAX_PATH + 1];
  CfgObj *root;
};

// Loads the file at |path|; a missing file is first created as the default file holding
// |defaultVersion|. Null when the file cannot be read or is malformed.
[[nodiscard]] CfgObjFile *CfgFile_Load(LPCWSTR path, LPCSTR defaultVersion);
// Writes the tree to its path (through a temporary file renamed over the old one).
[[nodiscard]] bool CfgFile_Save(const CfgObjFile *file);
// Writes the default file: root "cfgobj" with the child "version" holding |version| (at most
// 19 bytes of it are kept).
[[nodiscard]] bool CfgFile_CreateDefault(LPCWSTR path, LPCSTR version);
void CfgFile_Free(CfgObjFile *file);

struct CfgFile {};

// Tree operations; names cross as UTF-16 and are compared as UTF-8 bytes.
struct CfgFileHlper : CfgFile {
  virtual ~CfgFileHlper() = default;

  // Direct: the node's own children. Not direct: the node itself, else its descendants
  // depth-first in pre-order.
  CfgObj *GetObj(CfgObj *node, LPCWSTR name, bool direct);
  // Appends a child with a copy of |len| payload bytes; null for a name the file could not
  // carry (too long, a ',' or a '>' the loader would take for the end of the header).
  CfgObj *AddObj(CfgObj *node, LPCWSTR name, LPCSTR type, const void *payload, int len);
  bool DelObj(CfgObj *node, LPCWSTR name, bool direct);
  // Deletes by the name of |obj|.
  bool DelObj(CfgObj *node, CfgObj *obj, bool direct);
  // Names of the first |count| children, each into a buffer of 128 characters.
  int GetChildNames(CfgObj *node, WCHAR (*names)[128], int count);
};
