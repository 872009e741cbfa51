// JBIG-KIT encoding of one page: one plane, one resolution layer, into a growable buffer.
#include "zjstream.h"

extern "C" {
#include <jbig.h>
}

#include <new>

namespace {

struct EncodeOutput {
  std::vector<BYTE> *bytes;
  size_t skip;  // the encoder's own header, replaced by the chunk-4 header
  bool failed;
};

void AppendToBuffer(unsigned char *data, size_t length, void *context) {
  auto *out = static_cast<EncodeOutput *>(context);
  if (out->failed) return;
  if (out->skip) {
    size_t n = length < out->skip ? length : out->skip;
    data += n;
    length -= n;
    out->skip -= n;
  }
  try {
    out->bytes->insert(out->bytes->end(), data, data + length);
  } catch (const std::bad_alloc &) {
    out->failed = true;
  }
}

}  // namespace

BOOL EncodeJbig(DWORD xd, DWORD rows, const BYTE *bitmap, std::vector<BYTE> *encoded) {
  if (!bitmap || !encoded || xd == 0 || rows == 0) return FALSE;
  encoded->clear();
  const size_t rowBytes = (size_t(xd) + 7) / 8;
  // The encoder may clear the spare bits of each row's last byte: it works on a copy.
  std::vector<BYTE> copy;
  try {
    copy.assign(bitmap, bitmap + rowBytes * rows);
    encoded->reserve(rowBytes * rows / 8 + 1024);
  } catch (const std::bad_alloc &) {
    return FALSE;
  }
  EncodeOutput out{encoded, 20, false};
  unsigned char *planes[1] = {copy.data()};
  jbg_enc_state state;
  jbg_enc_init(&state, xd, rows, 1, planes, AppendToBuffer, &out);
  jbg_enc_layers(&state, 0);
  jbg_enc_lrange(&state, 0, -1);
  jbg_enc_options(&state, JBG_ILEAVE | JBG_SMID, JBG_LRLTWO | JBG_TPDON | JBG_TPBON | JBG_DPON, 128, 0, 0);
  jbg_enc_out(&state);
  jbg_enc_free(&state);
  if (out.failed || out.skip != 0) {
    encoded->clear();
    return FALSE;
  }
  return TRUE;
}
