// The device sink: strict stream checks, passthrough bytes, PNG pages and the loopback port.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "host_tcp.h"
#include "zj_sink.h"

namespace devsink {
bool EncodeForTests(uint32_t width, uint32_t rows, const uint8_t *bitmap, std::vector<uint8_t> *out);
}

namespace {

void Put32(std::vector<uint8_t> &v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
}
void Chunk(std::vector<uint8_t> &v, uint32_t size, uint32_t type, uint32_t items) {
  Put32(v, size);
  Put32(v, type);
  Put32(v, items);
  v.push_back(uint8_t((items * 12) >> 8));
  v.push_back(uint8_t(items * 12));
  v.push_back(0x5A);
  v.push_back(0x5A);
}
void Item(std::vector<uint8_t> &v, uint16_t id, uint32_t value) {
  Put32(v, 12);
  v.push_back(uint8_t(id >> 8));
  v.push_back(uint8_t(id));
  v.push_back(1);
  v.push_back(0);
  Put32(v, value);
}

const uint8_t kUel[9] = {0x1B, '%', '-', '1', '2', '3', '4', '5', 'X'};

struct Parts {
  std::vector<uint8_t> head, pageHeader, bih, data, tail;
  std::vector<uint8_t> Join() const {
    std::vector<uint8_t> v = head;
    for (const auto *p : {&pageHeader, &bih, &data, &tail}) v.insert(v.end(), p->begin(), p->end());
    return v;
  }
};

// A job of one 32 x 8 page with the given JBIG data.
Parts OnePageJob(const std::vector<uint8_t> &jbigData) {
  Parts p;
  p.head.assign(kUel, kUel + 9);
  for (char c : std::string("JZJZ")) p.head.push_back(uint8_t(c));
  Chunk(p.head, 88, 17, 0);
  static const uint16_t kBlock[36] = {0,   81,  115, 110, 150, 122, 100, 150, 200, 100, 81,  100,
                                      100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100,
                                      120, 135, 150, 180, 200, 120, 150, 190, 350, 400, 100, 100};
  for (uint16_t w : kBlock) {
    p.head.push_back(uint8_t(w >> 8));
    p.head.push_back(uint8_t(w));
  }
  Chunk(p.head, 40, 0, 2);
  Item(p.head, 1, 0);
  Item(p.head, 2, 1);
  Chunk(p.pageHeader, 184, 2, 14);
  const uint16_t ids[] = {4, 6, 3, 7, 12, 13, 8, 9, 22, 5, 17, 18, 16, 0xFF00};
  const uint32_t values[] = {2, 1, 9, 1, 32, 8, 600, 600, 1, 1, 32, 8, 1, 4};
  for (int i = 0; i < 14; ++i) Item(p.pageHeader, ids[i], values[i]);
  Chunk(p.bih, 36, 4, 0);
  const uint8_t bih[20] = {0, 0, 1, 0, 0, 0, 0, 32, 0, 0, 0, 8, 0, 0, 0, 128, 0, 0, 3, 0x5C};
  p.bih.insert(p.bih.end(), bih, bih + 20);
  size_t padded = jbigData.size() - jbigData.size() % 32 + 32;
  Chunk(p.data, uint32_t(padded + 16), 5, 0);
  p.data.insert(p.data.end(), jbigData.begin(), jbigData.end());
  p.data.resize(p.data.size() + padded - jbigData.size(), 0);
  Chunk(p.tail, 16, 6, 0);
  Chunk(p.tail, 16, 3, 0);
  Chunk(p.tail, 16, 1, 0);
  p.tail.insert(p.tail.end(), kUel, kUel + 9);
  return p;
}

// JBIG-KIT's own encoding of a white 32 x 8 image with the stream's options, header dropped.
std::vector<uint8_t> WhiteData() {
  std::vector<uint8_t> bitmap(4 * 8, 0), out;
  EXPECT_TRUE(devsink::EncodeForTests(32, 8, bitmap.data(), &out));
  return out;
}

TEST(DeviceSink, AcceptsWhatTheStreamMayCarry) {
  std::vector<uint8_t> job = OnePageJob(WhiteData()).Join();
  devsink::SinkJob r = devsink::ParseJob(job.data(), job.size());
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(1u, r.pages.size());
  std::string report = devsink::Report(r);
  EXPECT_NE(std::string::npos,
            report.find("job ok\npages 1\npage 1 width 32 rows 8 bits 1 paper 9 media 1 copies 2 density 4 source 1\n"))
      << report;

  // Passthrough bytes ahead of the job and between chunks.
  Parts p = OnePageJob(WhiteData());
  p.head.insert(p.head.begin(), {'@', 'P', 'J', 'L'});
  p.pageHeader.insert(p.pageHeader.begin(), {'x', 'y', 'z'});
  std::vector<uint8_t> withPass = p.Join();
  r = devsink::ParseJob(withPass.data(), withPass.size());
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(7u, r.passthroughBytes);
}

TEST(DeviceSink, RefusesMalformedStreams) {
  static const struct {
    const char *name;
    void (*spoil)(Parts &);
    const char *error;
  } cases[] = {
      {"no magic", [](Parts &p) { p.head[9] = 'X'; }, "no job start"},
      {"bad parameter block", [](Parts &p) { p.head[30] ^= 1; }, "parameter block differs"},
      {"item out of order", [](Parts &p) { p.pageHeader[16 + 5] = 5; }, "out of order"},
      {"raster items disagree", [](Parts &p) { p.pageHeader[16 + 4 * 12 + 11] = 64; }, "raster size items disagree"},
      {"BIH options", [](Parts &p) { p.bih[16 + 19] = 0; }, "JBIG header with other options"},
      {"no BIH", [](Parts &p) { p.bih.clear(); }, "JBIG header chunk"},
      {"non-zero padding", [](Parts &p) { p.data.back() = 1; }, "non-zero bytes after the JBIG image"},
      {"unpadded data", [](Parts &p) { p.data.resize(p.data.size() - 1); p.data[3] -= 1; }, "not padded to 32"},
      {"no end of page", [](Parts &p) { p.tail.erase(p.tail.begin() + 16, p.tail.begin() + 32); }, "not ended by chunk 3"},
      {"truncated", [](Parts &p) { p.tail.resize(20); }, "stream ends inside the job"},
      {"not closed", [](Parts &p) { p.tail.resize(p.tail.size() - 9); }, "job not closed"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Parts p = OnePageJob(WhiteData());
    c.spoil(p);
    std::vector<uint8_t> job = p.Join();
    devsink::SinkJob r = devsink::ParseJob(job.data(), job.size());
    EXPECT_FALSE(r.ok);
    EXPECT_NE(std::string::npos, r.error.find(c.error)) << r.error;
    EXPECT_NE(std::string::npos, devsink::Report(r).find("error "));
  }
  devsink::SinkJob r = devsink::ParseJob(nullptr, 100);
  EXPECT_FALSE(r.ok);
}

TEST(DeviceSink, PagesAsPngAndJobsOnLoopback) {
  std::string dir = std::filesystem::temp_directory_path().string() + "/devsink-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir.data()));
  std::vector<uint8_t> job = OnePageJob(WhiteData()).Join();
  devsink::SinkJob r = devsink::ParseJob(job.data(), job.size());
  ASSERT_TRUE(r.ok) << r.error;
  std::string err;
  ASSERT_TRUE(devsink::WritePages(&r, dir, "t-", &err)) << err;
  EXPECT_TRUE(std::filesystem::exists(dir + "/t-page-001.png"));

  uint16_t port = 0;
  int listener = devsink::ListenLoopback(0, &port);
  ASSERT_GE(listener, 0);
  std::thread client([&] {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0) {
      ssize_t sent = send(fd, job.data(), job.size(), 0);
      (void)sent;
    }
    close(fd);
  });
  std::vector<uint8_t> got;
  EXPECT_TRUE(devsink::AcceptJob(listener, &got));
  client.join();
  devsink::CloseListener(listener);
  EXPECT_EQ(job, got);
  std::filesystem::remove_all(dir);
}

}  // namespace
