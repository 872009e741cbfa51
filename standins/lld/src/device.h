// One opened scanner: its parameters, its job of pages, the blocking reads and the status polls.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "notifier.h"
#include "settings.h"
#include "simscan/simscan.h"

namespace lld {

class Device {
 public:
  // |platformC|: opened with ScanDrv_Open_C; such a device also takes the push sources.
  Device(std::shared_ptr<const Settings> settings, std::string name, bool platformC);
  ~Device();
  Device(const Device &) = delete;
  Device &operator=(const Device &) = delete;

  const std::string &name() const { return name_; }

  int SetContinueFlag(bool on);
  int GetLastError();
  int SetScanParameter(int xres, int yres, int mode, int left, int top, int right, int bottom, int threshold,
                       int source);
  int GetScanParameter(int *pixelsPerLine, int *lines);
  int SetScanParameterAdj(const int *brightness, const int *contrast, const int *curve, int gamma, int threshold,
                          int descreen, int fading);
  int StartScan();
  int AbortScan();
  int CancelScan();
  int ReadScanData(uint8_t *buffer, int size, int *read);
  int GetCurScanLineNum(int *line, int *status);
  int GetCurTransferSize(int *total, int *done);
  int GetADFStatus();
  int SetCallBackFun(ScanDrvCallBack callback, void *context);
  int GetNextPushStatus();
  // Ends the job and the notice thread; blocked reads return ScanDrv_STATUS_CANCELLED.
  void Close();

 private:
  enum class JobState { None, Running, Done, Failed, Cancelled };

  bool FeederLoaded() const { return settings_->sheets > 0 && !settings_->feederEmpty; }
  bool PushJob() const {
    return jobSource_ == ScanDrv_SOURCE_PUSH_MULTI || jobSource_ == ScanDrv_SOURCE_PUSH_SINGLE;
  }
  bool PagesFor(int source, std::vector<simscan::PageSource> *pages, size_t *firstBack);
  void BeginPage(Clock::time_point scanStart);
  void EndPage();
  int Fail(int status);
  int WaitWhileStalled(std::unique_lock<std::mutex> &lock, uint64_t job);

  std::shared_ptr<const Settings> settings_;
  std::string name_;
  const bool platformC_;
  Notifier notifier_;

  std::mutex lock_;
  std::condition_variable changed_;
  bool closed_ = false;
  bool continueFlag_ = false;
  int lastError_ = 0;

  bool paramsSet_ = false;
  simscan::Geometry params_;
  int source_ = 0;
  struct Adjust {
    int brightness[4], contrast[4], curve[4];
    int gamma, threshold, descreen, fading;
  } adjust_{};

  // The job.
  JobState state_ = JobState::None;
  uint64_t job_ = 0;  // counts jobs, so a waiting read sees that its job ended
  simscan::Geometry geometry_;
  int jobSource_ = 0;
  std::vector<simscan::PageSource> pages_;
  size_t firstBack_ = 0;  // manual duplex: the first back page (the wait comes before it)
  size_t current_ = 0;
  Clock::time_point scanStart_, readyAt_;
  std::unique_ptr<simscan::PageRenderer> renderer_;
  int64_t pos_ = 0;  // bytes of the current page delivered
  std::vector<uint8_t> line_;
  int lineIndex_ = -1;
};

}  // namespace lld
