// DrawText internals: prefix handling, line breaking and ellipses over a text-measuring function.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "windows.h"

namespace user32::drawtext {

// Fills |cumulative|[i] with the extent of the first i + 1 units of |s| (|n| entries).
using MeasureFn = std::function<void(const WCHAR *s, int n, int *cumulative)>;

struct Options {
  UINT format = 0;
  int width = 0;     // of the formatting rectangle
  int tabWidth = 0;  // pixels between tab stops (DT_EXPANDTABS)
};

struct Line {
  std::u16string text;  // as drawn (ellipsis applied)
  int width = 0;
  int prefix = -1;       // index in |text| of the underlined character, -1 for none
  size_t sourceEnd = 0;  // units of the prefix-processed text consumed through this line
};

// '&' marks the next character (underlined); "&&" is a literal '&'. Returns the text without the
// marks and the indexes of the marked characters; a line underlines its last one, as Windows does.
std::u16string StripPrefixes(std::u16string_view text, std::vector<int> *marked);

// Extents of a line with tabs expanded from its start when |o| asks for it.
std::vector<int> LineExtents(const std::u16string &s, const Options &o, const MeasureFn &measure);

// Splits |text| (prefixes already stripped, |marked| their indexes) into the lines DrawText shows:
// hard breaks unless DT_SINGLELINE, word breaks with DT_WORDBREAK, ellipses.
std::vector<Line> BreakLines(const std::u16string &text, const std::vector<int> &marked, const Options &o,
                             const MeasureFn &measure);

// DT_EDITCONTROL: only the |visible| lines that fit whole are kept; with an end or word ellipsis
// the last of them ends in one when text was left out.
void KeepWholeLines(std::vector<Line> *lines, size_t visible, const Options &o, const MeasureFn &measure);

}  // namespace user32::drawtext
