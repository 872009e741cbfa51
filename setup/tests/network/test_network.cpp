// The test network: namespaces, veth pairs on a bridge, and processes inside the namespaces.
#include "test_network.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <thread>

#include "wintest/test_root.h"

extern char **environ;

namespace nettest {
namespace {

bool WaitFor(const std::function<bool()> &done, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

}  // namespace

TestNetwork::TestNetwork() {
  // Unique per test process, so that tests run in parallel.
  prefix_ = "i1t" + std::to_string(getpid()) + "-";
  char dir[] = "/tmp/nettest-XXXXXX";
  if (!mkdtemp(dir)) {
    error_ = "no temporary folder";
    return;
  }
  temp_ = dir;
  switch_ = NewName("sw");
  if (!Command("ip netns add " + switch_)) {
    error_ = "ip netns add failed";
    return;
  }
  namespaces_.push_back(switch_);
  // The switch only forwards: no IPv6 of its own, no multicast snooping.
  ok_ = Command("ip netns exec " + switch_ + " sysctl -q -w net.ipv6.conf.all.disable_ipv6=1 "
                "net.ipv6.conf.default.disable_ipv6=1") &&
        Command("ip -n " + switch_ + " link add br0 type bridge mcast_snooping 0") &&
        Command("ip -n " + switch_ + " link set br0 up");
  if (!ok_) error_ = "cannot make the bridge";
}

TestNetwork::~TestNetwork() {
  for (pid_t pid : processes_) kill(pid, SIGTERM);
  for (pid_t pid : processes_) {
    bool ended = WaitFor([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, 3);
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  for (auto it = namespaces_.rbegin(); it != namespaces_.rend(); ++it) Command("ip netns del " + *it);
  if (!temp_.empty()) {
    std::error_code ec;
    if (!std::getenv("NETTEST_KEEP")) std::filesystem::remove_all(temp_, ec);
  }
}

bool TestNetwork::Command(const std::string &command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string TestNetwork::NewName(const char *kind) { return prefix_ + kind + std::to_string(count_++); }

std::string TestNetwork::AddHost(const HostOptions &options) {
  if (!ok_) return std::string();
  std::string host = NewName("h");
  std::string port = "p" + std::to_string(count_);
  if (!Command("ip netns add " + host)) return std::string();
  namespaces_.push_back(host);
  std::string in = "ip netns exec " + host + " ";
  std::string sysctls = "sysctl -q -w net.ipv4.conf.all.rp_filter=0 net.ipv4.conf.default.rp_filter=0 "
                        "net.ipv6.conf.all.accept_dad=0 net.ipv6.conf.default.accept_dad=0";
  if (!options.ipv6Enabled) sysctls += " net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1";
  if (!options.answersPing) sysctls += " net.ipv4.icmp_echo_ignore_all=1";
  bool ok = Command(in + sysctls) && Command("ip -n " + host + " link set lo up") &&
            Command("ip -n " + switch_ + " link add " + port + " type veth peer name eth0 netns " + host) &&
            Command("ip -n " + switch_ + " link set " + port + " master br0 up");
  for (const std::string &a : options.ipv4) ok = ok && Command("ip -n " + host + " addr add " + a + " dev eth0");
  for (const std::string &a : options.ipv6)
    ok = ok && Command("ip -n " + host + " -6 addr add " + a + " dev eth0 nodad");
  ok = ok && Command("ip -n " + host + " link set eth0 up");
  // Every test network is on the link: 10/8 and 169.254/16 are reached without a router (by hosts
  // with IPv4 addresses; the others have no IPv4 route at all).
  if (!options.ipv4.empty())
    ok = ok && Command("ip -n " + host + " route replace 10.0.0.0/8 dev eth0") &&
         Command("ip -n " + host + " route replace 169.254.0.0/16 dev eth0");
  return ok ? host : std::string();
}

pid_t TestNetwork::Spawn(const std::string &host, const std::vector<std::string> &argv,
                         const std::map<std::string, std::string> &env, const std::string &output) {
  std::vector<std::string> args = {"ip", "netns", "exec", host};
  args.insert(args.end(), argv.begin(), argv.end());
  std::vector<char *> argp;
  for (std::string &a : args) argp.push_back(a.data());
  argp.push_back(nullptr);
  std::vector<std::string> envText;
  for (char **e = environ; *e; ++e) envText.push_back(*e);
  for (const auto &[k, v] : env) envText.push_back(k + "=" + v);
  std::vector<char *> envp;
  for (std::string &e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "ip", &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  processes_.push_back(pid);
  return pid;
}

bool TestNetwork::StartDevice(const std::string &host, const std::vector<std::string> &arguments) {
  std::string ready = temp_ + "/" + host + "-ready" + std::to_string(count_++);
  std::vector<std::string> argv = {wintest::BuildPath("bin/netdevice"), "--ready", ready};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  pid_t pid = Spawn(host, argv, {}, ready + ".log");
  return pid > 0 && WaitFor([&] { return std::filesystem::exists(ready); }, 10);
}

bool TestNetwork::StartSnmpd(const std::string &host, const std::string &config) {
  std::string dir = temp_ + "/snmpd-" + host;
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/snmpd.conf") << config;
  std::string log = dir + "/snmpd.log";
  pid_t pid = Spawn(host,
                    {"snmpd", "-f", "-Lo", "-C", "-c", dir + "/snmpd.conf", "-M", "/nonexistent", "-m", "", "udp:161"},
                    {{"SNMP_PERSISTENT_DIR", dir}}, log);
  return pid > 0 && WaitFor([&] { return setuptest::ReadHostFile(log).find("NET-SNMP version") != std::string::npos; },
                            10);
}

setuptest::ProgramRun TestNetwork::Run(const std::string &host, const std::vector<std::string> &argv,
                                       const std::map<std::string, std::string> &env, int timeoutSeconds) {
  std::vector<std::string> args = {"ip", "netns", "exec", host};
  args.insert(args.end(), argv.begin(), argv.end());
  return setuptest::RunProgram(args, env, timeoutSeconds);
}

}  // namespace nettest
