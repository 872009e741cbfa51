// Line layout: UTF-16 to code points, bidi levels, fallback faces, shaping, visual order.
#include <algorithm>
#include <cmath>

#include "host_fribidi.h"
#include "text_private.h"

namespace gdi32::text {
namespace {

struct Run {
  size_t start = 0, length = 0;  // code points
  uint8_t level = 0;
  uint8_t face = 0;
};

// Characters that belong to the character before them (marks, joiners, selectors).
bool JoinsPrevious(uint32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0591 && c <= 0x05C7) || (c >= 0x0610 && c <= 0x061A) ||
         (c >= 0x064B && c <= 0x065F) || c == 0x0670 || (c >= 0x06D6 && c <= 0x06ED) || c == 0x200C ||
         c == 0x200D || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F);
}

int Px(long v26) { return static_cast<int>(std::lround(v26 / 64.0)); }

// Rule L2: from the highest level down to the lowest odd one, reverse every sequence of runs at
// that level or above.
void ReorderRuns(std::vector<Run> *runs) {
  uint8_t highest = 0, lowestOdd = 255;
  for (const Run &r : *runs) {
    highest = std::max(highest, r.level);
    if (r.level & 1) lowestOdd = std::min(lowestOdd, r.level);
  }
  if (lowestOdd == 255) return;
  for (int level = highest; level >= lowestOdd; --level) {
    for (size_t i = 0; i < runs->size();) {
      if ((*runs)[i].level < level) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < runs->size() && (*runs)[j].level >= level) ++j;
      std::reverse(runs->begin() + static_cast<ptrdiff_t>(i), runs->begin() + static_cast<ptrdiff_t>(j));
      i = j;
    }
  }
}

}  // namespace

TextLayout LayoutText(FontInstance &font, const WCHAR *text, size_t count, bool rtlReading, const int *dx) {
  TextLayout layout;
  layout.advances.assign(count, 0);
  if (count == 0 || !text) return layout;

  std::vector<uint32_t> cps;
  std::vector<size_t> unitOf;  // first UTF-16 unit of each code point, then |count|
  for (size_t i = 0; i < count; ++i) {
    uint32_t c = text[i];
    unitOf.push_back(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    cps.push_back(c);
  }
  unitOf.push_back(count);

  std::vector<uint8_t> levels;
  if (rtlReading || bidi::HasRightToLeft(cps)) {
    levels = bidi::ResolveLevels(cps, rtlReading);
  } else {
    levels.assign(cps.size(), 0);
  }
  std::vector<uint8_t> faces(cps.size(), 0);
  for (size_t i = 0; i < cps.size(); ++i) {
    FaceSlot *previous = i ? font.Face(faces[i - 1]) : nullptr;
    if (previous && JoinsPrevious(cps[i]) && previous->face->GlyphIndex(cps[i]) != 0) {
      faces[i] = faces[i - 1];
    } else {
      faces[i] = static_cast<uint8_t>(font.FaceFor(cps[i]));
    }
  }
  std::vector<Run> runs;
  for (size_t i = 0; i < cps.size(); ++i) {
    if (runs.empty() || runs.back().level != levels[i] || runs.back().face != faces[i]) {
      runs.push_back(Run{i, 0, levels[i], faces[i]});
    }
    ++runs.back().length;
  }

  // Shape each run; natural advances are summed per cluster (its first code point).
  struct Shaped {
    Run run;
    std::vector<hb::ShapedGlyph> glyphs;
    std::vector<int> advancePx;
  };
  std::vector<Shaped> shaped;
  std::vector<size_t> clusterOf(cps.size());
  std::vector<int> natural(cps.size(), 0);
  for (const Run &run : runs) {
    Shaped s{run, {}, {}};
    FaceSlot *slot = font.Face(run.face);
    if (slot) s.glyphs = slot->shaper->Shape(cps, run.start, run.length, run.level & 1);
    std::vector<size_t> starts;
    for (const auto &g : s.glyphs) {
      int adv = Px(g.xAdvance);
      if (adv > 0 && slot->syntheticBold) adv += slot->emboldenPx;
      s.advancePx.push_back(adv);
      if (g.cluster >= run.start && g.cluster < run.start + run.length) {
        natural[g.cluster] += adv;
        starts.push_back(g.cluster);
      }
    }
    std::sort(starts.begin(), starts.end());
    size_t current = run.start;
    for (size_t k = run.start, si = 0; k < run.start + run.length; ++k) {
      while (si < starts.size() && starts[si] <= k) current = starts[si++];
      clusterOf[k] = current;
    }
    shaped.push_back(std::move(s));
  }
  for (size_t k = 0; k < cps.size(); ++k) layout.advances[unitOf[k]] = natural[k];
  if (dx) std::copy(dx, dx + count, layout.advances.begin());

  // Visual order of the runs, then of the clusters in each run as the shaper gave them.
  std::vector<Run> order = runs;
  ReorderRuns(&order);
  int pen = 0;
  for (const Run &run : order) {
    const Shaped *s = nullptr;
    for (const Shaped &candidate : shaped) {
      if (candidate.run.start == run.start) s = &candidate;
    }
    if (!s) continue;
    for (size_t i = 0; i < s->glyphs.size();) {
      size_t cluster = s->glyphs[i].cluster;
      if (cluster >= cps.size()) cluster = run.start;
      size_t j = i;
      int within = 0;
      for (; j < s->glyphs.size() && s->glyphs[j].cluster == s->glyphs[i].cluster; ++j) {
        PlacedGlyph g;
        g.face = run.face;
        g.glyph = s->glyphs[j].glyph;
        g.x = pen + within;
        g.xOffset = Px(s->glyphs[j].xOffset);
        g.yOffset = Px(s->glyphs[j].yOffset);
        g.cluster = static_cast<int>(unitOf[cluster]);
        layout.glyphs.push_back(g);
        within += s->advancePx[j];
      }
      // The cluster spans its code points up to the next cluster's start.
      size_t end = cluster + 1;
      while (end < run.start + run.length && clusterOf[end] == cluster) ++end;
      int advance = 0;
      for (size_t u = unitOf[cluster]; u < unitOf[end]; ++u) advance += layout.advances[u];
      pen += advance;
      i = j;
    }
  }
  layout.width = pen;
  return layout;
}

}  // namespace gdi32::text
