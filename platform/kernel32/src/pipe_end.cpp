// Pipe ends: connecting, message and byte reads and writes, disconnection, overlapped waits.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "host_process.h"
#include "host_socket.h"
#include "pipe_internal.h"

namespace winplat {

namespace {

// Every packet starts with one header byte; the data of a message may span several packets.
constexpr uint8_t kLastPacket = 0;    // ends a message (byte-type pipes: every packet)
constexpr uint8_t kMorePackets = 1;   // a message that continues in the next packet
constexpr uint8_t kDisconnected = 2;  // the server ended this client's connection
constexpr size_t kPacketData = 64 * 1024 - 1;

}  // namespace

// A connected socket, shared by the operations in flight on it; its read state belongs to the
// end's read lock.
struct PipeConnection {
  explicit PipeConnection(int fd) : fd(fd), wakeFd(host::MakeWakeFd()) {}
  ~PipeConnection() {
    host::CloseDescriptor(fd);
    host::CloseDescriptor(wakeFd);
  }
  void Close(bool notifyPeer) {
    if (notifyPeer) host::SendPacket(fd, kDisconnected, nullptr, 0);
    host::ShutdownSocket(fd);
    closed = true;
    host::SignalWakeFd(wakeFd);
  }
  const int fd;
  const int wakeFd;
  std::atomic<bool> closed{false};
  std::string packet;  // the packet being read, header included
  size_t pos = 0;
  bool inMessage = false;
  bool more = false;
  DWORD endError = 0;
};

// The listening socket of a server end waiting for a client.
struct PipeListener {
  PipeListener(int fd, const std::string &folder, const std::string &name)
      : fd(fd), wakeFd(host::MakeWakeFd()), path(folder + "/" + name) {}
  ~PipeListener() {
    Close();
    host::CloseDescriptor(fd);
    host::CloseDescriptor(wakeFd);
  }
  void Unlink() {
    if (!unlinked) host::RemoveFile(path);
    unlinked = true;
  }
  void Close() {
    Unlink();
    host::SignalWakeFd(wakeFd);
  }
  const int fd;
  const int wakeFd;
  const std::string path;
  bool unlinked = false;
};

// An overlapped ConnectNamedPipe or ReadFile that is waiting.
struct PendingPipeOp {
  enum class Kind { kConnect, kRead };
  PendingPipeOp(Kind kind, OVERLAPPED *overlapped, void *buffer, DWORD size)
      : kind(kind), overlapped(overlapped), buffer(buffer), size(size), cancelFd(host::MakeWakeFd()) {}
  ~PendingPipeOp() { host::CloseDescriptor(cancelFd); }
  // The first completion wins; the waiting thread is told to go.
  bool Complete(DWORD error, DWORD bytes) {
    std::lock_guard<std::mutex> lock(mutex);
    if (done) return false;
    done = true;
    CompleteOverlapped(overlapped, error, bytes);
    host::SignalWakeFd(cancelFd);
    return true;
  }
  bool IsDone() {
    std::lock_guard<std::mutex> lock(mutex);
    return done;
  }
  const Kind kind;
  OVERLAPPED *const overlapped;
  void *const buffer;
  const DWORD size;
  const int cancelFd;
  std::mutex mutex;
  bool done = false;
};

PipeEnd::PipeEnd(bool server, const PipeConfig &config, bool canRead, bool canWrite, bool overlapped, bool messageRead)
    : IoObject(ObjectKind::Pipe),
      server_(server),
      config_(config),
      canRead_(canRead),
      canWrite_(canWrite),
      overlapped_(overlapped),
      state_(server ? State::kListening : State::kConnected),
      messageRead_(messageRead) {}

std::shared_ptr<PipeEnd> PipeEnd::MakeServer(const std::string &folder, const std::string &id, int listenFd,
                                             const PipeConfig &config, DWORD openMode, DWORD pipeMode) {
  std::shared_ptr<PipeEnd> end(new PipeEnd(true, config, openMode & PIPE_ACCESS_INBOUND, openMode & PIPE_ACCESS_OUTBOUND,
                                           openMode & FILE_FLAG_OVERLAPPED, pipeMode & PIPE_READMODE_MESSAGE));
  end->folder_ = folder;
  end->id_ = id;
  end->noWait_ = pipeMode & PIPE_NOWAIT;
  end->listener_ = std::make_shared<PipeListener>(listenFd, folder, id + ".sock");
  return end;
}

std::shared_ptr<PipeEnd> PipeEnd::MakeClient(int fd, const PipeConfig &config, DWORD access, bool overlapped) {
  bool canRead = access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA);
  bool canWrite = access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
  std::shared_ptr<PipeEnd> end(new PipeEnd(false, config, canRead, canWrite, overlapped, false));
  end->connection_ = std::make_shared<PipeConnection>(fd);
  end->peerPid_ = host::CurrentPid();
  end->peerUid_ = host::CurrentUid();
  return end;
}

PipeEnd::~PipeEnd() {
  std::vector<std::shared_ptr<PendingPipeOp>> ops;
  {
    std::lock_guard<std::mutex> lock(lock_);
    ops.swap(ops_);
    DropConnection(false);
    if (listener_) listener_->Close();
    listener_.reset();
  }
  for (auto &op : ops) op->Complete(ERROR_OPERATION_ABORTED, 0);
  if (server_) host::RemoveFile(folder_ + "/" + id_ + ".inst");
}

void PipeEnd::DropConnection(bool notifyPeer) {
  if (connection_) connection_->Close(notifyPeer);
  connection_.reset();
}

void PipeEnd::TrackOp(const std::shared_ptr<PendingPipeOp> &op) { ops_.push_back(op); }

void PipeEnd::Forget(const std::shared_ptr<PendingPipeOp> &op) {
  std::lock_guard<std::mutex> lock(lock_);
  std::erase(ops_, op);
}

std::shared_ptr<PipeConnection> PipeEnd::CurrentConnection(DWORD *error) {
  std::lock_guard<std::mutex> lock(lock_);
  // A client that has come is connected, whether or not ConnectNamedPipe was called.
  if (state_ == State::kListening && !AcceptIfQueued()) {
    *error = ERROR_PIPE_LISTENING;
    return nullptr;
  }
  if (state_ == State::kDisconnected || !connection_) {
    *error = ERROR_PIPE_NOT_CONNECTED;
    return nullptr;
  }
  return connection_;
}

DWORD PipeEnd::Relisten() {
  host::DirHandle dir(folder_);
  int fd = dir.ok() ? host::ListenAt(dir, id_ + ".sock", config_.everyone ? 0666 : 0600) : -1;
  if (fd < 0) return ERROR_PIPE_NOT_CONNECTED;
  listener_ = std::make_shared<PipeListener>(fd, folder_, id_ + ".sock");
  state_ = State::kListening;
  return ERROR_SUCCESS;
}

bool PipeEnd::AcceptIfQueued() {
  if (!listener_ || !host::IsReadable(listener_->fd)) return false;
  // The one queued client fills the backlog, so once the name is gone nobody else gets in.
  listener_->Unlink();
  int fd = host::AcceptQueued(listener_->fd);
  listener_->Close();
  listener_.reset();
  if (fd < 0) {
    // The queued client gave up: listen again.
    Relisten();
    return false;
  }
  connection_ = std::make_shared<PipeConnection>(fd);
  if (!host::PeerCredentials(fd, &peerPid_, &peerUid_)) peerPid_ = 0;
  state_ = State::kConnected;
  std::vector<std::shared_ptr<PendingPipeOp>> connects;
  for (auto it = ops_.begin(); it != ops_.end();) {
    if ((*it)->kind == PendingPipeOp::Kind::kConnect) {
      connects.push_back(*it);
      it = ops_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto &op : connects) op->Complete(ERROR_SUCCESS, 0);
  return true;
}

BOOL PipeEnd::Connect(OVERLAPPED *overlapped) {
  if (!server_) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  std::unique_lock<std::mutex> lock(lock_);
  if (state_ == State::kConnected) {
    SetLastError(ERROR_PIPE_CONNECTED);
    return FALSE;
  }
  if (state_ == State::kDisconnected) {
    if (DWORD error = Relisten()) {
      SetLastError(error);
      return FALSE;
    }
  }
  if (AcceptIfQueued()) {
    // The client came first: connected, though the call reports it as a failure.
    SetLastError(ERROR_PIPE_CONNECTED);
    return FALSE;
  }
  if (noWait_) {
    SetLastError(ERROR_PIPE_LISTENING);
    return FALSE;
  }
  auto listener = listener_;
  if (overlapped && overlapped_) {
    auto op = std::make_shared<PendingPipeOp>(PendingPipeOp::Kind::kConnect, overlapped, nullptr, 0);
    BeginOverlapped(overlapped);
    TrackOp(op);
    std::weak_ptr<PipeEnd> weak = weak_from_this();
    std::thread([weak, op, listener] {
      for (;;) {
        int fds[3] = {listener->fd, op->cancelFd, listener->wakeFd};
        if (host::WaitReadable({fds[0], fds[1], fds[2]}, -1) != 0 || op->IsDone()) return;
        auto end = weak.lock();
        if (!end) return;
        end->FinishConnect(op);
        if (op->IsDone()) return;
      }
    }).detach();
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
  }
  for (;;) {
    lock.unlock();
    int ready = host::WaitSocket(listener->fd, false, listener->wakeFd, -1);
    lock.lock();
    if (listener_ != listener) {
      // Disconnected or closed meanwhile.
      SetLastError(state_ == State::kConnected ? ERROR_PIPE_CONNECTED : ERROR_OPERATION_ABORTED);
      return FALSE;
    }
    if (ready == 1 && AcceptIfQueued()) return TRUE;
    listener = listener_;
    if (!listener) {
      SetLastError(ERROR_PIPE_NOT_CONNECTED);
      return FALSE;
    }
  }
}

void PipeEnd::FinishConnect(const std::shared_ptr<PendingPipeOp> &op) {
  std::lock_guard<std::mutex> lock(lock_);
  if (!op->IsDone()) AcceptIfQueued();
}

BOOL PipeEnd::Disconnect() {
  if (!server_) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  std::vector<std::shared_ptr<PendingPipeOp>> ops;
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (state_ == State::kDisconnected) {
      SetLastError(ERROR_PIPE_NOT_CONNECTED);
      return FALSE;
    }
    // A client that has come is connected and learns that it was disconnected.
    if (state_ == State::kListening) AcceptIfQueued();
    DropConnection(true);
    if (listener_) listener_->Close();
    listener_.reset();
    state_ = State::kDisconnected;
    ops.swap(ops_);
  }
  for (auto &op : ops) op->Complete(ERROR_PIPE_NOT_CONNECTED, 0);
  return TRUE;
}

BOOL PipeEnd::SetReadMode(DWORD mode, bool setNoWait, bool noWait) {
  if ((mode & PIPE_READMODE_MESSAGE) && config_.pipeType != PIPE_TYPE_MESSAGE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(lock_);
  messageRead_ = mode & PIPE_READMODE_MESSAGE;
  if (setNoWait) noWait_ = noWait;
  return TRUE;
}

bool PipeEnd::Cancel(OVERLAPPED *which) {
  std::vector<std::shared_ptr<PendingPipeOp>> cancelled;
  {
    std::lock_guard<std::mutex> lock(lock_);
    for (auto it = ops_.begin(); it != ops_.end();) {
      if (!which || (*it)->overlapped == which) {
        cancelled.push_back(*it);
        it = ops_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto &op : cancelled) op->Complete(ERROR_OPERATION_ABORTED, 0);
  return !cancelled.empty();
}

bool PipeEnd::ClientCredentials(DWORD *pid, uint32_t *uid, DWORD *error) {
  std::lock_guard<std::mutex> lock(lock_);
  if (server_ && state_ != State::kConnected) {
    *error = state_ == State::kListening ? ERROR_PIPE_LISTENING : ERROR_PIPE_NOT_CONNECTED;
    return false;
  }
  *pid = static_cast<DWORD>(peerPid_);
  *uid = peerUid_;
  return true;
}

DWORD PipeEnd::FetchPacket(PipeConnection &c, bool wait, bool *wouldBlock) {
  *wouldBlock = false;
  for (;;) {
    std::string packet;
    switch (host::ReceivePacket(c.fd, &packet)) {
      case host::PacketResult::kOk:
        if (static_cast<uint8_t>(packet[0]) == kDisconnected) return c.endError = ERROR_PIPE_NOT_CONNECTED;
        c.more = static_cast<uint8_t>(packet[0]) == kMorePackets;
        c.packet = std::move(packet);
        c.pos = 1;
        return ERROR_SUCCESS;
      case host::PacketResult::kWouldBlock:
        if (c.closed) return ERROR_PIPE_NOT_CONNECTED;
        if (!wait) {
          *wouldBlock = true;
          return ERROR_SUCCESS;
        }
        host::WaitSocket(c.fd, false, c.wakeFd, -1);
        continue;
      case host::PacketResult::kClosed:
      case host::PacketResult::kError:
        if (c.closed) return ERROR_PIPE_NOT_CONNECTED;
        return c.endError = ERROR_BROKEN_PIPE;
    }
  }
}

PipeEnd::ReadOutcome PipeEnd::ReadNow(void *buffer, DWORD toRead, bool wait, DWORD *read, DWORD *error) {
  *read = 0;
  *error = ERROR_SUCCESS;
  auto connection = CurrentConnection(error);
  if (!connection) return ReadOutcome::kDone;
  PipeConnection &c = *connection;
  if (c.endError) {
    *error = c.endError;
    return ReadOutcome::kDone;
  }
  bool messageRead;
  {
    std::lock_guard<std::mutex> lock(lock_);
    messageRead = messageRead_;
  }
  auto *out = static_cast<char *>(buffer);
  size_t got = 0;
  bool wouldBlock = false;
  auto take = [&] {
    size_t n = std::min(c.packet.size() - c.pos, static_cast<size_t>(toRead) - got);
    if (n) std::memcpy(out + got, c.packet.data() + c.pos, n);
    got += n;
    c.pos += n;
  };

  if (messageRead) {
    if (!c.inMessage) {
      if ((*error = FetchPacket(c, wait, &wouldBlock))) return ReadOutcome::kDone;
      if (wouldBlock) return ReadOutcome::kWouldBlock;
      c.inMessage = true;
    }
    for (;;) {
      take();
      if (c.pos < c.packet.size()) break;
      if (!c.more) {
        c.inMessage = false;
        break;
      }
      if (got == toRead) break;
      // The rest of a message follows its first packet at once.
      if ((*error = FetchPacket(c, true, &wouldBlock))) {
        *read = static_cast<DWORD>(got);
        return ReadOutcome::kDone;
      }
    }
    *read = static_cast<DWORD>(got);
    if (c.inMessage) *error = ERROR_MORE_DATA;
    return ReadOutcome::kDone;
  }

  // Byte reads take what has arrived, across messages, waiting only for the first byte.
  while (got < toRead) {
    if (c.pos < c.packet.size()) {
      take();
      continue;
    }
    c.inMessage = false;
    DWORD e = FetchPacket(c, wait && got == 0, &wouldBlock);
    if (e) {
      if (got == 0) *error = e;
      break;
    }
    if (wouldBlock) {
      if (got == 0) return ReadOutcome::kWouldBlock;
      break;
    }
    c.inMessage = c.more;
  }
  *read = static_cast<DWORD>(got);
  return ReadOutcome::kDone;
}

BOOL PipeEnd::Read(void *buffer, DWORD toRead, DWORD *read, OVERLAPPED *overlapped) {
  if (read) *read = 0;
  if (!canRead_) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!buffer && toRead) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  DWORD got = 0, error = 0;
  if (overlapped && overlapped_) {
    BeginOverlapped(overlapped);
    ReadOutcome outcome;
    {
      std::lock_guard<std::mutex> lock(readLock_);
      outcome = ReadNow(buffer, toRead, false, &got, &error);
    }
    if (outcome == ReadOutcome::kWouldBlock && noWait_) {
      outcome = ReadOutcome::kDone;
      error = ERROR_NO_DATA;
    }
    if (outcome == ReadOutcome::kDone) {
      CompleteOverlapped(overlapped, error, got);
      if (read) *read = got;
      if (error) {
        SetLastError(error);
        return FALSE;
      }
      return TRUE;
    }
    auto connection = CurrentConnection(&error);
    if (!connection) {
      CompleteOverlapped(overlapped, error, 0);
      SetLastError(error);
      return FALSE;
    }
    auto op = std::make_shared<PendingPipeOp>(PendingPipeOp::Kind::kRead, overlapped, buffer, toRead);
    {
      std::lock_guard<std::mutex> lock(lock_);
      TrackOp(op);
    }
    std::weak_ptr<PipeEnd> weak = weak_from_this();
    std::thread([weak, op, connection] {
      for (;;) {
        if (host::WaitReadable({connection->fd, op->cancelFd, connection->wakeFd}, -1) == 1 || op->IsDone()) return;
        auto end = weak.lock();
        if (!end || end->FinishRead(op)) return;
      }
    }).detach();
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(readLock_);
  if (ReadNow(buffer, toRead, !noWait_, &got, &error) == ReadOutcome::kWouldBlock) error = ERROR_NO_DATA;
  if (read) *read = got;
  if (error) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

bool PipeEnd::FinishRead(const std::shared_ptr<PendingPipeOp> &op) {
  std::lock_guard<std::mutex> lock(readLock_);
  if (op->IsDone()) return true;
  DWORD got = 0, error = 0;
  if (ReadNow(op->buffer, op->size, false, &got, &error) == ReadOutcome::kWouldBlock) return false;
  Forget(op);
  op->Complete(error, got);
  return true;
}

BOOL PipeEnd::Write(const void *buffer, DWORD toWrite, DWORD *written, OVERLAPPED *overlapped) {
  if (written) *written = 0;
  if (!canWrite_) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!buffer && toWrite) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  DWORD error = ERROR_SUCCESS;
  std::unique_lock<std::mutex> writeLock(writeLock_);
  auto connection = CurrentConnection(&error);
  const bool message = config_.pipeType == PIPE_TYPE_MESSAGE;
  const auto *data = static_cast<const char *>(buffer);
  size_t done = 0;
  while (connection && !error && (done < toWrite || (message && toWrite == 0 && done == 0))) {
    size_t chunk = std::min(kPacketData, static_cast<size_t>(toWrite) - done);
    uint8_t header = message && done + chunk < toWrite ? kMorePackets : kLastPacket;
    for (;;) {
      host::PacketResult r = host::SendPacket(connection->fd, header, data + done, chunk);
      if (r == host::PacketResult::kOk) break;
      if (r == host::PacketResult::kWouldBlock && !connection->closed) {
        host::WaitSocket(connection->fd, true, connection->wakeFd, -1);
        continue;
      }
      error = connection->closed ? ERROR_PIPE_NOT_CONNECTED : ERROR_NO_DATA;
      break;
    }
    if (error) break;
    done += chunk;
    if (toWrite == 0) break;
  }
  writeLock.unlock();
  if (error == ERROR_NO_DATA) {
    // A client the server disconnected learns it from the notice in its queue.
    std::lock_guard<std::mutex> lock(readLock_);
    if (connection && connection->endError == ERROR_PIPE_NOT_CONNECTED) error = ERROR_PIPE_NOT_CONNECTED;
  }
  if (written) *written = error ? 0 : toWrite;
  if (overlapped && overlapped_) {
    BeginOverlapped(overlapped);
    CompleteOverlapped(overlapped, error, error ? 0 : toWrite);
  }
  if (error) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

BOOL PipeEnd::Flush() {
  DWORD error = ERROR_SUCCESS;
  auto connection = CurrentConnection(&error);
  if (!connection) {
    SetLastError(error);
    return FALSE;
  }
  // Windows waits until the other end has read everything written.
  while (!connection->closed && host::UnreadByPeer(connection->fd) > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return TRUE;
}

}  // namespace winplat
