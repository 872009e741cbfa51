// Printer events through the installed module: the default stored again on a cache refresh as
// the spooler's own identity, USB devices marked for reinstallation when the printer goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "devmode.h"
#include "driver_fixture.h"
#include "language.h"
#include "winddiui.h"
#include "windows.h"
#include "winspool.h"
#include "setupapi.h"

using drivertest::W;
using namespace driverui;

namespace {

// Tests how the installed module reacts to printer events, called directly through its
// DrvPrinterEvent export or set off by deleting the printer. Results are judged by what is left
// behind: the default DEVMODE kept in the printer's data, and the ConfigFlags of device entries
// planted under the registry's Enum key. The last test raises no event; it calls driver functions
// directly, after handing them the installed module's handle, to check the language they answer
// in.
class DriverEvents : public drivertest::InstalledDriver {
 protected:
  // The value is kept per user: the prefix is followed directly by the logon name, so user "test"
  // gives "PrivateDevmodeDatatest".
  std::u16string DefaultValueName() {
    WCHAR user[64];
    DWORD len = 64;
    GetUserNameW(user, &len);
    return std::u16string(u"PrivateDevmodeData") + user;
  }
  // A missing value, one of another size and one without the private signature all count as not
  // stored. The signature is looked at only after the size matched.
  bool HasStoredDefault() {
    std::vector<BYTE> data(kDevmodeSize);
    DWORD type = 0, needed = 0;
    std::u16string name = DefaultValueName();
    return GetPrinterDataW(printer_, W(name.c_str()), &type, data.data(), kDevmodeSize, &needed) == ERROR_SUCCESS &&
           needed == kDevmodeSize && reinterpret_cast<DRVDEVMODE *>(data.data())->dmPrivate.Signature == kPrivSignature;
  }
  void AddDevice(const std::u16string &id, DWORD flags) {
    HKEY key = nullptr;
    std::u16string path = u"SYSTEM\\CurrentControlSet\\Enum\\" + id;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &key, nullptr));
    const char16_t cls[] = u"{4D36E979-E325-11CE-BFC1-08002BE10318}";
    // sizeof counts bytes and includes the terminating null, as REG_SZ data should.
    RegSetValueExW(key, u"ClassGUID", 0, REG_SZ, reinterpret_cast<const BYTE *>(cls), sizeof cls);
    RegSetValueExW(key, u"ConfigFlags", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&flags), 4);
    RegCloseKey(key);
  }
  // 0xFFFFFFFF means the key could not be opened. A key without ConfigFlags reads as 0, the same
  // as a stored 0.
  DWORD Flags(const std::u16string &id) {
    HKEY key = nullptr;
    std::u16string path = u"SYSTEM\\CurrentControlSet\\Enum\\" + id;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0xFFFFFFFF;
    DWORD flags = 0, size = 4, type = 0;
    RegQueryValueExW(key, u"ConfigFlags", nullptr, &type, reinterpret_cast<BYTE *>(&flags), &size);
    RegCloseKey(key);
    return flags;
  }
};

}  // namespace

TEST_F(DriverEvents, CacheRefreshStoresTheDefaultAgain) {
  auto event = Export<PFN_DrvPrinterEvent>("DrvPrinterEvent");
  ASSERT_NE(event, nullptr);
  ASSERT_TRUE(HasStoredDefault());  // AddPrinter's INITIALIZE stored it
  // The fixture's own handle has only PRINTER_ACCESS_USE, so removing the value takes a second
  // handle with full access.
  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(W(u"Laser"), &admin, &all));
  std::u16string name = DefaultValueName();
  ASSERT_EQ(DWORD(ERROR_SUCCESS), DeletePrinterDataW(admin, W(name.c_str())));
  EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), DeletePrinterDataW(admin, W(name.c_str())));
  // The value is already gone here, so this also shows that access is checked before the value is
  // looked up.
  EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), DeletePrinterDataW(printer_, W(name.c_str())));
  ClosePrinter(admin);
  ASSERT_FALSE(HasStoredDefault());

  // Without the spooler's router the identity cannot be switched: nothing is done.
  EXPECT_FALSE(event(W(u"Laser"), PRINTER_EVENT_CACHE_REFRESH, 0, 0));
  EXPECT_FALSE(HasStoredDefault());
  // Copied only now, so that the refusal above happened without it. From here on an unknown
  // printer name is the only reason left to fail.
  std::filesystem::copy_file(wintest::BuildPath("stage/Windows/System32/spoolss.dll"),
                             root_.HostPath("Windows/System32/spoolss.dll"));
  EXPECT_FALSE(event(W(u"No Such Printer"), PRINTER_EVENT_CACHE_REFRESH, 0, 0));
  EXPECT_TRUE(event(W(u"Laser"), PRINTER_EVENT_CACHE_REFRESH, 0, 0));
  EXPECT_TRUE(HasStoredDefault());
  EXPECT_TRUE(event(W(u"Laser"), PRINTER_EVENT_ATTRIBUTES_CHANGED, 0, 0));
}

TEST_F(DriverEvents, DeletedPrinterMarksItsUsbDevicesForReinstall) {
  // All three devices get the same class, so only the middle part of the id tells the printer's
  // own devices from the other one.
  const std::u16string ours1 = u"USBPRINT\\VastelR7T30_Series9QE1\\7&2f&0&USB001";
  const std::u16string ours2 = u"USBPRINT\\VastelR7T30_Series9QE1\\7&2f&0&USB002";
  const std::u16string other = u"USBPRINT\\OtherMaker\\7&30&0&USB003";
  AddDevice(ours1, 0);
  AddDevice(ours2, CONFIGFLAG_DISABLED);
  AddDevice(other, 0);
  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(W(u"Laser"), &admin, &all));
  ASSERT_TRUE(DeletePrinter(admin));
  ClosePrinter(admin);
  EXPECT_EQ(0x20u, Flags(ours1));
  // The reinstall bit is added to what was there: 0x01 (CONFIGFLAG_DISABLED) becomes 0x21.
  EXPECT_EQ(0x21u, Flags(ours2));
  EXPECT_EQ(0u, Flags(other));
}

// A process that opened no sheet of the printer yet: the reason a job cannot print, and the paper
// names, come in the language chosen for the printer's driver.
TEST_F(DriverEvents, ProcessWithoutSessionSpeaksThePrintersLanguage) {
  // Called for its side effect as well: the first Export loads the module and sets driver_, which
  // the next line hands on.
  ASSERT_NE(Export<FARPROC>("DevQueryPrintEx"), nullptr);
  SetDriverModule(driver_);
  SetLanguage(u"German");
  DRVDEVMODE dm;
  InitDefaultDevmode(&dm, u"Another Driver");
  dm.dmPublic.dmSize = 156;
  WCHAR text[96] = {};
  DEVQUERYPRINT_INFO info{sizeof info, 1, printer_, &dm.dmPublic, text, 96, 0};
  EXPECT_FALSE(DevQueryPrintEx(&info));
  EXPECT_EQ(std::u16string(text), u"Die Dokumenteinstellungen passen nicht zu diesem Drucker.");

  // No language was stored under this name, so the German paper name below has to be found through
  // the printer.
  SetDriverName(u"Another Driver");
  // DC_PAPERNAMES fills a fixed 64 characters per name, so 28 papers need 64 * 28 = 1792.
  std::vector<WCHAR> names(64 * 28);
  EXPECT_EQ(DrvDeviceCapabilities(printer_, W(u"Laser"), DC_PAPERNAMES, names.data(), nullptr), 28u);
  EXPECT_EQ(std::u16string(names.data()), u"Letter 21,59 x 27,94 cm");
  // TearDown frees the module, so the handle must not stay behind in the driver code's state.
  SetDriverModule(nullptr);
}
