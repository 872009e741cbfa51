// Share bookkeeping used only while the file calls do not provide their own: records nothing.
#include "winplat/io.h"

namespace winplat {

__attribute__((weak)) DWORD AcquireShare(const FileIdentity &, DWORD, DWORD, ShareToken *token) {
  *token = std::make_shared<int>(0);
  return 0;
}

}  // namespace winplat
