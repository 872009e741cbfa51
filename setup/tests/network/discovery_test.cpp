// The network printer search as a whole process in network namespaces: SLP over IPv4 and the IPv6
// fallback, SNMP against simulated devices and net-snmp's agent, hostile devices, link-local
// silences, duplicates and naming.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_network.h"
#include "wintest/test_root.h"

namespace {

const std::string kModel = "TAMREL QUIVENT lumora 4K90MF";

struct Find {
  std::string name, address, printerName;
};

// The package's own configuration, with its discovery protocol when |nettype| is given.
std::string PackageConfig(const std::string &nettype = std::string()) {
  std::string text = setuptest::ReadHostFile(wintest::BuildPath("stage/package/SetupCFG.xml"));
  if (!nettype.empty()) {
    size_t at = text.find("<Nettype>");
    size_t end = text.find("</Nettype>");
    if (at != std::string::npos && end != std::string::npos)
      text.replace(at + 9, end - at - 9, nettype);
  }
  return text;
}

class DiscoveryTest : public ::testing::Test {
 protected:
  // Runs netsearch.exe from a package folder of the root, inside |host|.
  std::vector<Find> Search(const std::string &host, const std::string &config,
                           const std::vector<std::string> &installed = {}) {
    setuptest::CopyHostFile(wintest::BuildPath("modules/netsearch.exe"), root_.HostPath("Package/netsearch.exe"));
    std::ofstream(root_.HostPath("Package/SetupCFG.xml")) << config;
    std::vector<std::string> argv = {root_.HostPath("Package/netsearch.exe"), kModel};
    for (const std::string &p : installed) {
      argv.push_back("--installed");
      argv.push_back(p);
    }
    setuptest::ProgramRun run = network_.Run(host, argv, {{"WINROOT", root_.dir()}}, 120);
    EXPECT_EQ(0, run.exitCode) << run.output;
    std::vector<Find> finds;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
      Find f;
      std::istringstream fields(line);
      std::getline(fields, f.name, '\t');
      std::getline(fields, f.address, '\t');
      std::getline(fields, f.printerName, '\t');
      finds.push_back(f);
    }
    return finds;
  }
  std::string Host(const nettest::HostOptions &options) {
    std::string host = network_.AddHost(options);
    EXPECT_FALSE(host.empty()) << "cannot add a host";
    return host;
  }
  void Device(const nettest::HostOptions &options, const std::vector<std::string> &arguments) {
    EXPECT_TRUE(network_.StartDevice(Host(options), arguments)) << "device did not start";
  }
  static std::set<std::string> Addresses(const std::vector<Find> &finds) {
    std::set<std::string> out;
    for (const Find &f : finds) out.insert(f.address);
    return out;
  }
  static std::string Numbered(int n) {
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%.4d", n);
    return kModel + " " + digits;
  }

  nettest::TestNetwork network_;
  wintest::TestRoot root_;
};

// Two local addresses: every device answers both, and is listed once. Link-local finds must
// answer a ping; other models and a hostile device are not listed.
TEST_F(DiscoveryTest, SlpOverIpv4) {
  REQUIRE_TEST_NETWORK(network_);
  std::string searcher = Host({{"10.77.0.1/16", "10.78.0.1/16"}, {}});
  // The good devices answer after the hostile one, whose long datagram comes first.
  Device({{"10.77.0.10/16"}, {}}, {"--slp", "--no-slp-ipv6", "--printer-name", "office-1", "--reply-delay", "300"});
  Device({{"169.254.5.5/16"}, {}}, {"--slp", "--no-slp-ipv6", "--printer-name", "lab-2", "--reply-delay", "300"});
  Device({{"169.254.5.6/16"}, {}, false}, {"--slp", "--no-slp-ipv6", "--printer-name", "silent-3"});
  Device({{"10.77.0.11/16"}, {}}, {"--slp", "--no-slp-ipv6", "--mdl", "lumora 2K10"});
  Device({{"10.77.0.12/16"}, {}}, {"--slp", "--no-slp-ipv6", "--hostile"});

  std::vector<Find> finds = Search(searcher, PackageConfig(), {kModel + " 0003", kModel + " Fax"});
  ASSERT_EQ(2u, finds.size());
  EXPECT_EQ((std::set<std::string>{"10.77.0.10", "169.254.5.5"}), Addresses(finds));
  for (size_t i = 0; i < finds.size(); ++i) {
    SCOPED_TRACE(finds[i].address);
    EXPECT_EQ(Numbered(4 + int(i)), finds[i].name);
    EXPECT_EQ(finds[i].address == "10.77.0.10" ? "office-1" : "lab-2", finds[i].printerName);
  }
}

// A computer whose own address is link-local pings every find.
TEST_F(DiscoveryTest, LinkLocalComputerPingsEveryFind) {
  REQUIRE_TEST_NETWORK(network_);
  std::string searcher = Host({{"169.254.1.1/16"}, {}});
  Device({{"169.254.5.5/16"}, {}}, {"--slp", "--no-slp-ipv6"});
  Device({{"10.77.0.10/16"}, {}, false}, {"--slp", "--no-slp-ipv6"});
  std::vector<Find> finds = Search(searcher, PackageConfig());
  ASSERT_EQ(1u, finds.size());
  EXPECT_EQ("169.254.5.5", finds[0].address);
  EXPECT_EQ(Numbered(0), finds[0].name);
}

// Without IPv4 finds the search asks FF02::116; the address is the one the reply names.
TEST_F(DiscoveryTest, Ipv6FallbackForSlp) {
  REQUIRE_TEST_NETWORK(network_);
  std::string searcher = Host({{"10.77.0.1/16"}, {"fd77::1/64"}});
  Device({{}, {"fd77::10/64"}}, {"--slp", "--address", "fd77::10", "--printer-name", "v6-office"});
  // Another device names the same address: one record stays.
  Device({{}, {"fd77::13/64"}}, {"--slp", "--address", "fd77::10", "--printer-name", "v6-copy", "--reply-delay", "300"});
  Device({{}, {"fd77::11/64"}}, {"--slp", "--address", "fd77::11", "--mdl", "lumora 2K10"});
  Device({{}, {"fd77::12/64"}}, {"--slp", "--address", "fd77::12", "--hostile"});
  std::vector<Find> finds = Search(searcher, PackageConfig());
  ASSERT_EQ(1u, finds.size());
  EXPECT_EQ("fd77::10", finds[0].address);
  EXPECT_EQ("v6-office", finds[0].printerName);
  EXPECT_EQ(Numbered(0), finds[0].name);
}

// SNMP: only the maker's devices (by their sysObjectID in the device's encoding) whose sysName
// names the model. net-snmp's agent, configured as the maker's device would be, encodes its
// answer differently and is passed over.
TEST_F(DiscoveryTest, SnmpFindsTheMakersDevicesOfTheModel) {
  REQUIRE_TEST_NETWORK(network_);
  std::string searcher = Host({{"10.77.0.1/16"}, {}});
  Device({{"10.77.0.20/16"}, {}}, {"--snmp"});
  Device({{"10.77.0.21/16"}, {}}, {"--snmp", "--sysname", "TAMREL QUIVENT lumora 2K10"});
  Device({{"10.77.0.23/16"}, {}}, {"--snmp", "--hostile"});
  std::string agent = Host({{"10.77.0.22/16"}, {}});
  ASSERT_TRUE(network_.StartSnmpd(agent, "rocommunity public default\n"
                                         "sysName " + kModel + "\n"
                                         "sysObjectID .1.3.6.1.4.1.57218.1.5\n"))
      << "snmpd (Debian package snmpd) did not start";
  std::vector<Find> finds = Search(searcher, PackageConfig("1"));
  ASSERT_EQ(1u, finds.size());
  EXPECT_EQ("10.77.0.20", finds[0].address);
  EXPECT_EQ("", finds[0].printerName);
  EXPECT_EQ(Numbered(0), finds[0].name);
}

// An SNMP search that finds nothing does not fall back to SLP over IPv6.
TEST_F(DiscoveryTest, SnmpSearchHasNoIpv6Fallback) {
  REQUIRE_TEST_NETWORK(network_);
  std::string searcher = Host({{"10.77.0.1/16"}, {"fd77::1/64"}});
  Device({{}, {"fd77::10/64"}}, {"--slp", "--address", "fd77::10"});
  EXPECT_TRUE(Search(searcher, PackageConfig("1")).empty());
}

}  // namespace
