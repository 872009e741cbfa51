// Capability containers of the test client: their bytes, their way through the manager to a
// source and back, and the malformed blocks the reader refuses.
#include <cstring>

#include "twain_test_support.h"

namespace twaintest {
namespace {

using ContainerTest = TwainTest;

std::vector<TW_UINT8> Bytes(HGLOBAL handle) {
  const auto *data = static_cast<const TW_UINT8 *>(GlobalLock(handle));
  std::vector<TW_UINT8> bytes(data, data + GlobalSize(handle));
  GlobalUnlock(handle);
  return bytes;
}

// |size| bytes that begin with the item type.
std::vector<TW_UINT8> Block(TW_UINT16 itemType, size_t size) {
  std::vector<TW_UINT8> bytes(size, 0);
  bytes[0] = static_cast<TW_UINT8>(itemType);
  return bytes;
}

TEST(ContainerLayout, BuildsTheTwainLayout) {
  wintest::TestRoot root;
  static const struct {
    const char *name;
    Container container;
    std::vector<TW_UINT8> bytes;
  } cases[] = {
      {"INT16 -1 one-value: zero-extended",
       Container::OneValue(Item::Int(TWTY_INT16, -1)),
       {TWTY_INT16, 0, 0xFF, 0xFF, 0, 0}},
      {"FIX32 -1.5 one-value", Container::OneValue(Item::Fix(-1.5)), {TWTY_FIX32, 0, 0xFE, 0xFF, 0x00, 0x80}},
      {"UINT16 array",
       Container::Array(TWTY_UINT16, {Item::Int(TWTY_UINT16, 0x1005), Item::Int(TWTY_UINT16, 0x8123)}),
       {TWTY_UINT16, 0, 2, 0, 0, 0, 0x05, 0x10, 0x23, 0x81}},
      {"UINT8 enumeration: items from byte 14",
       Container::Enumeration(TWTY_UINT8, {Item::Int(TWTY_UINT8, 7), Item::Int(TWTY_UINT8, 9)}, 1, 0),
       {TWTY_UINT8, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 7, 9}},
      {"UINT16 range: 32-bit values",
       Container::Range(Item::Int(TWTY_UINT16, 1), Item::Int(TWTY_UINT16, 0xFFFF), Item::Int(TWTY_UINT16, 1),
                        Item::Int(TWTY_UINT16, 2), Item::Int(TWTY_UINT16, 3)),
       {TWTY_UINT16, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    HGLOBAL handle = BuildContainer(c.container);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(c.bytes, Bytes(handle));
    GlobalFree(handle);
  }
}

TEST_F(ContainerTest, EveryContainerTypeGoesToTheSourceAndBack) {
  InstallSource("ModelA", "Alpha");
  TwainClient client;
  Open(client);
  ASSERT_EQ(TWRC_SUCCESS, client.OpenSource("Alpha"));
  static const struct {
    const char *name;
    Container container;
  } cases[] = {
      {"BOOL one-value", Container::OneValue(Item::Int(TWTY_BOOL, TRUE))},
      {"INT32 one-value", Container::OneValue(Item::Int(TWTY_INT32, -70000))},
      {"FIX32 one-value", Container::OneValue(Item::Fix(11.69))},
      {"FRAME one-value", Container::OneValue(Item::Frame(0, 0, 8.5, 11))},
      {"STR255 one-value", Container::OneValue(Item::Text(TWTY_STR255, std::string(300, 'x')))},
      {"UINT16 array", Container::Array(TWTY_UINT16, {Item::Int(TWTY_UINT16, 1), Item::Int(TWTY_UINT16, 2)})},
      {"empty array", Container::Array(TWTY_UINT32, {})},
      {"FIX32 enumeration", Container::Enumeration(TWTY_FIX32, {Item::Fix(75), Item::Fix(150), Item::Fix(300)}, 1, 1)},
      {"STR32 enumeration",
       Container::Enumeration(TWTY_STR32,
                              {Item::Text(TWTY_STR32, "FLOYD/STEINBURG"), Item::Text(TWTY_STR32, "ORDERED")}, 0, 0)},
      {"FIX32 range", Container::Range(Item::Fix(-1000), Item::Fix(1000), Item::Fix(1), Item::Fix(0), Item::Fix(-2.5))},
  };
  TW_UINT16 cap = CAP_CUSTOMBASE;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ++cap;
    ASSERT_EQ(TWRC_SUCCESS, client.SetCapability(cap, c.container));
    Container answer;
    ASSERT_EQ(TWRC_SUCCESS, client.GetCapability(MSG_GET, cap, &answer));
    EXPECT_TRUE(answer == c.container) << "answer " << answer.conType << " "
                                       << (answer.items.empty() ? "" : answer.items[0].Describe());
  }
  Container frame;
  ASSERT_EQ(TWRC_SUCCESS, client.GetCapability(MSG_GET, CAP_CUSTOMBASE + 4, &frame));
  EXPECT_EQ(8, frame.items.at(0).AsFrame().Right.Whole);
  EXPECT_EQ(0x8000, frame.items.at(0).AsFrame().Right.Frac);
  Container text;
  ASSERT_EQ(TWRC_SUCCESS, client.GetCapability(MSG_GET, CAP_CUSTOMBASE + 5, &text));
  EXPECT_EQ(std::string(255, 'x'), text.items.at(0).AsText());  // cut to its slot, terminated
}

TEST(ContainerRead, RefusesMalformedBlocks) {
  wintest::TestRoot root;
  static const struct {
    const char *name;
    TW_UINT16 conType;
    std::vector<TW_UINT8> bytes;
  } cases[] = {
      {"shorter than the item type", TWON_ONEVALUE, {TWTY_UINT16}},
      {"one-value without its 4-byte item", TWON_ONEVALUE, {TWTY_UINT16, 0, 1, 0}},
      {"frame one-value cut short", TWON_ONEVALUE, {TWTY_FRAME, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"unknown item type", TWON_ONEVALUE, {99, 0, 1, 0, 0, 0}},
      {"array header cut short", TWON_ARRAY, {TWTY_UINT16, 0, 1, 0}},
      {"array with more items than bytes", TWON_ARRAY, {TWTY_UINT16, 0, 3, 0, 0, 0, 1, 0, 2, 0}},
      {"array with NumItems 0xFFFFFFFF", TWON_ARRAY, {TWTY_UINT32, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}},
      {"enumeration header cut short", TWON_ENUMERATION, {TWTY_UINT16, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"enumeration with NumItems 0x80000000",
       TWON_ENUMERATION,
       {TWTY_UINT16, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
      {"range cut short", TWON_RANGE, {TWTY_UINT16, 0, 1, 0, 0, 0, 2, 0, 0, 0}},
      {"range of frames", TWON_RANGE, Block(TWTY_FRAME, sizeof(TW_RANGE) + 64)},
      {"unknown container type", 7, {TWTY_UINT16, 0, 1, 0, 0, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, c.bytes.size());
    ASSERT_NE(nullptr, handle);
    memcpy(GlobalLock(handle), c.bytes.data(), c.bytes.size());
    GlobalUnlock(handle);
    Container out = Container::OneValue(Item::Int(TWTY_UINT16, 5));
    EXPECT_FALSE(ReadContainer(c.conType, handle, &out));
    EXPECT_EQ(TWON_DONTCARE16, out.conType);
    EXPECT_TRUE(out.items.empty());
    GlobalFree(handle);
  }
  Container out;
  EXPECT_FALSE(ReadContainer(TWON_ONEVALUE, nullptr, &out));
}

}  // namespace
}  // namespace twaintest
