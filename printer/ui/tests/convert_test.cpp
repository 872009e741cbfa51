// DEVMODE version conversion, and DrvConvertDevMode's sizes and errors.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "devmode.h"
#include "winddiui.h"
#include "wintest/test_root.h"

using namespace driverui;

namespace {

DRVDEVMODE Default() {
  DRVDEVMODE dm;
  InitDefaultDevmode(&dm, u"Driver Name");
  return dm;
}

// A buffer with guard bytes behind |size| bytes, to catch writes past the caller's count.
struct Guarded {
  std::vector<BYTE> bytes;
  size_t size;
  explicit Guarded(size_t n) : bytes(n + 64, 0xCC), size(n) {}
  DEVMODEW *dm() { return reinterpret_cast<DEVMODEW *>(bytes.data()); }
  bool GuardIntact() const {
    for (size_t i = size; i < bytes.size(); ++i)
      if (bytes[i] != 0xCC) return false;
    return true;
  }
};

}  // namespace

TEST(DriverConvert, ConvertShapes) {
  wintest::TestRoot root;
  DRVDEVMODE in = Default();
  in.dmPublic.dmCopies = 7;
  static const struct {
    const char *name;
    WORD spec, driver, size, extra;
    DWORD capacity, written;
    WORD outSize, outExtra;
  } cases[] = {
      {"same shape", 0x401, 0x600, 220, 4844, 5064, 5064, 220, 4844},
      {"shorter public, other extra", 0x400, 0x600, 216, 100, 316, 216, 216, 100},
      {"public only", 0x401, 0x600, 220, 0, 220, 220, 220, 0},
      {"driver version 0 takes the input's shape", 0x401, 0, 60, 0, 5064, 5064, 220, 4844},
      {"driver version 0, buffer too small for the input's shape", 0x401, 0, 60, 0, 300, 0, 0, 0},
      {"header asks for more than the buffer", 0x401, 0x600, 220, 4844, 5000, 0, 0, 0},
      {"size below the header", 0x401, 0x600, 40, 0, 5064, 0, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Guarded out(c.capacity);
    memset(out.bytes.data(), 0x55, c.capacity);
    out.dm()->dmSpecVersion = c.spec;
    out.dm()->dmDriverVersion = c.driver;
    out.dm()->dmSize = c.size;
    out.dm()->dmDriverExtra = c.extra;
    EXPECT_EQ(ConvertDevmode(out.dm(), c.capacity, &in.dmPublic), c.written);
    EXPECT_TRUE(out.GuardIntact());
    if (!c.written) continue;
    EXPECT_EQ(out.dm()->dmSize, c.outSize);
    EXPECT_EQ(out.dm()->dmDriverExtra, c.outExtra);
    EXPECT_EQ(out.dm()->dmCopies, 7);
    if (c.outExtra == 4844) {
      EXPECT_EQ(memcmp(out.bytes.data() + 220, &in.dmPrivate, 4844), 0);
    } else {
      for (size_t i = c.outSize; i < size_t(c.outSize) + c.outExtra; ++i) ASSERT_EQ(out.bytes[i], 0) << i;
    }
  }
}

TEST(DriverConvert, CopyOutBoundedByCapacity) {
  wintest::TestRoot root;
  DRVDEVMODE dm = Default();
  Guarded whole(kDevmodeSize);
  EXPECT_TRUE(CopyDevmodeOut(&dm, nullptr, whole.dm(), kDevmodeSize));
  EXPECT_EQ(memcmp(whole.bytes.data(), &dm, kDevmodeSize), 0);
  Guarded shortBuffer(1000);
  EXPECT_FALSE(CopyDevmodeOut(&dm, nullptr, shortBuffer.dm(), 1000));
  EXPECT_TRUE(shortBuffer.GuardIntact());

  // A caller whose DEVMODE is public only gets the public part.
  DEVMODEW caller = dm.dmPublic;
  caller.dmDriverExtra = 0;
  Guarded pub(220);
  EXPECT_TRUE(CopyDevmodeOut(&dm, &caller, pub.dm(), 220));
  EXPECT_EQ(pub.dm()->dmDriverExtra, 0);
  EXPECT_TRUE(pub.GuardIntact());
}

TEST(DriverConvert, DrvConvertDevModeSizes) {
  wintest::TestRoot root;
  DRVDEVMODE in = Default();
  static const struct {
    const char *name;
    DWORD mode;
    LONG count;
    bool withOutput;
    BOOL result;
    DWORD error;
    LONG countAfter;
  } cases[] = {
      {"351 short", CDM_CONVERT351, 303, true, FALSE, ERROR_INSUFFICIENT_BUFFER, 304},
      {"351 no output", CDM_CONVERT351, 304, false, FALSE, ERROR_INSUFFICIENT_BUFFER, 304},
      {"351", CDM_CONVERT351, 304, true, TRUE, 0xdeadbeef, 304},
      {"default short", CDM_DRIVER_DEFAULT, 5000, true, FALSE, ERROR_INSUFFICIENT_BUFFER, 5064},
      {"default no output", CDM_DRIVER_DEFAULT, 9000, false, FALSE, ERROR_INSUFFICIENT_BUFFER, 5064},
      {"convert no output", CDM_CONVERT, 5064, false, FALSE, ERROR_INVALID_PARAMETER, 5064},
      {"convert short", CDM_CONVERT, 5063, true, FALSE, ERROR_INVALID_PARAMETER, 5063},
      {"convert", CDM_CONVERT, 5064, true, TRUE, 0xdeadbeef, 5064},
      {"unknown type", 8, 5064, true, FALSE, ERROR_NOT_SUPPORTED, 5064},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Guarded out(c.count > 0 ? c.count : 0);
    if (c.mode == CDM_CONVERT) memcpy(out.bytes.data(), &in, std::min<size_t>(220, out.size));
    LONG count = c.count;
    SetLastError(0xdeadbeef);
    EXPECT_EQ(DrvConvertDevMode(const_cast<LPWSTR>(u"P"), &in.dmPublic, c.withOutput ? out.dm() : nullptr,
                                &count, c.mode),
              c.result);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(count, c.countAfter);
    EXPECT_TRUE(out.GuardIntact());
    if (c.mode == CDM_CONVERT351 && c.result) {
      EXPECT_EQ(out.dm()->dmSize, 192);
      EXPECT_EQ(out.dm()->dmSpecVersion, 0x320);
      EXPECT_EQ(out.dm()->dmDriverVersion, 0x350);
      EXPECT_EQ(out.dm()->dmDriverExtra, 112);
      for (int i = 192; i < 304; ++i) ASSERT_EQ(out.bytes[i], 0) << i;
    }
  }
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(DrvConvertDevMode(nullptr, &in.dmPublic, nullptr, nullptr, CDM_CONVERT));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}
