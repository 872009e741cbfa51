// A module's ordinal export table: what the ordinals of a Windows module definition file say.
#pragma once

#include "../windef.h"

struct WinOrdinalExport {
  WORD ordinal;
  const char *name;  // the exported symbol GetProcAddress(module, MAKEINTRESOURCEA(ordinal)) finds
};

#define WIN_ORDINAL_TABLE_SYMBOL "WinModuleOrdinals"

// In one source file of the module: WIN_ORDINAL_EXPORTS({1, "DS_Entry"}, {2, "Other"});
// win_module(... ORDINALS DS_Entry@1 Other@2) writes this line for the module.
#define WIN_ORDINAL_EXPORTS(...)                                                                  \
  extern "C" DECLSPEC_EXPORT const WinOrdinalExport WinModuleOrdinals[] = {__VA_ARGS__, {0, nullptr}}
