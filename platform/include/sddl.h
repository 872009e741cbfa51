// Security descriptors written as text (the SDDL subset the system uses).
#pragma once

#include "securitybaseapi.h"

#define SDDL_REVISION_1 1
#define SDDL_REVISION SDDL_REVISION_1

// Accepts "O:<sid>", "G:<sid>" and "D:<flags>(<ace>)..." with ACE types A and D, the ACE flags
// OI CI NP IO ID, rights as a number (0x...) or the codes GA GR GW GX RC SD WD WO, and SIDs as
// "S-1-..." or the aliases WD (Everyone), OW (owner rights), CO (creator owner), SY, BA, BU, AU
// and IU. The answer is a self-relative descriptor to free with LocalFree.
WINBASEAPI BOOL WINAPI ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR StringSecurityDescriptor,
                                                                          DWORD StringSDRevision,
                                                                          PSECURITY_DESCRIPTOR *SecurityDescriptor,
                                                                          PULONG SecurityDescriptorSize);
