// Host locks that tell the other processes of a machine root which files may not be deleted.
#pragma once

#include <cstdint>
#include <string>

namespace winplat::host {

// A hold against deleting the file (device, inode): a shared open-file-description lock on the
// file "<dir>/<device>-<inode>", which the kernel drops when the descriptor closes or the process
// dies. The descriptor, or -1 when the lock could not be taken.
int HoldAgainstDelete(const std::string &dir, uint64_t device, uint64_t inode);
void ReleaseDeleteHold(int fd);
// True when some open file description, of this process or another, holds the file.
bool HeldAgainstDelete(const std::string &dir, uint64_t device, uint64_t inode);

}  // namespace winplat::host
