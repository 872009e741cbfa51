// Item lists: the IL* helpers and the items of a file-system path (the computer, a drive and one
// item per folder or file, laid out as the shell writes them into shortcuts).
#include <cstring>

#include "errhandlingapi.h"
#include "little_endian.h"
#include "fileapi.h"
#include "pidl_private.h"
#include "timezoneapi.h"
#include "winplat/path.h"

namespace shellns {
namespace {

using namespace shellbytes;

constexpr BYTE kComputerItem = 0x1F;
constexpr BYTE kDriveItem = 0x2F;
constexpr BYTE kFolderItem = 0x31;
constexpr BYTE kFileItem = 0x32;
constexpr BYTE kUnicodeNameFlag = 0x04;
constexpr uint32_t kFileExtensionSignature = 0xBEEF0004;
constexpr USHORT kDriveItemSize = 25;

// FAT date in the low word, time in the high word; 0 when the time cannot be converted.
uint32_t FatDateTime(const FILETIME &time) {
  FILETIME local;
  SYSTEMTIME st;
  if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToSystemTime(&local, &st) || st.wYear < 1980 ||
      st.wYear > 2107)
    return 0;
  uint32_t date = ((st.wYear - 1980) << 9) | (st.wMonth << 5) | st.wDay;
  uint32_t clock = (st.wHour << 11) | (st.wMinute << 5) | (st.wSecond / 2);
  return date | (clock << 16);
}

void AppendComputerItem(std::vector<BYTE> &out) {
  Put16(out, 20);
  out.push_back(kComputerItem);
  out.push_back(0x50);  // sort order of the computer among the desktop's items
  const BYTE *clsid = reinterpret_cast<const BYTE *>(&CLSID_MyComputer);
  out.insert(out.end(), clsid, clsid + sizeof(GUID));
}

void AppendDriveItem(std::vector<BYTE> &out, WCHAR letter) {
  size_t start = out.size();
  Put16(out, kDriveItemSize);
  out.push_back(kDriveItem);
  out.push_back(static_cast<BYTE>(letter));
  out.push_back(':');
  out.push_back('\\');
  out.resize(start + kDriveItemSize, 0);
}

// A folder or file: size, modification time, attributes, the short (ANSI) name, then the
// extension block with the times and the long name in UTF-16.
void AppendFileItem(std::vector<BYTE> &out, const WIN32_FIND_DATAW &data) {
  const size_t start = out.size();
  const wstring name = data.cFileName;
  const bool folder = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
  const std::string ansi = winplat::ToAnsi(name);
  const bool unicode = winplat::FromAnsi(ansi) != name;
  Put16(out, 0);
  out.push_back(static_cast<BYTE>((folder ? kFolderItem : kFileItem) | (unicode ? kUnicodeNameFlag : 0)));
  out.push_back(0);
  Put32(out, folder ? 0 : data.nFileSizeLow);
  Put32(out, FatDateTime(data.ftLastWriteTime));
  Put16(out, data.dwFileAttributes & 0xFFFF);
  if (unicode) {
    PutWide(out, name);
  } else {
    out.insert(out.end(), ansi.begin(), ansi.end());
    out.push_back(0);
    if ((out.size() - start) % 2) out.push_back(0);
  }
  const size_t extension = out.size();
  Put16(out, 0);
  Put16(out, 3);
  Put32(out, kFileExtensionSignature);
  Put32(out, FatDateTime(data.ftCreationTime));
  Put32(out, FatDateTime(data.ftLastAccessTime));
  Put16(out, 0x14);
  PutWide(out, name);
  Put16(out, static_cast<uint32_t>(extension - start));
  Set16(out, extension, static_cast<uint32_t>(out.size() - extension));
  Set16(out, start, static_cast<uint32_t>(out.size() - start));
}

// The long name of a folder or file item, from its extension block when it has a sound one,
// else from its primary name.
bool FileItemName(const BYTE *item, size_t size, wstring *name) {
  if (size < 16) return false;
  const size_t extension = Get16(item + size - 2);
  if (extension >= 14 && extension + 20 <= size && Get32(item + extension + 4) == kFileExtensionSignature &&
      Get16(item + extension + 2) >= 3) {
    wstring longName;
    for (size_t at = extension + 18; at + 2 <= size - 2; at += 2) {
      WCHAR c = static_cast<WCHAR>(Get16(item + at));
      if (!c) {
        *name = longName;
        return true;
      }
      longName.push_back(c);
    }
  }
  wstring primary;
  if (item[2] & kUnicodeNameFlag) {
    for (size_t at = 14; at + 2 <= size; at += 2) {
      WCHAR c = static_cast<WCHAR>(Get16(item + at));
      if (!c) {
        *name = primary;
        return true;
      }
      primary.push_back(c);
    }
    return false;
  }
  const char *text = reinterpret_cast<const char *>(item + 14);
  const void *end = std::memchr(text, 0, size - 14);
  if (!end) return false;
  *name = winplat::FromAnsi(std::string_view(text, static_cast<const char *>(end) - text));
  return true;
}

bool IsPlainName(const wstring &name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (WCHAR c : name)
    if (c < 0x20 || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
        c == u'>' || c == u'|')
      return false;
  return true;
}

}  // namespace

bool FindEntry(const wstring &path, WIN32_FIND_DATAW *data) {
  *data = WIN32_FIND_DATAW{};
  if (path.size() == 3 && path[1] == u':') {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    data->dwFileAttributes = attributes;
    return true;
  }
  HANDLE find = FindFirstFileW(path.c_str(), data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

LPITEMIDLIST AllocIdList(const std::vector<BYTE> &bytes) {
  BYTE *block = static_cast<BYTE *>(CoTaskMemAlloc(bytes.size() + 2));
  if (!block) return nullptr;
  if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
  block[bytes.size()] = block[bytes.size() + 1] = 0;
  return reinterpret_cast<LPITEMIDLIST>(block);
}

LPITEMIDLIST ComputerIdList() {
  std::vector<BYTE> bytes;
  AppendComputerItem(bytes);
  return AllocIdList(bytes);
}

HRESULT IdListFromPath(const wstring &path, LPITEMIDLIST *pidl, SFGAOF *attributes) {
  *pidl = nullptr;
  const bool drivePath = path.size() >= 2 && path[1] == u':' &&
                         ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'));
  if (!drivePath || (path.size() > 2 && path[2] != u'\\' && path[2] != u'/')) return E_INVALIDARG;
  winplat::MappedPath mapped;
  DWORD error = winplat::MapWindowsPath(path.c_str(), &mapped);
  if (error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
  const wstring &full = mapped.full;  // "C:\" or "C:\a\b"
  if (GetFileAttributesW(full.substr(0, 3).c_str()) == INVALID_FILE_ATTRIBUTES)
    return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);

  std::vector<BYTE> bytes;
  AppendComputerItem(bytes);
  AppendDriveItem(bytes, winplat::UpcaseChar(full[0]));
  SFGAOF found = SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
  for (size_t at = 3; at < full.size();) {
    size_t sep = full.find(u'\\', at);
    if (sep == wstring::npos) sep = full.size();
    WIN32_FIND_DATAW data;
    if (!FindEntry(full.substr(0, sep), &data))
      return HRESULT_FROM_WIN32(sep == full.size() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    const bool folder = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    if (!folder && sep != full.size()) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    AppendFileItem(bytes, data);
    found = folder ? SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_FILESYSANCESTOR : SFGAO_FILESYSTEM | SFGAO_STREAM;
    at = sep + 1;
  }
  *pidl = AllocIdList(bytes);
  if (!*pidl) return E_OUTOFMEMORY;
  if (attributes) *attributes = found | SFGAO_CANCOPY | SFGAO_CANLINK;
  return S_OK;
}

IdListKind ReadIdList(LPCITEMIDLIST pidl, wstring *path) {
  if (!pidl) return IdListKind::kInvalid;
  const BYTE *item = reinterpret_cast<const BYTE *>(pidl);
  if (Get16(item) == 0) return IdListKind::kDesktop;
  if (Get16(item) != 20 || item[2] != kComputerItem || std::memcmp(item + 4, &CLSID_MyComputer, sizeof(GUID)) != 0)
    return IdListKind::kInvalid;
  item += 20;
  if (Get16(item) == 0) return IdListKind::kComputer;
  if (Get16(item) != kDriveItemSize || item[2] != kDriveItem || item[4] != ':' || item[5] != '\\')
    return IdListKind::kInvalid;
  const WCHAR letter = winplat::UpcaseChar(item[3]);
  if (letter < u'A' || letter > u'Z') return IdListKind::kInvalid;
  wstring result = {letter, u':', u'\\'};
  item += kDriveItemSize;
  for (size_t size; (size = Get16(item)) != 0; item += size) {
    if (size < 16) return IdListKind::kInvalid;
    const BYTE type = item[2] & ~kUnicodeNameFlag;
    wstring name;
    if ((type != kFolderItem && type != kFileItem) || !FileItemName(item, size, &name) || !IsPlainName(name))
      return IdListKind::kInvalid;
    if (result.back() != u'\\') result += u'\\';
    result += name;
  }
  *path = result;
  return IdListKind::kPath;
}

}  // namespace shellns

using namespace shellns;
using shellbytes::Get16;

UINT WINAPI ILGetSize(PCUIDLIST_RELATIVE pidl) {
  if (!pidl) return 0;
  const BYTE *p = reinterpret_cast<const BYTE *>(pidl);
  size_t total = 0;
  while (uint32_t cb = Get16(p + total)) total += cb;
  return static_cast<UINT>(total + 2);
}

void WINAPI ILFree(PIDLIST_RELATIVE pidl) { CoTaskMemFree(pidl); }

PIDLIST_RELATIVE WINAPI ILClone(PCUIDLIST_RELATIVE pidl) {
  if (!pidl) return nullptr;
  UINT size = ILGetSize(pidl);
  void *copy = CoTaskMemAlloc(size);
  if (copy) std::memcpy(copy, pidl, size);
  return static_cast<PIDLIST_RELATIVE>(copy);
}

PIDLIST_ABSOLUTE WINAPI ILCombine(PCIDLIST_ABSOLUTE pidl1, PCUIDLIST_RELATIVE pidl2) {
  if (!pidl1 && !pidl2) return nullptr;
  if (!pidl1) return ILClone(pidl2);
  if (!pidl2) return ILClone(pidl1);
  const UINT size1 = ILGetSize(pidl1) - 2;
  const UINT size2 = ILGetSize(pidl2);
  BYTE *combined = static_cast<BYTE *>(CoTaskMemAlloc(size1 + size2));
  if (!combined) return nullptr;
  std::memcpy(combined, pidl1, size1);
  std::memcpy(combined + size1, pidl2, size2);
  return reinterpret_cast<PIDLIST_ABSOLUTE>(combined);
}

PUIDLIST_RELATIVE WINAPI ILGetNext(PCUIDLIST_RELATIVE pidl) {
  if (!pidl || pidl->mkid.cb == 0) return nullptr;
  auto next = reinterpret_cast<PUIDLIST_RELATIVE>(const_cast<BYTE *>(reinterpret_cast<const BYTE *>(pidl)) + pidl->mkid.cb);
  return next->mkid.cb ? next : nullptr;
}

PUIDLIST_RELATIVE WINAPI ILFindLastID(PCUIDLIST_RELATIVE pidl) {
  if (!pidl) return nullptr;
  auto last = const_cast<PUIDLIST_RELATIVE>(pidl);
  while (PUIDLIST_RELATIVE next = ILGetNext(last)) last = next;
  return last;
}

BOOL WINAPI ILRemoveLastID(PUIDLIST_RELATIVE pidl) {
  if (!pidl || pidl->mkid.cb == 0) return FALSE;
  ILFindLastID(pidl)->mkid.cb = 0;
  return TRUE;
}

BOOL WINAPI ILIsEqual(PCIDLIST_ABSOLUTE pidl1, PCIDLIST_ABSOLUTE pidl2) {
  if (!pidl1 || !pidl2) return pidl1 == pidl2;
  wstring path1, path2;
  IdListKind kind1 = ReadIdList(pidl1, &path1), kind2 = ReadIdList(pidl2, &path2);
  if (kind1 != IdListKind::kInvalid && kind1 == kind2) return winplat::EqualNoCase(path1, path2);
  UINT size = ILGetSize(pidl1);
  return size == ILGetSize(pidl2) && std::memcmp(pidl1, pidl2, size) == 0;
}
