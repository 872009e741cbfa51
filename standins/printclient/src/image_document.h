// Image files as pages: the decoded image with the resolution it states (0 when none).
#pragma once

#include <string>
#include <vector>

#include "documents.h"

namespace printclient {

struct ImagePage {
  Raster raster;
  double dpiX = 0, dpiY = 0;
};

// Each returns false with a reason for a file it cannot decode; a TIFF may hold several pages.
[[nodiscard]] bool ReadPng(const std::string &path, std::vector<ImagePage> *pages, std::string *error);
[[nodiscard]] bool ReadTiff(const std::string &path, std::vector<ImagePage> *pages, std::string *error);
[[nodiscard]] bool ReadBmp(const std::vector<unsigned char> &file, std::vector<ImagePage> *pages, std::string *error);

// A raster of |width| x |height| with |channels| and zeroed DIB-padded rows; false past the limits.
[[nodiscard]] bool AllocateRaster(int width, int height, int channels, Raster *out, unsigned char **pixels);

std::unique_ptr<Document> MakeImageDocument(std::vector<ImagePage> pages);
// Poppler's side.
std::unique_ptr<Document> OpenPdf(const std::string &path, std::string *error);

}  // namespace printclient
