// A printer DC's page: its drawing recorded as operations owning their pixels, and played for
// each band through the driver's hooks (or the engine where the surface hooks nothing).
#include <algorithm>
#include <cstring>
#include <optional>

#include "engine_private.h"
#include "printer_private.h"

namespace winddi {

namespace ddi = winplat::ddi;
using ddi::Pdev;

namespace {

// The band's view of a recorded clip: moved by -origin and cut to the band surface.
gdi::Region BandClip(const gdi::Region &clip, const Pdev::Band &band) {
  // Works on a copy, as the same recorded clip is played again for other bands. band.clip is in
  // the band surface's own coordinates, so the cut comes after the move: with a band origin of y
  // 1000 and a band clip starting at 0, page rows 950 to 1100 become -50 to 100 and are cut to 0
  // to 100.
  gdi::Region r = clip;
  r.Offset(-band.origin.x, -band.origin.y);
  return r.Intersect(RECT{band.clip.left, band.clip.top, band.clip.right, band.clip.bottom});
}

// The rectangle is moved but not cut, so it may start above or left of the band with negative
// coordinates, or run past it. The clip object passed with it keeps the drawing inside the band.
RECTL Shifted(const RECT &r, const Pdev::Band &band) {
  return RECTL{r.left - band.origin.x, r.top - band.origin.y, r.right - band.origin.x, r.bottom - band.origin.y};
}

// Engine objects of one played call, released on every path.
struct CallObjects {
  // The members start null and are filled as the call needs them, so a playback that gives up
  // halfway just returns and the destructor frees what exists so far.
  CLIPOBJ *clip = nullptr;
  BRUSHOBJ *brush = nullptr;
  HBITMAP source = nullptr;
  SURFOBJ *sourceSo = nullptr;
  // On a gray device the translation names the device's grays, whatever palette the driver's
  // own bitmap has.
  XLATEOBJ *xlate = nullptr;
  ~CallObjects() {
    // The source surface is unlocked before its bitmap is deleted, since the lock refers to that
    // bitmap.
    if (xlate) ddi::DeleteXlate(xlate);
    if (sourceSo) EngUnlockSurface(sourceSo);
    if (source) EngDeleteSurface(reinterpret_cast<HSURF>(source));
    if (brush) ddi::DeleteBrush(brush);
    if (clip) EngDeleteClip(clip);
  }
  // An engine bitmap over |pixels| (8-bit gray or 32-bit), given the device's palette.
  bool WrapSource(const gdi::Surface &pixels, HDEV hdev, bool gray) {
    SIZEL size{pixels.width, pixels.height};
    // The bitmap uses the memory of |pixels| without copying it, so the recorded surface must
    // outlive this object. The operations ensure that by holding the surface in a captured
    // shared_ptr.
    source = EngCreateBitmap(size, pixels.stride, pixels.bitsPerPixel == 8 ? BMF_8BPP : BMF_32BPP, BMF_TOPDOWN,
                             pixels.bits);
    // A failure here leaves the bitmap in |source|, and the destructor deletes it. Zero hooks
    // means the source stays a plain engine-managed bitmap whose drawing calls do not go to the
    // driver.
    if (!source || !EngAssociateSurface(reinterpret_cast<HSURF>(source), hdev, 0)) return false;
    sourceSo = EngLockSurface(reinterpret_cast<HSURF>(source));
    if (gray) {
      std::vector<RGBQUAD> grays = gdi::GrayPalette(256);
      // An 8-bit source is translated from the gray palette to the same gray palette. A 32-bit
      // source, as AlphaBlend records it, has no palette of its own and passes an empty one.
      xlate = ddi::CreateXlate(pixels.bitsPerPixel == 8 ? grays : std::vector<RGBQUAD>{}, grays);
    }
    // A missing translation counts as failure on a gray device, while on a colour device it is
    // normal and the call receives a null XLATEOBJ.
    return sourceSo != nullptr && (!gray || xlate);
  }
  XLATEOBJ *Xlate() { return xlate; }
};

// The part of |source| that |*rect| reaches, as the device takes it: gray values on a gray
// halftone device, else 32-bit colour. *rect becomes the same pixels' place in the copy; an
// empty answer means nothing of the source is reached.
std::shared_ptr<gdi::Surface> DeviceSource(const gdi::Surface &source, const gdi::SourceColors &colors, bool gray,
                                           RECT *rect) {
  // Cuts the request to the pixels that exist. For a rect from x 20 to 90 in a source 60 wide, r
  // runs from 20 to 60, the copy is 40 wide and *rect becomes 0 to 70: it keeps its full width and
  // may reach past the copy, so callers can still work out the scale or cut the destination.
  RECT r{std::max<LONG>(rect->left, 0), std::max<LONG>(rect->top, 0), std::min<LONG>(rect->right, source.width),
         std::min<LONG>(rect->bottom, source.height)};
  if (r.left >= r.right || r.top >= r.bottom) return nullptr;
  int w = r.right - r.left, h = r.bottom - r.top;
  auto out = std::make_shared<gdi::Surface>();
  if (!gdi::AllocateSurface(out.get(), w, h, gray ? 8 : 32)) return nullptr;
  if (gray) out->palette = gdi::GrayPalette(256);
  // Indexed sources through a table of their entries; a monochrome device bitmap takes the
  // DC's text colour for 0 and its background for 1.
  std::vector<COLORREF> table;
  if (source.bitsPerPixel <= 8) {
    // One entry for each value a pixel can hold: 2 for 1-bit, 16 for 4-bit, 256 for 8-bit.
    table.resize(size_t{1} << source.bitsPerPixel);
    for (size_t i = 0; i < table.size(); ++i)
      table[i] = colors.monochromeSource && source.bitsPerPixel == 1
                     ? (i ? colors.background : colors.foreground)
                     : gdi::PixelToColor(source, static_cast<uint32_t>(i));
  }
  *rect = RECT{rect->left - r.left, rect->top - r.top, rect->right - r.left, rect->bottom - r.top};
  // The common page images go row by row: 8-bit through a table of grays, 24/32-bit directly.
  const bool plain32 = source.bitsPerPixel == 32 && !source.redMask && !source.greenMask && !source.blueMask;
  if (gray && source.bitsPerPixel == 8) {
    uint8_t grays[256];
    // The gray conversion runs once per palette entry here instead of once per pixel.
    for (size_t i = 0; i < 256; ++i) grays[i] = i < table.size() ? ddi::HalftoneGray(table[i]) : 0;
    for (int y = 0; y < h; ++y) {
      const uint8_t *in = source.Row(r.top + y) + r.left;
      uint8_t *row = out->Row(y);
      for (int x = 0; x < w; ++x) row[x] = grays[in[x]];
    }
    return out;
  }
  if (gray && (source.bitsPerPixel == 24 || plain32)) {
    const int step = source.bitsPerPixel / 8;
    for (int y = 0; y < h; ++y) {
      // These formats store bytes as blue, green, red, so in[2] is the red that RGB expects first.
      // The cast widens the offset before the multiplication.
      const uint8_t *in = source.Row(r.top + y) + static_cast<ptrdiff_t>(r.left) * step;
      uint8_t *row = out->Row(y);
      for (int x = 0; x < w; ++x, in += step) row[x] = ddi::HalftoneGray(RGB(in[2], in[1], in[0]));
    }
    return out;
  }
  // What remains is 1-bit and 4-bit sources on a gray device, 16-bit and masked 32-bit sources,
  // and everything on a colour device. |work| holds one unpacked row and is reused for the next.
  std::vector<uint8_t> work(static_cast<size_t>(w) * gdi::WorkBytes(source.bitsPerPixel));
  for (int y = 0; y < h; ++y) {
    uint8_t *row = out->Row(y);
    auto put = [&](int x, COLORREF c) {
      if (gray) {
        row[x] = ddi::HalftoneGray(c);
      } else {
        row[4 * x] = GetBValue(c);
        row[4 * x + 1] = GetGValue(c);
        row[4 * x + 2] = GetRValue(c);
        // The top byte stays zero, like that of the 0x00RRGGBB key value that Blit builds for
        // transparent blits.
        row[4 * x + 3] = 0;
      }
    };
    if (source.bitsPerPixel <= 8) {
      gdi::UnpackRow(source, r.top + y, r.left, w, work.data());
      for (int x = 0; x < w; ++x) {
        // A set 1-bit pixel counts as index 1 whatever non-zero value the unpacked byte has, so it
        // cannot run past the two-entry table.
        uint32_t index = source.bitsPerPixel == 1 ? (work[x] ? 1u : 0u) : work[x];
        put(x, index < table.size() ? table[index] : 0);
      }
    } else if (source.bitsPerPixel == 24 || plain32) {
      const uint8_t *in = source.Row(r.top + y) + static_cast<ptrdiff_t>(r.left) * (source.bitsPerPixel / 8);
      int step = source.bitsPerPixel / 8;
      for (int x = 0; x < w; ++x, in += step) put(x, RGB(in[2], in[1], in[0]));
    } else {
      // Formats with colour masks or 16 bits are decoded pixel by pixel, which is slower but
      // leaves the layout to the surface's own description.
      for (int x = 0; x < w; ++x) put(x, gdi::PixelToColor(source, gdi::ReadPixel(source, r.left + x, r.top + y)));
    }
  }
  return out;
}

HDEV DeviceOf(SURFOBJ *so) { return so ? so->hdev : nullptr; }

// A ROP4 holds one ROP3 for set mask bits in its low byte and one for clear bits in its high byte.
// Using the same code in both, such as 0xCC giving 0xCCCC, makes the result independent of a mask,
// so none has to be passed.
ROP4 Rop4Of(uint8_t rop) { return static_cast<ROP4>(rop) | (static_cast<ROP4>(rop) << 8); }

}  // namespace

void PageRecorder::Add(RecordedOperation op) {
  // Operations play back in the order they were added, so later drawing covers earlier drawing as
  // it did on the DC.
  std::lock_guard guard(lock_);
  ops_.push_back(std::move(op));
}

std::vector<RecordedOperation> PageRecorder::Take() {
  std::lock_guard guard(lock_);
  std::vector<RecordedOperation> ops;
  // The swap empties the list under the lock, and the caller can then play the operations without
  // holding it.
  ops.swap(ops_);
  return ops;
}

// Recording resolves everything that depends on the caller's surfaces, and the lambda added at the
// end does what depends on the band. A true result means the blit was recorded or had nothing to
// draw; false means it could not be recorded.
bool PageRecorder::Blit(const gdi::DeviceBlitParams &p, const gdi::DrawColors &colors, POINT brushOrigin,
                        const gdi::Region &dcClip) {
  gdi::Region clip = dcClip.Intersect(p.destRect);
  if (clip.IsEmpty()) return true;
  uint8_t rop = p.rop;
  std::shared_ptr<gdi::Surface> source;
  RECT sourceRect = p.sourceRect;
  RECT destRect = p.destRect;
  bool mirrorX = p.mirrorX, mirrorY = p.mirrorY;
  // For an operation such as PATCOPY that ignores the source, |source| stays null and playback
  // passes no source surface or point.
  if (gdi::Rop3UsesSource(rop)) {
    if (!p.source) return false;
    int dw = destRect.right - destRect.left, dh = destRect.bottom - destRect.top;
    int sw = sourceRect.right - sourceRect.left, sh = sourceRect.bottom - sourceRect.top;
    // A mirrored blit counts as stretched even at equal sizes, because a plain bit blit cannot
    // reverse the pixels.
    bool stretched = dw != sw || dh != sh || mirrorX || mirrorY;
    if (stretched && (rop != 0xCC || p.colorKey || !(hooks_ & HOOK_STRETCHBLT))) {
      // A stretched blit with another operation (or without a stretch hook): the source is
      // stretched here first, then drawn one to one, as only SRCCOPY stretches in the hooks.
      auto whole = DeviceSource(*p.source, p.colors, gray_, &sourceRect);
      if (!whole) return true;
      auto fitted = std::make_shared<gdi::Surface>();
      if (!gdi::AllocateSurface(fitted.get(), dw, dh, whole->bitsPerPixel)) return false;
      fitted->palette = whole->palette;
      // Destination pixels that the stretch does not write, for example where the source rectangle
      // extends past the copied part, keep the value 0xFF in every byte.
      std::memset(fitted->bits, 0xFF, static_cast<size_t>(fitted->stride) * fitted->height);
      gdi::BlitRequest stretch;
      stretch.dest = fitted.get();
      stretch.destRect = RECT{0, 0, dw, dh};
      stretch.source = whole.get();
      // DeviceSource has already rewritten sourceRect to be relative to |whole|, so it must be
      // read after that call.
      stretch.sourceRect = sourceRect;
      stretch.mirrorX = mirrorX;
      stretch.mirrorY = mirrorY;
      stretch.stretchMode = p.stretchMode;
      if (!gdi::RasterBlit(stretch)) return false;
      source = fitted;
      // The fitted copy has the destination's size and is already mirrored. Resetting the
      // rectangle and the mirror flags keeps playback from stretching or mirroring it again.
      sourceRect = RECT{0, 0, dw, dh};
      mirrorX = mirrorY = false;
    } else {
      // Only the part of the source the blit reaches is kept; a one-to-one blit cuts the
      // destination to match.
      RECT reached = sourceRect;
      source = DeviceSource(*p.source, p.colors, gray_, &reached);
      if (!source) return true;
      if (!stretched) {
        // Worked example in x: source rect -10 to 90, source 60 wide, destination 0 to 100. The
        // left edge moves to 10, reached.left becomes 0, the right edge becomes 10 + 60 - 0 = 70
        // and reached.right 60. The destination edge must move before reached.left is clamped, or
        // the offset would be lost.
        destRect.left += reached.left < 0 ? -reached.left : 0;
        destRect.top += reached.top < 0 ? -reached.top : 0;
        reached.left = std::max<LONG>(reached.left, 0);
        reached.top = std::max<LONG>(reached.top, 0);
        destRect.right = destRect.left + std::min<LONG>(reached.right, source->width) - reached.left;
        destRect.bottom = destRect.top + std::min<LONG>(reached.bottom, source->height) - reached.top;
        reached.right = reached.left + (destRect.right - destRect.left);
        reached.bottom = reached.top + (destRect.bottom - destRect.top);
        // The clip was made from the uncut destination, so it is narrowed again and the blit is
        // dropped if nothing visible remains.
        clip = clip.Intersect(destRect);
        if (clip.IsEmpty()) return true;
      }
      // A stretched blit keeps its rectangle uncut here, because trimming one side alone would
      // change the scale.
      sourceRect = reached;
    }
  }
  std::optional<gdi::BrushSpec> brush;
  // The brush is copied because p.brush is a pointer of the caller's, while the operation runs
  // later. The plain values below are copied out of |p| for the same purpose, so the lambda does
  // not capture |p| and its pointers.
  if (gdi::Rop3UsesPattern(rop) && p.brush) brush = *p.brush;
  bool colorKey = p.colorKey;
  COLORREF key = p.keyColor;
  bool gray = gray_;
  ULONG stretchMode = static_cast<ULONG>(p.stretchMode);
  Add([=](const PlayTarget &t, const Pdev::Band &band) -> bool {
    gdi::Region bandClip = BandClip(clip, band);
    // A band that the blit does not touch counts as success, and this check comes before any
    // engine object is created.
    if (bandClip.IsEmpty()) return true;
    CallObjects objects;
    objects.clip = ddi::CreateRegionClip(bandClip);
    if (!objects.clip) return false;
    if (source && !objects.WrapSource(*source, DeviceOf(t.so), gray)) return false;
    RECTL dest = Shifted(destRect, band);
    // The pattern origin moves with the band so that the pattern continues across band edges. With
    // a page origin of 0 and a band starting at row 1004 it becomes -1004, and band row 0 uses row
    // 4 of an 8-row pattern, the same as page row 1004.
    POINTL brushOrg{brushOrigin.x - band.origin.x, brushOrigin.y - band.origin.y};
    if (brush) {
      objects.brush = ddi::CreateBrush(*brush, colors, t.so);
      if (!objects.brush) return false;
    }
    if (colorKey) {
      // The source and destination sizes match here, as recording has already fitted a stretched
      // blit with a colour key. On a colour device the key swaps red and blue: pure red is
      // 0x000000FF as a COLORREF and 0x00FF0000 as a pixel value.
      RECTL src{sourceRect.left, sourceRect.top, sourceRect.right, sourceRect.bottom};
      // The key as a raw value of the recorded source: a gray, or 32-bit 0x00RRGGBB.
      ULONG keyValue = gray ? ddi::HalftoneGray(key) : RGB(GetBValue(key), GetGValue(key), GetRValue(key));
      // Both paths take the same arguments. Hooked answers null when the surface did not ask for
      // this call, and the engine then draws on the same surface.
      auto hook = t.Hooked<PFN_DrvTransparentBlt>(HOOK_TRANSPARENTBLT, INDEX_DrvTransparentBlt);
      return hook ? hook(t.so, objects.sourceSo, objects.clip, objects.Xlate(), &dest, &src, keyValue, 0)
                  : EngTransparentBlt(t.so, objects.sourceSo, objects.clip, objects.Xlate(), &dest, &src, keyValue, 0);
    }
    // Tested again on the final rectangles, since a source fitted during recording is now one to
    // one.
    bool stretched = source && (sourceRect.right - sourceRect.left != destRect.right - destRect.left ||
                                sourceRect.bottom - sourceRect.top != destRect.bottom - destRect.top || mirrorX || mirrorY);
    if (stretched) {
      RECTL src{sourceRect.left, sourceRect.top, sourceRect.right, sourceRect.bottom};
      // Mirroring is expressed by reversed destination edges: 10 to 50 becomes 50 to 10. The
      // source rectangle stays in normal order.
      if (mirrorX) std::swap(dest.left, dest.right);
      if (mirrorY) std::swap(dest.top, dest.bottom);
      auto hook = t.Hooked<PFN_DrvStretchBlt>(HOOK_STRETCHBLT, INDEX_DrvStretchBlt);
      // No raster operation is passed, as this branch is reached with SRCCOPY alone; stretched
      // blits with another operation were fitted while recording.
      return hook ? hook(t.so, objects.sourceSo, nullptr, objects.clip, objects.Xlate(), nullptr, nullptr, &dest, &src,
                         nullptr, stretchMode)
                  : EngStretchBlt(t.so, objects.sourceSo, nullptr, objects.clip, objects.Xlate(), nullptr, nullptr, &dest,
                                  &src, nullptr, stretchMode);
    }
    POINTL srcOrg{sourceRect.left, sourceRect.top};
    auto hook = t.Hooked<PFN_DrvBitBlt>(HOOK_BITBLT, INDEX_DrvBitBlt);
    // The source point and brush origin are passed just when there is a source or a brush to go
    // with them.
    POINTL *pSrc = source ? &srcOrg : nullptr;
    POINTL *pOrg = objects.brush ? &brushOrg : nullptr;
    return hook ? hook(t.so, objects.sourceSo, nullptr, objects.clip, objects.Xlate(), &dest, pSrc, nullptr,
                       objects.brush, pOrg, Rop4Of(rop))
                : EngBitBlt(t.so, objects.sourceSo, nullptr, objects.clip, objects.Xlate(), &dest, pSrc, nullptr,
                            objects.brush, pOrg, Rop4Of(rop));
  });
  return true;
}

bool PageRecorder::Paint(const gdi::Region &area, const gdi::BrushSpec &brushSpec, const gdi::DrawColors &colors,
                         POINT brushOrigin, uint8_t rop) {
  // An empty area is a success and records nothing.
  if (area.IsEmpty()) return true;
  std::optional<gdi::BrushSpec> brush;
  // Operations such as BLACKNESS and WHITENESS do not read the pattern, so they are recorded
  // without a brush and play with a null one.
  if (gdi::Rop3UsesPattern(rop)) brush = brushSpec;
  Add([=](const PlayTarget &t, const Pdev::Band &band) -> bool {
    gdi::Region bandArea = BandClip(area, band);
    if (bandArea.IsEmpty()) return true;
    CallObjects objects;
    objects.clip = ddi::CreateRegionClip(bandArea);
    if (!objects.clip) return false;
    if (brush) {
      objects.brush = ddi::CreateBrush(*brush, colors, t.so);
      if (!objects.brush) return false;
    }
    // The destination is the bounding box of what falls in this band. For an area made of separate
    // pieces the box also covers the gaps, and the clip object keeps those untouched.
    RECT b = bandArea.Bounds();
    RECTL dest{b.left, b.top, b.right, b.bottom};
    POINTL brushOrg{brushOrigin.x - band.origin.x, brushOrigin.y - band.origin.y};
    POINTL *pOrg = objects.brush ? &brushOrg : nullptr;
    auto hook = t.Hooked<PFN_DrvBitBlt>(HOOK_BITBLT, INDEX_DrvBitBlt);
    return hook ? hook(t.so, nullptr, nullptr, objects.clip, nullptr, &dest, nullptr, nullptr, objects.brush, pOrg, Rop4Of(rop))
                : EngBitBlt(t.so, nullptr, nullptr, objects.clip, nullptr, &dest, nullptr, nullptr, objects.brush, pOrg,
                            Rop4Of(rop));
  });
  return true;
}

bool PageRecorder::AlphaBlend(const RECT &destRect, const gdi::Surface &sourcePixels, const RECT &sourceRectIn,
                              BLENDFUNCTION blend, const gdi::Region &dcClip) {
  gdi::Region clip = dcClip.Intersect(destRect);
  if (clip.IsEmpty()) return true;
  // Alpha needs the source's own 32-bit pixels; on a gray device their colours become gray.
  RECT sourceRect = sourceRectIn;
  // As in DeviceSource, the copy holds just the pixels inside the source, and a rectangle wholly
  // outside it draws nothing and succeeds.
  RECT r{std::max<LONG>(sourceRect.left, 0), std::max<LONG>(sourceRect.top, 0),
         std::min<LONG>(sourceRect.right, sourcePixels.width), std::min<LONG>(sourceRect.bottom, sourcePixels.height)};
  if (r.left >= r.right || r.top >= r.bottom) return true;
  auto source = std::make_shared<gdi::Surface>();
  if (!gdi::AllocateSurface(source.get(), r.right - r.left, r.bottom - r.top, 32)) return false;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      uint32_t raw = gdi::ReadPixel(sourcePixels, x, y);
      COLORREF c = gdi::PixelToColor(sourcePixels, raw);
      // A source of another depth has no alpha byte to read, so zero is stored.
      uint8_t alpha = sourcePixels.bitsPerPixel == 32 ? static_cast<uint8_t>(raw >> 24) : 0;
      uint8_t *px = source->Row(y - r.top) + 4 * (x - r.left);
      if (gray_) {
        // The gray goes into all three colour bytes, so the copy stays 32-bit and keeps room for
        // the alpha beside it.
        px[0] = px[1] = px[2] = ddi::HalftoneGray(c);
      } else {
        px[0] = GetBValue(c);
        px[1] = GetGValue(c);
        px[2] = GetRValue(c);
      }
      px[3] = alpha;
    }
  // Moved to the copy's coordinates but not cut: x 4 to 20 in a source 10 wide gives a 6-wide copy
  // and a rectangle of 0 to 16. The ratio to destRect, and so the scale, is unchanged.
  sourceRect = RECT{sourceRect.left - r.left, sourceRect.top - r.top, sourceRect.right - r.left, sourceRect.bottom - r.top};
  bool gray = gray_;
  Add([=](const PlayTarget &t, const Pdev::Band &band) -> bool {
    gdi::Region bandClip = BandClip(clip, band);
    if (bandClip.IsEmpty()) return true;
    CallObjects objects;
    objects.clip = ddi::CreateRegionClip(bandClip);
    if (!objects.clip || !objects.WrapSource(*source, DeviceOf(t.so), gray)) return false;
    RECTL dest = Shifted(destRect, band);
    RECTL src{sourceRect.left, sourceRect.top, sourceRect.right, sourceRect.bottom};
    // The BLENDOBJ lives on the stack and is valid for the duration of the call; |blend| itself
    // was captured by value.
    BLENDOBJ blendObj{blend};
    auto hook = t.Hooked<PFN_DrvAlphaBlend>(HOOK_ALPHABLEND, INDEX_DrvAlphaBlend);
    return hook ? hook(t.so, objects.sourceSo, objects.clip, objects.Xlate(), &dest, &src, &blendObj)
                : EngAlphaBlend(t.so, objects.sourceSo, objects.clip, objects.Xlate(), &dest, &src, &blendObj);
  });
  return true;
}

// Text reaches the printer as one glyph bitmap per string: the pixels of coverage >= 128 (a
// printer's text is not blended with the page), drawn in the text colour by DrvTextOut.
void PageRecorder::BlendCoverage(const RECT &box, const uint8_t *coverage, int stride, COLORREF color,
                                 const gdi::Region &dcClip) {
  int w = box.right - box.left, h = box.bottom - box.top;
  if (w <= 0 || h <= 0 || !coverage) return;
  gdi::Region clip = dcClip.Intersect(box);
  if (clip.IsEmpty()) return;
  // Rows are padded to whole bytes: 10 pixels take 2 bytes.
  size_t rowBytes = (static_cast<size_t>(w) + 7) / 8;
  // The buffer is zeroed, so the loop just has to set bits. It is held by a shared_ptr, so copies
  // of the operation share one bitmap.
  auto glyph = std::make_shared<std::vector<uint8_t>>(offsetof(GLYPHBITS, aj) + rowBytes * h + 4, 0);
  auto *bits = reinterpret_cast<GLYPHBITS *>(glyph->data());
  // With a zero origin the glyph's top left pixel falls exactly on the position given in GLYPHPOS.
  bits->ptlOrigin = POINTL{0, 0};
  bits->sizlBitmap = SIZEL{w, h};
  bool any = false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (coverage[static_cast<size_t>(y) * stride + x] >= 128) {
        // The leftmost pixel is the highest bit of a byte: x = 10 sets 0x20 in the second byte of
        // the row.
        bits->aj[y * rowBytes + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
        any = true;
      }
  // Text whose coverage stays below the threshold everywhere, such as a string of spaces, adds no
  // operation.
  if (!any) return;
  gdi::BrushSpec spec;
  spec.color = color;
  // Read while recording, so the choice between a glyph and a mask is fixed for the operation in
  // every band.
  bool textHooked = (hooks_ & HOOK_TEXTOUT) != 0;
  Add([=](const PlayTarget &t, const Pdev::Band &band) -> bool {
    gdi::Region bandClip = BandClip(clip, band);
    if (bandClip.IsEmpty()) return true;
    CallObjects objects;
    objects.clip = ddi::CreateRegionClip(bandClip);
    // The text colour is already in |spec|, so default DC colours are enough for this brush.
    objects.brush = ddi::CreateBrush(spec, gdi::DrawColors{}, t.so);
    if (!objects.clip || !objects.brush) return false;
    if (!textHooked) {
      // The glyph bits as the mask of a ROP4: the brush where a bit is set, the page elsewhere.
      HBITMAP mask = EngCreateBitmap(SIZEL{w, h}, static_cast<LONG>(rowBytes), BMF_1BPP, BMF_TOPDOWN,
                                     reinterpret_cast<GLYPHBITS *>(glyph->data())->aj);
      SURFOBJ *maskSo = mask ? EngLockSurface(reinterpret_cast<HSURF>(mask)) : nullptr;
      RECTL dest = Shifted(box, band);
      POINTL maskOrg{0, 0};
      bool ok = false;
      if (maskSo) {
        auto hook = t.Hooked<PFN_DrvBitBlt>(HOOK_BITBLT, INDEX_DrvBitBlt);
        // In 0xAAF0 the low byte F0 copies the brush where a mask bit is set, and the high byte AA
        // leaves the destination as it is where the bit is clear.
        ok = hook ? hook(t.so, nullptr, maskSo, objects.clip, nullptr, &dest, nullptr, &maskOrg, objects.brush, &maskOrg, 0xAAF0)
                 : EngBitBlt(t.so, nullptr, maskSo, objects.clip, nullptr, &dest, nullptr, &maskOrg, objects.brush,
                             &maskOrg, 0xAAF0);
        EngUnlockSurface(maskSo);
      }
      // The mask is not part of CallObjects, so it is unlocked and deleted here by hand, after the
      // draw and whether or not it succeeded.
      if (mask) EngDeleteSurface(reinterpret_cast<HSURF>(mask));
      return ok;
    }
    GLYPHDEF def;
    def.pgb = reinterpret_cast<GLYPHBITS *>(glyph->data());
    // The whole string is one glyph placed at the box's top left corner in band coordinates, which
    // may be negative when the text began in an earlier band.
    GLYPHPOS pos{0, &def, POINTL{box.left - band.origin.x, box.top - band.origin.y}};
    STROBJ str{};
    str.cGlyphs = 1;
    str.flAccel = SO_HORIZONTAL;
    str.rclBkGround = Shifted(box, band);
    // The position is supplied directly in the STROBJ. It and the other structures here are
    // locals, valid until the call returns.
    str.pgp = &pos;
    FONTOBJ font{};
    font.flFontType = FO_TYPE_TRUETYPE;
    font.sizLogResPpi = SIZE{static_cast<LONG>(t.pdev->gdiInfo().ulLogPixelsX), static_cast<LONG>(t.pdev->gdiInfo().ulLogPixelsY)};
    // R2_COPYPEN in both the foreground and background byte means the brush simply replaces the
    // page under the glyph's set bits.
    MIX mix = R2_COPYPEN | (R2_COPYPEN << 8);
    POINTL org{0, 0};
    auto hook = t.Hooked<PFN_DrvTextOut>(HOOK_TEXTOUT, INDEX_DrvTextOut);
    // The null opaque rectangle and null opaque brush mean that no background is painted behind
    // the text.
    return hook ? hook(t.so, &str, &font, objects.clip, nullptr, nullptr, objects.brush, nullptr, &org, mix)
                : EngTextOut(t.so, &str, &font, objects.clip, nullptr, nullptr, objects.brush, nullptr, &org, mix);
  });
}

}  // namespace winddi
