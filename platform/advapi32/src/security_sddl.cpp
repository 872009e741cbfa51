// Security descriptors from their text form: owner, group and a DACL of allow and deny entries.
#include <cstring>
#include <string>
#include <vector>

#include "errhandlingapi.h"
#include "heapapi.h"
#include "sddl.h"
#include "winplat/security.h"

namespace {

typedef std::u16string Text;
typedef std::vector<BYTE> Bytes;
using winplat::MakeSid;

bool Alias(const Text &code, Bytes *sid) {
  static const struct {
    const char16_t *code;
    uint64_t authority;
    DWORD subs[2];
    int count;
  } aliases[] = {
      {u"WD", 1, {0}, 1},  {u"CO", 3, {0}, 1},  {u"OW", 3, {4}, 1},        {u"IU", 5, {4}, 1},
      {u"AU", 5, {11}, 1}, {u"SY", 5, {18}, 1}, {u"BA", 5, {32, 544}, 2}, {u"BU", 5, {32, 545}, 2},
  };
  for (const auto &a : aliases)
    if (code == a.code) {
      *sid = a.count == 1 ? MakeSid(a.authority, {a.subs[0]}) : MakeSid(a.authority, {a.subs[0], a.subs[1]});
      return true;
    }
  return false;
}

bool Number(const Text &text, uint64_t limit, uint64_t *out) {
  if (text.empty() || text.size() > 20) return false;
  uint64_t value = 0;
  for (char16_t c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    if (value > limit) return false;
  }
  *out = value;
  return true;
}

// "S-1-<authority>-<sub>..." or a two-letter alias.
bool ParseSid(const Text &text, Bytes *sid) {
  if (text.size() == 2) return Alias(text, sid);
  if (text.compare(0, 4, u"S-1-") != 0) return false;
  std::vector<Text> parts;
  size_t start = 4;
  for (;;) {
    size_t dash = text.find(u'-', start);
    parts.push_back(text.substr(start, dash == Text::npos ? Text::npos : dash - start));
    if (dash == Text::npos) break;
    start = dash + 1;
  }
  uint64_t authority;
  if (parts.size() < 2 || parts.size() > 1 + SID_MAX_SUB_AUTHORITIES || !Number(parts[0], 0xFFFFFFFFFFFFull, &authority))
    return false;
  *sid = MakeSid(authority, {});
  sid->resize(8 + 4 * (parts.size() - 1));
  (*sid)[1] = static_cast<BYTE>(parts.size() - 1);
  for (size_t i = 1; i < parts.size(); ++i) {
    uint64_t sub;
    if (!Number(parts[i], 0xFFFFFFFFu, &sub)) return false;
    DWORD value = static_cast<DWORD>(sub);
    std::memcpy(sid->data() + 8 + 4 * (i - 1), &value, 4);
  }
  return true;
}

// "0x..." in hex, or codes of two letters each.
bool ParseRights(const Text &text, DWORD *mask) {
  *mask = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    if (text.size() > 10) return false;
    for (size_t i = 2; i < text.size(); ++i) {
      char16_t c = text[i];
      int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (digit < 0) return false;
      *mask = *mask << 4 | static_cast<DWORD>(digit);
    }
    return true;
  }
  static const struct {
    const char16_t *code;
    DWORD right;
  } codes[] = {{u"GA", GENERIC_ALL},     {u"GR", GENERIC_READ}, {u"GW", GENERIC_WRITE}, {u"GX", GENERIC_EXECUTE},
               {u"RC", READ_CONTROL},    {u"SD", DELETE},       {u"WD", WRITE_DAC},     {u"WO", WRITE_OWNER}};
  if (text.size() % 2) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    Text code = text.substr(i, 2);
    bool known = false;
    for (const auto &c : codes)
      if (code == c.code) {
        *mask |= c.right;
        known = true;
      }
    if (!known) return false;
  }
  return true;
}

bool ParseAceFlags(const Text &text, BYTE *flags) {
  static const struct {
    const char16_t *code;
    BYTE flag;
  } codes[] = {{u"OI", OBJECT_INHERIT_ACE}, {u"CI", CONTAINER_INHERIT_ACE}, {u"NP", NO_PROPAGATE_INHERIT_ACE},
               {u"IO", INHERIT_ONLY_ACE},   {u"ID", INHERITED_ACE}};
  *flags = 0;
  if (text.size() % 2) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    bool known = false;
    for (const auto &c : codes)
      if (text.compare(i, 2, c.code) == 0) {
        *flags |= c.flag;
        known = true;
      }
    if (!known) return false;
  }
  return true;
}

// "type;flags;rights;;;sid" appended to |acl| (entries after the ACL header).
bool ParseAce(const Text &text, Bytes *aces) {
  std::vector<Text> fields;
  size_t start = 0;
  for (;;) {
    size_t semi = text.find(u';', start);
    fields.push_back(text.substr(start, semi == Text::npos ? Text::npos : semi - start));
    if (semi == Text::npos) break;
    start = semi + 1;
  }
  BYTE type, flags;
  DWORD mask;
  Bytes sid;
  if (fields.size() != 6 || !fields[3].empty() || !fields[4].empty()) return false;
  if (fields[0] == u"A")
    type = ACCESS_ALLOWED_ACE_TYPE;
  else if (fields[0] == u"D")
    type = ACCESS_DENIED_ACE_TYPE;
  else
    return false;
  if (!ParseAceFlags(fields[1], &flags) || !ParseRights(fields[2], &mask) || !ParseSid(fields[5], &sid)) return false;
  const WORD size = static_cast<WORD>(8 + sid.size());
  size_t at = aces->size();
  aces->resize(at + size);
  BYTE *p = aces->data() + at;
  p[0] = type;
  p[1] = flags;
  std::memcpy(p + 2, &size, 2);
  std::memcpy(p + 4, &mask, 4);
  std::memcpy(p + 8, sid.data(), sid.size());
  return true;
}

struct Parsed {
  Bytes owner, group;
  bool daclPresent = false, nullDacl = false;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  Bytes aces;
  WORD aceCount = 0;
};

bool ParseDacl(const Text &text, Parsed *out) {
  out->daclPresent = true;
  size_t at = 0;
  while (at < text.size() && text[at] != '(') {
    if (text.compare(at, 17, u"NO_ACCESS_CONTROL") == 0) {
      out->nullDacl = true;
      at += 17;
    } else if (text.compare(at, 2, u"AI") == 0) {
      out->control |= 0x0400;  // SE_DACL_AUTO_INHERITED
      at += 2;
    } else if (text.compare(at, 2, u"AR") == 0) {
      out->control |= 0x0100;  // SE_DACL_AUTO_INHERIT_REQ
      at += 2;
    } else if (text[at] == 'P') {
      out->control |= SE_DACL_PROTECTED;
      at += 1;
    } else {
      return false;
    }
  }
  while (at < text.size()) {
    if (text[at] != '(') return false;
    size_t close = text.find(u')', at);
    if (close == Text::npos || out->nullDacl || out->aceCount == 0xFFFF || !ParseAce(text.substr(at + 1, close - at - 1), &out->aces))
      return false;
    ++out->aceCount;
    at = close + 1;
  }
  return sizeof(ACL) + out->aces.size() <= 0xFFFC;
}

bool Parse(const Text &text, Parsed *out) {
  size_t at = 0;
  bool seen[3] = {};
  while (at < text.size()) {
    if (at + 1 >= text.size() || text[at + 1] != ':') return false;
    const char16_t part = text[at];
    // A part runs to the next "<letter>:" of a part, or to the end.
    size_t end = at + 2;
    int depth = 0;
    while (end < text.size()) {
      if (text[end] == '(') ++depth;
      if (text[end] == ')') --depth;
      if (depth == 0 && end + 1 < text.size() && text[end + 1] == ':' &&
          (text[end] == 'O' || text[end] == 'G' || text[end] == 'D' || text[end] == 'S'))
        break;
      ++end;
    }
    const Text value = text.substr(at + 2, end - at - 2);
    const int index = part == 'O' ? 0 : part == 'G' ? 1 : part == 'D' ? 2 : -1;
    if (index < 0 || seen[index]) return false;  // no SACL here
    seen[index] = true;
    if (index == 0 && !ParseSid(value, &out->owner)) return false;
    if (index == 1 && !ParseSid(value, &out->group)) return false;
    if (index == 2 && !ParseDacl(value, out)) return false;
    at = end;
  }
  return true;
}

}  // namespace

BOOL WINAPI ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR StringSecurityDescriptor,
                                                               DWORD StringSDRevision,
                                                               PSECURITY_DESCRIPTOR *SecurityDescriptor,
                                                               PULONG SecurityDescriptorSize) {
  if (!StringSecurityDescriptor || !SecurityDescriptor) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (StringSDRevision != SDDL_REVISION_1) {
    SetLastError(ERROR_UNKNOWN_REVISION);
    return FALSE;
  }
  Text text;
  for (LPCWSTR p = StringSecurityDescriptor; *p; ++p)
    if (*p != ' ' && *p != '\t') text += *p;
  Parsed parsed;
  if (!Parse(text, &parsed)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const size_t header = sizeof(SECURITY_DESCRIPTOR_RELATIVE);
  const size_t aclSize = parsed.daclPresent && !parsed.nullDacl ? sizeof(ACL) + parsed.aces.size() : 0;
  const size_t total = header + parsed.owner.size() + parsed.group.size() + aclSize;
  BYTE *sd = static_cast<BYTE *>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, total));
  if (!sd) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  SECURITY_DESCRIPTOR_RELATIVE rel = {};
  rel.Revision = SECURITY_DESCRIPTOR_REVISION;
  rel.Control = static_cast<SECURITY_DESCRIPTOR_CONTROL>(SE_SELF_RELATIVE | parsed.control |
                                                        (parsed.daclPresent ? SE_DACL_PRESENT : 0));
  size_t at = header;
  if (!parsed.owner.empty()) {
    rel.Owner = static_cast<DWORD>(at);
    std::memcpy(sd + at, parsed.owner.data(), parsed.owner.size());
    at += parsed.owner.size();
  }
  if (!parsed.group.empty()) {
    rel.Group = static_cast<DWORD>(at);
    std::memcpy(sd + at, parsed.group.data(), parsed.group.size());
    at += parsed.group.size();
  }
  if (aclSize) {
    rel.Dacl = static_cast<DWORD>(at);
    ACL acl = {ACL_REVISION, 0, static_cast<WORD>(aclSize), parsed.aceCount, 0};
    std::memcpy(sd + at, &acl, sizeof acl);
    if (!parsed.aces.empty()) std::memcpy(sd + at + sizeof acl, parsed.aces.data(), parsed.aces.size());
  }
  std::memcpy(sd, &rel, header);
  *SecurityDescriptor = sd;
  if (SecurityDescriptorSize) *SecurityDescriptorSize = static_cast<ULONG>(total);
  return TRUE;
}
