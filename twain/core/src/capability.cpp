// Capability negotiation: the answers of MSG_GET ... MSG_QUERYSUPPORT and the effects of MSG_SET.
#include <cmath>
#include <cstring>

#include "capability.h"
#include "dsglobals.h"
#include "windows.h"

namespace {

// The size of one value as the table stores it.
size_t InternalSize(TW_UINT16 type) {
  switch (type) {
    case TWTY_FIX32: return sizeof(float);
    case TWTY_FRAME: return 4 * sizeof(float);
    case TWTY_UINT32:
    case TWTY_INT32: return 4;
    case TWTY_STR32:
    case TWTY_STR64:
    case TWTY_STR128:
    case TWTY_STR255: return 34;
    case TWTY_INT8:
    case TWTY_UINT8: return 1;
    default: return 2;
  }
}

const BYTE *ValueAt(const void *values, TW_UINT16 type, TW_UINT32 index) {
  return static_cast<const BYTE *>(values) + index * InternalSize(type);
}

// One value in its container form (GetItemSize bytes).
void WriteItem(TW_UINT16 type, const BYTE *value, BYTE *out) {
  switch (type) {
    case TWTY_FIX32: {
      float f;
      memcpy(&f, value, sizeof f);
      TW_FIX32 fix = FloatToFix32(f);
      memcpy(out, &fix, sizeof fix);
      break;
    }
    case TWTY_FRAME: {
      float f[4];  // top, left, right, bottom
      memcpy(f, value, sizeof f);
      TW_FRAME fr = {FloatToFix32(f[1]), FloatToFix32(f[0]), FloatToFix32(f[2]), FloatToFix32(f[3])};
      memcpy(out, &fr, sizeof fr);
      break;
    }
    case TWTY_STR32:
    case TWTY_STR64:
    case TWTY_STR128:
    case TWTY_STR255: {
      size_t slot = GetItemSize(type), chars = slot == 256 ? 255 : slot - 2;
      memset(out, 0, slot);
      memcpy(out, value, strnlen(reinterpret_cast<const char *>(value), chars < 32 ? chars : 32));
      break;
    }
    default: memcpy(out, value, InternalSize(type)); break;
  }
}

// A value of an application's container into the table's form; |avail| bytes lie at |in|.
void ReadItem(TW_UINT16 type, const BYTE *in, BYTE *value) {
  switch (type) {
    case TWTY_FIX32: {
      TW_FIX32 fix;
      memcpy(&fix, in, sizeof fix);
      float f = Fix32ToFloat(fix);
      memcpy(value, &f, sizeof f);
      break;
    }
    case TWTY_FRAME: {
      TW_FRAME fr;
      memcpy(&fr, in, sizeof fr);
      float f[4] = {Fix32ToFloat(fr.Top), Fix32ToFloat(fr.Left), Fix32ToFloat(fr.Right), Fix32ToFloat(fr.Bottom)};
      memcpy(value, f, sizeof f);
      break;
    }
    case TWTY_STR32:
    case TWTY_STR64:
    case TWTY_STR128:
    case TWTY_STR255:
      memset(value, 0, 34);
      memcpy(value, in, strnlen(reinterpret_cast<const char *>(in), 32));  // bounded by the slot
      break;
    default: memcpy(value, in, InternalSize(type)); break;
  }
}

TW_UINT32 FindItem(const CapRecord &r, const void *value) {
  size_t size = InternalSize(r.ItemType);
  for (TW_UINT32 i = 0; i < r.AllowedCount; ++i)
    if (memcmp(ValueAt(r.Allowed, r.ItemType, i), value, size) == 0) return i;
  return r.AllowedCount;
}

// A new movable block of |size| bytes, locked into |*data|.
HGLOBAL NewContainer(size_t size, BYTE **data) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!h) return nullptr;
  *data = static_cast<BYTE *>(GlobalLock(h));
  if (!*data) {
    GlobalFree(h);
    return nullptr;
  }
  return h;
}

TW_UINT16 Answer(pTW_CAPABILITY cap, TW_UINT16 conType, HGLOBAL h) {
  GlobalUnlock(h);
  cap->ConType = conType;
  cap->hContainer = h;
  return TWCC_SUCCESS;
}

TW_UINT16 MakeOneValue(pTW_CAPABILITY cap, TW_UINT16 type, const void *value) {
  BYTE *p;
  HGLOBAL h = NewContainer(GetItemSize(type) + 6, &p);
  if (!h) return TWCC_LOWMEMORY;
  memcpy(p, &type, 2);
  WriteItem(type, static_cast<const BYTE *>(value), p + 2);  // 16-bit items land zero-extended
  return Answer(cap, TWON_ONEVALUE, h);
}

TW_UINT16 MakeList(pTW_CAPABILITY cap, TW_UINT16 conType, TW_UINT16 type, const void *values, TW_UINT32 count,
                   TW_UINT32 currentIndex, TW_UINT32 defaultIndex) {
  size_t header = conType == TWON_ENUMERATION ? 14 : 6;
  BYTE *p;
  HGLOBAL h = NewContainer(count * GetItemSize(type) + header + 1, &p);
  if (!h) return TWCC_LOWMEMORY;
  memcpy(p, &type, 2);
  memcpy(p + 2, &count, 4);
  if (conType == TWON_ENUMERATION) {
    memcpy(p + 6, &currentIndex, 4);
    memcpy(p + 10, &defaultIndex, 4);
  }
  for (TW_UINT32 i = 0; i < count; ++i)
    WriteItem(type, ValueAt(values, type, i), p + header + i * GetItemSize(type));
  return Answer(cap, conType, h);
}

TW_UINT16 MakeRange(pTW_CAPABILITY cap, const CapRecord &r) {
  BYTE *p;
  HGLOBAL h = NewContainer(22, &p);
  if (!h) return TWCC_LOWMEMORY;
  memcpy(p, &r.ItemType, 2);
  const void *values[5] = {ValueAt(r.Allowed, r.ItemType, 0), ValueAt(r.Allowed, r.ItemType, 1),
                           ValueAt(r.Allowed, r.ItemType, 2), r.Default, r.Current};
  for (int i = 0; i < 5; ++i) WriteItem(r.ItemType, static_cast<const BYTE *>(values[i]), p + 2 + 4 * i);
  return Answer(cap, TWON_RANGE, h);
}

TW_UINT16 CapGet(pTW_CAPABILITY cap, CapRecord &r) {
  if (r.CapId == CAP_FEEDERLOADED) *static_cast<TW_UINT16 *>(r.Current) = g_bNextPageAvailable ? 1 : 0;
  switch (r.GetContainer) {
    case TWON_ARRAY: return MakeList(cap, TWON_ARRAY, r.ItemType, r.Allowed, r.AllowedCount, 0, 0);
    case TWON_ENUMERATION:
      return MakeList(cap, TWON_ENUMERATION, r.ItemType, r.Allowed, r.AllowedCount, FindItem(r, r.Current),
                      FindItem(r, r.Default));
    case TWON_RANGE: return MakeRange(cap, r);
    default: return MakeOneValue(cap, r.ItemType, r.Current);
  }
}

TW_UINT16 CapGetCurrentOrDefault(pTW_CAPABILITY cap, CapRecord &r, bool current) {
  const void *values = current ? r.Current : r.Default;
  if (r.CurrentContainer == TWON_ARRAY)
    return MakeList(cap, TWON_ARRAY, r.ItemType, values, current ? r.CurrentCount : r.DefaultCount, 0, 0);
  return MakeOneValue(cap, r.ItemType, values);
}

TW_UINT16 CapReset(pTW_CAPABILITY cap, CapRecord &r) {
  memcpy(r.Current, r.Default, InternalSize(r.ItemType) * r.DefaultCount);
  return CapGetCurrentOrDefault(cap, r, false);
}

TW_UINT16 CapQuerySupport(pTW_CAPABILITY cap, const CapRecord &r) {
  BYTE *p;
  HGLOBAL h = NewContainer(6, &p);
  if (!h) return TWCC_LOWMEMORY;
  TW_UINT16 type = TWTY_UINT32;
  memcpy(p, &type, 2);
  memcpy(p + 2, &r.Operations, 4);
  return Answer(cap, TWON_ONEVALUE, h);
}

bool IsResolution(TW_UINT16 id) { return id == ICAP_XRESOLUTION || id == ICAP_YRESOLUTION; }

// A resolution must be positive and no larger than the largest offered (it divides and sizes
// buffers); other values are taken as they come.
bool Acceptable(const CapRecord &r, const BYTE *value) {
  if (!IsResolution(r.CapId)) return true;
  float f, largest = 0;
  memcpy(&f, value, sizeof f);
  for (TW_UINT32 i = 0; i < r.AllowedCount; ++i) {
    float a;
    memcpy(&a, ValueAt(r.Allowed, r.ItemType, i), sizeof a);
    if (a > largest) largest = a;
  }
  return std::isfinite(f) && f > 0 && f <= largest;
}

void ApplyEffects(const CapRecord &r, const BYTE *value, TW_UINT32 item) {
  float f = 0;
  TW_UINT16 u = 0;
  if (r.ItemType == TWTY_FIX32) memcpy(&f, value, sizeof f);
  if (InternalSize(r.ItemType) == 2) memcpy(&u, value, sizeof u);
  switch (r.CapId) {
    case ICAP_XRESOLUTION: g_nNegotiatedXRes = static_cast<int>(f); break;
    case ICAP_YRESOLUTION: g_nNegotiatedYRes = static_cast<int>(f); break;
    case ICAP_PIXELTYPE: g_nNegotiatedBitDepth = u == 0 ? 1 : u == 1 ? 8 : 24; break;
    case CAP_FEEDERENABLED: g_nNegotiatedFeeder = static_cast<int>(item); break;
    case CAP_APPMODE: g_bAppMode = u; break;
    case CAP_NOADJUST: g_bNoAdjust = u; break;
    default: break;
  }
}

// MSG_SET; |*code| gets the condition code.
TW_UINT16 CapSet(pTW_CAPABILITY cap, CapRecord &r, TW_UINT16 *code) {
  *code = TWCC_BADVALUE;
  if (!cap->hContainer) return TWRC_FAILURE;
  SIZE_T size = GlobalSize(cap->hContainer);
  const BYTE *p = static_cast<const BYTE *>(GlobalLock(cap->hContainer));
  if (!p) return TWRC_FAILURE;
  TW_UINT16 rc = TWRC_FAILURE;
  TW_UINT16 type = 0;
  if (size >= 2) memcpy(&type, p, 2);
  size_t itemSize = GetItemSize(r.ItemType);
  BYTE value[64];
  if (cap->ConType == TWON_ENUMERATION) {
    TW_UINT32 count = 0;
    if (size >= 14) memcpy(&count, p + 2, 4);
    bool fits = size >= 14 && count >= 1 && count <= (size - 14) / itemSize;
    if (fits && type == r.ItemType) {
      bool ok = true;
      for (TW_UINT32 i = 0; ok && i < count; ++i) {
        ReadItem(type, p + 14 + i * itemSize, value);
        ok = Acceptable(r, value);
      }
      if (ok) {
        for (TW_UINT32 i = 0; i < count; ++i) ReadItem(type, p + 14 + i * itemSize, static_cast<BYTE *>(r.Current));
        rc = TWRC_SUCCESS;  // the code stays TWCC_BADVALUE, and no effects follow
      }
    }
  } else if (cap->ConType == TWON_ONEVALUE) {
    TW_UINT32 item = 0;
    bool fits = size >= 6 && size >= 2 + itemSize;
    if (fits) memcpy(&item, p + 2, 4);
    if (fits && type == r.ItemType) {
      ReadItem(type, p + 2, value);
      if (Acceptable(r, value)) {
        memcpy(r.Current, value, InternalSize(type));
        *code = TWCC_SUCCESS;
        rc = TWRC_SUCCESS;
        ApplyEffects(r, value, item);
      }
    } else if (fits) {
      if (r.CapId == ICAP_BITDEPTH) g_nNegotiatedBitDepth = static_cast<int>(item);
      if (r.CapId == CAP_FEEDERENABLED) g_nNegotiatedFeeder = 0;
    }
  }
  GlobalUnlock(cap->hContainer);
  return rc;
}

}  // namespace

TW_UINT32 GetItemSize(TW_UINT16 type) { return TWItemSize(type); }

TW_FIX32 FloatToFix32(float value) {
  TW_INT32 v = static_cast<TW_INT32>(value * 65536.0 + 0.5);
  TW_FIX32 fix;
  fix.Whole = static_cast<TW_INT16>(v >> 16);
  fix.Frac = static_cast<TW_UINT16>(v & 0xFFFF);
  return fix;
}

float Fix32ToFloat(TW_FIX32 value) { return static_cast<float>(value.Whole + value.Frac / 65536.0); }

TW_UINT16 HandleCapability(TW_UINT16 msg, pTW_CAPABILITY cap, const TW_IDENTITY *app, TW_UINT16 *conditionCode) {
  TW_UINT16 code = TWCC_CAPUNSUPPORTED;
  TW_UINT16 rc = TWRC_FAILURE;
  CapRecord *r = cap ? FindCap(cap->Cap) : nullptr;
  if (!cap) {
    code = TWCC_BADVALUE;
  } else if (r) {
    TW_UINT32 needed = 0;
    bool known = true;
    switch (msg) {
      case MSG_GET: needed = TWQC_GET; break;
      case MSG_GETCURRENT: needed = TWQC_GETCURRENT; break;
      case MSG_GETDEFAULT: needed = TWQC_GETDEFAULT; break;
      case MSG_SET: needed = TWQC_SET; break;
      case MSG_RESET: needed = TWQC_RESET; break;
      case MSG_QUERYSUPPORT: break;
      default: known = false; break;
    }
    if (!known) {
      code = TWCC_CAPUNSUPPORTED;
    } else if ((r->Operations & needed) != needed) {
      code = TWCC_CAPBADOPERATION;
    } else if (msg == MSG_SET) {
      rc = CapSet(cap, *r, &code);
    } else {
      switch (msg) {
        case MSG_GET: code = CapGet(cap, *r); break;
        case MSG_GETCURRENT: code = CapGetCurrentOrDefault(cap, *r, true); break;
        case MSG_GETDEFAULT: code = CapGetCurrentOrDefault(cap, *r, false); break;
        case MSG_RESET: code = CapReset(cap, *r); break;
        default: code = CapQuerySupport(cap, *r); break;
      }
      rc = code == TWCC_SUCCESS ? TWRC_SUCCESS : TWRC_FAILURE;
    }
  }
  if (app && app->ProtocolMajor < 2 && app->ProtocolMinor <= 5 && code > 12) code = TWCC_BADCAP;
  if (conditionCode) *conditionCode = code;
  return rc;
}
