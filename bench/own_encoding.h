// libtiff's and libjpeg's own encoding of a page's rows, the yardstick of the scan benchmarks.
#pragma once

#include <tiffio.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "windef.h"
#define XMD_H  // INT32 comes from windef.h
#include <jpeglib.h>

namespace ownenc {

// LZW TIFF of |samples| samples of |bits| bits per pixel; row(y) gives each row.
inline void Tiff(const std::string &path, int w, int h, int samples, int bits,
                 const std::function<const void *(int)> &row) {
  TIFF *tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  for (int y = 0; y < h; ++y) TIFFWriteScanline(tif, const_cast<void *>(row(y)), y, 0);
  TIFFClose(tif);
}

// Quality-75 RGB JPEG; rgb(y, out) fills each row of w x 3 bytes.
inline void Jpeg(const std::string &path, int w, int h, const std::function<void(int, JSAMPLE *)> &rgb) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::vector<JSAMPLE> row(static_cast<size_t>(w) * 3);
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 75, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  for (int y = 0; y < h; ++y) {
    rgb(y, row.data());
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(f);
}

}  // namespace ownenc
