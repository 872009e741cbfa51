// netdevice: a simulated network printer of the maker's line, answering discovery on the network
// it is started in (tests start it inside a network namespace of their own).
//
//   netdevice [--slp] [--snmp] [--no-slp-ipv6] [--mdl TEXT] [--manufacturer TEXT]
//             [--printer-name TEXT] [--address TEXT] [--sysname TEXT] [--sysobjectid OID]
//             [--community TEXT] [--hostile] [--reply-delay MS] [--ready FILE]
//
// Without --slp or --snmp every service runs. --ready names a file written once every service
// listens. The device runs until it is ended by a signal.
#include <poll.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "device_services.h"

namespace {

volatile sig_atomic_t g_stop = 0;
void Stop(int) { g_stop = 1; }

int Usage(const char *why) {
  std::fprintf(stderr, "netdevice: %s\n", why);
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  netdevice::DeviceOptions options;
  std::string ready;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> const char * { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--slp") {
      options.slp = true;
    } else if (arg == "--snmp") {
      options.snmp = true;
    } else if (arg == "--no-slp-ipv6") {
      options.slpIpv6 = false;
    } else if (arg == "--hostile") {
      options.hostile = true;
    } else {
      const char *v = value();
      if (!v) return Usage(("missing value of " + arg).c_str());
      if (arg == "--mdl") options.identity.mdl = v;
      else if (arg == "--manufacturer") options.identity.manufacturer = v;
      else if (arg == "--printer-name") options.identity.printerName = v;
      else if (arg == "--address") options.identity.address = v;
      else if (arg == "--sysname") options.identity.sysName = v;
      else if (arg == "--community") options.identity.community = v;
      else if (arg == "--ready") ready = v;
      else if (arg == "--reply-delay") options.replyDelayMs = std::atoi(v);
      else if (arg == "--sysobjectid") {
        options.identity.sysObjectId = netdevice::EncodeOid(v);
        if (options.identity.sysObjectId.empty()) return Usage("--sysobjectid needs a dotted object id");
      } else {
        return Usage(("unknown switch " + arg).c_str());
      }
    }
  }
  if (!options.slp && !options.snmp) options.slp = options.snmp = true;

  std::vector<std::unique_ptr<netdevice::Service>> services;
  if (options.slp) services.push_back(netdevice::MakeSlpService(options));
  if (options.snmp) services.push_back(netdevice::MakeSnmpService(options));
  for (const auto &s : services)
    if (!s) return 1;

  signal(SIGTERM, Stop);
  signal(SIGINT, Stop);
  if (!ready.empty()) std::ofstream(ready) << "listening\n";

  // A service's descriptors may change between rounds (a sink's connections come and go).
  while (!g_stop) {
    std::vector<pollfd> fds;
    std::map<int, netdevice::Service *> owner;
    for (const auto &s : services) {
      for (int fd : s->descriptors()) {
        fds.push_back({fd, POLLIN, 0});
        owner[fd] = s.get();
      }
    }
    if (poll(fds.data(), fds.size(), 200) <= 0) continue;
    for (pollfd &p : fds)
      if (p.revents & (POLLIN | POLLHUP | POLLERR)) owner[p.fd]->OnReadable(p.fd);
  }
  return 0;
}
