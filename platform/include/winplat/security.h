// Platform-internal reading of the security descriptors given to objects this layer creates.
#pragma once

#include "../windef.h"

namespace winplat {

// Host file mode for the files behind an object created with |attributes| (named objects,
// pipes), or false when its descriptor is malformed (fail with ERROR_INVALID_SECURITY_DESCR).
// Default security, a NULL DACL and an explicit DACL all give 0600: the object is open to
// every process of the creating user, in every session, and to no other user. A NULL DACL
// would open it to everyone on Windows; we keep the safe default instead.
bool HostModeForSecurity(const SECURITY_ATTRIBUTES *attributes, unsigned *mode);

}  // namespace winplat
