// Host file queries (POSIX stat) of ShellExecute's target resolution.
#include "host_files.h"

#include <sys/stat.h>

namespace shellexec::host {

FileKind KindOf(const std::string &hostPath) {
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) return FileKind::kMissing;
  return S_ISDIR(st.st_mode) ? FileKind::kFolder : FileKind::kFile;
}

}  // namespace shellexec::host
