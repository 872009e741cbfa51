// Host file queries of ShellExecute's target resolution.
#pragma once

#include <string>

namespace shellexec::host {

enum class FileKind { kMissing, kFile, kFolder };
FileKind KindOf(const std::string &hostPath);

}  // namespace shellexec::host
