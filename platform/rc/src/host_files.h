// Host file access of the resource compiler: reading inputs, finding files, writing outputs.
#pragma once

#include <string>
#include <vector>

namespace winrc::host {

bool ReadFile(const std::string &path, std::string *out);
// Writes through a temporary file and a rename, so a failed run leaves no partial output.
bool WriteFileAtomic(const std::string &path, const std::string &data);

std::string DirName(const std::string &path);
std::string AbsolutePath(const std::string &path);

// Finds |name| (backslashes or slashes) under |dir| (or as an absolute path): the exact
// spelling first, else each component matched without regard to case, as Windows would.
// Returns the host path of the regular file, or an empty string.
std::string FindFile(const std::string &dir, const std::string &name);

}  // namespace winrc::host
