// How the security descriptors given to this layer's objects become host file modes.
#include "winplat/security.h"

namespace winplat {

bool HostModeForSecurity(const SECURITY_ATTRIBUTES *attributes, unsigned *mode) {
  *mode = 0600;
  if (!attributes || !attributes->lpSecurityDescriptor) return true;
  // The revision is the first byte of both the absolute and the self-relative form.
  const BYTE revision = *static_cast<const BYTE *>(attributes->lpSecurityDescriptor);
  return revision == 1;
}

}  // namespace winplat
