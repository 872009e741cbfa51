// Platform-internal reading of the security descriptors given to objects this layer creates,
// and the access check of named kernel objects.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "../windef.h"
#include "text.h"

namespace winplat {

// Host file mode for the files behind an object created with |attributes| (named objects,
// pipes), or false when its descriptor is malformed (fail with ERROR_INVALID_SECURITY_DESCR).
// Default security and a NULL DACL give 0600: the object is open to every process of the
// creating user, in every session, and to no other host user. An explicit DACL that grants
// every user something gives 0644 when that is READ_CONTROL alone, else 0666.
bool HostModeForSecurity(const SECURITY_ATTRIBUTES *attributes, unsigned *mode);

typedef std::vector<BYTE> SidBytes;

// A SID of |authority| (48 bits) and the sub-authorities |subs|.
SidBytes MakeSid(uint64_t authority, std::initializer_list<DWORD> subs);

// The SID of a user of the machine root: "S-1-5-21-<machine>-<rid>", the rid taken from the name
// without regard to case.
SidBytes UserSid(wstring_view userName);

// What a named object keeps of the descriptor it was created with.
struct ObjectSecurity {
  struct Entry {
    BYTE type;  // ACCESS_ALLOWED_ACE_TYPE or ACCESS_DENIED_ACE_TYPE
    DWORD mask;
    SidBytes sid;
  };
  SidBytes owner;             // the creator's user
  bool explicitDacl = false;  // false: open to its owner only
  std::vector<Entry> dacl;    // in order; entries that only inherit are left out
};

// The most entries an object keeps; a longer DACL is refused as malformed.
constexpr size_t kMaxObjectAces = 16;

// The security of an object this process's user creates with |attributes|: without a descriptor,
// without a DACL or with a NULL DACL (which on Windows opens the object to everyone) the object
// is open to its creator's user only; an explicit DACL is kept as given. False when the
// descriptor (absolute or self-relative) or its DACL is malformed.
bool ObjectSecurityFor(const SECURITY_ATTRIBUTES *attributes, ObjectSecurity *out);

// How an object kind's generic rights map to its own.
struct GenericMapping {
  DWORD read, write, execute, all;
};
DWORD MapGenericRights(DWORD access, const GenericMapping &mapping);

// The rights (within mapping.all) that this process's user holds on an object: the DACL's
// entries apply in order to the user, Everyone, Interactive, Authenticated Users and Users, and
// the owner-rights SID to the owner, who also holds READ_CONTROL and WRITE_DAC unless an
// owner-rights entry says otherwise.
DWORD AllowedAccess(const ObjectSecurity &security, const GenericMapping &mapping);
// The same for a user of another account than the owner's when |asThisUser| is false.
DWORD AllowedAccess(const ObjectSecurity &security, const GenericMapping &mapping, bool asThisUser);

// The fixed-size form kept with a named object's state (false when the bytes are no such record).
std::vector<BYTE> EncodeObjectSecurity(const ObjectSecurity &security);
bool DecodeObjectSecurity(const std::vector<BYTE> &bytes, ObjectSecurity *out);
size_t EncodedObjectSecuritySize();

}  // namespace winplat
