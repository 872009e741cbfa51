// Strict reading of a page stream as the device sees it.
#include "zj_sink.h"

#include <cstring>

namespace devsink {
namespace {

const uint8_t kUel[9] = {0x1B, '%', '-', '1', '2', '3', '4', '5', 'X'};

uint32_t Get32(const uint8_t *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t Get16(const uint8_t *p) { return uint16_t(p[0] << 8 | p[1]); }

struct Chunk {
  uint32_t size, type, items;
  const uint8_t *itemData;
  const uint8_t *payload;
  size_t payloadSize;
};

bool KnownType(uint32_t t) { return t <= 6 || t == 11 || t == 17; }

// A chunk header at p that is well-formed and fits the stream.
bool LooksLikeChunk(const uint8_t *p, size_t left) {
  if (left < 16) return false;
  uint32_t size = Get32(p), type = Get32(p + 4), items = Get32(p + 8);
  return Get16(p + 14) == 0x5A5A && KnownType(type) && items <= 64 && Get16(p + 12) == items * 12 &&
         size >= 16 + items * 12 && size <= left;
}

class Reader {
 public:
  Reader(const uint8_t *d, size_t n) : d_(d), n_(n) {}
  SinkJob Run();

 private:
  bool Fail(const std::string &e) {
    if (job_.error.empty()) job_.error = e + " at byte " + std::to_string(pos_);
    return false;
  }
  bool Next(Chunk *c);
  bool Items(const Chunk &c, SinkPage *page);
  bool Page(const Chunk &start);

  const uint8_t *d_;
  size_t n_, pos_ = 0;
  SinkJob job_;
};

bool Reader::Next(Chunk *c) {
  // Bytes that are no chunk are taken as passthrough data sent between chunks.
  while (pos_ < n_ && !LooksLikeChunk(d_ + pos_, n_ - pos_)) {
    if (n_ - pos_ >= 9 && std::memcmp(d_ + pos_, kUel, 9) == 0) return Fail("unexpected end of job");
    ++pos_;
    ++job_.passthroughBytes;
  }
  if (pos_ >= n_) return Fail("stream ends inside the job");
  const uint8_t *p = d_ + pos_;
  c->size = Get32(p);
  c->type = Get32(p + 4);
  c->items = Get32(p + 8);
  c->itemData = p + 16;
  c->payload = p + 16 + c->items * 12;
  c->payloadSize = c->size - 16 - c->items * 12;
  pos_ += c->size;
  return true;
}

bool Reader::Items(const Chunk &c, SinkPage *page) {
  static const uint16_t kOrder14[] = {4, 6, 3, 7, 12, 13, 8, 9, 22, 5, 17, 18, 16, 0xFF00};
  static const uint16_t kOrder17[] = {4, 6, 3, 7, 12, 13, 8, 9, 22, 5, 17, 18, 16, 24, 25, 26, 0xFF00};
  if (c.items != 14 && c.items != 17) return Fail("page header with " + std::to_string(c.items) + " items");
  if (c.payloadSize != 0) return Fail("page header with a payload");
  const uint16_t *order = c.items == 14 ? kOrder14 : kOrder17;
  uint32_t raster = 0, rows13 = 0;
  for (uint32_t i = 0; i < c.items; ++i) {
    const uint8_t *it = c.itemData + 12 * i;
    if (Get32(it) != 12 || it[6] != 1 || it[7] != 0) return Fail("malformed item");
    uint16_t id = Get16(it + 4);
    uint32_t v = Get32(it + 8);
    if (id != order[i]) return Fail("item " + std::to_string(id) + " out of order");
    switch (id) {
      case 4: page->copies = v; break;
      case 6: page->mediaType = v; break;
      case 3: page->paperCode = v; break;
      case 12: raster = v; break;
      case 13: rows13 = v; break;
      case 5: page->source = v; break;
      case 17: page->width = v; break;
      case 18: page->rows = v; break;
      case 16: page->bits = v; break;
      case 24: page->customWidth = v; break;
      case 25: page->customHeight = v; break;
      case 0xFF00: page->density = v; break;
      case 7: case 22: if (v != 1) return Fail("item " + std::to_string(id) + " is not 1"); break;
      case 8: case 9: if (v != 600) return Fail("resolution item is not 600"); break;
      default: break;
    }
  }
  page->custom = c.items == 17;
  if (page->custom != (page->paperCode == 0)) return Fail("custom-size items without paper code 0");
  if (page->bits != 1 && page->bits != 2) return Fail("bits per pixel not 1 or 2");
  if (raster != page->width * page->bits || rows13 != page->rows) return Fail("raster size items disagree");
  return true;
}

bool Reader::Page(const Chunk &start) {
  SinkPage page;
  if (!Items(start, &page)) return false;
  Chunk c;
  if (!Next(&c)) return false;
  if (c.type != 4 || c.size != 36 || c.items != 0) return Fail("page without its JBIG header chunk");
  const uint8_t *bih = c.payload;
  if (bih[0] != 0 || bih[1] != 0 || bih[2] != 1 || bih[3] != 0 || Get32(bih + 12) != 128 || bih[16] != 0 ||
      bih[17] != 0 || bih[18] != 3 || bih[19] != 0x5C)
    return Fail("JBIG header with other options");
  if (Get32(bih + 4) != page.width * page.bits || Get32(bih + 8) != page.rows)
    return Fail("JBIG header size differs from the page header");
  std::vector<uint8_t> data;
  size_t lastPayload = 0;
  bool sawShort = false;
  for (;;) {
    if (!Next(&c)) return false;
    if (c.type != 5) break;
    if (c.items != 0) return Fail("JBIG data chunk with items");
    if (sawShort) return Fail("JBIG data after the padded last chunk");
    if (c.payloadSize != 65536) {
      if (c.payloadSize % 32 != 0 || c.payloadSize == 0) return Fail("last JBIG data chunk not padded to 32");
      sawShort = true;
    }
    lastPayload = c.payloadSize;
    data.insert(data.end(), c.payload, c.payload + c.payloadSize);
  }
  if (data.empty()) return Fail("page without JBIG data");
  if (c.type != 6 || c.size != 16) return Fail("JBIG image not ended by chunk 6");
  if (!Next(&c)) return false;
  if (c.type != 3 || c.size != 16) return Fail("page not ended by chunk 3");
  uint32_t w = 0, h = 0;
  std::string err;
  if (!DecodeJbig(bih, data.data(), data.size(), &w, &h, &page.bitmap, &err)) return Fail(err);
  (void)lastPayload;
  job_.pages.push_back(std::move(page));
  return true;
}

SinkJob Reader::Run() {
  // Passthrough data may come ahead of the job.
  while (pos_ + 13 <= n_ && !(std::memcmp(d_ + pos_, kUel, 9) == 0 && std::memcmp(d_ + pos_ + 9, "JZJZ", 4) == 0)) {
    ++pos_;
    ++job_.passthroughBytes;
  }
  if (pos_ + 13 > n_) {
    Fail("no job start");
    return job_;
  }
  pos_ += 13;
  Chunk c;
  if (!Next(&c)) return job_;
  static const uint16_t kBlock[36] = {0,   81,  115, 110, 150, 122, 100, 150, 200, 100, 81,  100,
                                      100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100,
                                      120, 135, 150, 180, 200, 120, 150, 190, 350, 400, 100, 100};
  if (c.type != 17 || c.size != 88 || c.items != 0) {
    Fail("job does not start with its parameter block");
    return job_;
  }
  for (int i = 0; i < 36; ++i)
    if (Get16(c.payload + 2 * i) != kBlock[i]) {
      Fail("job parameter block differs");
      return job_;
    }
  if (!Next(&c)) return job_;
  if (c.type != 0 || c.size != 40 || c.items != 2 || Get16(c.itemData + 4) != 1 || Get32(c.itemData + 8) != 0 ||
      Get16(c.itemData + 16) != 2 || Get32(c.itemData + 20) != 1) {
    Fail("no start-of-document chunk");
    return job_;
  }
  for (;;) {
    if (!Next(&c)) return job_;
    if (c.type == 2) {
      if (!Page(c)) return job_;
    } else if (c.type == 11 && c.size == 16) {
      job_.pauses.push_back(job_.pages.size());
    } else if (c.type == 1 && c.size == 16) {
      break;
    } else {
      Fail("unexpected chunk type " + std::to_string(c.type));
      return job_;
    }
  }
  if (n_ - pos_ < 9 || std::memcmp(d_ + pos_, kUel, 9) != 0) {
    Fail("job not closed");
    return job_;
  }
  pos_ += 9;
  job_.passthroughBytes += n_ - pos_;
  job_.ok = true;
  return job_;
}

}  // namespace

SinkJob ParseJob(const uint8_t *data, size_t size) {
  if (!data) size = 0;
  return Reader(data, size).Run();
}

std::string Report(const SinkJob &job) {
  std::string r = std::string("job ") + (job.ok ? "ok" : "failed") + "\n";
  r += "pages " + std::to_string(job.pages.size()) + "\n";
  for (size_t i = 0; i < job.pages.size(); ++i) {
    const SinkPage &p = job.pages[i];
    r += "page " + std::to_string(i + 1) + " width " + std::to_string(p.width) + " rows " + std::to_string(p.rows) +
         " bits " + std::to_string(p.bits) + " paper " + std::to_string(p.paperCode) + " media " +
         std::to_string(p.mediaType) + " copies " + std::to_string(p.copies) + " density " +
         std::to_string(p.density) + " source " + std::to_string(p.source);
    if (p.custom) r += " custom " + std::to_string(p.customWidth) + "x" + std::to_string(p.customHeight);
    if (!p.png.empty()) r += " png " + p.png;
    r += "\n";
  }
  for (size_t at : job.pauses) r += "pause after " + std::to_string(at) + "\n";
  if (job.passthroughBytes) r += "passthrough " + std::to_string(job.passthroughBytes) + "\n";
  if (!job.error.empty()) r += "error " + job.error + "\n";
  return r;
}

}  // namespace devsink
