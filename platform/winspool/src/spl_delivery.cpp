// Delivery of a spooled job to where it prints: the job's output file, a port that names a file,
// a standard TCP/IP port (raw), or a USB port's printer device.
#include <errno.h>

#include "host_port.h"
#include "spl_jobs.h"

namespace winspool {
namespace {

constexpr DWORD kChunk = 64 * 1024;
constexpr int kConnectTimeoutMs = 10000;
constexpr int kCloseTimeoutMs = 10000;

DWORD FromErrno(int err, DWORD fallback) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ECONNREFUSED: return ERROR_CONNECTION_REFUSED;
    case ETIMEDOUT: return ERROR_SEM_TIMEOUT;
    case EHOSTUNREACH: return ERROR_HOST_UNREACHABLE;
    case ENETUNREACH: return ERROR_NETWORK_UNREACHABLE;
    case ECONNRESET: return ERROR_NETNAME_DELETED;
    case EPIPE: return ERROR_CONNECTION_ABORTED;
    case ENOSPC: return ERROR_DISK_FULL;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EBUSY: return ERROR_BUSY;
    default: return fallback;
  }
}

wstring DeviceName(const wstring &port) {
  const bool device = port.size() >= 5 && port.size() <= 6 && port.back() == u':' &&
                      (EqualNoCase(port.substr(0, 3), u"LPT") || EqualNoCase(port.substr(0, 3), u"COM"));
  return device ? u"\\\\.\\" + port.substr(0, port.size() - 1) : port;
}

// Where the bytes go.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual DWORD Write(const BYTE *data, DWORD size) = 0;
  virtual DWORD Finish() = 0;
};

class FileSink final : public Sink {
 public:
  ~FileSink() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  DWORD Open(const wstring &path) {
    file_ = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
    return file_ == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  }
  DWORD Write(const BYTE *data, DWORD size) override {
    DWORD written = 0;
    if (!WriteFile(file_, data, size, &written, nullptr)) return GetLastError();
    return written == size ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
  }
  DWORD Finish() override {
    HANDLE file = file_;
    file_ = INVALID_HANDLE_VALUE;
    return CloseHandle(file) ? ERROR_SUCCESS : GetLastError();
  }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

class StreamSink final : public Sink {
 public:
  explicit StreamSink(DWORD failure) : failure_(failure) {}
  HostStream &stream() { return stream_; }
  DWORD Write(const BYTE *data, DWORD size) override { return FromErrno(stream_.WriteAll(data, size), failure_); }
  DWORD Finish() override { return FromErrno(stream_.Finish(kCloseTimeoutMs), failure_); }

 private:
  HostStream stream_;
  DWORD failure_;
};

DWORD OpenSink(const SpoolJob &job, std::unique_ptr<Sink> *out) {
  const wstring &outputFile = job.record.text[kTextOutputFile];
  const wstring &portName = job.record.text[kTextPort];
  if (!outputFile.empty()) {
    auto file = std::make_unique<FileSink>();
    if (DWORD err = file->Open(outputFile)) return err;
    *out = std::move(file);
    return ERROR_SUCCESS;
  }
  PortRecord port;
  if (!FindPort(portName, &port)) return ERROR_UNKNOWN_PORT;
  switch (port.kind) {
    case PortKind::Local: {
      // A local port other than FILE: names the file it writes to, or a device ("LPT1:" is
      // "\\.\LPT1").
      auto file = std::make_unique<FileSink>();
      if (DWORD err = file->Open(DeviceName(port.name))) return err;
      *out = std::move(file);
      return ERROR_SUCCESS;
    }
    case PortKind::Tcp: {
      if (port.protocol != PROTOCOL_RAWTCP_TYPE) return ERROR_NOT_SUPPORTED;
      const wstring &host = port.hostName.empty() ? port.ipAddress : port.hostName;
      if (host.empty() || port.portNumber == 0 || port.portNumber > 0xFFFF) return ERROR_BAD_NET_NAME;
      auto stream = std::make_unique<StreamSink>(ERROR_NETNAME_DELETED);
      int err = stream->stream().ConnectTcp(winplat::ToUtf8(host), static_cast<uint16_t>(port.portNumber),
                                            kConnectTimeoutMs);
      if (err) return err == ENOENT ? ERROR_BAD_NET_NAME : FromErrno(err, ERROR_PORT_UNREACHABLE);
      *out = std::move(stream);
      return ERROR_SUCCESS;
    }
    case PortKind::Usb: {
      const std::string device = UsbDeviceFile(port.name);
      if (device.empty()) return ERROR_DEVICE_NOT_CONNECTED;
      auto stream = std::make_unique<StreamSink>(ERROR_WRITE_FAULT);
      if (int err = stream->stream().OpenDevice(device))
        return err == ENOENT || err == ENXIO || err == ENODEV ? ERROR_DEVICE_NOT_CONNECTED
                                                              : FromErrno(err, ERROR_NOT_READY);
      *out = std::move(stream);
      return ERROR_SUCCESS;
    }
  }
  return ERROR_UNKNOWN_PORT;
}

}  // namespace

DWORD DeliverJob(SpoolJob &job) {
  HANDLE data = CreateFileW(SpoolFilePath(job.id).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (data == INVALID_HANDLE_VALUE) return job.Cancelled() ? ERROR_PRINT_CANCELLED : GetLastError();
  std::unique_ptr<Sink> sink;
  DWORD err = OpenSink(job, &sink);
  std::vector<BYTE> buffer(kChunk);
  BYTE last = 0;
  uint64_t sent = 0;
  while (!err) {
    if (job.Cancelled()) {
      err = ERROR_PRINT_CANCELLED;
      break;
    }
    DWORD read = 0;
    if (!ReadFile(data, buffer.data(), kChunk, &read, nullptr)) {
      err = GetLastError();
      break;
    }
    if (read == 0) break;
    err = sink->Write(buffer.data(), read);
    last = buffer[read - 1];
    sent += read;
  }
  CloseHandle(data);
  // The form feed that the "[FF appended]" and "[FF auto]" datatypes ask for.
  const wstring &datatype = job.record.text[kTextDatatype];
  const bool appendFeed = EqualNoCase(datatype, u"RAW [FF appended]") ||
                          (EqualNoCase(datatype, u"RAW [FF auto]") && (sent == 0 || last != 0x0C));
  if (!err && appendFeed) {
    const BYTE feed = 0x0C;
    err = sink->Write(&feed, 1);
  }
  if (sink) {
    DWORD finish = sink->Finish();
    if (!err) err = finish;
  }
  return err;
}

}  // namespace winspool
