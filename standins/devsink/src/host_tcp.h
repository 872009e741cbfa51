// Host sockets and files of the sink program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace devsink {

int ListenLoopback(uint16_t port, uint16_t *boundPort);
bool AcceptJob(int listener, std::vector<uint8_t> *job);
void CloseListener(int fd);
bool ReadWholeFile(const std::string &path, std::vector<uint8_t> *data);

}  // namespace devsink
