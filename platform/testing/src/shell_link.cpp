// A shortcut file reader for tests: header, LinkTargetIDList, LinkInfo, StringData and ExtraData,
// each checked against the sizes the file gives.
#include "wintest/shell_link.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace wintest {
namespace {

const uint8_t kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

struct Cursor {
  const std::vector<uint8_t> &b;
  size_t at = 0;
  bool Has(size_t n) const { return at <= b.size() && n <= b.size() - at; }
  uint32_t U16(size_t off) const { return b[off] | (b[off + 1] << 8); }
  uint32_t U32(size_t off) const { return U16(off) | (U16(off + 2) << 16); }
};

std::u16string WideAt(const std::vector<uint8_t> &b, size_t off, size_t end) {
  std::u16string s;
  for (; off + 1 < end; off += 2) {
    char16_t c = static_cast<char16_t>(b[off] | (b[off + 1] << 8));
    if (!c) break;
    s.push_back(c);
  }
  return s;
}

// Root {20D04FE0-...} item, drive item "X:\", then 0x31/0x32 items whose long name sits in their
// 0xBEEF0004 extension block (the block's offset is in the item's last two bytes).
std::u16string SpellIdList(const std::vector<uint8_t> &id) {
  static const uint8_t kComputer[16] = {0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10,
                                        0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};
  if (id.size() < 22 || id[0] != 20 || id[1] != 0 || id[2] != 0x1F || std::memcmp(&id[4], kComputer, 16) != 0)
    return u"";
  size_t at = 20;
  if (at + 6 > id.size() || id[at + 2] != 0x2F) return u"";
  std::u16string path = {static_cast<char16_t>(id[at + 3]), u':', u'\\'};
  at += id[at] | (id[at + 1] << 8);
  while (at + 2 <= id.size()) {
    size_t cb = id[at] | (id[at + 1] << 8);
    if (cb == 0) return path;
    if (cb < 16 || at + cb > id.size() || (id[at + 2] & 0x70) != 0x30) return u"";
    size_t ext = id[at + cb - 2] | (id[at + cb - 1] << 8);
    if (ext + 20 > cb || !(id[at + ext + 4] == 0x04 && id[at + ext + 5] == 0x00 && id[at + ext + 6] == 0xEF &&
                           id[at + ext + 7] == 0xBE))
      return u"";
    if (path.back() != u'\\') path += u'\\';
    path += WideAt(id, at + ext + 18, at + cb - 2);
    at += cb;
  }
  return u"";
}

ShellLinkFile Fail(ShellLinkFile &f, const char *why) {
  f.error = why;
  return f;
}

}  // namespace

ShellLinkFile ParseShellLink(const std::vector<uint8_t> &bytes) {
  ShellLinkFile f;
  Cursor c{bytes};
  if (!c.Has(0x4C) || c.U32(0) != 0x4C) return Fail(f, "bad header size");
  if (std::memcmp(&bytes[4], kLinkClsid, 16) != 0) return Fail(f, "bad LinkCLSID");
  f.linkFlags = c.U32(20);
  f.fileAttributes = c.U32(24);
  f.fileSize = c.U32(52);
  f.iconIndex = static_cast<int32_t>(c.U32(56));
  f.showCommand = c.U32(60);
  f.hotkey = static_cast<uint16_t>(c.U16(64));
  c.at = 0x4C;
  if (f.linkFlags & 0x1) {
    if (!c.Has(2)) return Fail(f, "truncated IDListSize");
    size_t size = c.U16(c.at);
    c.at += 2;
    if (!c.Has(size) || size < 2) return Fail(f, "bad IDList size");
    f.idList.assign(bytes.begin() + c.at, bytes.begin() + c.at + size);
    if (f.idList[size - 2] || f.idList[size - 1]) return Fail(f, "IDList without TerminalID");
    f.idListPath = SpellIdList(f.idList);
    c.at += size;
  }
  if (f.linkFlags & 0x2) {
    if (!c.Has(0x1C)) return Fail(f, "truncated LinkInfo");
    const size_t li = c.at, size = c.U32(li), header = c.U32(li + 4);
    if (!c.Has(size) || header < 0x1C || header > size) return Fail(f, "bad LinkInfo sizes");
    if (c.U32(li + 8) & 0x1) {
      const size_t volume = li + c.U32(li + 12);
      if (volume + 16 > li + size) return Fail(f, "bad VolumeID offset");
      f.driveType = c.U32(volume + 4);
      const size_t base = li + c.U32(li + 16);
      for (size_t i = base; i < li + size && bytes[i]; ++i) f.localBasePath.push_back(static_cast<char>(bytes[i]));
      if (header >= 0x24) f.localBasePathUnicode = WideAt(bytes, li + c.U32(li + 28), li + size);
    }
    c.at += size;
  }
  const bool unicode = f.linkFlags & 0x80;
  std::u16string *strings[] = {&f.description, &f.relativePath, &f.workingDirectory, &f.arguments, &f.iconLocation};
  for (int i = 0; i < 5; ++i) {
    if (!(f.linkFlags & (0x4u << i))) continue;
    if (!c.Has(2)) return Fail(f, "truncated StringData");
    size_t count = c.U16(c.at), bytesLong = unicode ? count * 2 : count;
    c.at += 2;
    if (!c.Has(bytesLong)) return Fail(f, "StringData past the end");
    for (size_t k = 0; k < count; ++k)
      strings[i]->push_back(unicode ? static_cast<char16_t>(c.U16(c.at + 2 * k)) : bytes[c.at + k]);
    c.at += bytesLong;
  }
  while (c.Has(4)) {
    size_t size = c.U32(c.at);
    if (size < 4) {
      f.extraDataTerminated = c.at + 4 == bytes.size();
      break;
    }
    if (!c.Has(size)) return Fail(f, "ExtraData past the end");
    c.at += size;
  }
  return f;
}

ShellLinkFile ReadShellLinkFile(const std::string &hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) {
    ShellLinkFile f;
    f.error = "cannot open " + hostPath;
    return f;
  }
  return ParseShellLink(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
}

}  // namespace wintest
