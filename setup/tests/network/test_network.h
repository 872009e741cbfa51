// A test network of network namespaces: hosts on one bridge (in a switch namespace of its own),
// simulated devices and snmpd started in them, and programs run inside them. Nothing of it
// reaches the machine's own interfaces; it goes away with the object.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "test_programs.h"

namespace nettest {

struct HostOptions {
  std::vector<std::string> ipv4;  // "10.77.0.1/16"
  std::vector<std::string> ipv6;  // "fd77::1/64" (added without duplicate address detection)
  bool answersPing = true;
  bool ipv6Enabled = true;  // off: the host has no IPv6 at all, not even a link-local address
};

class TestNetwork {
 public:
  TestNetwork();
  ~TestNetwork();
  TestNetwork(const TestNetwork &) = delete;
  TestNetwork &operator=(const TestNetwork &) = delete;

  // False when network namespaces cannot be made here (not root, no iproute2).
  bool ok() const { return ok_; }
  const std::string &error() const { return error_; }

  // A host namespace with interface eth0 on the bridge; returns its namespace name ("" on failure).
  std::string AddHost(const HostOptions &options);
  // Starts the simulated device in |host| with |arguments|; true once it listens.
  bool StartDevice(const std::string &host, const std::vector<std::string> &arguments);
  // Starts net-snmp's agent in |host| with the configuration |config|; true once it runs.
  bool StartSnmpd(const std::string &host, const std::string &config);
  // Runs a program inside |host| and waits for it.
  setuptest::ProgramRun Run(const std::string &host, const std::vector<std::string> &argv,
                            const std::map<std::string, std::string> &env, int timeoutSeconds);

 private:
  bool Command(const std::string &command);
  std::string NewName(const char *kind);
  pid_t Spawn(const std::string &host, const std::vector<std::string> &argv,
              const std::map<std::string, std::string> &env, const std::string &output);

  bool ok_ = false;
  std::string error_;
  std::string prefix_;
  std::string switch_;
  std::string temp_;
  int count_ = 0;
  std::vector<std::string> namespaces_;
  std::vector<pid_t> processes_;
};

}  // namespace nettest

// Skips where namespaces cannot be made; under CI (which runs as root) that is a failure.
#define REQUIRE_TEST_NETWORK(network)                                                                  \
  do {                                                                                                 \
    if (!(network).ok()) {                                                                             \
      if (std::getenv("CI")) FAIL() << "cannot make network namespaces under CI: " << (network).error(); \
      GTEST_SKIP() << "network namespaces cannot be made here (needs root and iproute2): "             \
                   << (network).error();                                                               \
    }                                                                                                  \
  } while (0)
