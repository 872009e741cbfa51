// Private named-pipe objects of kernel32: the pipe's folder in the root, instances and ends.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "errhandlingapi.h"
#include "namedpipeapi.h"
#include "winplat/io.h"
#include "winplat/text.h"

namespace winplat {

// What the first instance of a pipe fixed (the file "pipe" in the pipe's folder).
struct PipeConfig {
  DWORD openMode = 0;  // PIPE_ACCESS_* of the server ends
  DWORD pipeType = 0;  // PIPE_TYPE_BYTE or PIPE_TYPE_MESSAGE
  DWORD maxInstances = 0;
  DWORD defaultTimeout = 0;
  bool everyone = false;  // every local user may open it and add instances
  uint32_t ownerUid = 0;
};

// "\\.\pipe\name" -> "name"; false when |path| is no pipe name.
bool PipeNameOf(LPCWSTR path, wstring *name);
// <RuntimeDir>/pipes/<hash of the upper-cased name>.
std::string PipeFolder(const wstring &name);
bool ReadPipeConfig(const std::string &folder, PipeConfig *out);
bool WritePipeConfig(const std::string &folder, const wstring &name, const PipeConfig &config);

// Instances in a pipe folder: "<id>.inst" for its life, "<id>.sock" while it waits for a
// client. Instances of processes that have ended are removed.
struct InstanceFiles {
  std::string id;
  bool listening = false;
};
std::vector<InstanceFiles> LiveInstances(const std::string &folder);

// OVERLAPPED.Internal codes and the Win32 errors GetOverlappedResult reports for them.
DWORD StatusFromError(DWORD error);
DWORD ErrorFromStatus(DWORD status);
// Records the end of an overlapped operation and sets its event.
void CompleteOverlapped(OVERLAPPED *overlapped, DWORD error, DWORD bytes);
// Marks an overlapped operation as started: pending, its event reset.
void BeginOverlapped(OVERLAPPED *overlapped);

struct PipeConnection;
struct PipeListener;
struct PendingPipeOp;

// One end of a pipe instance: the server end (CreateNamedPipeW) or a client end (CreateFileW).
class PipeEnd : public IoObject, public std::enable_shared_from_this<PipeEnd> {
 public:
  // A server end listening for its first client.
  static std::shared_ptr<PipeEnd> MakeServer(const std::string &folder, const std::string &id, int listenFd,
                                             const PipeConfig &config, DWORD openMode, DWORD pipeMode);
  // A client end on a connected socket.
  static std::shared_ptr<PipeEnd> MakeClient(int fd, const PipeConfig &config, DWORD access, bool overlapped);
  ~PipeEnd() override;

  BOOL Read(void *buffer, DWORD toRead, DWORD *read, OVERLAPPED *overlapped) override;
  BOOL Write(const void *buffer, DWORD toWrite, DWORD *written, OVERLAPPED *overlapped) override;
  BOOL Flush() override;

  BOOL Connect(OVERLAPPED *overlapped);
  BOOL Disconnect();
  BOOL SetReadMode(DWORD mode, bool setNoWait, bool noWait);
  // Cancels the pending overlapped operations (one of them, or all when nullptr); false when
  // none matched.
  bool Cancel(OVERLAPPED *which);
  bool isServer() const { return server_; }
  // The process at the other end (server: the client; client: itself), 0 when not connected.
  bool ClientCredentials(DWORD *pid, uint32_t *uid, DWORD *error);

  // Called by the threads that wait for overlapped operations.
  void FinishConnect(const std::shared_ptr<PendingPipeOp> &op);
  bool FinishRead(const std::shared_ptr<PendingPipeOp> &op);

 private:
  enum class State { kListening, kConnected, kDisconnected };
  enum class ReadOutcome { kDone, kWouldBlock };
  PipeEnd(bool server, const PipeConfig &config, bool canRead, bool canWrite, bool overlapped, bool messageRead);

  std::shared_ptr<PipeConnection> CurrentConnection(DWORD *error);
  bool AcceptIfQueued();  // lock_ held
  DWORD Relisten();       // lock_ held
  ReadOutcome ReadNow(void *buffer, DWORD toRead, bool wait, DWORD *read, DWORD *error);
  DWORD FetchPacket(PipeConnection &connection, bool wait, bool *wouldBlock);
  void DropConnection(bool notifyPeer);  // lock_ held
  void TrackOp(const std::shared_ptr<PendingPipeOp> &op);
  void Forget(const std::shared_ptr<PendingPipeOp> &op);

  const bool server_;
  const PipeConfig config_;
  const bool canRead_, canWrite_, overlapped_;
  std::string folder_, id_;  // server: the instance's files

  std::mutex lock_;
  State state_;
  bool messageRead_;
  bool noWait_ = false;
  std::shared_ptr<PipeListener> listener_;
  std::shared_ptr<PipeConnection> connection_;
  int peerPid_ = 0;
  uint32_t peerUid_ = 0;
  std::vector<std::shared_ptr<PendingPipeOp>> ops_;

  std::mutex readLock_;  // the read side below
  std::string current_;  // rest of the packet being read
  size_t currentPos_ = 0;
  bool inMessage_ = false;    // a message has begun and not all of it was read
  bool messageMore_ = false;  // the current message has further packets
  DWORD readError_ = 0;       // sticky end-of-connection error seen by a read

  std::mutex writeLock_;
};

}  // namespace winplat

namespace winplat {
// CreateFileW's opener for "\\.\pipe\" names.
HANDLE OpenPipeClient(LPCWSTR path, DWORD access, DWORD flags);
}  // namespace winplat
