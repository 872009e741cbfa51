// make_sample OUT.pdf: writes the demo's sample document.
#include <cstdio>

#include "pdf_writer.h"

int main(int argc, char **argv) {
  if (argc != 2) return std::fprintf(stderr, "usage: make_sample OUT.pdf\n"), 1;
  using namespace printclient;
  std::vector<PdfPage> pages = TextPages(3);
  // A title block and a gray scale on the first page, so the demo's pages show solid ink and screening.
  pages[0].texts.erase(pages[0].texts.begin() + 1, pages[0].texts.begin() + 19);
  pages[0].rects.push_back({72, 640, 451, 100, 0.0});
  for (int i = 0; i < 10; ++i) pages[0].rects.push_back({72 + i * 45.1, 560, 45.1, 60, i / 10.0});
  pages[0].texts.push_back({72, 530, 14, "A sample document: solid black, ten gray levels and running text."});
  return WriteFile(argv[1], MakePdf(pages)) ? 0 : 1;
}
