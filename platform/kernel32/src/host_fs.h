// Host file-system primitives used by the Windows semantics of this folder.
#pragma once

#include <string>
#include <vector>

namespace winplat::host {

bool Exists(const std::string &path);
bool IsDirectory(const std::string &path);
bool IsSymlink(const std::string &path);
// Makes the folder and its parents; true when it exists afterwards.
bool MakeDirs(const std::string &path);
std::vector<std::string> ListDirectory(const std::string &path);
bool ReadWholeFile(const std::string &path, std::string *out);
// Writes to a temporary file beside |path| and renames it over, so readers never see a torn file.
bool WriteFileAtomic(const std::string &path, const std::string &data);
std::string RealPath(const std::string &path);
std::string HomeDir();
std::string HostUserName();

}  // namespace winplat::host
