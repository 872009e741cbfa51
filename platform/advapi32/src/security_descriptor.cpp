// Security descriptors: InitializeSecurityDescriptor, SetSecurityDescriptorDacl and GetSecurityDescriptorDacl.
#include <cstring>

#include "errhandlingapi.h"
#include "securitybaseapi.h"

BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision) {
  if (!pSecurityDescriptor) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (dwRevision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_UNKNOWN_REVISION);
    return FALSE;
  }
  auto *sd = static_cast<SECURITY_DESCRIPTOR *>(pSecurityDescriptor);
  std::memset(sd, 0, sizeof *sd);
  sd->Revision = SECURITY_DESCRIPTOR_REVISION;
  return TRUE;
}

BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                                      BOOL bDaclDefaulted) {
  auto *sd = static_cast<SECURITY_DESCRIPTOR *>(pSecurityDescriptor);
  if (!sd) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (sd->Revision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_UNKNOWN_REVISION);
    return FALSE;
  }
  // Only an absolute descriptor holds pointers that can be set.
  if (sd->Control & SE_SELF_RELATIVE) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return FALSE;
  }
  if (!bDaclPresent) {
    sd->Control &= static_cast<SECURITY_DESCRIPTOR_CONTROL>(~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
    sd->Dacl = nullptr;
    return TRUE;
  }
  sd->Control |= SE_DACL_PRESENT;
  if (bDaclDefaulted)
    sd->Control |= SE_DACL_DEFAULTED;
  else
    sd->Control &= static_cast<SECURITY_DESCRIPTOR_CONTROL>(~SE_DACL_DEFAULTED);
  sd->Dacl = pDacl;
  return TRUE;
}

BOOL WINAPI GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, LPBOOL lpbDaclPresent, PACL *pDacl,
                                      LPBOOL lpbDaclDefaulted) {
  const BYTE *sd = static_cast<const BYTE *>(pSecurityDescriptor);
  if (!sd || !lpbDaclPresent || !pDacl || !lpbDaclDefaulted) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (sd[0] != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_UNKNOWN_REVISION);
    return FALSE;
  }
  SECURITY_DESCRIPTOR_CONTROL control;
  std::memcpy(&control, sd + 2, sizeof control);
  *lpbDaclPresent = (control & SE_DACL_PRESENT) ? TRUE : FALSE;
  *lpbDaclDefaulted = (control & SE_DACL_DEFAULTED) ? TRUE : FALSE;
  *pDacl = nullptr;
  if (!*lpbDaclPresent) return TRUE;
  if (control & SE_SELF_RELATIVE) {
    SECURITY_DESCRIPTOR_RELATIVE rel;
    std::memcpy(&rel, sd, sizeof rel);
    if (rel.Dacl) *pDacl = reinterpret_cast<PACL>(const_cast<BYTE *>(sd) + rel.Dacl);
  } else {
    *pDacl = static_cast<const SECURITY_DESCRIPTOR *>(pSecurityDescriptor)->Dacl;
  }
  return TRUE;
}
