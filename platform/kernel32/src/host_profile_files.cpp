// Host checks the INI writer needs besides host_fs.h (POSIX).
#include "host_profile_files.h"

#include <sys/stat.h>
#include <unistd.h>

namespace winplat::host {

bool IsReadOnlyFile(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && access(path.c_str(), W_OK) != 0;
}

bool ParentFolderExists(const std::string &path) {
  size_t slash = path.find_last_of('/');
  std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  struct stat st;
  return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace winplat::host
