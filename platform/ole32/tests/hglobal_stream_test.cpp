// Streams over global memory.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "objbase.h"
#include "windows.h"
#include "wintest/test_root.h"

namespace {

LARGE_INTEGER Li(LONGLONG v) {
  LARGE_INTEGER li;
  li.QuadPart = v;
  return li;
}

TEST(HGlobalStreamTest, WriteSeekReadAndTheBlockBehind) {
  wintest::TestRoot root;
  IStream *s = nullptr;
  ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &s));
  std::vector<BYTE> data(300000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 7);
  // Many small writes grow the block; the bytes come back as written.
  ULONG n = 0;
  for (size_t off = 0; off < data.size(); off += 1000) {
    ASSERT_EQ(S_OK, s->Write(&data[off], 1000, &n));
    ASSERT_EQ(1000u, n);
  }
  ULARGE_INTEGER pos;
  ASSERT_EQ(S_OK, s->Seek(Li(14), STREAM_SEEK_SET, &pos));
  EXPECT_EQ(14u, pos.QuadPart);
  BYTE buf[64];
  ASSERT_EQ(S_OK, s->Read(buf, sizeof buf, &n));
  EXPECT_EQ(0, std::memcmp(buf, &data[14], sizeof buf));
  // A read at the end delivers what is left, then nothing.
  ASSERT_EQ(S_OK, s->Seek(Li(-10), STREAM_SEEK_END, &pos));
  EXPECT_EQ(data.size() - 10, pos.QuadPart);
  ASSERT_EQ(S_OK, s->Read(buf, sizeof buf, &n));
  EXPECT_EQ(10u, n);
  ASSERT_EQ(S_OK, s->Read(buf, sizeof buf, &n));
  EXPECT_EQ(0u, n);
  EXPECT_NE(S_OK, s->Seek(Li(-1), STREAM_SEEK_SET, &pos));
  EXPECT_NE(S_OK, s->Seek(Li(0), 7, &pos));

  STATSTG st;
  ASSERT_EQ(S_OK, s->Stat(&st, STATFLAG_NONAME));
  EXPECT_EQ(data.size(), st.cbSize.QuadPart);
  HGLOBAL h = nullptr;
  ASSERT_EQ(S_OK, GetHGlobalFromStream(s, &h));
  ASSERT_GE(GlobalSize(h), data.size());
  BYTE *p = static_cast<BYTE *>(GlobalLock(h));
  EXPECT_EQ(0, std::memcmp(p, data.data(), data.size()));
  GlobalUnlock(h);

  // A clone shares the bytes and has its own position.
  IStream *c = nullptr;
  ASSERT_EQ(S_OK, s->Clone(&c));
  ASSERT_EQ(S_OK, c->Seek(Li(0), STREAM_SEEK_SET, nullptr));
  ASSERT_EQ(S_OK, c->Read(buf, 4, &n));
  EXPECT_EQ(0, std::memcmp(buf, data.data(), 4));
  EXPECT_EQ(0u, s->Release());
  EXPECT_EQ(0u, c->Release());
}

TEST(HGlobalStreamTest, ExistingBlockSetSizeAndGaps) {
  wintest::TestRoot root;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
  std::memcpy(GlobalLock(h), "abcdefgh", 8);
  GlobalUnlock(h);
  IStream *s = nullptr;
  ASSERT_EQ(S_OK, CreateStreamOnHGlobal(h, FALSE, &s));
  BYTE buf[16] = {};
  ULONG n = 0;
  ASSERT_EQ(S_OK, s->Read(buf, sizeof buf, &n));
  EXPECT_EQ(8u, n);
  EXPECT_EQ(0, std::memcmp(buf, "abcdefgh", 8));
  // Writing past the end leaves zeros in the gap.
  ASSERT_EQ(S_OK, s->Seek(Li(12), STREAM_SEEK_SET, nullptr));
  ASSERT_EQ(S_OK, s->Write("Z", 1, &n));
  ASSERT_EQ(S_OK, s->Seek(Li(0), STREAM_SEEK_SET, nullptr));
  ASSERT_EQ(S_OK, s->Read(buf, sizeof buf, &n));
  ASSERT_EQ(13u, n);
  EXPECT_EQ(0, std::memcmp(buf, "abcdefgh\0\0\0\0Z", 13));
  ULARGE_INTEGER size;
  size.QuadPart = 3;
  ASSERT_EQ(S_OK, s->SetSize(size));
  STATSTG st;
  s->Stat(&st, STATFLAG_NONAME);
  EXPECT_EQ(3u, st.cbSize.QuadPart);
  ASSERT_EQ(S_OK, GetHGlobalFromStream(s, &h));
  s->Release();
  EXPECT_EQ(3u, GlobalSize(h));  // not freed: the caller keeps the block
  GlobalFree(h);
  EXPECT_EQ(E_INVALIDARG, GetHGlobalFromStream(nullptr, &h));
}

}  // namespace
