// The simulated device's network services: each owns its sockets and answers what arrives on
// them; the device runs every service it was started with in one loop.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "device_replies.h"

namespace netdevice {

struct DeviceOptions {
  DeviceIdentity identity;
  bool slp = false;
  bool slpIpv6 = true;  // also listen for SLP on FF02::116
  bool snmp = false;
  bool hostile = false;  // answer with the hostile tables
  int replyDelayMs = 0;  // wait this long before each answer
};

class Service {
 public:
  virtual ~Service() = default;
  virtual const char *name() const = 0;
  // Descriptors to watch for reading.
  virtual std::vector<int> descriptors() const = 0;
  // A descriptor of this service is readable.
  virtual void OnReadable(int fd) = 0;
};

// Nullptr (and a message on stderr) when the service's sockets cannot be opened.
std::unique_ptr<Service> MakeSlpService(const DeviceOptions &options);
std::unique_ptr<Service> MakeSnmpService(const DeviceOptions &options);

}  // namespace netdevice
