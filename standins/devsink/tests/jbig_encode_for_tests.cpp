// JBIG-KIT encoding with the stream's options, so sink tests can build pages without the driver.
extern "C" {
#include <jbig.h>
}

#include "zj_sink.h"

namespace devsink {

static void Collect(unsigned char *data, size_t length, void *context) {
  auto *out = static_cast<std::vector<uint8_t> *>(context);
  out->insert(out->end(), data, data + length);
}

bool EncodeForTests(uint32_t width, uint32_t rows, const uint8_t *bitmap, std::vector<uint8_t> *out) {
  std::vector<uint8_t> copy(bitmap, bitmap + (width + 7) / 8 * rows), all;
  unsigned char *planes[1] = {copy.data()};
  jbg_enc_state s;
  jbg_enc_init(&s, width, rows, 1, planes, Collect, &all);
  jbg_enc_layers(&s, 0);
  jbg_enc_lrange(&s, 0, -1);
  jbg_enc_options(&s, JBG_ILEAVE | JBG_SMID, JBG_LRLTWO | JBG_TPDON | JBG_TPBON | JBG_DPON, 128, 0, 0);
  jbg_enc_out(&s);
  jbg_enc_free(&s);
  if (all.size() < 20) return false;
  out->assign(all.begin() + 20, all.end());
  return true;
}

}  // namespace devsink
