// The SLP service (UDP 427 over IPv4 and the IPv6 group FF02::116) and the SNMP agent (UDP 161).
#include "device_services.h"

#include <netinet/in.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "host_udp.h"

namespace netdevice {
namespace {

void Pause(const DeviceOptions &options) {
  if (options.replyDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options.replyDelayMs));
}

class SlpService : public Service {
 public:
  SlpService(const DeviceOptions &options, int v4, int v6) : options_(options), v4_(v4), v6_(v6) {}
  ~SlpService() override {
    CloseUdp(v4_);
    CloseUdp(v6_);
  }
  const char *name() const override { return "slp"; }
  std::vector<int> descriptors() const override {
    std::vector<int> fds = {v4_};
    if (v6_ >= 0) fds.push_back(v6_);
    return fds;
  }
  void OnReadable(int fd) override {
    Bytes request;
    Peer from;
    if (!ReceiveDatagram(fd, &request, &from)) return;
    uint16_t xid;
    std::string language;
    if (!ParseSlpAttrRequest(request, &xid, &language)) return;
    bool overIpv6 = fd == v6_;
    std::fprintf(stderr, "netdevice: slp request from %s\n", PeerText(from).c_str());
    Pause(options_);
    if (options_.hostile) {
      for (const HostileReply &r : HostileSlpReplies(options_.identity, xid))
        if (overIpv6 || !r.ipv6Only) SendDatagram(fd, r.bytes, from);
      return;
    }
    SendDatagram(fd, BuildSlpAttrReply(xid, language, SlpAttributeList(options_.identity)), from);
  }

 private:
  DeviceOptions options_;
  int v4_;
  int v6_;
};

class SnmpService : public Service {
 public:
  SnmpService(const DeviceOptions &options, int fd) : options_(options), fd_(fd) {}
  ~SnmpService() override { CloseUdp(fd_); }
  const char *name() const override { return "snmp"; }
  std::vector<int> descriptors() const override { return {fd_}; }
  void OnReadable(int fd) override {
    Bytes request;
    Peer from;
    if (!ReceiveDatagram(fd, &request, &from)) return;
    SnmpRequest parsed;
    if (!ParseSnmpGetRequest(request, &parsed)) return;
    std::fprintf(stderr, "netdevice: snmp request from %s\n", PeerText(from).c_str());
    Pause(options_);
    if (options_.hostile) {
      for (const HostileReply &r : HostileSnmpReplies(options_.identity, parsed)) SendDatagram(fd, r.bytes, from);
      // Answering the object id properly makes the searcher ask for the name, which is hostile.
      if (parsed.oid == kSysNameOid) return;
    }
    Bytes answer = AnswerSnmp(options_.identity, parsed);
    if (!answer.empty()) SendDatagram(fd, answer, from);
  }

 private:
  DeviceOptions options_;
  int fd_;
};

}  // namespace

std::unique_ptr<Service> MakeSlpService(const DeviceOptions &options) {
  int v4 = OpenUdp(AF_INET, 427);
  if (v4 < 0) {
    std::perror("netdevice: slp port 427");
    return nullptr;
  }
  int v6 = -1;
  if (options.slpIpv6) {
    v6 = OpenUdp(AF_INET6, 427);
    if (v6 < 0 || !JoinIpv6Group(v6, "ff02::116")) {
      std::fprintf(stderr, "netdevice: cannot listen on ff02::116\n");
      CloseUdp(v6);
      CloseUdp(v4);
      return nullptr;
    }
  }
  return std::make_unique<SlpService>(options, v4, v6);
}

std::unique_ptr<Service> MakeSnmpService(const DeviceOptions &options) {
  int fd = OpenUdp(AF_INET, 161);
  if (fd < 0) {
    std::perror("netdevice: snmp port 161");
    return nullptr;
  }
  return std::make_unique<SnmpService>(options, fd);
}

}  // namespace netdevice
