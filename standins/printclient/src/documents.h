// Documents the client prints: PDF files (pages rasterised by Poppler) and image files (PNG, BMP,
// TIFF; one page per image), each page as a gray or colour raster ready for a DIB.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "layout.h"

namespace printclient {

// A top-down raster: 8-bit gray or 24-bit BGR, rows padded to 4 bytes as DIB rows are.
struct Raster {
  int width = 0, height = 0;
  int channels = 1;  // 1 gray, 3 BGR
  int stride = 0;
  const unsigned char *data = nullptr;
  std::shared_ptr<void> owner;  // keeps |data| alive
};

class Document {
 public:
  virtual ~Document() = default;
  virtual int PageCount() const = 0;
  virtual SourcePage PageSize(int index) const = 0;
  // PDF pages keep their size; images without a resolution fill the printable area.
  virtual Fit PageFit(int index) const = 0;
  // Rasterises a page at about (dpiX, dpiY); images come at their own size, which the DC stretches.
  [[nodiscard]] virtual bool Render(int index, double dpiX, double dpiY, Raster *out, std::string *error) = 0;
  // Only |slice| of the page rasterised at (dpiX, dpiY), in that raster's pixels; false for a
  // document that has only whole pages (images: the DC crops them).
  virtual bool RendersSlices(int index) const { return false; }
  [[nodiscard]] virtual bool RenderSlice(int index, double dpiX, double dpiY, const Area &slice, Raster *out,
                                         std::string *error) {
    return Render(index, dpiX, dpiY, out, error);
  }
};

// Opens a PDF or an image file by its contents; null with the reason in |error| for anything else.
std::unique_ptr<Document> OpenDocument(const std::string &path, std::string *error);
// Several files as one document, their pages in order.
std::unique_ptr<Document> OpenDocuments(const std::vector<std::string> &paths, std::string *error);

// Limits on what a file may ask for, so a hostile header cannot exhaust memory.
constexpr long long kMaxImagePixels = 400LL * 1000 * 1000;
constexpr int kMaxImageSide = 100000;

}  // namespace printclient
