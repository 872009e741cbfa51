// Security identifiers and access control lists: building SIDs and DACLs of allow and deny entries.
#include <cstring>

#include "errhandlingapi.h"
#include "heapapi.h"
#include "securitybaseapi.h"

namespace {

// The length of a well-formed SID, else 0.
DWORD ValidSidLength(const void *sid) {
  if (!sid) return 0;
  const BYTE *p = static_cast<const BYTE *>(sid);
  if (p[0] != SID_REVISION || p[1] > SID_MAX_SUB_AUTHORITIES) return 0;
  return 8 + 4 * DWORD{p[1]};
}

bool ValidAcl(const ACL *acl) {
  return acl && (acl->AclRevision == ACL_REVISION || acl->AclRevision == 4) && acl->AclSize >= sizeof(ACL);
}

// Appends an entry after the last one; ERROR_ALLOTTED_SPACE_EXCEEDED when the ACL has no room.
BOOL AddAce(PACL pAcl, DWORD dwAceRevision, BYTE type, DWORD mask, PSID pSid) {
  DWORD sidLength = ValidSidLength(pSid);
  if (!ValidAcl(pAcl) || (dwAceRevision != ACL_REVISION && dwAceRevision != 4)) {
    SetLastError(ERROR_INVALID_ACL);
    return FALSE;
  }
  if (!sidLength) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  BYTE *base = reinterpret_cast<BYTE *>(pAcl);
  DWORD at = sizeof(ACL);
  for (WORD i = 0; i < pAcl->AceCount; ++i) {
    ACE_HEADER header;
    if (at + sizeof header > pAcl->AclSize) {
      SetLastError(ERROR_INVALID_ACL);
      return FALSE;
    }
    std::memcpy(&header, base + at, sizeof header);
    if (header.AceSize < sizeof header || at + header.AceSize > pAcl->AclSize) {
      SetLastError(ERROR_INVALID_ACL);
      return FALSE;
    }
    at += header.AceSize;
  }
  const DWORD size = 8 + sidLength;
  if (at + size > pAcl->AclSize) {
    SetLastError(ERROR_ALLOTTED_SPACE_EXCEEDED);
    return FALSE;
  }
  ACE_HEADER header = {type, 0, static_cast<WORD>(size)};
  std::memcpy(base + at, &header, sizeof header);
  std::memcpy(base + at + 4, &mask, 4);
  std::memcpy(base + at + 8, pSid, sidLength);
  ++pAcl->AceCount;
  return TRUE;
}

}  // namespace

BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                                     DWORD nSubAuthority0, DWORD nSubAuthority1, DWORD nSubAuthority2,
                                     DWORD nSubAuthority3, DWORD nSubAuthority4, DWORD nSubAuthority5,
                                     DWORD nSubAuthority6, DWORD nSubAuthority7, PSID *pSid) {
  if (!pIdentifierAuthority || !pSid || nSubAuthorityCount > 8) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD subs[8] = {nSubAuthority0, nSubAuthority1, nSubAuthority2, nSubAuthority3,
                         nSubAuthority4, nSubAuthority5, nSubAuthority6, nSubAuthority7};
  BYTE *sid = static_cast<BYTE *>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, 8 + 4 * nSubAuthorityCount));
  if (!sid) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  sid[0] = SID_REVISION;
  sid[1] = nSubAuthorityCount;
  std::memcpy(sid + 2, pIdentifierAuthority->Value, 6);
  std::memcpy(sid + 8, subs, 4 * nSubAuthorityCount);
  *pSid = sid;
  return TRUE;
}

PVOID WINAPI FreeSid(PSID pSid) {
  LocalFree(pSid);
  return nullptr;
}

BOOL WINAPI IsValidSid(PSID pSid) { return ValidSidLength(pSid) != 0; }

DWORD WINAPI GetLengthSid(PSID pSid) { return ValidSidLength(pSid); }

BOOL WINAPI EqualSid(PSID pSid1, PSID pSid2) {
  DWORD length = ValidSidLength(pSid1);
  if (!length || !ValidSidLength(pSid2)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return length == ValidSidLength(pSid2) && std::memcmp(pSid1, pSid2, length) == 0;
}

BOOL WINAPI InitializeAcl(PACL pAcl, DWORD nAclLength, DWORD dwAclRevision) {
  if (!pAcl || nAclLength < sizeof(ACL) || nAclLength > 0xFFFF) {
    SetLastError(nAclLength < sizeof(ACL) ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (dwAclRevision != ACL_REVISION && dwAclRevision != 4) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  pAcl->AclRevision = static_cast<BYTE>(dwAclRevision);
  pAcl->Sbz1 = 0;
  pAcl->AclSize = static_cast<WORD>(nAclLength & ~3u);
  pAcl->AceCount = 0;
  pAcl->Sbz2 = 0;
  return TRUE;
}

BOOL WINAPI AddAccessAllowedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid) {
  return AddAce(pAcl, dwAceRevision, ACCESS_ALLOWED_ACE_TYPE, AccessMask, pSid);
}

BOOL WINAPI AddAccessDeniedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid) {
  return AddAce(pAcl, dwAceRevision, ACCESS_DENIED_ACE_TYPE, AccessMask, pSid);
}
