// The simulated device's job sink: strict page-stream check, JBIG decoding, PNG pages, a text report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace devsink {

struct SinkPage {
  uint32_t width = 0;      // pixels (item 17)
  uint32_t rows = 0;       // item 18
  uint32_t bits = 1;       // bits per pixel (item 16)
  uint32_t paperCode = 0;  // item 3
  uint32_t mediaType = 0;  // item 6
  uint32_t copies = 0;     // item 4
  uint32_t density = 0;    // item 0xFF00
  uint32_t source = 0;     // item 5
  bool custom = false;     // 17-item form
  uint32_t customWidth = 0, customHeight = 0;
  std::vector<uint8_t> bitmap;  // decoded, (width * bits + 7) / 8 bytes per row, MSB first
  std::string png;              // file written, if any
};

struct SinkJob {
  bool ok = false;
  std::string error;                 // first structural or decoding error
  std::vector<SinkPage> pages;
  std::vector<size_t> pauses;        // number of pages before each pause chunk
  size_t passthroughBytes = 0;
};

// Checks and decodes one whole job. Never throws on bad input; the error says what was wrong.
SinkJob ParseJob(const uint8_t *data, size_t size);

// Decodes a BIH (20 bytes) followed by JBIG data; the bytes after the image must be zero.
bool DecodeJbig(const uint8_t *bih, const uint8_t *data, size_t size, uint32_t *width, uint32_t *rows,
                std::vector<uint8_t> *bitmap, std::string *error);

// Writes the pages as <dir>/<prefix>page-NNN.png (8-bit gray, toner black); FALSE on a write error.
bool WritePages(SinkJob *job, const std::string &dir, const std::string &prefix, std::string *error);

// "key value" lines: job, pages, page N ..., pause, passthrough, error.
std::string Report(const SinkJob &job);

// The sink program: --file <job> | --port <n> [--jobs <k>], --out <dir>. The network device
// program can call this with its own arguments.
int DeviceSinkMain(int argc, char **argv);

}  // namespace devsink
