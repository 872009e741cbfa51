// Device information sets over the machine's device records: selection by class and enumerator,
// walking the set, and reading and writing a device's configuration flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setupapi.h"
#include "windows.h"
#include "wintest/test_root.h"

namespace {

const char16_t kPrinterClass[] = u"{4D36E979-E325-11CE-BFC1-08002BE10318}";
const char16_t kImageClass[] = u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";

void AddDevice(const std::u16string &id, const char16_t *classGuid, const DWORD *flags) {
  HKEY key = nullptr;
  std::u16string path = u"SYSTEM\\CurrentControlSet\\Enum\\" + id;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                           &key, nullptr));
  RegSetValueExW(key, u"ClassGUID", 0, REG_SZ, reinterpret_cast<const BYTE *>(classGuid),
                 DWORD((std::char_traits<char16_t>::length(classGuid) + 1) * 2));
  if (flags) RegSetValueExW(key, u"ConfigFlags", 0, REG_DWORD, reinterpret_cast<const BYTE *>(flags), 4);
  RegCloseKey(key);
}

std::vector<std::u16string> Ids(HDEVINFO set) {
  std::vector<std::u16string> ids;
  SP_DEVINFO_DATA data{sizeof data};
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &data); ++i) {
    WCHAR id[200];
    EXPECT_TRUE(SetupDiGetDeviceInstanceIdW(set, &data, id, 200, nullptr));
    ids.emplace_back(id);
  }
  EXPECT_EQ(DWORD(ERROR_NO_MORE_ITEMS), GetLastError());
  return ids;
}

class Devices : public ::testing::Test {
 protected:
  void SetUp() override {
    DWORD flags = 0x1;
    AddDevice(u"USBPRINT\\Laser9QE1\\7&1a2b&0&USB001", kPrinterClass, &flags);
    AddDevice(u"USBPRINT\\Laser9QE1\\7&1a2b&0&USB002", kPrinterClass, nullptr);
    AddDevice(u"USBPRINT\\Other\\7&9&0&USB003", kPrinterClass, nullptr);
    AddDevice(u"USB\\VID_1234&PID_0001\\5&1", kImageClass, nullptr);
  }
  wintest::TestRoot root_;
};

}  // namespace

TEST_F(Devices, SelectsByClassAndEnumerator) {
  static const struct {
    const char *name;
    const GUID *cls;
    const char16_t *enumerator;
    DWORD flags;
    std::vector<std::u16string> ids;
  } cases[] = {
      {"device under an enumerator", &GUID_DEVCLASS_PRINTER, u"USBPRINT\\Laser9QE1", DIGCF_ALLCLASSES,
       {u"USBPRINT\\Laser9QE1\\7&1a2b&0&USB001", u"USBPRINT\\Laser9QE1\\7&1a2b&0&USB002"}},
      {"whole enumerator", &GUID_DEVCLASS_PRINTER, u"USBPRINT", DIGCF_PRESENT,
       {u"USBPRINT\\Laser9QE1\\7&1a2b&0&USB001", u"USBPRINT\\Laser9QE1\\7&1a2b&0&USB002", u"USBPRINT\\Other\\7&9&0&USB003"}},
      {"class filters", &GUID_DEVCLASS_PRINTER, u"USB", DIGCF_PRESENT, {}},
      {"all classes ignore the class", &GUID_DEVCLASS_PRINTER, u"USB", DIGCF_ALLCLASSES, {u"USB\\VID_1234&PID_0001\\5&1"}},
      {"one instance", nullptr, u"USBPRINT\\Other\\7&9&0&USB003", DIGCF_ALLCLASSES, {u"USBPRINT\\Other\\7&9&0&USB003"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    HDEVINFO set = SetupDiGetClassDevsW(c.cls, c.enumerator, nullptr, c.flags);
    ASSERT_NE(INVALID_HANDLE_VALUE, set);
    EXPECT_EQ(c.ids, Ids(set));
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
  }
  SetLastError(0xdeadbeef);
  EXPECT_EQ(INVALID_HANDLE_VALUE, SetupDiGetClassDevsW(nullptr, u"USBPRINT", nullptr, 0));
  EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_EQ(INVALID_HANDLE_VALUE, SetupDiGetClassDevsW(&GUID_DEVCLASS_PRINTER, u"NOSUCHBUS", nullptr, 0));
  EXPECT_EQ(DWORD(ERROR_INVALID_DATA), GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetupDiDestroyDeviceInfoList(reinterpret_cast<HDEVINFO>(0x1234)));
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
}

TEST_F(Devices, ConfigFlagsReadAndWritten) {
  HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PRINTER, u"USBPRINT\\Laser9QE1", nullptr, DIGCF_ALLCLASSES);
  ASSERT_NE(INVALID_HANDLE_VALUE, set);
  SP_DEVINFO_DATA data{sizeof data};
  ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &data));
  DWORD type = 0, needed = 0, flags = 0;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &data, SPDRP_CONFIGFLAGS, &type, nullptr, 0, &needed));
  EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  EXPECT_EQ(4u, needed);
  ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyW(set, &data, SPDRP_CONFIGFLAGS, &type, reinterpret_cast<BYTE *>(&flags),
                                                sizeof flags, &needed));
  EXPECT_EQ(DWORD(REG_DWORD), type);
  EXPECT_EQ(1u, flags);
  flags |= CONFIGFLAG_REINSTALL;
  ASSERT_TRUE(SetupDiSetDeviceRegistryPropertyW(set, &data, SPDRP_CONFIGFLAGS, reinterpret_cast<BYTE *>(&flags), 4));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetupDiSetDeviceRegistryPropertyW(set, &data, SPDRP_HARDWAREID, reinterpret_cast<BYTE *>(&flags), 4));
  EXPECT_EQ(DWORD(ERROR_INVALID_REG_PROPERTY), GetLastError());

  // The second device has no flags yet.
  ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 1, &data));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &data, SPDRP_CONFIGFLAGS, &type, reinterpret_cast<BYTE *>(&flags),
                                                 sizeof flags, &needed));
  EXPECT_EQ(DWORD(ERROR_INVALID_DATA), GetLastError());
  SP_DEVINFO_DATA stray{sizeof stray, {}, 99, 0};
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &stray, SPDRP_CONFIGFLAGS, &type, nullptr, 0, &needed));
  EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
  SetupDiDestroyDeviceInfoList(set);

  // A new set sees what the first one wrote.
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                                         u"SYSTEM\\CurrentControlSet\\Enum\\USBPRINT\\Laser9QE1\\7&1a2b&0&USB001", 0,
                                         KEY_READ, &key));
  DWORD stored = 0, size = 4;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, u"ConfigFlags", nullptr, &type, reinterpret_cast<BYTE *>(&stored), &size));
  EXPECT_EQ(0x21u, stored);
  RegCloseKey(key);
}
