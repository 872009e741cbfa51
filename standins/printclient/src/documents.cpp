// Opening documents by their first bytes; image pages; several files as one document.
#include "documents.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "image_document.h"

namespace printclient {

// Turns files into documents with numbered pages. OpenDocument picks a reader by the leading
// bytes, image readers get their pixel memory from AllocateRaster, and the resulting pages are
// wrapped in an ImageDocument. OpenDocuments chains several files through JoinedDocument, which
// forwards page calls to the document owning the page. Rasters share ownership of their pixels, so
// a copy handed out by Render stays valid on its own.
bool AllocateRaster(int width, int height, int channels, Raster *out, unsigned char **pixels) {
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return false;
  // The product is taken in 64 bits because 100000 * 100000 would overflow an int.
  if (static_cast<long long>(width) * height > kMaxImagePixels) return false;
  // Rounds up to a multiple of 4: 5 BGR pixels are 15 bytes and get a stride of 16.
  const int stride = (width * channels + 3) & ~3;
  // The memory starts zeroed, and a failed allocation yields null rather than an exception.
  auto buffer = std::shared_ptr<unsigned char[]>(new (std::nothrow) unsigned char[size_t(stride) * height]());
  if (!buffer) return false;
  out->width = width;
  out->height = height;
  out->channels = channels;
  out->stride = stride;
  out->data = buffer.get();
  *pixels = buffer.get();
  // Moved last, since the raw pointers above are read from it.
  out->owner = std::move(buffer);
  return true;
}

namespace {

class ImageDocument final : public Document {
 public:
  explicit ImageDocument(std::vector<ImagePage> pages) : pages_(std::move(pages)) {}
  int PageCount() const override { return int(pages_.size()); }
  SourcePage PageSize(int index) const override {
    const ImagePage &p = pages_[size_t(index)];
    // Without a resolution only the aspect ratio matters (the page fills the printable area).
    const double dx = p.dpiX > 0 ? p.dpiX : 100, dy = p.dpiY > 0 ? p.dpiY : dx;
    // Pixels over dots per inch give inches: 3000 pixels at 300 dpi are 10.
    return SourcePage{p.raster.width / dx, p.raster.height / dy};
  }
  Fit PageFit(int index) const override { return pages_[size_t(index)].dpiX > 0 ? Fit::Shrink : Fit::Fill; }
  // The requested resolution is ignored. Copying the raster shares its pixels instead of
  // duplicating them.
  bool Render(int index, double, double, Raster *out, std::string *) override {
    *out = pages_[size_t(index)].raster;
    return true;
  }

 private:
  std::vector<ImagePage> pages_;
};

class JoinedDocument final : public Document {
 public:
  void Add(std::unique_ptr<Document> doc) {
    // docs_.size() is read before the push below, so it is the new document's own position. After
    // files of 2 and 3 pages, page 3 maps to document 1, page 1.
    for (int i = 0; i < doc->PageCount(); ++i) index_.push_back({docs_.size(), i});
    docs_.push_back(std::move(doc));
  }
  int PageCount() const override { return int(index_.size()); }
  SourcePage PageSize(int i) const override { return At(i).first->PageSize(At(i).second); }
  Fit PageFit(int i) const override { return At(i).first->PageFit(At(i).second); }
  bool Render(int i, double dpiX, double dpiY, Raster *out, std::string *error) override {
    return At(i).first->Render(At(i).second, dpiX, dpiY, out, error);
  }
  // Must be forwarded, because the base class answers false and would hide a document's ability to
  // render slices.
  bool RendersSlices(int i) const override { return At(i).first->RendersSlices(At(i).second); }
  bool RenderSlice(int i, double dpiX, double dpiY, const Area &slice, Raster *out, std::string *error) override {
    return At(i).first->RenderSlice(At(i).second, dpiX, dpiY, slice, out, error);
  }

 private:
  // There is no range check: i must be from 0 to PageCount() - 1.
  std::pair<Document *, int> At(int i) const {
    const auto &e = index_[size_t(i)];
    return {docs_[e.first].get(), e.second};
  }
  std::vector<std::unique_ptr<Document>> docs_;
  std::vector<std::pair<size_t, int>> index_;
};

bool ReadWhole(const std::string &path, std::vector<unsigned char> *data) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data->insert(data->end(), buffer, buffer + n);
  // fread returns 0 both at the end and on an error; ferror tells them apart and must run before
  // the file is closed.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace

std::unique_ptr<Document> MakeImageDocument(std::vector<ImagePage> pages) {
  return std::make_unique<ImageDocument>(std::move(pages));
}

std::unique_ptr<Document> OpenDocument(const std::string &path, std::string *error) {
  unsigned char head[8] = {};
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *error = path + ": cannot open the file (" + std::strerror(errno) + ")";
    return nullptr;
  }
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  std::vector<ImagePage> pages;
  std::string reason;
  bool ok = false;
  // Testing n first keeps a very short file from matching on the zeros that fill the rest of head.
  if (n >= 5 && !std::memcmp(head, "%PDF-", 5)) {
    // When this fails, ok is still false, so control reaches the common error exit with the
    // reader's reason.
    auto doc = OpenPdf(path, &reason);
    if (doc) return doc;
  } else if (n >= 8 && !std::memcmp(head, "\x89PNG\r\n\x1a\n", 8)) {
    ok = ReadPng(path, &pages, &reason);
  } else if (n >= 4 && (!std::memcmp(head, "II*\0", 4) || !std::memcmp(head, "MM\0*", 4))) {
    ok = ReadTiff(path, &pages, &reason);
  } else if (n >= 2 && head[0] == 'B' && head[1] == 'M') {
    std::vector<unsigned char> data;
    ok = ReadWhole(path, &data) ? ReadBmp(data, &pages, &reason) : (reason = "cannot read the file", false);
  } else {
    reason = "not a PDF, PNG, TIFF or BMP file";
  }
  if (ok && pages.empty()) reason = "no pages", ok = false;
  if (!ok) {
    *error = path + ": " + reason;
    return nullptr;
  }
  return MakeImageDocument(std::move(pages));
}

// A single file is returned unwrapped. With several, the first that fails to open abandons the
// whole set, and an empty list ends as "no pages to print".
std::unique_ptr<Document> OpenDocuments(const std::vector<std::string> &paths, std::string *error) {
  if (paths.size() == 1) return OpenDocument(paths[0], error);
  auto joined = std::make_unique<JoinedDocument>();
  for (const std::string &path : paths) {
    auto doc = OpenDocument(path, error);
    if (!doc) return nullptr;
    joined->Add(std::move(doc));
  }
  if (joined->PageCount() == 0) {
    *error = "no pages to print";
    return nullptr;
  }
  return joined;
}

}  // namespace printclient
