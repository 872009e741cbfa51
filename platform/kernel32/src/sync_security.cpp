// How the security descriptors given to this layer's objects become host file modes, what a
// named object keeps of its descriptor, and the access check against it.
#include <cstring>

#include "securitybaseapi.h"
#include "winplat/process.h"
#include "winplat/security.h"

namespace winplat {

namespace {

// The length of the SID at |p| when it is well formed and lies within |room| bytes, else 0.
size_t SidLength(const BYTE *p, size_t room) {
  if (room < 8 || p[0] != SID_REVISION || p[1] > SID_MAX_SUB_AUTHORITIES) return 0;
  size_t length = 8 + 4 * size_t{p[1]};
  return length <= room ? length : 0;
}

template <class T>
T Read(const BYTE *p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

bool ReadAcl(const BYTE *acl, ObjectSecurity *out) {
  const ACL header = Read<ACL>(acl);
  if ((header.AclRevision != ACL_REVISION && header.AclRevision != 4) || header.AclSize < sizeof(ACL)) return false;
  size_t at = sizeof(ACL);
  for (WORD i = 0; i < header.AceCount; ++i) {
    if (at + sizeof(ACE_HEADER) > header.AclSize) return false;
    const ACE_HEADER ace = Read<ACE_HEADER>(acl + at);
    if (ace.AceSize < 16 || at + ace.AceSize > header.AclSize) return false;
    // Only the allow and deny entries of kernel objects: dropping an entry of another kind
    // could widen what the DACL grants.
    if (ace.AceType != ACCESS_ALLOWED_ACE_TYPE && ace.AceType != ACCESS_DENIED_ACE_TYPE) return false;
    const BYTE *sid = acl + at + 8;
    size_t sidLength = SidLength(sid, ace.AceSize - 8);
    if (!sidLength) return false;
    if (!(ace.AceFlags & INHERIT_ONLY_ACE)) {
      if (out->dacl.size() == kMaxObjectAces) return false;
      out->dacl.push_back({ace.AceType, Read<DWORD>(acl + at + 4), SidBytes(sid, sid + sidLength)});
    }
    at += ace.AceSize;
  }
  return true;
}

constexpr uint32_t kSecurityMagic = 0x43455357;  // "WSEC"
constexpr size_t kEncodedHeader = 8 + SECURITY_MAX_SID_SIZE;
constexpr size_t kEncodedEntry = 8 + SECURITY_MAX_SID_SIZE;

}  // namespace

bool HostModeForSecurity(const SECURITY_ATTRIBUTES *attributes, unsigned *mode) {
  *mode = 0600;
  ObjectSecurity security;
  if (!ObjectSecurityFor(attributes, &security)) return false;
  if (!security.explicitDacl) return true;
  // What a user who is not the owner gets, by the entries for every user (any kind's rights).
  static const GenericMapping any = {READ_CONTROL | 0x1, READ_CONTROL | 0x2, READ_CONTROL | SYNCHRONIZE,
                                     STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0xFFFF};
  const DWORD others = AllowedAccess(security, any, false);
  if (others == 0) return true;
  *mode = (others & ~READ_CONTROL) ? 0666 : 0644;
  return true;
}

SidBytes UserSid(wstring_view userName) {
  uint32_t h = 2166136261u;
  for (WCHAR c : userName) {
    if (c >= 'a' && c <= 'z') c = static_cast<WCHAR>(c - 'a' + 'A');
    h = (h ^ (c & 0xFF)) * 16777619u;
    h = (h ^ (c >> 8)) * 16777619u;
  }
  return MakeSid(5, {21, 1004336348u, 1177238915u, 682003330u, 1000 + h % 1000000000u});
}

bool ObjectSecurityFor(const SECURITY_ATTRIBUTES *attributes, ObjectSecurity *out) {
  *out = ObjectSecurity();
  out->owner = UserSid(CurrentUserName());
  if (!attributes || !attributes->lpSecurityDescriptor) return true;
  const BYTE *sd = static_cast<const BYTE *>(attributes->lpSecurityDescriptor);
  if (sd[0] != SECURITY_DESCRIPTOR_REVISION) return false;
  const SECURITY_DESCRIPTOR_CONTROL control = Read<SECURITY_DESCRIPTOR_CONTROL>(sd + 2);
  if (!(control & SE_DACL_PRESENT)) return true;
  const BYTE *acl = nullptr;
  if (control & SE_SELF_RELATIVE) {
    DWORD offset = Read<SECURITY_DESCRIPTOR_RELATIVE>(sd).Dacl;
    if (offset != 0 && offset < sizeof(SECURITY_DESCRIPTOR_RELATIVE)) return false;
    if (offset) acl = sd + offset;
  } else {
    acl = reinterpret_cast<const BYTE *>(Read<SECURITY_DESCRIPTOR>(sd).Dacl);
  }
  if (!acl) return true;  // a NULL DACL: kept to the creator's user, see above
  out->explicitDacl = true;
  return ReadAcl(acl, out);
}

DWORD MapGenericRights(DWORD access, const GenericMapping &mapping) {
  if (access & GENERIC_ALL) access |= mapping.all;
  if (access & GENERIC_READ) access |= mapping.read;
  if (access & GENERIC_WRITE) access |= mapping.write;
  if (access & GENERIC_EXECUTE) access |= mapping.execute;
  return access & ~(GENERIC_ALL | GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE);
}

DWORD AllowedAccess(const ObjectSecurity &security, const GenericMapping &mapping) {
  return AllowedAccess(security, mapping, true);
}

DWORD AllowedAccess(const ObjectSecurity &security, const GenericMapping &mapping, bool asThisUser) {
  const SidBytes user = asThisUser ? UserSid(CurrentUserName()) : SidBytes();
  const bool owner = asThisUser && user == security.owner;
  if (!security.explicitDacl) return owner ? mapping.all : 0;
  const SidBytes ownerRights = MakeSid(3, {SECURITY_CREATOR_OWNER_RIGHTS_RID});
  const SidBytes token[] = {
      asThisUser ? user : MakeSid(1, {SECURITY_WORLD_RID}),
      MakeSid(1, {SECURITY_WORLD_RID}),
      MakeSid(5, {SECURITY_INTERACTIVE_RID}),
      MakeSid(5, {SECURITY_AUTHENTICATED_USER_RID}),
      MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}),
  };
  DWORD granted = 0, denied = 0;
  bool ownerRightsListed = false;
  for (const auto &entry : security.dacl) ownerRightsListed |= entry.sid == ownerRights;
  if (owner && !ownerRightsListed) granted |= READ_CONTROL | WRITE_DAC;
  for (const auto &entry : security.dacl) {
    bool applies = owner && entry.sid == ownerRights;
    for (const SidBytes &sid : token) applies |= entry.sid == sid;
    if (!applies) continue;
    const DWORD mask = MapGenericRights(entry.mask, mapping);
    if (entry.type == ACCESS_DENIED_ACE_TYPE)
      denied |= mask & ~granted;
    else
      granted |= mask & ~denied;
  }
  return granted & mapping.all;
}

SidBytes MakeSid(uint64_t authority, std::initializer_list<DWORD> subs) {
  SidBytes sid(8 + 4 * subs.size(), 0);
  sid[0] = SID_REVISION;
  sid[1] = static_cast<BYTE>(subs.size());
  for (int i = 0; i < 6; ++i) sid[2 + i] = static_cast<BYTE>(authority >> (8 * (5 - i)));
  size_t at = 8;
  for (DWORD sub : subs) {
    std::memcpy(sid.data() + at, &sub, 4);
    at += 4;
  }
  return sid;
}

size_t EncodedObjectSecuritySize() { return kEncodedHeader + kMaxObjectAces * kEncodedEntry; }

// magic, explicit DACL, entry count, owner length, pad, owner SID; then per entry: type, SID
// length, two pad bytes, mask, SID.
std::vector<BYTE> EncodeObjectSecurity(const ObjectSecurity &security) {
  std::vector<BYTE> out(EncodedObjectSecuritySize(), 0);
  std::memcpy(out.data(), &kSecurityMagic, 4);
  out[4] = security.explicitDacl ? 1 : 0;
  out[5] = static_cast<BYTE>(security.dacl.size());
  out[6] = static_cast<BYTE>(security.owner.size());
  std::memcpy(out.data() + 8, security.owner.data(), security.owner.size());
  size_t at = kEncodedHeader;
  for (const auto &entry : security.dacl) {
    out[at] = entry.type;
    out[at + 1] = static_cast<BYTE>(entry.sid.size());
    std::memcpy(out.data() + at + 4, &entry.mask, 4);
    std::memcpy(out.data() + at + 8, entry.sid.data(), entry.sid.size());
    at += kEncodedEntry;
  }
  return out;
}

bool DecodeObjectSecurity(const std::vector<BYTE> &bytes, ObjectSecurity *out) {
  *out = ObjectSecurity();
  if (bytes.size() != EncodedObjectSecuritySize() || Read<uint32_t>(bytes.data()) != kSecurityMagic || bytes[4] > 1 ||
      bytes[5] > kMaxObjectAces || bytes[6] == 0 || SidLength(bytes.data() + 8, bytes[6]) != bytes[6])
    return false;
  out->explicitDacl = bytes[4] != 0;
  out->owner.assign(bytes.begin() + 8, bytes.begin() + 8 + bytes[6]);
  for (size_t i = 0, at = kEncodedHeader; i < bytes[5]; ++i, at += kEncodedEntry) {
    const BYTE type = bytes[at], sidLength = bytes[at + 1];
    if (type > ACCESS_DENIED_ACE_TYPE || sidLength == 0 || SidLength(bytes.data() + at + 8, sidLength) != sidLength)
      return false;
    out->dacl.push_back({type, Read<DWORD>(bytes.data() + at + 4),
                         SidBytes(bytes.begin() + at + 8, bytes.begin() + at + 8 + sidLength)});
  }
  return true;
}

}  // namespace winplat
