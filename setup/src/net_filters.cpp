// The discovery run's filters and naming: duplicate addresses, silent link-local finds, unique
// printer names, and the IPv6 address test.
#include <regex>

#include "net_search.h"

NetPrinterInfo MakeNetPrinterInfo(WideView name, WideView address, WideView printerName) {
  NetPrinterInfo info;
  CopyToField(info.szName, name);
  CopyToField(info.szAddress, address);
  CopyToField(info.szPrinterNameOrPort, printerName);
  return info;
}

WideString MakeUniquePrinterNameFrom(const std::vector<WideString> &installedPrinters, const WideString &base,
                                     int &counter) {
  for (const WideString &name : installedPrinters) {
    if (name.size() <= base.size() || name.find(base) == WideString::npos) continue;
    WideString last = name.substr(name.size() >= 4 ? name.size() - 4 : 0);
    int n = _wtoi(last.c_str());
    if (n >= counter) counter = n + 1;
  }
  WCHAR digits[16];
  swprintf(digits, 16, TEXT("%.4d"), counter);
  return base + TEXT(" ") + digits;
}

void RemoveDuplicateAddresses(NetPrinterList &list) {
  if (list.size() < 2) return;
  NetPrinterList kept;
  for (const NetPrinterInfo &info : list) {
    bool seen = false;
    for (const NetPrinterInfo &earlier : kept) seen = seen || WideView(earlier.szAddress) == WideView(info.szAddress);
    if (!seen) kept.push_back(info);
  }
  list.swap(kept);
}

WideString AddressPrefix(WideView address) {
  size_t first = address.find(TEXT('.'));
  if (first == WideView::npos) return WideString(address);
  size_t second = address.find(TEXT('.'), first + 1);
  return WideString(address.substr(0, second));
}

void DropSilentLinkLocal(NetPrinterList &list, WideView localPrefix, bool ipv6OnlyAdapter,
                         const std::function<bool(LPCWSTR)> &ping) {
  static const WideView linkLocal = TEXT("169.254");
  auto keep = [&](bool onlyLinkLocal) {
    NetPrinterList kept;
    for (const NetPrinterInfo &info : list) {
      if (onlyLinkLocal && AddressPrefix(info.szAddress) != linkLocal) {
        kept.push_back(info);
        continue;
      }
      if (ping(info.szAddress)) kept.push_back(info);
    }
    list.swap(kept);
  };
  // A computer with a routable address pings only the link-local finds; one that has a
  // link-local address itself pings every find.
  if (!ipv6OnlyAdapter && !list.empty() && localPrefix != linkLocal) keep(true);
  if (!list.empty() && localPrefix == linkLocal) keep(false);
}

void NameFoundPrinters(NetPrinterList &list, const PrinterNamer &namer) {
  int counter = 0;
  for (NetPrinterInfo &info : list) {
    WideString name = namer(WideString(info.szName), counter);
    CopyToField(info.szName, name);
    ++counter;
  }
}

bool IsValidIpAddress(LPCWSTR text) {
  if (!text || !*text) return false;
  static const WideView allowed = TEXT("0123456789abcdefABCDEF:.");
  std::string ascii;
  int colons = 0;
  for (const WCHAR *p = text; *p; ++p) {
    if (allowed.find(*p) == WideView::npos) return false;
    if (*p == TEXT(':')) ++colons;
    ascii.push_back(static_cast<char>(*p));
  }
  if (colons > 8) return false;
  // H is one to four hexadecimal digits, P4 a dotted IPv4 address; the patterns match anywhere.
  static const std::string V4 = "(([0-1]?[0-9]{1,2})|(2[0-4][0-9])|(25[0-5]))";
  static const std::string P4 = "(" + V4 + "(\\." + V4 + "){3})";
  static const std::string H = "([0-9A-Fa-f]{1,4})";
  static const std::regex R1("((" + H + "(:" + H + "){7})|(:(:" + H + "){1,6})|((" + H + ":){1,7}:))");
  static const std::regex R2("((" + H + ":){1,6}(:" + H + "){1,6})");
  static const std::regex R3("((" + H + "(:" + H + "){5})|(:(:" + H + "){0,5}))(:" + P4 + ")");
  static const std::regex R4("((" + H + ":){1,6}(:" + H + "){0,5})(:" + P4 + ")");
  if (std::regex_search(ascii, R1)) return true;
  if (colons < 8 && std::regex_search(ascii, R2)) return true;
  return colons <= 6 && (std::regex_search(ascii, R3) || std::regex_search(ascii, R4));
}
