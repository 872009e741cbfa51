// Capability negotiation: every capability of the table, the special cases, and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "capability.h"
#include "dsglobals.h"
#include "twain_containers.h"

namespace {

using twaintest::Container;
using twaintest::Item;

TW_IDENTITY App(TW_UINT16 major = 2, TW_UINT16 minor = 4) {
  TW_IDENTITY id{};
  id.Id = 7;
  id.ProtocolMajor = major;
  id.ProtocolMinor = minor;
  return id;
}

struct Reply {
  TW_UINT16 rc;
  TW_UINT16 code;
  Container c;
};

Reply Ask(TW_UINT16 msg, TW_UINT16 capId, const TW_IDENTITY &app = App()) {
  TW_CAPABILITY cap{capId, TWON_DONTCARE16, nullptr};
  Reply r{};
  r.rc = HandleCapability(msg, &cap, &app, &r.code);
  r.c.conType = TWON_DONTCARE16;
  if (r.rc == TWRC_SUCCESS) {
    HGLOBAL h = cap.hContainer;  // the record is packed: copy before taking references
    EXPECT_NE(nullptr, h);
    EXPECT_TRUE(twaintest::ReadContainer(cap.ConType, h, &r.c));
    GlobalFree(h);
  }
  return r;
}

Reply Set(TW_UINT16 capId, const Container &value, const TW_IDENTITY &app = App()) {
  HGLOBAL h = twaintest::BuildContainer(value);
  EXPECT_NE(nullptr, h);
  TW_CAPABILITY cap{capId, value.conType, h};
  Reply r{};
  r.rc = HandleCapability(MSG_SET, &cap, &app, &r.code);
  GlobalFree(h);
  return r;
}

Item U16(int v) { return Item::Int(TWTY_UINT16, v); }
Item Bool(int v) { return Item::Int(TWTY_BOOL, v); }
Item Fix(double v) { return Item::Fix(v); }

class CapabilityTest : public ::testing::Test {
 protected:
  void SetUp() override { InitCapabilities(); }
  void TearDown() override { FreeCapabilities(); }
};

TEST_F(CapabilityTest, EveryCapabilityAnswersAsTheTableSays) {
  const TW_UINT32 R = TWQC_GET | TWQC_GETCURRENT | TWQC_GETDEFAULT, RS = R | TWQC_SET, ALL = RS | TWQC_RESET;
  std::vector<Item> supported;
  for (int id : {0x1005, 0x0103, 0x111F, 0x1120, 0x0100, 0x1111, 0x1112, 0x1130, 0x1131, 0x0102, 0x100F,
                 0x1100, 0x1101, 0x1103, 0x110A, 0x1110, 0x1113, 0x1124, 0x1125, 0x0101, 0x112B, 0x112C,
                 0x111C, 0x1109, 0x1123, 0x1114, 0x111A, 0x1122, 0x1116, 0x1117, 0x1118, 0x1119, 0x0001,
                 0x110C, 0x112D, 0x100B, 0x100E, 0x8123, 0x8124, 0, 0, 0})
    supported.push_back(U16(id));
  auto Enum = [](TW_UINT16 type, std::vector<Item> items, TW_UINT32 cur, TW_UINT32 def) {
    return Container::Enumeration(type, items, cur, def);
  };
  // -1000 goes out as Whole -1000, Frac 1: the half is added before truncating toward zero.
  static Item minus1000;
  minus1000.type = TWTY_FIX32;
  const TW_FIX32 raw{-1000, 1};
  memcpy(minus1000.bytes.data(), &raw, sizeof raw);
  auto One = [](const Item &i) { return Container::OneValue(i); };
  auto Range = [](double lo, double hi, double step, double def, double cur) {
    return Container::Range(lo == -1000 ? minus1000 : Fix(lo), Fix(hi), Fix(step), Fix(def), Fix(cur));
  };
  Item letter = Item::Frame(0, 0, 8.5, 11.69);
  Item floyd = Item::Text(TWTY_STR32, "FLOYD/STEINBURG");
  std::vector<Item> res = {Fix(75), Fix(150), Fix(300), Fix(600), Fix(1200)};
  static_assert(CAP_APPMODE == 0x8123 && CAP_NOADJUST == 0x8124);
  const struct {
    TW_UINT16 cap;
    TW_UINT32 ops;
    Container get;
    Item current;  // the one-value of MSG_GETCURRENT and MSG_GETDEFAULT
  } cases[] = {
      {CAP_FEEDERENABLED, ALL, One(Bool(1)), Bool(1)},
      {ICAP_PIXELFLAVOR, ALL, Enum(TWTY_UINT16, {U16(0), U16(1)}, 0, 0), U16(0)},
      {ICAP_XFERMECH, ALL, Enum(TWTY_UINT16, {U16(0), U16(2)}, 0, 0), U16(0)},
      {ICAP_PLANARCHUNKY, R, Enum(TWTY_UINT16, {U16(0), U16(1)}, 0, 0), U16(0)},
      {ICAP_COMPRESSION, ALL, Enum(TWTY_UINT16, {U16(0)}, 0, 0), U16(0)},
      {ICAP_MINIMUMWIDTH, R, One(Fix(1)), Fix(1)},
      {ICAP_MINIMUMHEIGHT, R, One(Fix(1)), Fix(1)},
      {ICAP_PHYSICALWIDTH, R, One(Fix(8.5)), Fix(8.5)},
      {ICAP_PHYSICALHEIGHT, R, One(Fix(11)), Fix(11)},
      {ICAP_UNITS, ALL, Enum(TWTY_UINT16, {U16(0), U16(1), U16(5)}, 0, 0), U16(0)},
      {CAP_DEVICEONLINE, R, One(Bool(1)), Bool(1)},
      {CAP_AUTOFEED, RS, One(Bool(0)), Bool(0)},
      {CAP_FEEDERLOADED, RS, One(Bool(0)), Bool(0)},
      {ICAP_AUTOBRIGHT, ALL, One(Bool(0)), Bool(0)},
      {ICAP_BRIGHTNESS, ALL, Range(-1000, 1000, 1000, 0, 0), Fix(0)},
      {ICAP_CONTRAST, ALL, Range(-1000, 1000, 1000, 0, 0), Fix(0)},
      {ICAP_HIGHLIGHT, ALL, Range(0, 255, 1, 128, 128), Fix(128)},
      {ICAP_ORIENTATION, ALL, Enum(TWTY_UINT16, {U16(0), U16(1), U16(2), U16(3)}, 0, 0), U16(0)},
      {ICAP_SHADOW, ALL, Range(0, 255, 1, 128, 128), Fix(128)},
      {ICAP_XSCALING, ALL, Enum(TWTY_FIX32, {Fix(100)}, 0, 0), Fix(100)},
      {ICAP_YSCALING, ALL, Enum(TWTY_FIX32, {Fix(100)}, 0, 0), Fix(100)},
      {ICAP_BITDEPTH, ALL, Enum(TWTY_UINT16, {U16(1)}, 0, 0), U16(1)},
      {ICAP_PIXELTYPE, ALL, Enum(TWTY_UINT16, {U16(0), U16(1), U16(2)}, 2, 2), U16(2)},
      {ICAP_BITDEPTHREDUCTION, ALL, Enum(TWTY_UINT16, {U16(0), U16(1), U16(3)}, 0, 0), U16(0)},
      {ICAP_BITORDER, R, Enum(TWTY_UINT16, {U16(1), U16(0)}, 0, 0), U16(1)},
      {ICAP_THRESHOLD, ALL, Range(0, 255, 1, 128, 128), Fix(128)},
      {ICAP_HALFTONES, ALL, Enum(TWTY_STR32, {floyd, Item::Text(TWTY_STR32, "ORDERED")}, 0, 0), floyd},
      {ICAP_FRAMES, ALL, One(letter), letter},
      {ICAP_MAXFRAMES, R, One(U16(1)), U16(1)},
      {ICAP_SUPPORTEDSIZES, ALL, Enum(TWTY_UINT16, {U16(3)}, 0, 0), U16(3)},
      {ICAP_XNATIVERESOLUTION, R, One(Fix(150)), Fix(150)},
      {ICAP_YNATIVERESOLUTION, R, One(Fix(150)), Fix(150)},
      {ICAP_XRESOLUTION, ALL, Enum(TWTY_FIX32, res, 1, 1), Fix(150)},
      {ICAP_YRESOLUTION, ALL, Enum(TWTY_FIX32, res, 1, 1), Fix(150)},
      {CAP_XFERCOUNT, ALL, One(Item::Int(TWTY_INT16, 1)), Item::Int(TWTY_INT16, 1)},
      {ICAP_IMAGEFILEFORMAT, ALL, Enum(TWTY_UINT16, {U16(0), U16(2)}, 1, 1), U16(2)},
      {ICAP_UNDEFINEDIMAGESIZE, ALL, One(Bool(1)), Bool(1)},
      {CAP_INDICATORS, ALL, One(Bool(1)), Bool(1)},
      {CAP_UICONTROLLABLE, R, One(Bool(1)), Bool(1)},
      {CAP_APPMODE, ALL, One(Bool(0)), Bool(0)},
      {CAP_NOADJUST, ALL, One(Bool(0)), Bool(0)},
  };
  ASSERT_EQ(41u, std::size(cases));
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "cap 0x" << std::hex << c.cap);
    Reply get = Ask(MSG_GET, c.cap);
    ASSERT_EQ(TWRC_SUCCESS, get.rc);
    EXPECT_EQ(TWCC_SUCCESS, get.code);
    EXPECT_TRUE(c.get == get.c) << c.get.items.size() << " items expected, got " << get.c.items.size();
    for (TW_UINT16 msg : {MSG_GETCURRENT, MSG_GETDEFAULT}) {
      Reply r = Ask(msg, c.cap);
      ASSERT_EQ(TWRC_SUCCESS, r.rc);
      EXPECT_TRUE(Container::OneValue(c.current) == r.c) << c.current.Describe();
    }
    Reply q = Ask(MSG_QUERYSUPPORT, c.cap);
    ASSERT_EQ(TWRC_SUCCESS, q.rc);
    EXPECT_TRUE(Container::OneValue(Item::Int(TWTY_UINT32, c.ops)) == q.c);
    Reply reset = Ask(MSG_RESET, c.cap);
    if (c.ops & TWQC_RESET) {
      EXPECT_EQ(TWRC_SUCCESS, reset.rc);
      EXPECT_TRUE(Container::OneValue(c.current) == reset.c);
    } else {
      EXPECT_EQ(TWRC_FAILURE, reset.rc);
      EXPECT_EQ(TWCC_CAPBADOPERATION, reset.code);
    }
    // Setting the current value back: allowed exactly where the mask says.
    Reply set = Set(c.cap, Container::OneValue(c.current));
    EXPECT_EQ((c.ops & TWQC_SET) ? TWRC_SUCCESS : TWRC_FAILURE, set.rc);
    EXPECT_EQ((c.ops & TWQC_SET) ? TWCC_SUCCESS : TWCC_CAPBADOPERATION, set.code);
  }
  // CAP_SUPPORTEDCAPS answers arrays only.
  for (TW_UINT16 msg : {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT}) {
    Reply r = Ask(msg, CAP_SUPPORTEDCAPS);
    ASSERT_EQ(TWRC_SUCCESS, r.rc);
    EXPECT_TRUE(Container::Array(TWTY_UINT16, supported) == r.c);
  }
}

TEST_F(CapabilityTest, SetTakesValuesAndHandsThemToTheScan) {
  Reply r = Set(ICAP_XRESOLUTION, Container::OneValue(Fix(200)));  // not offered, but taken
  EXPECT_EQ(TWRC_SUCCESS, r.rc);
  EXPECT_TRUE(Container::OneValue(Fix(200)) == Ask(MSG_GETCURRENT, ICAP_XRESOLUTION).c);
  EXPECT_EQ(200, g_nNegotiatedXRes);
  Reply get = Ask(MSG_GET, ICAP_XRESOLUTION);
  EXPECT_EQ(5u, get.c.currentIndex);  // not among the allowed values
  EXPECT_EQ(1u, get.c.defaultIndex);

  EXPECT_EQ(TWRC_SUCCESS, Set(ICAP_XSCALING, Container::OneValue(Fix(50))).rc);
  EXPECT_TRUE(Container::OneValue(Fix(50)) == Ask(MSG_GETCURRENT, ICAP_YSCALING).c);

  static const struct {
    int pixelType, depth;
  } depths[] = {{0, 1}, {1, 8}, {2, 24}, {7, 24}};
  for (const auto &d : depths) {
    EXPECT_EQ(TWRC_SUCCESS, Set(ICAP_PIXELTYPE, Container::OneValue(U16(d.pixelType))).rc);
    EXPECT_EQ(d.depth, g_nNegotiatedBitDepth);
  }
  // An enumeration stores its last item, answers success with TWCC_BADVALUE, and has no effects.
  r = Set(ICAP_PIXELTYPE, Container::Enumeration(TWTY_UINT16, {U16(2), U16(1)}, 0, 0));
  EXPECT_EQ(TWRC_SUCCESS, r.rc);
  EXPECT_EQ(TWCC_BADVALUE, r.code);
  EXPECT_TRUE(Container::OneValue(U16(1)) == Ask(MSG_GETCURRENT, ICAP_PIXELTYPE).c);
  EXPECT_EQ(24, g_nNegotiatedBitDepth);

  EXPECT_EQ(TWRC_SUCCESS, Set(CAP_APPMODE, Container::OneValue(Bool(1))).rc);
  EXPECT_EQ(1, g_bAppMode);
  EXPECT_EQ(TWRC_SUCCESS, Set(CAP_NOADJUST, Container::OneValue(Bool(1))).rc);
  EXPECT_EQ(1, g_bNoAdjust);
  EXPECT_EQ(TWRC_SUCCESS, Set(CAP_FEEDERENABLED, Container::OneValue(Bool(1))).rc);
  EXPECT_EQ(1, g_nNegotiatedFeeder);
  // A wrong item type fails, with the effects the old code kept.
  r = Set(CAP_FEEDERENABLED, Container::OneValue(U16(1)));
  EXPECT_EQ(TWRC_FAILURE, r.rc);
  EXPECT_EQ(TWCC_BADVALUE, r.code);
  EXPECT_EQ(0, g_nNegotiatedFeeder);
  r = Set(ICAP_BITDEPTH, Container::OneValue(Item::Int(TWTY_UINT32, 8)));
  EXPECT_EQ(TWRC_FAILURE, r.rc);
  EXPECT_EQ(8, g_nNegotiatedBitDepth);

  // CAP_FEEDERLOADED reports the last MSG_ENDXFER's answer.
  g_bNextPageAvailable = 1;
  EXPECT_TRUE(Container::OneValue(Bool(1)) == Ask(MSG_GET, CAP_FEEDERLOADED).c);
  // Values survive closing and opening again; the closed table knows no capability.
  FreeCapabilities();
  Reply closed = Ask(MSG_GETCURRENT, ICAP_XRESOLUTION);
  EXPECT_EQ(TWRC_FAILURE, closed.rc);
  EXPECT_EQ(TWCC_CAPUNSUPPORTED, closed.code);
  InitCapabilities();
  EXPECT_TRUE(Container::OneValue(Fix(200)) == Ask(MSG_GETCURRENT, ICAP_XRESOLUTION).c);
  EXPECT_TRUE(Container::OneValue(Fix(150)) == Ask(MSG_RESET, ICAP_XRESOLUTION).c);
  EXPECT_TRUE(Container::OneValue(Fix(150)) == Ask(MSG_GETCURRENT, ICAP_XRESOLUTION).c);
}

TEST_F(CapabilityTest, RefusalsAndTheirCodes) {
  static const struct {
    const char *name;
    TW_UINT16 msg, cap, major, minor, code;
  } cases[] = {
      {"unknown capability", MSG_GET, 0x1234, 2, 4, TWCC_CAPUNSUPPORTED},
      {"unknown capability, protocol 1.5", MSG_GET, 0x1234, 1, 5, TWCC_BADCAP},
      {"unknown message", MSG_ENABLEDS, ICAP_UNITS, 2, 4, TWCC_CAPUNSUPPORTED},
      {"reset of a read-only capability", MSG_RESET, CAP_SUPPORTEDCAPS, 1, 6, TWCC_CAPBADOPERATION},
      {"reset of a read-only capability, protocol 1.5", MSG_RESET, CAP_SUPPORTEDCAPS, 1, 5, TWCC_BADCAP},
      {"set of a read-only capability", MSG_SET, ICAP_BITORDER, 2, 0, TWCC_CAPBADOPERATION},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Reply r = Ask(c.msg, c.cap, App(c.major, c.minor));
    EXPECT_EQ(TWRC_FAILURE, r.rc);
    EXPECT_EQ(c.code, r.code);
  }
  TW_UINT16 code = 0;
  TW_IDENTITY app = App();
  EXPECT_EQ(TWRC_FAILURE, HandleCapability(MSG_GET, nullptr, &app, &code));
  EXPECT_EQ(TWCC_BADVALUE, code);
}

TEST_F(CapabilityTest, MalformedContainersAndResolutionsAreRefused) {
  TW_IDENTITY app = App();
  auto SetRaw = [&](TW_UINT16 capId, TW_UINT16 conType, HGLOBAL h) {
    TW_CAPABILITY cap{capId, conType, h};
    TW_UINT16 code = 0;
    TW_UINT16 rc = HandleCapability(MSG_SET, &cap, &app, &code);
    EXPECT_EQ(TWRC_FAILURE, rc);
    EXPECT_EQ(TWCC_BADVALUE, code);
  };
  SetRaw(ICAP_UNITS, TWON_ONEVALUE, nullptr);
  HGLOBAL freed = GlobalAlloc(GMEM_MOVEABLE, 8);
  GlobalFree(freed);
  SetRaw(ICAP_UNITS, TWON_ONEVALUE, freed);
  HGLOBAL small = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 3);
  SetRaw(ICAP_UNITS, TWON_ONEVALUE, small);
  GlobalFree(small);
  // An enumeration claiming more items than its block holds.
  HGLOBAL h = twaintest::BuildContainer(Container::Enumeration(TWTY_UINT16, {U16(1), U16(0)}, 0, 0));
  auto *e = static_cast<TW_ENUMERATION *>(GlobalLock(h));
  e->NumItems = 0x40000000;
  GlobalUnlock(h);
  SetRaw(ICAP_UNITS, TWON_ENUMERATION, h);
  GlobalFree(h);
  // A one-value frame cut short.
  HGLOBAL frame = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8);
  *static_cast<TW_UINT16 *>(GlobalLock(frame)) = TWTY_FRAME;
  GlobalUnlock(frame);
  SetRaw(ICAP_FRAMES, TWON_ONEVALUE, frame);
  GlobalFree(frame);
  // Wrong container types.
  for (const Container &c : {Container::Array(TWTY_UINT16, {U16(1)}),
                             Container::Range(U16(0), U16(5), U16(1), U16(0), U16(1)),
                             Container::Enumeration(TWTY_UINT16, {}, 0, 0)}) {
    HGLOBAL block = twaintest::BuildContainer(c);
    SetRaw(ICAP_UNITS, c.conType, block);
    GlobalFree(block);
  }

  for (double bad : {0.0, -75.0, 1201.0, 2400.0}) {
    SCOPED_TRACE(bad);
    Reply r = Set(ICAP_YRESOLUTION, Container::OneValue(Fix(bad)));
    EXPECT_EQ(TWRC_FAILURE, r.rc);
    EXPECT_EQ(TWCC_BADVALUE, r.code);
    r = Set(ICAP_YRESOLUTION, Container::Enumeration(TWTY_FIX32, {Fix(300), Fix(bad)}, 0, 0));
    EXPECT_EQ(TWRC_FAILURE, r.rc);
  }
  EXPECT_TRUE(Container::OneValue(Fix(150)) == Ask(MSG_GETCURRENT, ICAP_YRESOLUTION).c);
  EXPECT_EQ(150, g_nNegotiatedYRes);
  EXPECT_EQ(TWRC_SUCCESS, Set(ICAP_YRESOLUTION, Container::OneValue(Fix(1200))).rc);

  // A string longer than its slot keeps 32 characters.
  h = twaintest::BuildContainer(Container::OneValue(Item::Text(TWTY_STR32, "ORDERED")));
  auto *one = static_cast<BYTE *>(GlobalLock(h));
  memset(one + 2, 'x', 34);
  GlobalUnlock(h);
  TW_CAPABILITY cap{ICAP_HALFTONES, TWON_ONEVALUE, h};
  TW_UINT16 code = 0;
  EXPECT_EQ(TWRC_SUCCESS, HandleCapability(MSG_SET, &cap, &app, &code));
  GlobalFree(h);
  EXPECT_EQ(std::string(32, 'x'), Ask(MSG_GETCURRENT, ICAP_HALFTONES).c.items.at(0).AsText());
}

TEST(Fix32Test, ConversionAddsAHalfBeforeTruncating) {
  static const struct {
    float value;
    TW_INT16 whole;
    TW_UINT16 frac;
  } cases[] = {{1.5f, 1, 32768}, {-1.5f, -2, 32769}, {-1000, -1000, 1}, {0, 0, 0}, {150, 150, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    TW_FIX32 f = FloatToFix32(c.value);
    EXPECT_EQ(c.whole, f.Whole);
    EXPECT_EQ(c.frac, f.Frac);
  }
  EXPECT_FLOAT_EQ(1.5f, Fix32ToFloat(TW_FIX32{1, 32768}));
}

}  // namespace
