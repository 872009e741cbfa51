// PDF 1.4 with one object per page and content stream, an exact cross-reference table.
#include "pdf_writer.h"

#include <cstdio>

namespace printclient {

namespace {

// Builds PDF files in memory and writes them to disk. MakePdf first collects the object bodies,
// whose position in the vector fixes their number, then joins them while noting the byte offsets
// that the cross-reference table needs. TextPages supplies filler pages for it, and WriteFile
// stores the finished bytes. Num and Escape put numbers and text into PDF syntax.
std::string Num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3f", v);
  return b;
}

std::string Escape(const std::string &s) {
  std::string out;
  for (char c : s) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c >= 32 && c < 127 ? c : '?';
  }
  return out;
}

const char *const kWords[] = {"laser", "page",  "toner",  "paper", "drum",   "sheet", "printer", "scanner",
                              "tray",  "feed",  "duplex", "image", "stream", "dot",   "raster",  "line",
                              "copy",  "print", "the",    "a",     "of",     "and",   "to",      "in",
                              "with",  "for",   "each",   "black", "white",  "gray",  "density", "resolution"};

}  // namespace

std::string MakePdf(const std::vector<PdfPage> &pages) {
  std::vector<std::string> objects;  // bodies of objects 1..n
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  // Objects 1 to 3 are the catalog, page tree and font. Page i is object 4 + 2i and its content 5
  // + 2i, so the pushes below must keep this order.
  for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  for (size_t i = 0; i < pages.size(); ++i) {
    const PdfPage &p = pages[i];
    std::string content;
    for (const PdfRect &r : p.rects)
      content += Num(r.gray) + " g " + Num(r.x) + " " + Num(r.y) + " " + Num(r.w) + " " + Num(r.h) + " re f\n";
    // Sets the fill back to black, or the text would take the gray of the last rectangle.
    if (!p.texts.empty()) content += "0 g\n";
    for (const PdfText &t : p.texts)
      content += "BT /F1 " + Num(t.size) + " Tf " + Num(t.x) + " " + Num(t.y) + " Td (" + Escape(t.text) + ") Tj ET\n";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + Num(p.width) + " " + Num(p.height) +
                      "] /Rotate " + std::to_string(p.rotate) + " /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                      std::to_string(5 + 2 * i) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
  }
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended, so it points at the object's number.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t at : offsets) {
    char line[24];
    // Cross-reference entries must be exactly 20 bytes, hence the space before the newline.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

std::vector<PdfPage> TextPages(int count) {
  std::vector<PdfPage> pages(size_t(count > 0 ? count : 0));
  // A fixed seed gives the same text on every run.
  unsigned seed = 7;
  for (int n = 0; n < count; ++n) {
    PdfPage &p = pages[size_t(n)];
    // The heading stays at index 0 with the body lines after it; make_sample erases lines by these
    // indices.
    p.texts.push_back({72, 770, 18, "Chapter " + std::to_string(n + 1) + ": printing a page"});
    // Gives 49 lines, the last at y = 92.
    for (double y = 740; y > 80; y -= 13.5) {
      std::string line;
      while (line.size() < 88) {
        seed = seed * 1103515245u + 12345u;
        line += kWords[(seed >> 16) % (sizeof kWords / sizeof *kWords)];
        line += ' ';
      }
      p.texts.push_back({72, y, 10.5, line});
    }
    p.texts.push_back({290, 40, 9, std::to_string(n + 1)});
  }
  return pages;
}

bool WriteFile(const std::string &path, const std::string &data) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // fclose runs even after a short write, and its result catches data that fails only when
  // flushed.
  return std::fclose(f) == 0 && ok;
}

}  // namespace printclient
