// Network printer discovery: the found-printer record, the IPv4 and IPv6 searches, the ping,
// the local addresses, and the whole run with its filters and naming.
#pragma once

#include <functional>
#include <vector>

#include "setup_text.h"

// A found (or, on the network page, chosen) network printer.
struct NetPrinterInfo {
  WCHAR szName[256];     // the model name during the search; the printer name to install after it
  WCHAR szAddress[256];  // dotted IPv4 text, or the "x-ip-addr=" text of an IPv6 find
  WCHAR szPrinterNameOrPort[256];  // the SLP "printer-name" (empty for SNMP finds); the TCP/IP port
                                   // name in the chosen list
};
typedef std::vector<NetPrinterInfo> NetPrinterList;

NetPrinterInfo MakeNetPrinterInfo(WideView name, WideView address, WideView printerName);

// Names a find: returns |base| + " " + four digits, raising |counter| above the numbers of the
// printers already installed (MakeUniquePrinterName).
typedef std::function<WideString(const WideString &base, int &counter)> PrinterNamer;
// The naming over a list of installed printer names: for each name that contains |base| and is
// longer than it, the number its last four characters read as; the counter goes above every such
// number not below it. Returns base + " " + the counter as "%.4d".
WideString MakeUniquePrinterNameFrom(const std::vector<WideString> &installedPrinters, const WideString &base,
                                     int &counter);

// The searches' fixed limits.
constexpr int kMaxLocalAddresses = 8;
constexpr int kMaxSnmpResponders = 128;
// Timings (milliseconds).
constexpr DWORD kSlpSendPauses[4] = {1000, 500, 1000, 500};
constexpr DWORD kReplyTimeoutMs = 5000;
constexpr DWORD kSysNameTimeoutMs = 1000;
constexpr DWORD kIpv6SearchDelayMs = 7000;
constexpr DWORD kPingTimeoutMs = 1000;
// Smallest replies looked at.
constexpr size_t kMinSlpReplyV4 = 100;
constexpr size_t kMinSlpReplyV6 = 70;

// The local IPv4 addresses: the first 8 rows of the sorted address table, loopback skipped.
int GetLocalIpv4Addresses(WCHAR (&out)[kMaxLocalAddresses][16]);
// The first address of the computer's own host name as dotted text; out unchanged when none.
void GetLocalHostAddress(WCHAR (&out)[128]);
// True when the first adapter is not IPv4-enabled (or has IPv4 interface index 0).
bool IsIpv6OnlyAdapter();
// True when an ICMP echo reply from |host| (IPv4 text) comes back within 1000 ms.
bool PingHost(LPCWSTR host);

// The searches for |model| (a model of /SERTUP_INFO/MODEL/Model_Info). Both empty |found| first.
// nettype "1": SNMP over IPv4; anything else: SLP over IPv4.
void DiscoverPrintersV4(NetPrinterList &found, const WideString &model, const WideString &nettype);
// SLP over IPv6 multicast (FF02::116).
void DiscoverPrintersV6(NetPrinterList &found, const WideString &model);

// The filters of the run (steps 3 to 6), over a ping the caller gives.
void RemoveDuplicateAddresses(NetPrinterList &list);
// The text before the second '.' ("192.168" of "192.168.1.20").
WideString AddressPrefix(WideView address);
void DropSilentLinkLocal(NetPrinterList &list, WideView localPrefix, bool ipv6OnlyAdapter,
                         const std::function<bool(LPCWSTR)> &ping);
void NameFoundPrinters(NetPrinterList &list, const PrinterNamer &namer);

// The whole discovery run for |model| into |found| (the wizard frame's SearchNetPrinters).
void RunNetPrinterSearch(NetPrinterList &found, const WideString &model, const PrinterNamer &namer);

// The IPv6 address test of typed and configured addresses: true only for IPv6 texts.
bool IsValidIpAddress(LPCWSTR text);
