// File attributes: GetFileAttributes(Ex)W, SetFileAttributesW and where the attributes are kept.
//
// READONLY of a file is its host write permission, so every host tool sees it. The attributes the
// host cannot hold (hidden, system, archive...; READONLY of a folder) live in an extended
// attribute of the file, or, on a file system without them, in <root>/attributes/<dev>-<inode>.
// A file without a record is ARCHIVE, a folder without one has no attribute besides DIRECTORY.
#include <cerrno>
#include <string>

#include "file_private.h"
#include "winplat/root.h"

namespace winplat::files {
namespace {

constexpr const char *kAttributeXattr = "user.winplat.attributes";

bool Unsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

std::string FallbackRecord(const host::FileStat &st) {
  return MachineRootDir() + "/attributes/" + std::to_string(st.device) + "-" + std::to_string(st.inode);
}

bool ParseBits(const std::string &text, DWORD *bits) {
  if (text.empty() || text.size() > 8) return false;
  DWORD v = 0;
  for (char c : text) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    v = v << 4 | static_cast<DWORD>(d);
  }
  *bits = v;
  return true;
}

std::string FormatBits(DWORD bits) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  do {
    s.insert(s.begin(), kHex[bits & 15]);
    bits >>= 4;
  } while (bits);
  return s;
}

// The kept attributes of the file, false when it has no record.
bool LoadKept(const std::string &host, const host::FileStat &st, DWORD *bits) {
  std::string text;
  int e = host::GetXattr(host, kAttributeXattr, &text);
  if (e == 0) return ParseBits(text, bits);
  if (Unsupported(e) && host::ReadWholeFile(FallbackRecord(st), &text)) return ParseBits(text, bits);
  return false;
}

DWORD SaveKept(const std::string &host, const host::FileStat &st, DWORD bits, bool isDefault) {
  int e = isDefault ? host::RemoveXattr(host, kAttributeXattr) : host::SetXattr(host, kAttributeXattr, FormatBits(bits));
  if (e == ENODATA) return ERROR_SUCCESS;
  if (Unsupported(e)) {
    std::string record = FallbackRecord(st);
    if (isDefault) {
      host::Unlink(record);
      return ERROR_SUCCESS;
    }
    if (!host::MakeDirs(MachineRootDir() + "/attributes") || !host::WriteFileAtomic(record, FormatBits(bits)))
      return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
  }
  return ErrorFromErrno(e);
}

}  // namespace

DWORD AttributesOf(const std::string &host, const host::FileStat &st) {
  DWORD kept = 0;
  bool hasRecord = LoadKept(host, st, &kept);
  kept &= kSettableAttributes;
  DWORD attributes;
  if (st.isDirectory) {
    attributes = FILE_ATTRIBUTE_DIRECTORY | (hasRecord ? kept : 0);
  } else {
    attributes = hasRecord ? kept & ~FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_ARCHIVE;
    if (!st.ownerWritable) attributes |= FILE_ATTRIBUTE_READONLY;
  }
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

DWORD StoreAttributes(const std::string &host, const host::FileStat &st, DWORD attributes) {
  attributes &= kSettableAttributes;
  if (st.isDirectory) return SaveKept(host, st, attributes, attributes == 0);
  // Writing the record needs write permission: grant it first, take it away last.
  if (!st.ownerWritable)
    if (int e = host::SetWritable(host, true)) return ErrorFromErrno(e);
  DWORD kept = attributes & ~FILE_ATTRIBUTE_READONLY;
  DWORD e = SaveKept(host, st, kept, kept == FILE_ATTRIBUTE_ARCHIVE);
  if ((attributes & FILE_ATTRIBUTE_READONLY) || (e && !st.ownerWritable)) {
    if (int err = host::SetWritable(host, false)) return e ? e : ErrorFromErrno(err);
  }
  return e;
}

void ForgetAttributes(const host::FileStat &st) {
  std::string record = FallbackRecord(st);
  if (host::Exists(record)) host::Unlink(record);
}

}  // namespace winplat::files

using namespace winplat::files;

DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
  ResolvedPath path;
  if (DWORD e = ResolveExisting(lpFileName, &path)) return Fail<DWORD>(e, INVALID_FILE_ATTRIBUTES);
  return AttributesOf(path.host, path.st);
}

BOOL WINAPI GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation) {
  if (fInfoLevelId != GetFileExInfoStandard || !lpFileInformation) return Fail(ERROR_INVALID_PARAMETER);
  ResolvedPath path;
  if (DWORD e = ResolveExisting(lpFileName, &path)) return Fail(e);
  auto *data = static_cast<WIN32_FILE_ATTRIBUTE_DATA *>(lpFileInformation);
  data->dwFileAttributes = AttributesOf(path.host, path.st);
  data->ftCreationTime = CreationTime(path.st);
  data->ftLastAccessTime = ToFileTime(path.st.accessNs);
  data->ftLastWriteTime = ToFileTime(path.st.writeNs);
  uint64_t size = path.st.isDirectory ? 0 : path.st.size;
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size);
  return TRUE;
}

BOOL WINAPI SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
  ResolvedPath path;
  if (DWORD e = ResolveExisting(lpFileName, &path)) return Fail(e);
  if (DWORD e = StoreAttributes(path.host, path.st, dwFileAttributes)) return Fail(e);
  return TRUE;
}
