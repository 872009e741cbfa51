// Host checks the INI writer needs besides host_fs.h.
#pragma once

#include <string>

namespace winplat::host {

// True when |path| exists and this process may not write it.
bool IsReadOnlyFile(const std::string &path);
// The folder part of |path| exists.
bool ParentFolderExists(const std::string &path);

}  // namespace winplat::host
