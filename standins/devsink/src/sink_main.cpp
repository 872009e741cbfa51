// The sink program's options: a job file or a loopback port, and the folder for pages and reports.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host_tcp.h"
#include "zj_sink.h"

namespace devsink {
namespace {

int Handle(const std::vector<uint8_t> &data, const std::string &out, const std::string &prefix) {
  SinkJob job = ParseJob(data.data(), data.size());
  std::string err;
  if (!out.empty() && !WritePages(&job, out, prefix, &err) && job.error.empty()) job.error = err;
  std::string report = Report(job);
  std::fputs(report.c_str(), stdout);
  std::fflush(stdout);
  if (!out.empty()) {
    FILE *f = std::fopen((out + "/" + prefix + "report.txt").c_str(), "w");
    if (f) {
      std::fputs(report.c_str(), f);
      std::fclose(f);
    }
  }
  return job.ok && job.error.empty() ? 0 : 1;
}

}  // namespace

int DeviceSinkMain(int argc, char **argv) {
  std::string file, out;
  long port = -1, jobs = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--file")) file = argv[i + 1];
    else if (!std::strcmp(argv[i], "--port")) port = std::strtol(argv[i + 1], nullptr, 10);
    else if (!std::strcmp(argv[i], "--jobs")) jobs = std::strtol(argv[i + 1], nullptr, 10);
    else if (!std::strcmp(argv[i], "--out")) out = argv[i + 1];
    else {
      std::fprintf(stderr, "devsink: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (!file.empty()) {
    std::vector<uint8_t> data;
    if (!ReadWholeFile(file, &data)) {
      std::fprintf(stderr, "devsink: cannot read %s\n", file.c_str());
      return 2;
    }
    return Handle(data, out, "");
  }
  if (port < 0 || port > 65535 || jobs < 1) {
    std::fprintf(stderr, "usage: devsink --file <job> | --port <n> [--jobs <k>] [--out <dir>]\n");
    return 2;
  }
  uint16_t bound = 0;
  int listener = ListenLoopback(uint16_t(port), &bound);
  if (listener < 0) {
    std::fprintf(stderr, "devsink: cannot listen on port %ld\n", port);
    return 2;
  }
  std::printf("listening %u\n", bound);
  std::fflush(stdout);
  int rc = 0;
  for (long j = 0; j < jobs; ++j) {
    std::vector<uint8_t> data;
    if (!AcceptJob(listener, &data)) {
      rc = 2;
      break;
    }
    rc |= Handle(data, out, "job" + std::to_string(j + 1) + "-");
  }
  CloseListener(listener);
  return rc;
}

}  // namespace devsink
