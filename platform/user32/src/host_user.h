// Host primitives of the window system: process checks, small files shared between the
// processes of a machine root, and the message channel sockets.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "winplat/host_files.h"

namespace user32::host {

int CurrentPid();
// Keeps this library loaded for the life of the process, whoever loaded it (its threads and the
// callbacks it gives others must not outlive it).
void PinThisLibrary();
bool ProcessAlive(int pid);

bool RemoveFile(const std::string &path);
using winplat::host::FileLock;
using winplat::host::ListDirectory;
using winplat::host::MakeDirs;
using winplat::host::WriteFileAtomic;
// False when the file cannot be opened or read to its end.
inline bool ReadFile(const std::string &path, std::string *data) { return winplat::host::ReadWholeFile(path, data); }

// Stream sockets in the abstract namespace named |name| (no file is made). -1 on failure.
int ListenChannel(const std::string &name);
int AcceptChannel(int listener);
int ConnectChannel(const std::string &name);
bool SendAll(int fd, const void *data, size_t size);
// False when the peer closes before |size| bytes arrive.
bool ReceiveAll(int fd, void *data, size_t size);
void CloseChannel(int fd);

}  // namespace user32::host
