// Jobs: spooled, seen in the queue by every process of the machine root, delivered to file, TCP
// and USB ports when they end, failed (and kept) when the port cannot take them, and cancelled.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "spool_test_util.h"
#include "winplat/root.h"
#include "winplat/spool.h"

extern char **environ;

namespace spooltest {
namespace {

namespace fs = std::filesystem;

std::vector<BYTE> Pattern(size_t size) {
  std::vector<BYTE> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<BYTE>((i * 131 + i / 977) & 0xFF);
  return bytes;
}

std::string AsString(const std::vector<BYTE> &bytes) { return std::string(bytes.begin(), bytes.end()); }

// A listener on a loopback port that keeps everything one connection sends.
class LoopbackPrinter {
 public:
  LoopbackPrinter() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd_, 1) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
      return;
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] {
      int conn = accept(fd_, nullptr, nullptr);
      if (conn < 0) return;
      char buf[65536];
      for (ssize_t n; (n = read(conn, buf, sizeof buf)) > 0;) received_.append(buf, static_cast<size_t>(n));
      close(conn);
    });
  }
  ~LoopbackPrinter() {
    shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    close(fd_);
  }
  uint16_t port() const { return port_; }
  std::string Received() {
    if (thread_.joinable()) thread_.join();
    return received_;
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::string received_;
};

// A loopback port nothing listens on.
uint16_t ClosedPort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
  getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

std::string RunJobWatch(const std::vector<std::string> &args) {
  int out[2];
  if (pipe(out) != 0) return "pipe failed";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> all{wintest::BuildPath("modules/jobwatch.exe")};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buf[512];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  if (err != 0) return "spawn failed";
  int status = 0;
  waitpid(pid, &status, 0);
  return text;
}

class JobsTest : public SpoolTest {
 protected:
  void SetUp() override { ASSERT_TRUE(InstallDriver()); }

  // A whole job of |bytes| over |pages| pages; the job id, 0 when a step failed.
  DWORD Print(HANDLE printer, const std::vector<BYTE> &bytes, int pages, const char16_t *outputFile = nullptr) {
    DOC_INFO_1W doc{W(u"Report"), W(outputFile), nullptr};
    DWORD id = StartDocPrinterW(printer, 1, reinterpret_cast<BYTE *>(&doc));
    if (!id) return 0;
    const size_t perPage = bytes.size() / pages;
    for (int page = 0; page < pages; ++page) {
      if (!StartPagePrinter(printer)) return 0;
      const size_t begin = page * perPage, end = page == pages - 1 ? bytes.size() : begin + perPage;
      DWORD written = 0;
      if (end > begin && !WritePrinter(printer, const_cast<BYTE *>(bytes.data() + begin),
                                       static_cast<DWORD>(end - begin), &written))
        return 0;
      if (written != end - begin || !EndPagePrinter(printer)) return 0;
    }
    return id;
  }

  std::vector<JOB_INFO_2W> Jobs(HANDLE printer, std::vector<BYTE> *storage) {
    DWORD needed = 0, returned = 0;
    EnumJobsW(printer, 0, 100, 2, nullptr, 0, &needed, &returned);
    storage->assign(needed, 0);
    if (!EnumJobsW(printer, 0, 100, 2, storage->data(), needed, &needed, &returned)) return {};
    const auto *jobs = reinterpret_cast<const JOB_INFO_2W *>(storage->data());
    return std::vector<JOB_INFO_2W>(jobs, jobs + returned);
  }

  bool SpoolFolderEmpty() { return fs::is_empty(root_.HostPath("Windows/System32/spool/PRINTERS")); }
};

TEST_F(JobsTest, FilePortsGetTheExactBytes) {
  fs::create_directories(root_.HostPath("Output"));
  ASSERT_EQ(DWORD(ERROR_SUCCESS), AddLocalPort(u"C:\\Output\\port.prn"));
  HANDLE onPath = AddTestPrinter(u"Path Printer", u"C:\\Output\\port.prn");
  HANDLE onFile = AddTestPrinter(u"File Printer", u"FILE:");
  ASSERT_NE(nullptr, onPath);
  ASSERT_NE(nullptr, onFile);
  const std::vector<BYTE> job = Pattern(200 * 1024 + 17);  // more than one delivery chunk

  const DWORD first = Print(onPath, job, 3);
  ASSERT_NE(0u, first);
  ASSERT_TRUE(EndDocPrinter(onPath)) << GetLastError();
  EXPECT_EQ(AsString(job), ReadHostFile(root_.HostPath("Output/port.prn")));

  // FILE: prints to the document's output file, and nowhere without one.
  const DWORD second = Print(onFile, job, 1, u"C:\\Output\\doc.prn");
  ASSERT_GT(second, first);
  ASSERT_TRUE(EndDocPrinter(onFile));
  EXPECT_EQ(AsString(job), ReadHostFile(root_.HostPath("Output/doc.prn")));
  DOC_INFO_1W doc{W(u"Nowhere"), nullptr, nullptr};
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0u, StartDocPrinterW(onFile, 1, reinterpret_cast<BYTE *>(&doc)));
  EXPECT_EQ(ERROR_CANCELLED, GetLastError());

  // A document still open when the handle closes is ended and delivered.
  const std::vector<BYTE> last{'E', 'N', 'D', 0, 0xFF};
  ASSERT_NE(0u, Print(onPath, last, 1));
  EXPECT_TRUE(ClosePrinter(onPath));
  EXPECT_EQ(AsString(last), ReadHostFile(root_.HostPath("Output/port.prn")));
  ClosePrinter(onFile);
  EXPECT_TRUE(SpoolFolderEmpty());
}

TEST_F(JobsTest, QueuedJobDescribesItself) {
  HANDLE printer = AddTestPrinter(u"Queue Printer", u"LPT1:");
  ASSERT_NE(nullptr, printer);
  const std::vector<BYTE> job = Pattern(1000);
  const DWORD id = Print(printer, job, 2);
  ASSERT_NE(0u, id);
  auto info = Fetch([&](BYTE *b, DWORD n, DWORD *need) { return GetJobW(printer, id, 2, b, n, need); });
  ASSERT_FALSE(info.empty());
  const auto &ji = *reinterpret_cast<const JOB_INFO_2W *>(info.data());
  EXPECT_EQ(id, ji.JobId);
  EXPECT_EQ(wstring(u"Queue Printer"), ji.pPrinterName);
  EXPECT_EQ(wstring(u"Report"), ji.pDocument);
  EXPECT_EQ(wstring(kDriver), ji.pDriverName);
  EXPECT_EQ(wstring(u"RAW"), ji.pDatatype);
  EXPECT_EQ(wstring(u"WinPrint"), ji.pPrintProcessor);
  EXPECT_EQ(DWORD(JOB_STATUS_SPOOLING), ji.Status);
  EXPECT_EQ(1000u, ji.Size);
  EXPECT_EQ(2u, ji.TotalPages);
  EXPECT_EQ(1u, ji.Position);
  ASSERT_NE(nullptr, ji.pDevMode) << "the printer's default DEVMODE";
  EXPECT_EQ(wstring(u"Fixture Driver"), ji.pDevMode->dmDeviceName);
  info = Fetch([&](BYTE *b, DWORD n, DWORD *need) { return GetJobW(printer, id, 1, b, n, need); });
  ASSERT_FALSE(info.empty());
  EXPECT_EQ(wstring(u"Report"), reinterpret_cast<const JOB_INFO_1W *>(info.data())->pDocument);
  auto pi = Fetch([&](BYTE *b, DWORD n, DWORD *need) { return GetPrinterW(printer, 2, b, n, need); });
  ASSERT_FALSE(pi.empty());
  EXPECT_EQ(1u, reinterpret_cast<const PRINTER_INFO_2W *>(pi.data())->cJobs);
  // A job handed its own DEVMODE through the handle's defaults carries that one.
  std::vector<BYTE> storage;
  EXPECT_EQ(1u, Jobs(printer, &storage).size());
  ASSERT_TRUE(AbortPrinter(printer));
  DEVMODEW mine{};
  mine.dmSize = sizeof mine;
  wstring(u"Handed").copy(mine.dmDeviceName, 10);
  PRINTER_DEFAULTSW defaults{nullptr, &mine, PRINTER_ACCESS_USE};
  HANDLE handed = nullptr;
  ASSERT_TRUE(OpenPrinterW(W(u"Queue Printer"), &handed, &defaults));
  ASSERT_NE(0u, Print(handed, job, 1));
  auto jobs = Jobs(printer, &storage);
  ASSERT_EQ(1u, jobs.size());
  ASSERT_NE(nullptr, jobs[0].pDevMode);
  EXPECT_EQ(wstring(u"Handed"), jobs[0].pDevMode->dmDeviceName);
  EXPECT_EQ(0u, jobs[0].pDevMode->dmDriverExtra);
  ClosePrinter(handed);
  ClosePrinter(printer);
}

TEST_F(JobsTest, RawTcpPortOnLoopback) {
  LoopbackPrinter device;
  ASSERT_NE(0, device.port());
  ASSERT_EQ(DWORD(ERROR_SUCCESS), AddTcpPort(u"IPP_127.0.0.1_1", u"127.0.0.1", device.port()));
  HANDLE printer = AddTestPrinter(u"Network Printer", u"IPP_127.0.0.1_1");
  ASSERT_NE(nullptr, printer);
  const std::vector<BYTE> job = Pattern(300 * 1024);
  ASSERT_NE(0u, Print(printer, job, 4));
  ASSERT_TRUE(EndDocPrinter(printer)) << GetLastError();
  EXPECT_EQ(AsString(job), device.Received());
  std::vector<BYTE> storage;
  EXPECT_TRUE(Jobs(printer, &storage).empty());
  ClosePrinter(printer);
}

TEST_F(JobsTest, PortThatCannotBeReachedFailsTheJob) {
  ASSERT_EQ(DWORD(ERROR_SUCCESS), AddTcpPort(u"IPP_127.0.0.1_2", u"127.0.0.1", ClosedPort()));
  ASSERT_TRUE(winplat::SetRootSetting("UsbPrinter.USB001", root_.dir() + "/no-such-device"));
  static const struct {
    const char *what;
    const char16_t *port;
    DWORD error;
  } cases[] = {
      {"refused TCP connection", u"IPP_127.0.0.1_2", ERROR_CONNECTION_REFUSED},
      {"USB device not there", u"USB001", ERROR_DEVICE_NOT_CONNECTED},
      {"USB port without a device", u"USB002", ERROR_DEVICE_NOT_CONNECTED},
      {"file port in a missing folder", u"C:\\Missing\\out.prn", ERROR_PATH_NOT_FOUND},
      {"parallel port without a device", u"LPT1:", ERROR_FILE_NOT_FOUND},
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.port[0] == u'C') {
      ASSERT_EQ(DWORD(ERROR_SUCCESS), AddLocalPort(c.port));
    }
    HANDLE printer = AddTestPrinter(u"Unreachable " + winplat::FromUtf8(std::to_string(++n)), c.port);
    ASSERT_NE(nullptr, printer);
    const std::vector<BYTE> job = Pattern(4096);
    const DWORD id = Print(printer, job, 1);
    ASSERT_NE(0u, id);
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(EndDocPrinter(printer));
    EXPECT_EQ(c.error, GetLastError());
    // Nothing is dropped: the job stays in the queue with an error, until deleted.
    std::vector<BYTE> storage;
    auto jobs = Jobs(printer, &storage);
    ASSERT_EQ(1u, jobs.size());
    EXPECT_EQ(id, jobs[0].JobId);
    EXPECT_EQ(DWORD(JOB_STATUS_ERROR), jobs[0].Status);
    EXPECT_EQ(4096u, jobs[0].Size);
    EXPECT_TRUE(SetJobW(printer, id, 0, nullptr, JOB_CONTROL_DELETE));
    EXPECT_TRUE(Jobs(printer, &storage).empty());
    ClosePrinter(printer);
  }
  EXPECT_TRUE(SpoolFolderEmpty());
}

TEST_F(JobsTest, UsbPortWritesToItsDevice) {
  const std::string device = root_.dir() + "/usb-lp0";
  std::ofstream(device) << "";
  ASSERT_TRUE(winplat::SetRootSetting("UsbPrinter.USB001", device));
  DWORD needed = 0, returned = 0;
  EnumPortsW(nullptr, 2, nullptr, 0, &needed, &returned);
  std::vector<BYTE> ports(needed);
  ASSERT_TRUE(EnumPortsW(nullptr, 2, ports.data(), needed, &needed, &returned));
  bool listed = false;
  for (DWORD i = 0; i < returned; ++i) {
    const auto &pi = reinterpret_cast<const PORT_INFO_2W *>(ports.data())[i];
    if (wstring(pi.pPortName) == u"USB001") listed = wstring(pi.pMonitorName) == u"Dynamic Print Monitor";
  }
  EXPECT_TRUE(listed);
  HANDLE printer = AddTestPrinter(u"USB Printer", u"USB001");
  ASSERT_NE(nullptr, printer);
  const std::vector<BYTE> one = Pattern(70000), two{1, 2, 3};
  ASSERT_NE(0u, Print(printer, one, 2));
  ASSERT_TRUE(EndDocPrinter(printer)) << GetLastError();
  ASSERT_NE(0u, Print(printer, two, 1));
  ASSERT_TRUE(EndDocPrinter(printer));
  EXPECT_EQ(AsString(one) + AsString(two), ReadHostFile(device)) << "a device takes one job after the other";
  ClosePrinter(printer);
}

TEST_F(JobsTest, DeletedOrAbortedJobIsCancelledForItsWriter) {
  HANDLE printer = AddTestPrinter(u"Cancel Printer", u"LPT1:");
  HANDLE other = Open(u"Cancel Printer");
  ASSERT_NE(nullptr, printer);
  EXPECT_EQ(nullptr, winplat::spool::CurrentJobCancelState(printer)) << "no job yet";
  const DWORD id = Print(printer, Pattern(100), 1);
  ASSERT_NE(0u, id);
  EXPECT_EQ(id, winplat::spool::CurrentJobId(printer));
  auto state = winplat::spool::CurrentJobCancelState(printer);
  ASSERT_NE(nullptr, state);
  EXPECT_FALSE(state->Cancelled());

  ASSERT_TRUE(SetJobW(other, id, 0, nullptr, JOB_CONTROL_DELETE));
  EXPECT_TRUE(state->Cancelled());
  DWORD needed = 0;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetJobW(other, id, 1, nullptr, 0, &needed));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError()) << "the job is gone";
  EXPECT_TRUE(SpoolFolderEmpty());
  BYTE byte = 1;
  DWORD written = 7;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(WritePrinter(printer, &byte, 1, &written));
  EXPECT_EQ(ERROR_PRINT_CANCELLED, GetLastError());
  EXPECT_EQ(0u, written);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(EndDocPrinter(printer));
  EXPECT_EQ(ERROR_PRINT_CANCELLED, GetLastError());
  EXPECT_TRUE(state->Cancelled()) << "still readable after the job ended";

  // AbortPrinter cancels the writer's own job.
  ASSERT_NE(0u, Print(printer, Pattern(100), 1));
  state = winplat::spool::CurrentJobCancelState(printer);
  ASSERT_NE(nullptr, state);
  ASSERT_TRUE(AbortPrinter(printer));
  EXPECT_TRUE(state->Cancelled());
  EXPECT_EQ(0u, winplat::spool::CurrentJobId(printer));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(EndDocPrinter(printer));
  EXPECT_EQ(ERROR_SPL_NO_STARTDOC, GetLastError());
  EXPECT_TRUE(SpoolFolderEmpty());

  // Purging the printer cancels everything queued on it.
  ASSERT_NE(0u, Print(printer, Pattern(10), 1));
  state = winplat::spool::CurrentJobCancelState(printer);
  ASSERT_TRUE(SetPrinterW(printer, 0, nullptr, PRINTER_CONTROL_PURGE));
  EXPECT_TRUE(state->Cancelled());
  ClosePrinter(other);
  ClosePrinter(printer);
}

TEST_F(JobsTest, OtherProcessesSeeAndDeleteQueuedJobs) {
  HANDLE printer = AddTestPrinter(u"Shared Queue", u"LPT1:");
  ASSERT_NE(nullptr, printer);
  EXPECT_EQ("count 0\n", RunJobWatch({"Shared Queue", "list"}));
  const DWORD id = Print(printer, Pattern(10), 1);
  ASSERT_NE(0u, id);
  const std::string line = "job " + std::to_string(id) +
                           " doc=Report driver=Fixture Driver devmode=Fixture Driver status=0x8 size=10 pages=1\n";
  EXPECT_EQ("count 1\n" + line, RunJobWatch({"Shared Queue", "list"}));

  auto state = winplat::spool::CurrentJobCancelState(printer);
  ASSERT_NE(nullptr, state);
  EXPECT_EQ("deleted " + std::to_string(id) + "\n", RunJobWatch({"Shared Queue", "delete", std::to_string(id)}));
  EXPECT_TRUE(state->Cancelled()) << "the other process's delete reaches the writer";
  BYTE byte = 0;
  DWORD written = 0;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(WritePrinter(printer, &byte, 1, &written));
  EXPECT_EQ(ERROR_PRINT_CANCELLED, GetLastError());
  EXPECT_FALSE(EndDocPrinter(printer));
  EXPECT_EQ("count 0\n", RunJobWatch({"Shared Queue", "list"}));
  ClosePrinter(printer);
}

}  // namespace
}  // namespace spooltest
