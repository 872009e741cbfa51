// The simulated scanner's jobs: flatbed and feeder pages, manual duplex, timing and faults.
#include "device.h"

#include <algorithm>
#include <cstring>

namespace lld {
namespace {

using std::chrono::milliseconds;

// The lower bound also keeps the divisions by xres and yres in the sampling code away from zero.
bool ValidResolution(int dpi) { return dpi >= 25 && dpi <= 1200; }

// The renderer of the page last read, kept with the rows it drew: a job that scans the same page
// again (the same source, area and mode) copies them instead of drawing them again.
std::mutex g_keptLock;
// One slot serves all devices of the process, hence the lock. It is empty while a job is using the
// renderer.
std::unique_ptr<simscan::PageRenderer> g_kept;

// Moves the kept renderer out when it draws exactly this page, else builds a new one. Moving it
// leaves the slot empty, so two jobs never share one renderer, whose row cache has no lock of its
// own.
std::unique_ptr<simscan::PageRenderer> TakeRenderer(const simscan::PageSource &source, const simscan::Geometry &g,
                                                    bool reuse) {
  {
    std::lock_guard<std::mutex> lock(g_keptLock);
    if (reuse && g_kept && g_kept->Draws(source, g)) return std::move(g_kept);
  }
  return std::make_unique<simscan::PageRenderer>(source, g);
}

// Leaves the caller's pointer null in either case, and a null pointer is ignored. A renderer put
// in the slot replaces the one held there.
void KeepRenderer(std::unique_ptr<simscan::PageRenderer> &renderer, bool keep) {
  if (!renderer) return;
  if (keep) {
    std::lock_guard<std::mutex> lock(g_keptLock);
    g_kept = std::move(renderer);
  }
  renderer.reset();
}

}  // namespace

Device::Device(std::shared_ptr<const Settings> settings, std::string name, bool platformC)
    : settings_(std::move(settings)), name_(std::move(name)), platformC_(platformC) {}

Device::~Device() { Close(); }

int Device::SetContinueFlag(bool on) {
  std::lock_guard<std::mutex> lock(lock_);
  continueFlag_ = on;
  return ScanDrv_STATUS_OK;
}

int Device::GetLastError() {
  std::lock_guard<std::mutex> lock(lock_);
  return lastError_;
}

// Checks every value before storing any, so a refused call leaves the previous parameters in
// force. The accepted ones go to params_, and StartScan copies them for the job.
int Device::SetScanParameter(int xres, int yres, int mode, int left, int top, int right, int bottom, int threshold,
                             int source) {
  const bool pushSource = source == ScanDrv_SOURCE_PUSH_MULTI || source == ScanDrv_SOURCE_PUSH_SINGLE;
  if (!ValidResolution(xres) || !ValidResolution(yres) || mode < 0 || mode > 3 ||
      !((source >= 0 && source <= 3) || (platformC_ && pushSource)))
    return ScanDrv_STATUS_UNSUPPORTED;
  // The single push scan gets the feeder's length here although it may end up on the glass;
  // StartScan checks that case again once it knows whether the feeder holds paper.
  int maxLength = source == ScanDrv_SOURCE_FLATBED ? ScanDrv_FLATBED_MAX_LENGTH : ScanDrv_ADF_MAX_LENGTH;
  if (left < 0 || top < 0 || right <= left || bottom <= top || right > ScanDrv_FLATBED_MAX_WIDTH || bottom > maxLength)
    return ScanDrv_STATUS_UNSUPPORTED;
  std::lock_guard<std::mutex> lock(lock_);
  settings_ = CurrentSettings();
  simscan::Geometry g;
  g.xres = xres;
  g.yres = yres;
  g.mode = mode;
  g.left = left;
  g.top = top;
  g.right = right;
  g.bottom = bottom;
  g.threshold = std::clamp(threshold, 0, 255);
  g.maxPixels = settings_->maxPixels;
  // An area can be valid yet too small for one pixel: a width of 10 at 100 dpi gives 1000 / 1200 =
  // 0.
  if (g.PixelsPerLine() < 1 || g.Lines() < 1) return ScanDrv_STATUS_UNSUPPORTED;
  params_ = g;
  source_ = source;
  paramsSet_ = true;
  return ScanDrv_STATUS_OK;
}

// Reports the parameters last set, which can differ from those of a job already running.
int Device::GetScanParameter(int *pixelsPerLine, int *lines) {
  if (!pixelsPerLine || !lines) return ScanDrv_STATUS_FAIL;
  std::lock_guard<std::mutex> lock(lock_);
  if (!paramsSet_) return ScanDrv_STATUS_FAIL;
  *pixelsPerLine = params_.PixelsPerLine();
  *lines = params_.Lines();
  return ScanDrv_STATUS_OK;
}

int Device::SetScanParameterAdj(const int *brightness, const int *contrast, const int *curve, int gamma,
                                int threshold, int descreen, int fading) {
  if (!brightness || !contrast || !curve) return ScanDrv_STATUS_FAIL;
  std::lock_guard<std::mutex> lock(lock_);
  // The member's size sets the length copied, so each array passed in must be at least that long.
  std::memcpy(adjust_.brightness, brightness, sizeof adjust_.brightness);
  std::memcpy(adjust_.contrast, contrast, sizeof adjust_.contrast);
  std::memcpy(adjust_.curve, curve, sizeof adjust_.curve);
  adjust_.gamma = gamma;
  adjust_.threshold = threshold;
  adjust_.descreen = descreen;
  adjust_.fading = fading;
  return ScanDrv_STATUS_OK;
}

// Lists a job's pages in the order of delivery, with lock_ held. Two sheets give the labels 1, 2,
// 101, 102 in manual duplex, with *firstBack = 2, and 1, 101, 2, 102 in duplex, where it stays 0.
// On false the list may be partly filled, so the caller passes a scratch one.
bool Device::PagesFor(int source, std::vector<simscan::PageSource> *pages, size_t *firstBack) {
  const Settings &s = *settings_;
  auto add = [&](const std::string &text, int label, bool turned) {
    simscan::PageSource page;
    if (!LoadPageSource(s, text, label, &page)) return false;
    page.turned = turned;
    pages->push_back(std::move(page));
    return true;
  };
  *firstBack = 0;
  switch (source) {
    case ScanDrv_SOURCE_FLATBED:
      return add(s.flatbed, 1, false);
    case ScanDrv_SOURCE_ADF:
      for (int n = 1; n <= s.sheets; ++n)
        if (!add(s.Front(n), n, false)) return false;
      return true;
    case ScanDrv_SOURCE_ADF_MANUAL_DUPLEX:
      for (int n = 1; n <= s.sheets; ++n)
        if (!add(s.Front(n), n, false)) return false;
      *firstBack = pages->size();
      // The turned stack comes back in sheet order, each back upside down.
      for (int n = 1; n <= s.sheets; ++n)
        if (!add(s.Back(n), 100 + n, true)) return false;
      return true;
    case ScanDrv_SOURCE_PUSH_MULTI:
      for (int n = 1; n <= s.sheets; ++n)
        if (!add(s.Front(n), n, false)) return false;
      return true;
    case ScanDrv_SOURCE_PUSH_SINGLE:
      return FeederLoaded() ? add(s.Front(1), 1, false) : add(s.flatbed, 1, false);
    // Only automatic duplex gets here, since SetScanParameter refuses unknown sources.
    default:
      for (int n = 1; n <= s.sheets; ++n)
        if (!add(s.Front(n), n, false) || !add(s.Back(n), 100 + n, false)) return false;
      return true;
  }
}

// Sets up the page at current_, with lock_ held. The start may lie in the future, when a stack is
// being turned or a sheet is being drawn in; reads wait for readyAt_, which adds the scan and
// transfer times to it.
void Device::BeginPage(Clock::time_point scanStart) {
  scanStart_ = scanStart;
  readyAt_ = scanStart + milliseconds(settings_->scanMs) + milliseconds(settings_->transferMs);
  renderer_ = TakeRenderer(pages_[current_], geometry_, settings_->keepRows);
  pos_ = 0;
  line_.assign(geometry_.LineBytes(), 0);
  // No line is held in line_ yet; without this reset a read could take the previous page's line
  // for this one.
  lineIndex_ = -1;
  notifier_.Post(eScnrNotify_pageReady, static_cast<int>(current_ + 1), 0, readyAt_);
}

// Moves on to the next page or finishes the job, with lock_ held. After the increment current_ is
// both the index of the next page and the 1-based number of the one just ended.
void Device::EndPage() {
  ++current_;
  // The renderer must be handed back before BeginPage asks for one, so that it can be found again.
  KeepRenderer(renderer_, settings_->keepRows);
  if (current_ >= pages_.size()) {
    state_ = JobState::Done;
    notifier_.Post(eScnrNotify_jobEnd, static_cast<int>(current_), 0, Clock::now());
    return;
  }
  Clock::time_point start = Clock::now();
  // A push multi scan draws the next sheet in after each page.
  if (jobSource_ == ScanDrv_SOURCE_PUSH_MULTI) start += milliseconds(settings_->pushMs);
  // A firstBack_ of 0 means that no stack is turned. With three sheets it is 3, reached once the
  // third front is out; a turn time of 50 ms then starts the first back 50 ms later.
  if (firstBack_ && current_ == firstBack_) {
    // The fronts are out: the user turns the stack and puts it back.
    notifier_.Post(eScnrNotify_startMannalDuplexWait, static_cast<int>(current_), 0, start);
    start += milliseconds(settings_->turnMs);
    notifier_.Post(eScnrNotify_endMannalDuplexWait, static_cast<int>(current_), 0, start);
  }
  BeginPage(start);
}

// Ends the job with lock_ held and returns the status, so a read can return the call directly.
// Later reads repeat lastError_ until a new start or an abort.
int Device::Fail(int status) {
  state_ = JobState::Failed;
  lastError_ = status;
  KeepRenderer(renderer_, settings_->keepRows);
  // Notices still waiting are dropped first; the other way round the abort notice could be lost
  // with them.
  notifier_.DropPending();
  notifier_.Post(eScnrNotify_abort, static_cast<int>(current_ + 1), status, Clock::now());
  changed_.notify_all();
  return status;
}

// The checks come first and the pages are built in a local list, so a refused start does not
// replace the pages or state of an earlier job.
int Device::StartScan() {
  std::lock_guard<std::mutex> lock(lock_);
  if (closed_ || !paramsSet_) return ScanDrv_STATUS_FAIL;
  // A feeder job that goes on keeps its settings; a new job takes the configuration as it is now.
  bool continues = state_ == JobState::Running && jobSource_ != ScanDrv_SOURCE_FLATBED &&
                   jobSource_ != ScanDrv_SOURCE_PUSH_SINGLE && source_ == jobSource_;
  // Hosts may call start before each feeder page; answering here keeps the page position. Flatbed
  // and single push scans begin afresh at each start.
  if (continues) return ScanDrv_STATUS_OK;
  settings_ = CurrentSettings();
  if (settings_->coverOpen) return lastError_ = ScanDrv_STATUS_COVEROPEN;
  if (source_ == ScanDrv_SOURCE_PUSH_SINGLE) {
    // Without paper in the feeder the single scan takes the glass, which is shorter.
    if (!FeederLoaded() && params_.bottom > ScanDrv_FLATBED_MAX_LENGTH) return lastError_ = ScanDrv_STATUS_UNSUPPORTED;
  } else if (source_ != ScanDrv_SOURCE_FLATBED && !FeederLoaded()) {
    return lastError_ = ScanDrv_STATUS_NOPAPER;
  }
  std::vector<simscan::PageSource> pages;
  size_t firstBack = 0;
  if (!PagesFor(source_, &pages, &firstBack)) return lastError_ = ScanDrv_STATUS_FAIL;
  notifier_.DropPending();
  // A read still blocked on the earlier job wakes up, sees that the number has changed and returns
  // ScanDrv_STATUS_CANCELLED instead of taking data from the new job.
  ++job_;
  changed_.notify_all();
  state_ = JobState::Running;
  lastError_ = 0;
  // The job works on its own copy, so parameters set while it runs apply to the next job.
  geometry_ = params_;
  jobSource_ = source_;
  pages_ = std::move(pages);
  firstBack_ = firstBack;
  current_ = 0;
  Clock::time_point now = Clock::now();
  notifier_.Post(eScnrNotify_jobStart, 0, 0, now);
  BeginPage(now);
  return ScanDrv_STATUS_OK;
}

// Forgets the job altogether: later reads answer ScanDrv_STATUS_FAIL, while one already blocked
// notices the new job number and returns ScanDrv_STATUS_CANCELLED.
int Device::AbortScan() {
  std::lock_guard<std::mutex> lock(lock_);
  if (state_ != JobState::None) ++job_;
  state_ = JobState::None;
  KeepRenderer(renderer_, settings_->keepRows);
  notifier_.DropPending();
  changed_.notify_all();
  return ScanDrv_STATUS_OK;
}

// Unlike an abort, this keeps the job number and records the state, so blocked and later reads
// alike answer ScanDrv_STATUS_CANCELLED until the next start. Without a running job it changes
// nothing.
int Device::CancelScan() {
  std::lock_guard<std::mutex> lock(lock_);
  if (state_ != JobState::Running) return ScanDrv_STATUS_OK;
  state_ = JobState::Cancelled;
  lastError_ = ScanDrv_STATUS_CANCELLED;
  KeepRenderer(renderer_, settings_->keepRows);
  notifier_.DropPending();
  notifier_.Post(eScnrNotify_abort, static_cast<int>(current_ + 1), ScanDrv_STATUS_CANCELLED, Clock::now());
  changed_.notify_all();
  return ScanDrv_STATUS_OK;
}

// Waiting releases the caller's lock, without which no other thread could cancel, abort or close.
// The job number covers an abort followed at once by a new start, when the state is Running again.
int Device::WaitWhileStalled(std::unique_lock<std::mutex> &lock, uint64_t job) {
  changed_.wait(lock, [&] { return closed_ || job_ != job || state_ != JobState::Running; });
  return ScanDrv_STATUS_CANCELLED;
}

// Waits until the page is ready, applies the configured faults, copies the bytes and ends the page
// after its last one. The lock is released only while waiting.
int Device::ReadScanData(uint8_t *buffer, int size, int *read) {
  if (!buffer || !read || size <= 0) return ScanDrv_STATUS_FAIL;
  *read = 0;
  std::unique_lock<std::mutex> lock(lock_);
  const uint64_t job = job_;
  for (;;) {
    // Checked again after each wake, because the job may have been replaced or the device closed
    // in the meantime.
    if (closed_ || job_ != job) return ScanDrv_STATUS_CANCELLED;
    switch (state_) {
      case JobState::None:
        return ScanDrv_STATUS_FAIL;
      case JobState::Done:
        return ScanDrv_STATUS_EOF;
      case JobState::Failed:
        return lastError_;
      case JobState::Cancelled:
        return ScanDrv_STATUS_CANCELLED;
      case JobState::Running:
        break;
    }
    if (Clock::now() >= readyAt_) break;
    changed_.wait_until(lock, readyAt_);
  }

  const Settings &s = *settings_;
  const int page = static_cast<int>(current_ + 1);
  const int64_t lineBytes = geometry_.LineBytes();
  const int64_t pageBytes = geometry_.PageBytes();
  // Clipping to the rest of the page is what keeps a read from running into the next one.
  const int64_t want = std::min<int64_t>(size, pageBytes - pos_);
  // A fault at line L strikes the read that would deliver the first byte of line L.
  auto strikes = [&](const Spot &spot) {
    if (!spot.set || spot.page != page) return false;
    int64_t at = spot.line * lineBytes;
    return at >= pos_ && at < pos_ + std::max<int64_t>(want, 1);
  };
  if (strikes(s.jam)) return Fail(ScanDrv_STATUS_PAPERJAM);
  if (strikes(s.disconnect)) return Fail(ScanDrv_STATUS_DISCONNECTED);
  if (strikes(s.stall)) return WaitWhileStalled(lock, job);
  if (strikes(s.eof)) {
    // The rest of the page is discarded, and the next read goes on with the following page if
    // there is one.
    EndPage();
    return ScanDrv_STATUS_EOF;
  }
  const bool shortRead = strikes(s.shortRead);
  const int64_t n = shortRead ? want / 2 : want;

  // Copy n bytes from the page's lines.
  int64_t done = 0;
  // Whole lines go straight to the caller, partial ones through line_. With 100-byte lines, 300
  // bytes from position 250 are copied as 50, 100, 100 and 50.
  while (done < n) {
    int j = static_cast<int>((pos_ + done) / lineBytes);
    int64_t offset = (pos_ + done) % lineBytes;
    int64_t chunk = std::min(lineBytes - offset, n - done);
    if (offset == 0 && chunk == lineBytes) {
      renderer_->Line(j, buffer + done);
    } else {
      // Small reads that stay within one line render it only once, as line_ keeps it between
      // calls.
      if (lineIndex_ != j) {
        renderer_->Line(j, line_.data());
        lineIndex_ = j;
      }
      std::memcpy(buffer + done, line_.data() + offset, static_cast<size_t>(chunk));
    }
    done += chunk;
  }
  pos_ += n;
  *read = static_cast<int>(n);
  if (shortRead || pos_ >= pageBytes) EndPage();
  if (shortRead) return ScanDrv_STATUS_OK;
  // A read that exactly uses up the page answers OK. After the job's last page the next read then
  // gets ScanDrv_STATUS_EOF from the Done state.
  return n < size ? ScanDrv_STATUS_EOF : ScanDrv_STATUS_OK;
}

int Device::GetCurScanLineNum(int *line, int *status) {
  if (!line || !status) return ScanDrv_STATUS_FAIL;
  std::lock_guard<std::mutex> lock(lock_);
  *line = 0;
  *status = 0;
  if (state_ != JobState::Running) return ScanDrv_STATUS_OK;
  Clock::time_point now = Clock::now();
  if (now < scanStart_) return ScanDrv_STATUS_OK;  // waiting for the stack to be turned
  if (now >= readyAt_) {
    *line = static_cast<int>(pos_ / std::max(1, geometry_.LineBytes()));  // lines delivered
    return ScanDrv_STATUS_OK;
  }
  *status = ScanDrv_STATUS_SCANNING;
  auto scanEnd = scanStart_ + milliseconds(settings_->scanMs);
  if (now < scanEnd) {
    auto elapsed = std::chrono::duration_cast<milliseconds>(now - scanStart_).count();
    *line = std::max<int>(1, static_cast<int>(static_cast<int64_t>(geometry_.Lines()) * elapsed / settings_->scanMs));
  }
  return ScanDrv_STATUS_OK;
}

int Device::GetCurTransferSize(int *total, int *done) {
  if (!total || !done) return ScanDrv_STATUS_FAIL;
  std::lock_guard<std::mutex> lock(lock_);
  *total = 0;
  *done = 0;
  if (state_ != JobState::Running) return ScanDrv_STATUS_OK;
  int64_t bytes = geometry_.PageBytes();
  *total = static_cast<int>(std::min<int64_t>(bytes, 0x7FFFFFFF));
  Clock::time_point now = Clock::now();
  auto transferStart = scanStart_ + milliseconds(settings_->scanMs);
  if (now >= readyAt_) {
    *done = *total;
  } else if (now > transferStart && settings_->transferMs > 0) {
    // Progress grows evenly with time: 100 ms into a 400 ms transfer, a quarter of the page is
    // reported.
    auto elapsed = std::chrono::duration_cast<milliseconds>(now - transferStart).count();
    *done = static_cast<int>(*total * static_cast<int64_t>(elapsed) / settings_->transferMs);
  }
  return ScanDrv_STATUS_OK;
}

// Reads the configuration anew; the pages a job delivers do not lower its sheet count.
int Device::GetADFStatus() {
  std::lock_guard<std::mutex> lock(lock_);
  settings_ = CurrentSettings();
  return (settings_->sheets == 0 || settings_->feederEmpty) ? ScanDrv_STATUS_NOPAPER : ScanDrv_STATUS_OK;
}

int Device::SetCallBackFun(ScanDrvCallBack callback, void *context) {
  notifier_.SetCallback(callback, context);
  return ScanDrv_STATUS_OK;
}

// Between pages the answer depends on readyAt_: with a push time of 500 ms and no scan or transfer
// time, ScanDrv_STATUS_NOTREADY lasts for 500 ms after the page ends.
int Device::GetNextPushStatus() {
  std::lock_guard<std::mutex> lock(lock_);
  switch (state_) {
    case JobState::Running:
      if (pos_ > 0) return ScanDrv_STATUS_OK;  // the current page is being read
      return Clock::now() >= readyAt_ ? ScanDrv_STATUS_OK : ScanDrv_STATUS_NOTREADY;
    case JobState::Failed:
      return lastError_;
    case JobState::Cancelled:
      return ScanDrv_STATUS_CANCELLED;
    case JobState::Done:
      return PushJob() ? ScanDrv_STATUS_PUSH_DONE : ScanDrv_STATUS_NOPAPER;
    default:
      return ScanDrv_STATUS_NOPAPER;
  }
}

// May be called repeatedly, as the destructor does after an explicit close; the later call returns
// at closed_.
void Device::Close() {
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (closed_) return;
    closed_ = true;
    state_ = JobState::None;
    ++job_;
    KeepRenderer(renderer_, settings_->keepRows);
    notifier_.DropPending();
    changed_.notify_all();
  }
  // Runs after lock_ is released, so a callback in progress can still enter methods that take the
  // lock.
  notifier_.Stop();
}

}  // namespace lld
