// Shell item identifier lists (PIDLs) and the shell's small shared types.
#pragma once

#include "windef.h"

#pragma pack(push, 1)
typedef struct _SHITEMID {
  USHORT cb;  // size of the whole item, cb included
  BYTE abID[1];
} SHITEMID, *LPSHITEMID;
typedef const SHITEMID *LPCSHITEMID;

// A list of items ending with an item whose cb is 0; the empty list is the desktop.
typedef struct _ITEMIDLIST {
  SHITEMID mkid;
} ITEMIDLIST, *LPITEMIDLIST;
#pragma pack(pop)
static_assert(sizeof(SHITEMID) == 3, "SHITEMID layout");

typedef const ITEMIDLIST *LPCITEMIDLIST;
typedef ITEMIDLIST ITEMIDLIST_ABSOLUTE, ITEMIDLIST_RELATIVE, ITEMID_CHILD;
typedef LPITEMIDLIST PIDLIST_ABSOLUTE, PIDLIST_RELATIVE, PITEMID_CHILD, PUIDLIST_RELATIVE;
typedef LPCITEMIDLIST PCIDLIST_ABSOLUTE, PCUIDLIST_RELATIVE, PCITEMID_CHILD, PCUITEMID_CHILD;
typedef const PCUITEMID_CHILD *PCUITEMID_CHILD_ARRAY;
typedef const PCIDLIST_ABSOLUTE *PCIDLIST_ABSOLUTE_ARRAY;

typedef ULONG SFGAOF;

// Text that an IShellFolder returns.
typedef enum { STRRET_WSTR = 0, STRRET_OFFSET = 1, STRRET_CSTR = 2 } STRRET_TYPE;
typedef struct _STRRET {
  UINT uType;
  union {
    LPWSTR pOleStr;
    UINT uOffset;
    char cStr[260];
  };
} STRRET, *LPSTRRET;

// SFGAO_* attributes of shell items.
#define SFGAO_CANCOPY 0x00000001L
#define SFGAO_CANLINK 0x00000004L
#define SFGAO_STREAM 0x00400000L
#define SFGAO_FILESYSANCESTOR 0x10000000L
#define SFGAO_FOLDER 0x20000000L
#define SFGAO_FILESYSTEM 0x40000000L
#define SFGAO_HASSUBFOLDER 0x80000000L
