// PDF pages through Poppler: page sizes from the crop box (turned by /Rotate), gray rasters.
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>
#include <mutex>

#include "image_document.h"

namespace printclient {

namespace {

// Turns a PDF file into pages for the print loop. OpenPdf loads the file, refuses what cannot be
// printed and hands the open document to a PdfDocument, which creates its page objects once and
// shares one renderer among them. PageSize gives the inches from which the caller works out a
// resolution; Render and RenderSlice then make the raster at that resolution. Failures come back
// as text in *error.
void QuietPoppler(const std::string &, void *) {}

class PdfDocument final : public Document {
 public:
  explicit PdfDocument(std::unique_ptr<poppler::document> doc) : doc_(std::move(doc)) {
    const int n = doc_->pages();
    // create_page may return null for a damaged page. The null is kept so that indices still match
    // page numbers, and PageSize and RenderSlice both test for it.
    for (int i = 0; i < n; ++i) pages_.emplace_back(doc_->create_page(i));
    renderer_.set_image_format(poppler::image::format_gray8);
    renderer_.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer_.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  }
  int PageCount() const override { return int(pages_.size()); }
  SourcePage PageSize(int index) const override {
    const poppler::page *p = pages_[size_t(index)].get();
    if (!p) return {};
    const poppler::rectf box = p->page_rect(poppler::crop_box);
    // The crop box itself is not turned, so the sides swap for a quarter turn: 612 x 792 points
    // under /Rotate 90 gives 11 x 8.5 inches.
    const bool turned = p->orientation() == poppler::page::landscape || p->orientation() == poppler::page::seascape;
    const double w = box.width() / 72.0, h = box.height() / 72.0;
    return turned ? SourcePage{h, w} : SourcePage{w, h};
  }
  Fit PageFit(int) const override { return Fit::Shrink; }
  bool Render(int index, double dpiX, double dpiY, Raster *out, std::string *error) override {
    // Poppler reads -1 in all four values as the whole page.
    return RenderSlice(index, dpiX, dpiY, Area{-1, -1, -1, -1}, out, error);
  }
  bool RendersSlices(int) const override { return true; }
  bool RenderSlice(int index, double dpiX, double dpiY, const Area &slice, Raster *out, std::string *error) override {
    const poppler::page *p = pages_[size_t(index)].get();
    if (!p) return *error = "page " + std::to_string(index + 1) + " cannot be read", false;
    // A slice is bounded by its own size, a whole page by its inches times the resolution. Testing
    // first avoids asking Poppler for a huge bitmap.
    if (slice.width > kMaxImageSide || slice.height > kMaxImageSide ||
        (slice.width < 0 && (PageSize(index).widthIn * dpiX > kMaxImageSide || PageSize(index).heightIn * dpiY > kMaxImageSide)))
      return *error = "page " + std::to_string(index + 1) + " is too large to rasterise", false;
    auto image = std::make_shared<poppler::image>(
        renderer_.render_page(p, dpiX, dpiY, slice.x, slice.y, slice.width, slice.height));
    if (!image->is_valid() || image->width() <= 0 || image->height() <= 0)
      return *error = "page " + std::to_string(index + 1) + " does not rasterise", false;
    out->width = image->width();
    out->height = image->height();
    out->channels = 1;
    out->stride = image->bytes_per_row();
    out->data = reinterpret_cast<const unsigned char *>(image->const_data());
    if (out->stride % 4) {
      // DIB rows are padded to 4 bytes.
      unsigned char *pixels = nullptr;
      Raster copy;
      if (!AllocateRaster(out->width, out->height, 1, &copy, &pixels)) return *error = "page too large", false;
      for (int y = 0; y < out->height; ++y)
        std::copy_n(out->data + size_t(y) * out->stride, out->width, pixels + size_t(y) * copy.stride);
      *out = std::move(copy);
      return true;
    }
    // out->data points into this image's buffer, so the raster must own the image. Moving the
    // shared pointer leaves the pixels where they are.
    out->owner = std::move(image);
    return true;
  }

 private:
  // Declared before pages_, so it is destroyed after the pages that refer to it.
  std::unique_ptr<poppler::document> doc_;
  std::vector<std::unique_ptr<poppler::page>> pages_;
  poppler::page_renderer renderer_;
};

}  // namespace

std::unique_ptr<Document> OpenPdf(const std::string &path, std::string *error) {
  static std::once_flag quiet;
  std::call_once(quiet, [] { poppler::set_debug_error_function(QuietPoppler, nullptr); });
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path));
  if (!doc) return *error = "bad PDF file", nullptr;
  if (doc->is_locked()) return *error = "the PDF file is encrypted", nullptr;
  if (doc->pages() <= 0) return *error = "the PDF file has no pages", nullptr;
  return std::make_unique<PdfDocument>(std::move(doc));
}

}  // namespace printclient
