// Building and reading capability containers in global memory.
#include "twain_containers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace twaintest {
namespace {

constexpr size_t kArrayHeader = offsetof(TW_ARRAY, ItemList);
constexpr size_t kEnumHeader = offsetof(TW_ENUMERATION, ItemList);
constexpr size_t kOneValueItem = offsetof(TW_ONEVALUE, Item);

TW_FIX32 ToFix32(double value) {
  auto v = static_cast<int32_t>(std::lround(value * 65536.0));
  TW_FIX32 f;
  f.Whole = static_cast<TW_INT16>(v >> 16);
  f.Frac = static_cast<TW_UINT16>(v & 0xFFFF);
  return f;
}

double FromFix32(const TW_FIX32 &f) { return f.Whole + f.Frac / 65536.0; }

template <typename T>
void Put(TW_UINT8 *base, size_t offset, const T &value) {
  memcpy(base + offset, &value, sizeof value);
}

template <typename T>
T Get(const TW_UINT8 *base, size_t offset) {
  T value;
  memcpy(&value, base + offset, sizeof value);
  return value;
}

// A global block of |bytes|, zeroed, locked for the writer.
struct NewBlock {
  explicit NewBlock(size_t bytes) : handle(GlobalAlloc(GHND, bytes)) {
    data = handle ? static_cast<TW_UINT8 *>(GlobalLock(handle)) : nullptr;
    if (handle && !data) handle = GlobalFree(handle);
  }
  HGLOBAL Done() {
    GlobalUnlock(handle);
    return handle;
  }
  HGLOBAL handle;
  TW_UINT8 *data;
};

}  // namespace

Item Item::Int(TW_UINT16 type, int64_t value) {
  Item item;
  item.type = type;
  size_t size = std::min<size_t>(TWItemSize(type), sizeof value);
  memcpy(item.bytes.data(), &value, size);  // little-endian: the low bytes
  return item;
}

Item Item::Fix(double value) {
  Item item;
  item.type = TWTY_FIX32;
  TW_FIX32 f = ToFix32(value);
  memcpy(item.bytes.data(), &f, sizeof f);
  return item;
}

Item Item::Frame(double left, double top, double right, double bottom) {
  Item item;
  item.type = TWTY_FRAME;
  TW_FRAME frame{ToFix32(left), ToFix32(top), ToFix32(right), ToFix32(bottom)};
  memcpy(item.bytes.data(), &frame, sizeof frame);
  return item;
}

Item Item::Text(TW_UINT16 type, const std::string &text) {
  Item item;
  item.type = type;
  size_t slot = TWItemSize(type);
  if (slot > 0) memcpy(item.bytes.data(), text.data(), std::min(text.size(), slot - 1));
  return item;
}

int64_t Item::AsInt() const {
  const TW_UINT8 *b = bytes.data();
  switch (type) {
    case TWTY_INT8:
      return Get<TW_INT8>(b, 0);
    case TWTY_UINT8:
      return Get<TW_UINT8>(b, 0);
    case TWTY_INT16:
      return Get<TW_INT16>(b, 0);
    case TWTY_UINT16:
    case TWTY_BOOL:
      return Get<TW_UINT16>(b, 0);
    case TWTY_INT32:
      return Get<TW_INT32>(b, 0);
    case TWTY_UINT32:
      return Get<TW_UINT32>(b, 0);
    default:
      return 0;
  }
}

double Item::AsDouble() const {
  if (type == TWTY_FIX32) return FromFix32(Get<TW_FIX32>(bytes.data(), 0));
  return static_cast<double>(AsInt());
}

TW_FRAME Item::AsFrame() const { return Get<TW_FRAME>(bytes.data(), 0); }

std::string Item::AsText() const {
  size_t slot = TWItemSize(type);
  const char *text = reinterpret_cast<const char *>(bytes.data());
  return std::string(text, strnlen(text, slot));
}

bool Item::operator==(const Item &other) const {
  return type == other.type && memcmp(bytes.data(), other.bytes.data(), TWItemSize(type)) == 0;
}

std::string Item::Describe() const {
  std::string text = "type " + std::to_string(type) + ": ";
  switch (type) {
    case TWTY_FIX32:
      return text + std::to_string(AsDouble());
    case TWTY_FRAME: {
      TW_FRAME f = AsFrame();
      return text + std::to_string(FromFix32(f.Left)) + "," + std::to_string(FromFix32(f.Top)) + "," +
             std::to_string(FromFix32(f.Right)) + "," + std::to_string(FromFix32(f.Bottom));
    }
    case TWTY_STR32:
    case TWTY_STR64:
    case TWTY_STR128:
    case TWTY_STR255:
      return text + "\"" + AsText() + "\"";
    default:
      return text + std::to_string(AsInt());
  }
}

Container Container::OneValue(const Item &item) {
  Container c;
  c.conType = TWON_ONEVALUE;
  c.itemType = item.type;
  c.items = {item};
  return c;
}

Container Container::Array(TW_UINT16 itemType, std::vector<Item> items) {
  Container c;
  c.conType = TWON_ARRAY;
  c.itemType = itemType;
  c.items = std::move(items);
  return c;
}

Container Container::Enumeration(TW_UINT16 itemType, std::vector<Item> items, TW_UINT32 current, TW_UINT32 def) {
  Container c;
  c.conType = TWON_ENUMERATION;
  c.itemType = itemType;
  c.items = std::move(items);
  c.currentIndex = current;
  c.defaultIndex = def;
  return c;
}

Container Container::Range(const Item &min, const Item &max, const Item &step, const Item &def, const Item &current) {
  Container c;
  c.conType = TWON_RANGE;
  c.itemType = min.type;
  c.items = {min, max, step, def, current};
  return c;
}

bool Container::operator==(const Container &other) const {
  if (conType != other.conType || itemType != other.itemType || items != other.items) return false;
  return conType != TWON_ENUMERATION || (currentIndex == other.currentIndex && defaultIndex == other.defaultIndex);
}

HGLOBAL BuildContainer(const Container &c) {
  const size_t size = TWItemSize(c.itemType);
  if (size == 0) return nullptr;
  for (const Item &item : c.items)
    if (item.type != c.itemType) return nullptr;
  const size_t n = c.items.size();
  switch (c.conType) {
    case TWON_ONEVALUE: {
      if (n != 1) return nullptr;
      NewBlock block(kOneValueItem + std::max<size_t>(size, sizeof(TW_UINT32)));
      if (!block.data) return nullptr;
      Put(block.data, offsetof(TW_ONEVALUE, ItemType), c.itemType);
      memcpy(block.data + kOneValueItem, c.items[0].bytes.data(), size);
      return block.Done();
    }
    case TWON_ARRAY:
    case TWON_ENUMERATION: {
      const bool isArray = c.conType == TWON_ARRAY;
      const size_t header = isArray ? kArrayHeader : kEnumHeader;
      NewBlock block(header + n * size);
      if (!block.data) return nullptr;
      Put(block.data, 0, c.itemType);
      Put(block.data, offsetof(TW_ARRAY, NumItems), static_cast<TW_UINT32>(n));
      if (!isArray) {
        Put(block.data, offsetof(TW_ENUMERATION, CurrentIndex), c.currentIndex);
        Put(block.data, offsetof(TW_ENUMERATION, DefaultIndex), c.defaultIndex);
      }
      for (size_t i = 0; i < n; ++i) memcpy(block.data + header + i * size, c.items[i].bytes.data(), size);
      return block.Done();
    }
    case TWON_RANGE: {
      if (n != 5 || size > sizeof(TW_UINT32)) return nullptr;
      NewBlock block(sizeof(TW_RANGE));
      if (!block.data) return nullptr;
      Put(block.data, 0, c.itemType);
      for (size_t i = 0; i < n; ++i)
        memcpy(block.data + offsetof(TW_RANGE, MinValue) + i * 4, c.items[i].bytes.data(), size);
      return block.Done();
    }
    default:
      return nullptr;
  }
}

bool ReadContainer(TW_UINT16 conType, HGLOBAL handle, Container *out) {
  *out = Container();
  out->conType = TWON_DONTCARE16;
  if (!handle) return false;
  const size_t bytes = GlobalSize(handle);
  const auto *data = static_cast<const TW_UINT8 *>(GlobalLock(handle));
  if (!data) return false;
  Container c;
  c.conType = conType;
  bool ok = bytes >= sizeof(TW_UINT16);
  const size_t size = ok ? TWItemSize(c.itemType = Get<TW_UINT16>(data, 0)) : 0;
  ok = ok && size > 0;
  auto item = [&](size_t offset) {
    Item i;
    i.type = c.itemType;
    memcpy(i.bytes.data(), data + offset, size);
    return i;
  };
  if (ok) {
    switch (conType) {
      case TWON_ONEVALUE:
        ok = bytes >= kOneValueItem + std::max<size_t>(size, sizeof(TW_UINT32));
        if (ok) c.items.push_back(item(kOneValueItem));
        break;
      case TWON_ARRAY:
      case TWON_ENUMERATION: {
        const size_t header = conType == TWON_ARRAY ? kArrayHeader : kEnumHeader;
        ok = bytes >= header;
        if (!ok) break;
        const TW_UINT32 n = Get<TW_UINT32>(data, offsetof(TW_ARRAY, NumItems));
        ok = n <= (bytes - header) / size;
        if (!ok) break;
        if (conType == TWON_ENUMERATION) {
          c.currentIndex = Get<TW_UINT32>(data, offsetof(TW_ENUMERATION, CurrentIndex));
          c.defaultIndex = Get<TW_UINT32>(data, offsetof(TW_ENUMERATION, DefaultIndex));
        }
        for (TW_UINT32 i = 0; i < n; ++i) c.items.push_back(item(header + i * size));
        break;
      }
      case TWON_RANGE:
        ok = bytes >= sizeof(TW_RANGE) && size <= sizeof(TW_UINT32);
        for (size_t i = 0; ok && i < 5; ++i) c.items.push_back(item(offsetof(TW_RANGE, MinValue) + i * 4));
        break;
      default:
        ok = false;
    }
  }
  GlobalUnlock(handle);
  if (ok) *out = std::move(c);
  return ok;
}

}  // namespace twaintest
