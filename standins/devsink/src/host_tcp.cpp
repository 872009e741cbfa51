// Host sockets and files of the sink program: a loopback listener that reads whole jobs.
#include "host_tcp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace devsink {

int ListenLoopback(uint16_t port, uint16_t *boundPort) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(a);
  if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0 || listen(fd, 4) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
    close(fd);
    return -1;
  }
  if (boundPort) *boundPort = ntohs(a.sin_port);
  return fd;
}

bool AcceptJob(int listener, std::vector<uint8_t> *job) {
  int c = accept(listener, nullptr, nullptr);
  if (c < 0) return false;
  job->clear();
  uint8_t buf[65536];
  for (;;) {
    ssize_t n = recv(c, buf, sizeof(buf), 0);
    if (n < 0) {
      close(c);
      return false;
    }
    if (n == 0) break;
    job->insert(job->end(), buf, buf + n);
  }
  close(c);
  return true;
}

void CloseListener(int fd) {
  if (fd >= 0) close(fd);
}

bool ReadWholeFile(const std::string &path, std::vector<uint8_t> *data) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  data->clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) data->insert(data->end(), buf, buf + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace devsink
