// A small PDF writer for sample documents and test pages: filled rectangles and Helvetica text.
#pragma once

#include <string>
#include <vector>

namespace printclient {

struct PdfRect {
  double x, y, w, h;  // points from the page's lower left corner
  double gray;        // 0 black .. 1 white
};

struct PdfText {
  double x, y, size;
  std::string text;  // printable ASCII
};

struct PdfPage {
  double width = 595.276, height = 841.89;  // A4
  int rotate = 0;
  std::vector<PdfRect> rects;
  std::vector<PdfText> texts;
};

std::string MakePdf(const std::vector<PdfPage> &pages);
// |count| A4 pages of running text, a heading and page number on each.
std::vector<PdfPage> TextPages(int count);
bool WriteFile(const std::string &path, const std::string &data);

}  // namespace printclient
