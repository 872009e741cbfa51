// The driver's own thread that calls a device's notice callback, each notice at its time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "scandrv.h"

namespace lld {

using Clock = std::chrono::steady_clock;

class Notifier {
 public:
  Notifier() = default;
  ~Notifier();
  Notifier(const Notifier &) = delete;
  Notifier &operator=(const Notifier &) = delete;

  void SetCallback(ScanDrvCallBack callback, void *context);
  bool HasCallback() const;
  // Queues a notice for |when| (notices keep their order; a later one never overtakes).
  void Post(unsigned notice, int page, int status, Clock::time_point when);
  // Forgets notices still waiting (the job was aborted).
  void DropPending();
  // Ends the thread after the notices already due; callable from the callback itself.
  void Stop();

 private:
  struct Item {
    unsigned notice;
    int page, status;
    Clock::time_point when;
  };
  // Shared with the thread, which may outlive the notifier when it was stopped from a callback.
  struct State {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Item> queue;
    ScanDrvCallBack callback = nullptr;
    void *context = nullptr;
    bool stopping = false;
  };
  static void Run(const std::shared_ptr<State> &state);

  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::thread thread_;
};

}  // namespace lld
