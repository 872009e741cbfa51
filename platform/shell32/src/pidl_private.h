// Private pieces of the shell namespace: building and reading file-system item lists.
#pragma once

#include <vector>

#include "shlobj.h"
#include "winplat/text.h"

namespace shellns {

using winplat::wstring;

// {20D04FE0-3AEA-1069-A2D8-08002B30309D}, the computer.
DEFINE_GUID(CLSID_MyComputer, 0x20D04FE0, 0x3AEA, 0x1069, 0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D);

// One CoTaskMemAlloc block holding |bytes| followed by the terminating cb; NULL when out of memory.
LPITEMIDLIST AllocIdList(const std::vector<BYTE> &bytes);

// Item list of an existing path; S_OK or the failure SHParseDisplayName reports. |attributes|
// gets the SFGAO_* of the item.
HRESULT IdListFromPath(const wstring &path, LPITEMIDLIST *pidl, SFGAOF *attributes);
// The item list of the computer.
LPITEMIDLIST ComputerIdList();

enum class IdListKind { kInvalid, kDesktop, kComputer, kPath };
// What an item list names; |path| gets the file-system path of kPath. A list whose items this
// shell did not make, or whose names are not plain file names, is kInvalid.
IdListKind ReadIdList(LPCITEMIDLIST pidl, wstring *path);

}  // namespace shellns

namespace shellns {
// The directory entry of an existing file or folder (a drive root gets only its attributes).
bool FindEntry(const wstring &path, WIN32_FIND_DATAW *data);
}  // namespace shellns
