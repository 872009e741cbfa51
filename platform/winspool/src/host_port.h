// Host primitives of port delivery: a TCP connection to a printer and a printer device file.
// Each returns 0 or the host errno (EAI_* name failures come back as ENOENT).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace winspool {

class HostStream {
 public:
  HostStream() = default;
  ~HostStream();
  HostStream(const HostStream &) = delete;
  HostStream &operator=(const HostStream &) = delete;

  // Connects to |host| (a name or an address) at |port|, waiting at most |timeoutMs|.
  int ConnectTcp(const std::string &host, uint16_t port, int timeoutMs);
  // Opens an existing device file (or a file standing for one) to append to it.
  int OpenDevice(const std::string &path);
  int WriteAll(const void *data, size_t size);
  // Ends the stream: for TCP, the write side is shut and the peer's close awaited (at most
  // |timeoutMs|), so the printer has taken everything before the job counts as delivered.
  int Finish(int timeoutMs);

 private:
  int fd_ = -1;
  bool socket_ = false;
};

}  // namespace winspool
