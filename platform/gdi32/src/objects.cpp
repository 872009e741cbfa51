// The GDI object table and the object calls: DeleteObject, GetObjectW, GetObjectType, SelectObject.
#include <cstring>
#include <unordered_map>

#include "gdi_private.h"

namespace gdi32 {
namespace {

struct Entry {
  std::shared_ptr<GdiObject> object;
  int selections = 0;
  bool deletePending = false;
};

std::mutex g_tableLock;
std::unordered_map<uintptr_t, Entry> *g_table;
uintptr_t g_nextHandle = 0x10000;

std::unordered_map<uintptr_t, Entry> &Table() {
  // Never destroyed: objects may be deleted from static destructors of other modules.
  if (!g_table) g_table = new std::unordered_map<uintptr_t, Entry>();
  return *g_table;
}

}  // namespace

std::recursive_mutex &GdiLock() {
  static auto *lock = new std::recursive_mutex();
  return *lock;
}

void RetainSelection(HGDIOBJ handle) {
  if (!handle) return;
  std::lock_guard<std::mutex> lock(g_tableLock);
  auto it = Table().find(reinterpret_cast<uintptr_t>(handle));
  if (it != Table().end()) ++it->second.selections;
}

void ReleaseSelection(HGDIOBJ handle) {
  if (!handle) return;
  std::shared_ptr<GdiObject> doomed;
  {
    std::lock_guard<std::mutex> lock(g_tableLock);
    auto it = Table().find(reinterpret_cast<uintptr_t>(handle));
    if (it == Table().end()) return;
    if (--it->second.selections <= 0 && it->second.deletePending) {
      doomed = std::move(it->second.object);
      Table().erase(it);
    }
  }
}

bool RemoveObjectHandle(HGDIOBJ handle) {
  std::shared_ptr<GdiObject> doomed;  // released after the table lock (a font's destructor is the text code's)
  std::lock_guard<std::mutex> lock(g_tableLock);
  auto it = Table().find(reinterpret_cast<uintptr_t>(handle));
  if (it == Table().end()) return false;
  if (it->second.selections > 0) {
    it->second.deletePending = true;
    return true;
  }
  doomed = std::move(it->second.object);
  Table().erase(it);
  return true;
}

namespace {

int CopyOut(void *out, int size, const void *data, int dataSize) {
  if (!out) return dataSize;
  if (size < dataSize) return 0;
  std::memcpy(out, data, static_cast<size_t>(dataSize));
  return dataSize;
}

int BitmapInfo(const BitmapObject &bitmap, int size, void *out) {
  const Surface &s = *bitmap.surface;
  BITMAP bm{};
  bm.bmType = 0;
  bm.bmWidth = s.width;
  bm.bmHeight = s.height;
  bm.bmWidthBytes = s.stride;
  bm.bmPlanes = 1;
  bm.bmBitsPixel = static_cast<WORD>(s.bitsPerPixel);
  bm.bmBits = bitmap.dibSection ? s.bits : nullptr;
  if (!out) return sizeof(BITMAP);
  if (bitmap.dibSection && size >= static_cast<int>(sizeof(DIBSECTION))) {
    DIBSECTION ds{};
    ds.dsBm = bm;
    ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
    ds.dsBmih.biWidth = s.width;
    ds.dsBmih.biHeight = bitmap.dibHeight;
    ds.dsBmih.biPlanes = 1;
    ds.dsBmih.biBitCount = static_cast<WORD>(s.bitsPerPixel);
    ds.dsBmih.biCompression = bitmap.compression;
    ds.dsBmih.biSizeImage = static_cast<DWORD>(s.stride) * static_cast<DWORD>(s.height);
    ds.dsBmih.biClrUsed = bitmap.clrUsed;
    if (s.bitsPerPixel == 16 || s.bitsPerPixel == 32) {
      uint32_t masks[3];
      winplat::gdi::SurfaceMasks(s, masks);
      for (int i = 0; i < 3; ++i) ds.dsBitfields[i] = masks[i];
    }
    std::memcpy(out, &ds, sizeof(ds));
    return sizeof(DIBSECTION);
  }
  return CopyOut(out, size, &bm, sizeof(bm));
}

}  // namespace

}  // namespace gdi32

namespace winplat::gdi {

HGDIOBJ InsertGdiObject(std::shared_ptr<GdiObject> object) {
  if (!object) return nullptr;
  std::lock_guard<std::mutex> lock(gdi32::g_tableLock);
  auto &table = gdi32::Table();
  uintptr_t value;
  do {
    value = gdi32::g_nextHandle;
    gdi32::g_nextHandle += 4;
    if (gdi32::g_nextHandle >= 0x7FFFFFF0) gdi32::g_nextHandle = 0x10000;
  } while (table.count(value));
  table.emplace(value, gdi32::Entry{std::move(object), 0, false});
  return reinterpret_cast<HGDIOBJ>(value);
}

std::shared_ptr<GdiObject> LookupGdiObject(HGDIOBJ handle) {
  std::lock_guard<std::mutex> lock(gdi32::g_tableLock);
  auto &table = gdi32::Table();
  auto it = table.find(reinterpret_cast<uintptr_t>(handle));
  if (it == table.end() || it->second.deletePending) return nullptr;
  return it->second.object;
}

}  // namespace winplat::gdi

using namespace gdi32;

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  auto object = winplat::gdi::LookupGdiObject(ho);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (object->stock) return TRUE;
  if (object->kind() == GdiKind::DC) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object.reset();
  return RemoveObjectHandle(ho) ? TRUE : FALSE;
}

DWORD WINAPI GetObjectType(HGDIOBJ h) {
  auto object = winplat::gdi::LookupGdiObject(h);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (object->kind()) {
    case GdiKind::Pen: return OBJ_PEN;
    case GdiKind::Brush: return OBJ_BRUSH;
    case GdiKind::Font: return OBJ_FONT;
    case GdiKind::Bitmap: return OBJ_BITMAP;
    case GdiKind::Region: return OBJ_REGION;
    case GdiKind::Palette: return OBJ_PAL;
    case GdiKind::DC: return std::static_pointer_cast<DcObject>(object)->type == DcType::kMemory ? OBJ_MEMDC : OBJ_DC;
    case GdiKind::Other: break;
  }
  return 0;
}

int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv) {
  auto object = winplat::gdi::LookupGdiObject(h);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (c < 0) c = 0;
  switch (object->kind()) {
    case GdiKind::Pen: {
      GdiGuard guard(GdiLock());
      auto &pen = static_cast<PenObject &>(*object);
      LOGPEN lp{pen.style, POINT{pen.width, 0}, pen.color};
      return CopyOut(pv, c, &lp, sizeof(lp));
    }
    case GdiKind::Brush: {
      GdiGuard guard(GdiLock());
      auto &brush = static_cast<BrushObject &>(*object);
      LOGBRUSH lb{brush.style, brush.color, brush.hatch};
      return CopyOut(pv, c, &lb, sizeof(lb));
    }
    case GdiKind::Bitmap: {
      GdiGuard guard(GdiLock());
      return BitmapInfo(static_cast<BitmapObject &>(*object), c, pv);
    }
    case GdiKind::Palette: {
      GdiGuard guard(GdiLock());
      WORD count = static_cast<WORD>(static_cast<PaletteObject &>(*object).entries.size());
      if (!pv) return sizeof(WORD);
      if (c < static_cast<int>(sizeof(WORD))) return 0;
      std::memcpy(pv, &count, sizeof(count));
      return sizeof(WORD);
    }
    case GdiKind::Font:
    case GdiKind::Other: return object->GetObjectInfo(c, pv);
    case GdiKind::Region:
    case GdiKind::DC: break;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}
