// The ScanDrv_* exports: handle checks, fault injection and the call log around the devices.
#include <strings.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>

#include "device.h"
#include "scandrv.h"
#include "settings.h"

// Turns the C calls on a scanner handle into calls on shared Device objects. Opening a device puts
// it in one process-wide map under its own address, and that address is the handle the caller
// gets. Calls on a handle run through OnDevice, which applies an injected fault, finds the device,
// runs the call and logs it. The exports that take no handle work from the current settings or a
// process-wide flag and log for themselves.
#define SCANDRV_EXPORT extern "C" __attribute__((visibility("default")))

namespace lld {
namespace {

// Guards the map, not the devices. It is held for a lookup, an insertion or an erase and released
// before a device is called, so a read that blocks on one scanner does not stop calls on another.
std::mutex g_devicesLock;
// Destroyed when the module is unloaded: devices left open are closed then.
std::map<void *, std::shared_ptr<Device>> &Devices() {
  static std::map<void *, std::shared_ptr<Device>> devices;
  return devices;
}

// Belongs to the process, not to a device: Open reports it in its log line. Atomic because no lock
// covers it.
std::atomic<bool> g_resolution1200{false};

// Hands out a shared reference, so a device found here stays alive even if another thread closes
// it during the call. The handle is only compared as a key, so null or an unknown value gives an
// empty pointer instead of a bad access.
std::shared_ptr<Device> Find(void *handle) {
  std::lock_guard<std::mutex> lock(g_devicesLock);
  auto it = Devices().find(handle);
  return it == Devices().end() ? nullptr : it->second;
}

// Puts one space before each argument: Line("Open", "null", "->", 0) gives "ScanDrv_Open null ->
// 0". An empty argument still adds its space.
template <class... Args>
std::string Line(const char *name, Args &&...args) {
  std::ostringstream out;
  out << "ScanDrv_" << name;
  ((out << ' ' << args), ...);
  return out.str();
}

// Reads exactly four values, so a non-null pointer must lead to at least four ints.
std::string Ints(const int *values) {
  if (!values) return "null";
  std::ostringstream out;
  out << values[0] << ',' << values[1] << ',' << values[2] << ',' << values[3];
  return out.str();
}

// Runs an export on a known device: the injected fault first, then the call, then the log line.
template <class F>
int OnDevice(const char *name, void *handle, const std::string &args, F &&call, bool fresh = true) {
  // With fresh off, the settings already loaded are used without looking at the file, and the
  // normal log line below is left out. That keeps frequent reads and polls cheap.
  auto settings = CurrentSettings(fresh);
  // Comes before the handle lookup, so an injected status is returned even for an unknown handle,
  // and the device is not touched. It is logged whatever fresh says.
  if (auto injected = InjectedFault(*settings, name)) {
    LogCall(*settings, Line(name, args, "->", *injected, "(injected)"));
    return *injected;
  }
  // This reference must last until the call returns: Close erases the map's reference while the
  // device is still in use here.
  std::shared_ptr<Device> device = Find(handle);
  int status = device ? call(*device) : ScanDrv_STATUS_FAIL;
  if (fresh) LogCall(*settings, Line(name, args, "->", status));
  return status;
}

int Open(const char *name, const char *deviceText, void **handle) {
  auto settings = CurrentSettings();
  if (auto injected = InjectedFault(*settings, name)) {
    LogCall(*settings, Line(name, deviceText ? deviceText : "null", "->", *injected, "(injected)"));
    return *injected;
  }
  int status = ScanDrv_STATUS_OK;
  // The first failing test decides: null arguments, then busy, then the address. The USB name is
  // compared without regard to case; other text must equal a configured host exactly. On failure
  // *handle is left unwritten.
  if (!deviceText || !handle) {
    status = ScanDrv_STATUS_FAIL;
  } else if (settings->busy) {
    status = ScanDrv_STATUS_BUSY;
  } else if (strcasecmp(deviceText, ScanDrv_USB_DEVICE) == 0 ? !settings->usb : !settings->KnowsHost(deviceText)) {
    status = ScanDrv_STATUS_IOERROR;
  } else {
    // The export name selects the platform C behaviour, so the text passed by ScanDrv_Open_C must
    // match this comparison.
    auto device = std::make_shared<Device>(settings, deviceText, std::strcmp(name, "Open_C") == 0);
    *handle = device.get();
    std::lock_guard<std::mutex> lock(g_devicesLock);
    Devices()[device.get()] = device;
  }
  LogCall(*settings, Line(name, deviceText ? deviceText : "null", "resolution1200", g_resolution1200.load() ? 1 : 0,
                          "->", status));
  return status;
}

// The null test must come first, since KnowsHost takes a std::string, which cannot be built from a
// null pointer.
bool KnownHost(const Settings &settings, const char *address) { return address && settings.KnowsHost(address); }

}  // namespace
}  // namespace lld

using namespace lld;

SCANDRV_EXPORT int ScanDrv_Open(const char *device, void **handle) { return Open("Open", device, handle); }
SCANDRV_EXPORT int ScanDrv_Open_C(const char *device, void **handle) { return Open("Open_C", device, handle); }

SCANDRV_EXPORT int ScanDrv_Close(void *handle) {
  return OnDevice("Close", handle, "", [&](Device &device) {
    // Runs before the map lock is taken: ending the notice thread can mean waiting for a callback,
    // and a callback that calls another export needs that lock.
    device.Close();
    std::lock_guard<std::mutex> lock(g_devicesLock);
    // After this the handle is unknown, so a second Close returns ScanDrv_STATUS_FAIL unless a new
    // device has received the same address.
    Devices().erase(handle);
    return ScanDrv_STATUS_OK;
  });
}

SCANDRV_EXPORT int ScanDrv_SetResolution1200(unsigned char on) {
  auto settings = CurrentSettings();
  if (auto injected = InjectedFault(*settings, "SetResolution1200")) return *injected;
  g_resolution1200 = on != 0;
  // The cast makes the stream print a number; an unsigned char would be written as a raw
  // character.
  LogCall(*settings, Line("SetResolution1200", static_cast<int>(on), "->", 0));
  return ScanDrv_STATUS_OK;
}

SCANDRV_EXPORT int ScanDrv_SetContinueFlag(void *handle, unsigned char on) {
  return OnDevice("SetContinueFlag", handle, std::to_string(on), [&](Device &d) { return d.SetContinueFlag(on != 0); });
}

SCANDRV_EXPORT int ScanDrv_GetLastError(void *handle) {
  return OnDevice("GetLastError", handle, "", [&](Device &d) { return d.GetLastError(); }, false);
}

SCANDRV_EXPORT int ScanDrv_SetScanParameter(void *handle, int xres, int yres, int mode, int left, int top, int right,
                                            int bottom, int threshold, int source) {
  std::ostringstream args;
  args << xres << ' ' << yres << ' ' << mode << ' ' << left << ' ' << top << ' ' << right << ' ' << bottom << ' '
       << threshold << ' ' << source;
  return OnDevice("SetScanParameter", handle, args.str(), [&](Device &d) {
    return d.SetScanParameter(xres, yres, mode, left, top, right, bottom, threshold, source);
  });
}

SCANDRV_EXPORT int ScanDrv_GetScanParameter(void *handle, int *pixelsPerLine, int *lines) {
  return OnDevice("GetScanParameter", handle, "", [&](Device &d) { return d.GetScanParameter(pixelsPerLine, lines); },
                  false);
}

SCANDRV_EXPORT int ScanDrv_SetScanParameterAdj(void *handle, int *brightness, int *contrast, int *curve, int gamma,
                                               int threshold, int descreen, int fading) {
  std::ostringstream args;
  // Formats the arrays before the device sees them, so each must be null or hold four ints even
  // when a fault is injected.
  args << Ints(brightness) << ' ' << Ints(contrast) << ' ' << Ints(curve) << ' ' << gamma << ' ' << threshold << ' '
       << descreen << ' ' << fading;
  return OnDevice("SetScanParameterAdj", handle, args.str(), [&](Device &d) {
    return d.SetScanParameterAdj(brightness, contrast, curve, gamma, threshold, descreen, fading);
  });
}

SCANDRV_EXPORT int ScanDrv_StartScan(void *handle) {
  return OnDevice("StartScan", handle, "", [&](Device &d) { return d.StartScan(); });
}

SCANDRV_EXPORT int ScanDrv_AbortScan(void *handle) {
  return OnDevice("AbortScan", handle, "", [&](Device &d) { return d.AbortScan(); });
}

SCANDRV_EXPORT int ScanDrv_CancelScan(void *handle) {
  return OnDevice("CancelScan", handle, "", [&](Device &d) { return d.CancelScan(); });
}

SCANDRV_EXPORT int ScanDrv_ReadScanData(void *handle, unsigned char *buffer, int size, int *read) {
  return OnDevice("ReadScanData", handle, "", [&](Device &d) { return d.ReadScanData(buffer, size, read); }, false);
}

SCANDRV_EXPORT int ScanDrv_GetCurScanLineNum(void *handle, int *line, int *status) {
  return OnDevice("GetCurScanLineNum", handle, "", [&](Device &d) { return d.GetCurScanLineNum(line, status); }, false);
}

SCANDRV_EXPORT int ScanDrv_GetCurTransferSize(void *handle, int *total, int *done) {
  return OnDevice("GetCurTransferSize", handle, "", [&](Device &d) { return d.GetCurTransferSize(total, done); },
                  false);
}

SCANDRV_EXPORT int ScanDrv_GetADFStatus(void *handle) {
  return OnDevice("GetADFStatus", handle, "", [&](Device &d) { return d.GetADFStatus(); });
}

SCANDRV_EXPORT int ScanDrv_SetCallBackFun(void *handle, ScanDrvCallBack callback, void *context) {
  return OnDevice("SetCallBackFun", handle, callback ? "callback" : "null",
                  [&](Device &d) { return d.SetCallBackFun(callback, context); });
}

SCANDRV_EXPORT int ScanDrv_GetNextPushStatus(void *handle) {
  return OnDevice("GetNextPushStatus", handle, "", [&](Device &d) { return d.GetNextPushStatus(); });
}

SCANDRV_EXPORT int ScanDrv_CheckConnect(int kind, void *argument) {
  auto settings = CurrentSettings();
  if (auto injected = InjectedFault(*settings, "CheckConnect")) return *injected;
  int status;
  // Kind 1 ignores the argument; kind 2 reads it as a host address in a C string.
  if (kind == 1)
    status = settings->usb ? ScanDrv_STATUS_OK : ScanDrv_STATUS_IOERROR;
  else if (kind == 2)
    status = KnownHost(*settings, static_cast<const char *>(argument)) ? ScanDrv_STATUS_OK : ScanDrv_STATUS_IOERROR;
  else
    status = ScanDrv_STATUS_UNSUPPORTED;
  LogCall(*settings, Line("CheckConnect", kind, argument ? "argument" : "null", "->", status));
  return status;
}

SCANDRV_EXPORT int ScanDrv_BroadcastMFP(int *count, char *names) {
  auto settings = CurrentSettings();
  if (auto injected = InjectedFault(*settings, "BroadcastMFP")) return *injected;
  int status = ScanDrv_STATUS_OK;
  const std::vector<std::string> &found = settings->broadcast;
  // A null buffer asks for the number of names, so the incoming count matters only when there is a
  // buffer.
  if (!count || (names && *count < 0)) {
    status = ScanDrv_STATUS_FAIL;
  } else if (!names) {
    *count = static_cast<int>(found.size());
  } else {
    // The caller's count is the buffer's capacity in slots. With 2 names found, a count of 5 fills
    // 2 slots and returns 2, while a count of 1 fills only the first and returns 1.
    int filled = std::min<int>(*count, static_cast<int>(found.size()));
    for (int i = 0; i < filled; ++i) {
      char *slot = names + static_cast<size_t>(i) * ScanDrv_BROADCAST_SLOT;
      // Clearing the slot and copying at most one byte less than its size leaves a terminating
      // zero; longer names are cut.
      std::memset(slot, 0, ScanDrv_BROADCAST_SLOT);
      std::memcpy(slot, found[i].data(), std::min<size_t>(found[i].size(), ScanDrv_BROADCAST_SLOT - 1));
    }
    *count = filled;
  }
  LogCall(*settings, Line("BroadcastMFP", names ? "buffer" : "null", "->", status));
  return status;
}

SCANDRV_EXPORT int ScanDrv_DetectNetMFP(const char *address) {
  auto settings = CurrentSettings();
  if (auto injected = InjectedFault(*settings, "DetectNetMFP")) return *injected;
  // An unknown host is a timeout here, where CheckConnect reports an I/O error.
  int status = KnownHost(*settings, address) ? ScanDrv_STATUS_OK : ScanDrv_STATUS_TIMEOUT;
  LogCall(*settings, Line("DetectNetMFP", address ? address : "null", "->", status));
  return status;
}

SCANDRV_EXPORT int ScanDrv_LocateMFP(const char *address) {
  auto settings = CurrentSettings();
  if (auto injected = InjectedFault(*settings, "LocateMFP")) return *injected;
  int status = KnownHost(*settings, address) ? ScanDrv_STATUS_OK : ScanDrv_STATUS_TIMEOUT;
  LogCall(*settings, Line("LocateMFP", address ? address : "null", "->", status));
  return status;
}
