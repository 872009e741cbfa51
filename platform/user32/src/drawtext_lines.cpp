// DrawText line layout: prefixes, hard and word breaks, tab expansion, end/word/path ellipses.
#include <algorithm>

#include "drawtext_private.h"

namespace user32::drawtext {
namespace {

const std::u16string kEllipsis = u"...";

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t'; }

// Ideographs and kana may break on either side, as Windows breaks East Asian text.
bool IsWideBreakable(char16_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

int Width(const std::u16string &s, const Options &o, const MeasureFn &measure) {
  if (s.empty()) return 0;
  return LineExtents(s, o, measure).back();
}

// Units of |ext| (cumulative extents) that fit in |room|.
size_t Fitting(const std::vector<int> &ext, int room) {
  size_t k = 0;
  while (k < ext.size() && ext[k] <= room) ++k;
  return k;
}

void Ellipsize(Line *line, const Options &o, const MeasureFn &measure) {
  const UINT f = o.format;
  if (line->width <= o.width) return;
  const int ellipsisWidth = Width(kEllipsis, o, measure);
  std::u16string &s = line->text;
  if (f & DT_PATH_ELLIPSIS) {
    size_t slash = s.find_last_of(u"\\/");
    if (slash != std::u16string::npos && slash > 0) {
      std::u16string tail = s.substr(slash);
      std::u16string head = s.substr(0, slash);
      int tailWidth = Width(tail, o, measure);
      std::vector<int> ext = LineExtents(head, o, measure);
      size_t keep = Fitting(ext, o.width - tailWidth - ellipsisWidth);
      s = head.substr(0, keep) + kEllipsis + tail;
      if (line->prefix >= static_cast<int>(keep)) line->prefix = -1;
      line->width = Width(s, o, measure);
      if (line->width <= o.width) return;
      // Even the last part is too wide: cut it at its end.
      s = kEllipsis + tail;
      line->prefix = -1;
      line->width = Width(s, o, measure);
      if (line->width <= o.width) return;
    }
  }
  std::vector<int> ext = LineExtents(s, o, measure);
  size_t keep = Fitting(ext, o.width - ellipsisWidth);
  if (f & DT_WORD_ELLIPSIS) {
    size_t word = keep;
    while (word > 0 && !IsSpace(s[word]) && !IsSpace(s[word - 1])) --word;
    if (word > 0) keep = word;
  }
  while (keep > 0 && IsSpace(s[keep - 1])) --keep;
  s = s.substr(0, keep) + kEllipsis;
  if (line->prefix >= static_cast<int>(keep)) line->prefix = -1;
  line->width = Width(s, o, measure);
}

}  // namespace

void KeepWholeLines(std::vector<Line> *lines, size_t visible, const Options &o, const MeasureFn &measure) {
  if (lines->size() <= visible) return;
  lines->resize(std::max<size_t>(visible, 1));
  if (!(o.format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS))) return;
  Line &last = lines->back();
  const int ellipsisWidth = Width(kEllipsis, o, measure);
  std::vector<int> ext = LineExtents(last.text, o, measure);
  size_t keep = Fitting(ext, o.width - ellipsisWidth);
  if (o.format & DT_WORD_ELLIPSIS) {
    size_t word = keep;
    while (word > 0 && word < last.text.size() && !IsSpace(last.text[word]) && !IsSpace(last.text[word - 1])) --word;
    if (word > 0) keep = word;
  }
  while (keep > 0 && IsSpace(last.text[keep - 1])) --keep;
  last.text = last.text.substr(0, keep) + kEllipsis;
  if (last.prefix >= static_cast<int>(keep)) last.prefix = -1;
  last.width = Width(last.text, o, measure);
}

std::u16string StripPrefixes(std::u16string_view text, std::vector<int> *marked) {
  std::u16string out;
  marked->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != u'&') marked->push_back(static_cast<int>(out.size()));
    } else if (text[i] == u'&') {
      continue;  // a lone '&' at the end shows nothing
    }
    out.push_back(text[i]);
  }
  return out;
}

std::vector<int> LineExtents(const std::u16string &s, const Options &o, const MeasureFn &measure) {
  std::vector<int> ext(s.size(), 0);
  if (s.empty()) return ext;
  if (!(o.format & DT_EXPANDTABS) || o.tabWidth <= 0 || s.find(u'\t') == std::u16string::npos) {
    measure(s.data(), static_cast<int>(s.size()), ext.data());
    return ext;
  }
  int x = 0;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == u'\t') {
      x = (x / o.tabWidth + 1) * o.tabWidth;
      ext[i++] = x;
      continue;
    }
    size_t j = s.find(u'\t', i);
    if (j == std::u16string::npos) j = s.size();
    measure(s.data() + i, static_cast<int>(j - i), ext.data() + i);
    for (size_t k = i; k < j; ++k) ext[k] += x;
    x = ext[j - 1];
    i = j;
  }
  return ext;
}

std::vector<Line> BreakLines(const std::u16string &text, const std::vector<int> &marked, const Options &o,
                             const MeasureFn &measure) {
  const UINT f = o.format;
  const bool single = (f & DT_SINGLELINE) != 0;
  const bool wrap = !single && (f & DT_WORDBREAK);
  const bool ellipsis = (f & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) != 0;
  std::vector<Line> lines;
  if (text.empty()) return lines;
  auto emit = [&](size_t start, size_t end, size_t consumed) {
    Line line;
    line.text = text.substr(start, end - start);
    line.prefix = -1;
    for (int m : marked) {
      if (m >= static_cast<int>(start) && m < static_cast<int>(end)) line.prefix = m - static_cast<int>(start);
    }
    line.width = Width(line.text, o, measure);
    line.sourceEnd = consumed;
    if (ellipsis) Ellipsize(&line, o, measure);
    lines.push_back(std::move(line));
  };

  size_t pos = 0;
  while (true) {
    // One paragraph: up to the next hard break.
    size_t end = text.size();
    if (!single) {
      size_t br = text.find_first_of(u"\r\n", pos);
      if (br != std::u16string::npos) end = br;
    }
    size_t next = end;
    if (next < text.size()) {
      next += (text[next] == u'\r' && next + 1 < text.size() && text[next + 1] == u'\n') ? 2 : 1;
    }
    size_t start = pos;
    while (wrap && start < end) {
      std::u16string rest = text.substr(start, end - start);
      std::vector<int> ext = LineExtents(rest, o, measure);
      if (ext.back() <= o.width) break;
      size_t fit = Fitting(ext, o.width);
      // The last break opportunity inside the part that fits.
      size_t cut = 0;
      for (size_t j = fit; j >= 1 && cut == 0; --j) {
        char16_t before = rest[j - 1], after = rest[j];
        bool wide = !(f & DT_NOFULLWIDTHCHARBREAK) && (IsWideBreakable(before) || IsWideBreakable(after));
        if (IsSpace(after) || IsSpace(before) || wide) cut = j;
      }
      size_t lineEnd, resume;
      if (cut > 0) {
        lineEnd = cut;
        while (lineEnd > 0 && IsSpace(rest[lineEnd - 1])) --lineEnd;
        resume = cut;
        while (resume < rest.size() && IsSpace(rest[resume])) ++resume;
        if (lineEnd == 0) {  // only spaces before the word: keep going after them
          start += resume;
          continue;
        }
      } else if (f & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) {
        // A word too long for a line is cut with an ellipsis, not broken.
        lineEnd = rest.size();
        for (size_t j = 0; j < rest.size(); ++j) {
          if (IsSpace(rest[j])) {
            lineEnd = j;
            break;
          }
        }
        resume = lineEnd;
        while (resume < rest.size() && IsSpace(rest[resume])) ++resume;
      } else {
        lineEnd = std::max<size_t>(fit, 1);  // break the word where it stops fitting
        resume = lineEnd;
      }
      emit(start, start + lineEnd, start + resume);
      start += resume;
      if (start >= end) break;
    }
    if (start < end || start == pos) {
      emit(start, end, next);
    } else {
      lines.back().sourceEnd = next;  // the word breaks used the whole paragraph
    }
    if (single || next >= text.size()) break;
    pos = next;
  }
  return lines;
}

}  // namespace user32::drawtext
