// The shortcut file: header, the target's item list, the link information with the target's local
// path, the strings (UTF-16) and the closing extra-data block.
#include <cstring>

#include "fileapi.h"
#include "little_endian.h"
#include "pidl_private.h"
#include "shell_link_private.h"

namespace shelllink {
namespace {

using namespace shellbytes;

constexpr uint32_t kHeaderSize = 0x4C;
constexpr uint32_t kHasLinkTargetIDList = 0x1;
constexpr uint32_t kHasLinkInfo = 0x2;
constexpr uint32_t kHasName = 0x4;
constexpr uint32_t kHasRelativePath = 0x8;
constexpr uint32_t kHasWorkingDir = 0x10;
constexpr uint32_t kHasArguments = 0x20;
constexpr uint32_t kHasIconLocation = 0x40;
constexpr uint32_t kIsUnicode = 0x80;
constexpr uint32_t kVolumeIDAndLocalBasePath = 0x1;
constexpr uint32_t kLinkInfoHeaderWithUnicode = 0x24;
constexpr uint32_t kDriveFixed = 3;

// Only these show commands are stored; readers take any other as SW_SHOWNORMAL.
uint32_t StoredShowCommand(int show) {
  switch (show) {
    case 3:  // SW_SHOWMAXIMIZED
      return 3;
    case 2:  // SW_SHOWMINIMIZED
    case 6:  // SW_MINIMIZE
    case 7:  // SW_SHOWMINNOACTIVE
      return 7;
    default:
      return 1;
  }
}

void PutFileTime(std::vector<BYTE> &out, const FILETIME &t) {
  Put32(out, t.dwLowDateTime);
  Put32(out, t.dwHighDateTime);
}

bool IsLocalPath(const wstring &path) {
  return path.size() >= 3 && path[1] == u':' && path[2] == u'\\' &&
         ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'));
}

std::vector<wstring> Components(const wstring &path) {
  std::vector<wstring> parts;
  for (size_t at = 0; at <= path.size();) {
    size_t sep = path.find(u'\\', at);
    if (sep == wstring::npos) sep = path.size();
    if (sep > at) parts.push_back(path.substr(at, sep - at));
    at = sep + 1;
  }
  return parts;
}

// The target seen from the link's folder (".\x.exe", "..\..\Program Files\x.exe"); "" across drives.
wstring RelativePath(const wstring &linkPath, const wstring &target) {
  if (!IsLocalPath(linkPath) || !IsLocalPath(target) || winplat::UpcaseChar(linkPath[0]) != winplat::UpcaseChar(target[0]))
    return wstring();
  std::vector<wstring> from = Components(linkPath);
  from.pop_back();  // the link's own name
  std::vector<wstring> to = Components(target);
  size_t common = 0;
  while (common < from.size() && common < to.size() && winplat::EqualNoCase(from[common], to[common])) ++common;
  if (common == to.size()) return wstring();  // the target is a folder above the link
  wstring relative;
  for (size_t i = common; i < from.size(); ++i) relative += u"..\\";
  if (relative.empty()) relative = u".\\";
  for (size_t i = common; i < to.size(); ++i) relative += to[i] + (i + 1 < to.size() ? u"\\" : u"");
  return relative;
}

void PutLinkInfo(std::vector<BYTE> &out, const wstring &path) {
  const size_t start = out.size();
  out.resize(start + kLinkInfoHeaderWithUnicode, 0);
  // Volume: a fixed disk without a label.
  const size_t volume = out.size();
  WCHAR root[] = {path[0], u':', u'\\', 0};
  UINT type = GetDriveTypeW(root);
  Put32(out, 0x11);
  Put32(out, type > 1 ? type : kDriveFixed);
  Put32(out, 0);  // serial number
  Put32(out, 0x10);
  out.push_back(0);
  const size_t base = out.size();
  const std::string ansi = winplat::ToAnsi(path);
  out.insert(out.end(), ansi.begin(), ansi.end());
  out.push_back(0);
  const size_t suffix = out.size();
  out.push_back(0);
  const size_t baseUnicode = out.size();
  PutWide(out, path);
  const size_t suffixUnicode = out.size();
  Put16(out, 0);
  Set32(out, start, static_cast<uint32_t>(out.size() - start));
  Set32(out, start + 4, kLinkInfoHeaderWithUnicode);
  Set32(out, start + 8, kVolumeIDAndLocalBasePath);
  Set32(out, start + 12, static_cast<uint32_t>(volume - start));
  Set32(out, start + 16, static_cast<uint32_t>(base - start));
  Set32(out, start + 20, 0);
  Set32(out, start + 24, static_cast<uint32_t>(suffix - start));
  Set32(out, start + 28, static_cast<uint32_t>(baseUnicode - start));
  Set32(out, start + 32, static_cast<uint32_t>(suffixUnicode - start));
}

void PutString(std::vector<BYTE> &out, const wstring &s) {
  Put16(out, static_cast<uint32_t>(s.size()));
  PutWide(out, s, false);
}

// Bounds-checked reading of a shortcut file.
class Reader {
 public:
  explicit Reader(const std::vector<BYTE> &bytes) : bytes_(bytes) {}
  bool Has(size_t n) const { return n <= bytes_.size() - at_; }
  size_t at() const { return at_; }
  const BYTE *here() const { return bytes_.data() + at_; }
  bool Skip(size_t n) {
    if (!Has(n)) return false;
    at_ += n;
    return true;
  }
  bool Read16(uint32_t *v) {
    if (!Has(2)) return false;
    *v = Get16(here());
    at_ += 2;
    return true;
  }
  bool Read32(uint32_t *v) {
    if (!Has(4)) return false;
    *v = Get32(here());
    at_ += 4;
    return true;
  }
  bool ReadString(bool unicode, wstring *s) {
    uint32_t count;
    if (!Read16(&count)) return false;
    const size_t bytes = unicode ? size_t(count) * 2 : count;
    if (!Has(bytes)) return false;
    if (unicode) {
      s->clear();
      for (uint32_t i = 0; i < count; ++i) s->push_back(static_cast<WCHAR>(Get16(here() + 2 * i)));
    } else {
      *s = winplat::FromAnsi(std::string_view(reinterpret_cast<const char *>(here()), count));
    }
    at_ += bytes;
    return true;
  }

 private:
  const std::vector<BYTE> &bytes_;
  size_t at_ = 0;
};

// A NUL-terminated string at |offset| of |block| (|size| bytes); false when it runs past the end.
bool BlockAnsi(const BYTE *block, size_t size, size_t offset, wstring *out) {
  if (offset >= size) return false;
  const void *end = std::memchr(block + offset, 0, size - offset);
  if (!end) return false;
  *out = winplat::FromAnsi(
      std::string_view(reinterpret_cast<const char *>(block + offset), static_cast<const BYTE *>(end) - (block + offset)));
  return true;
}
bool BlockWide(const BYTE *block, size_t size, size_t offset, wstring *out) {
  out->clear();
  for (size_t at = offset; at + 2 <= size; at += 2) {
    WCHAR c = static_cast<WCHAR>(Get16(block + at));
    if (!c) return true;
    out->push_back(c);
  }
  return false;
}

// The local path of a LinkInfo block; "" when it has none, false when it is not sound.
bool ReadLinkInfo(const BYTE *block, size_t size, wstring *path) {
  if (size < 0x1C) return false;
  const uint32_t headerSize = Get32(block + 4);
  const uint32_t flags = Get32(block + 8);
  if (headerSize < 0x1C || headerSize > size) return false;
  if (!(flags & kVolumeIDAndLocalBasePath)) return true;
  const uint32_t volume = Get32(block + 12);
  if (volume < headerSize || volume + 4 > size || Get32(block + volume) < 0x10 ||
      Get32(block + volume) > size - volume)
    return false;
  wstring base, suffix;
  if (headerSize >= kLinkInfoHeaderWithUnicode && Get32(block + 28)) {
    if (!BlockWide(block, size, Get32(block + 28), &base)) return false;
    if (Get32(block + 32) && !BlockWide(block, size, Get32(block + 32), &suffix)) return false;
  } else {
    if (!BlockAnsi(block, size, Get32(block + 16), &base)) return false;
    if (Get32(block + 24) && !BlockAnsi(block, size, Get32(block + 24), &suffix)) return false;
  }
  *path = base + suffix;
  return true;
}

}  // namespace

std::vector<BYTE> EncodeLinkFile(const LinkData &link, const wstring &linkPath) {
  uint32_t flags = kIsUnicode;
  const bool withIdList = !link.idList.empty();
  const bool withLinkInfo = IsLocalPath(link.path);
  const wstring relative = !link.relativePath.empty() ? link.relativePath : RelativePath(linkPath, link.path);
  if (withIdList) flags |= kHasLinkTargetIDList;
  if (withLinkInfo) flags |= kHasLinkInfo;
  if (!link.description.empty()) flags |= kHasName;
  if (!relative.empty()) flags |= kHasRelativePath;
  if (!link.workingDirectory.empty()) flags |= kHasWorkingDir;
  if (!link.arguments.empty()) flags |= kHasArguments;
  if (!link.iconLocation.empty()) flags |= kHasIconLocation;

  std::vector<BYTE> out;
  Put32(out, kHeaderSize);
  const BYTE *clsid = reinterpret_cast<const BYTE *>(&CLSID_ShellLink);
  out.insert(out.end(), clsid, clsid + sizeof(GUID));
  Put32(out, flags);
  Put32(out, link.target.dwFileAttributes);
  PutFileTime(out, link.target.ftCreationTime);
  PutFileTime(out, link.target.ftLastAccessTime);
  PutFileTime(out, link.target.ftLastWriteTime);
  Put32(out, link.target.nFileSizeLow);
  Put32(out, static_cast<uint32_t>(link.iconIndex));
  Put32(out, StoredShowCommand(link.showCommand));
  Put16(out, link.hotkey);
  out.resize(kHeaderSize, 0);  // the reserved fields

  if (withIdList) {
    Put16(out, static_cast<uint32_t>(link.idList.size()));
    out.insert(out.end(), link.idList.begin(), link.idList.end());
  }
  if (withLinkInfo) PutLinkInfo(out, link.path);
  if (flags & kHasName) PutString(out, link.description);
  if (flags & kHasRelativePath) PutString(out, relative);
  if (flags & kHasWorkingDir) PutString(out, link.workingDirectory);
  if (flags & kHasArguments) PutString(out, link.arguments);
  if (flags & kHasIconLocation) PutString(out, link.iconLocation);
  Put32(out, 0);  // no extra data
  return out;
}

std::optional<LinkData> DecodeLinkFile(const std::vector<BYTE> &bytes) {
  Reader in(bytes);
  if (!in.Has(kHeaderSize) || Get32(in.here()) != kHeaderSize ||
      std::memcmp(in.here() + 4, &CLSID_ShellLink, sizeof(GUID)) != 0)
    return std::nullopt;
  const BYTE *header = in.here();
  LinkData link;
  const uint32_t flags = Get32(header + 20);
  link.target.dwFileAttributes = Get32(header + 24);
  link.target.ftCreationTime = {Get32(header + 28), Get32(header + 32)};
  link.target.ftLastAccessTime = {Get32(header + 36), Get32(header + 40)};
  link.target.ftLastWriteTime = {Get32(header + 44), Get32(header + 48)};
  link.target.nFileSizeLow = Get32(header + 52);
  link.iconIndex = static_cast<int32_t>(Get32(header + 56));
  const uint32_t show = Get32(header + 60);
  link.showCommand = show == 3 || show == 7 ? static_cast<int>(show) : 1;
  link.hotkey = static_cast<WORD>(Get16(header + 64));
  in.Skip(kHeaderSize);

  wstring idListPath;
  if (flags & kHasLinkTargetIDList) {
    uint32_t size;
    if (!in.Read16(&size) || size < 2 || !in.Has(size)) return std::nullopt;
    // The items must end exactly with the terminator inside the stated size.
    size_t at = 0;
    while (at + 2 <= size) {
      uint32_t cb = Get16(in.here() + at);
      if (cb == 0) break;
      if (cb < 2) return std::nullopt;
      at += cb;
    }
    if (at + 2 != size) return std::nullopt;
    link.idList.assign(in.here(), in.here() + size);
    if (shellns::ReadIdList(reinterpret_cast<LPCITEMIDLIST>(link.idList.data()), &idListPath) !=
        shellns::IdListKind::kPath)
      idListPath.clear();
    in.Skip(size);
  }
  if (flags & kHasLinkInfo) {
    uint32_t size;
    if (!in.Has(4) || (size = Get32(in.here())) < 4 || !in.Has(size)) return std::nullopt;
    if (!ReadLinkInfo(in.here(), size, &link.path)) return std::nullopt;
    in.Skip(size);
  }
  if (link.path.empty()) link.path = idListPath;
  const bool unicode = flags & kIsUnicode;
  if ((flags & kHasName) && !in.ReadString(unicode, &link.description)) return std::nullopt;
  if ((flags & kHasRelativePath) && !in.ReadString(unicode, &link.relativePath)) return std::nullopt;
  if ((flags & kHasWorkingDir) && !in.ReadString(unicode, &link.workingDirectory)) return std::nullopt;
  if ((flags & kHasArguments) && !in.ReadString(unicode, &link.arguments)) return std::nullopt;
  if ((flags & kHasIconLocation) && !in.ReadString(unicode, &link.iconLocation)) return std::nullopt;
  // Extra-data blocks: each states its size; one under 4 bytes ends them (a missing end is accepted).
  for (uint32_t size; in.Has(4) && (size = Get32(in.here())) >= 4;)
    if (!in.Skip(size)) return std::nullopt;
  if (!link.path.empty()) {
    size_t sep = link.path.find_last_of(u'\\');
    wstring name = link.path.substr(sep == wstring::npos ? 0 : sep + 1);
    if (name.size() < MAX_PATH) std::copy(name.begin(), name.end(), link.target.cFileName);
  }
  return link;
}

}  // namespace shelllink
