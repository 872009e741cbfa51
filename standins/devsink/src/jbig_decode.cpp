// JBIG-KIT decoding of one page image.
extern "C" {
#include <jbig.h>
}

#include <cstring>

#include "zj_sink.h"

namespace devsink {

bool DecodeJbig(const uint8_t *bih, const uint8_t *data, size_t size, uint32_t *width, uint32_t *rows,
                std::vector<uint8_t> *bitmap, std::string *error) {
  const uint32_t xd = uint32_t(bih[4]) << 24 | uint32_t(bih[5]) << 16 | uint32_t(bih[6]) << 8 | bih[7];
  const uint32_t yd = uint32_t(bih[8]) << 24 | uint32_t(bih[9]) << 16 | uint32_t(bih[10]) << 8 | bih[11];
  if (xd == 0 || yd == 0 || xd >= 65536 || yd >= 65536) {
    *error = "JBIG image size out of range";
    return false;
  }
  jbg_dec_state state;
  jbg_dec_init(&state);
  jbg_dec_maxsize(&state, xd, yd);
  std::vector<uint8_t> header(bih, bih + 20);
  size_t used = 0;
  int rc = jbg_dec_in(&state, header.data(), header.size(), &used);
  std::vector<uint8_t> body(data, data + size);
  size_t consumed = 0;
  if (rc == JBG_EAGAIN) rc = jbg_dec_in(&state, body.data(), body.size(), &consumed);
  bool ok = rc == JBG_EOK;
  if (!ok) {
    *error = std::string("JBIG decoding failed: ") + jbg_strerror(rc);
  } else {
    for (size_t i = consumed; i < size; ++i)
      if (data[i] != 0) {
        ok = false;
        *error = "non-zero bytes after the JBIG image";
        break;
      }
    if (ok && size - consumed > 32 + 32) {
      ok = false;
      *error = "more padding than the last chunk needs";
    }
  }
  if (ok) {
    *width = uint32_t(jbg_dec_getwidth(&state));
    *rows = uint32_t(jbg_dec_getheight(&state));
    const uint8_t *image = jbg_dec_getimage(&state, 0);
    size_t bytes = jbg_dec_getsize(&state);
    bitmap->assign(image, image + bytes);
  }
  jbg_dec_free(&state);
  return ok;
}

}  // namespace devsink
