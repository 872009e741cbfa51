// Reading the simulated scanner's configuration, its pictures and its fault injection.
#include "settings.h"

#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "windows.h"
#include "winplat/root.h"

namespace lld {
namespace {

// Turns the configuration text into a Settings object and keeps the latest one for the whole
// process. CurrentSettings loads it again when the file changes and hands out shared snapshots, so
// a caller's copy stays the same across a reload. InjectedFault counts calls per export name to
// decide when a configured fault applies, and a reload restarts those counts. LoadPageSource and
// LogCall work from the settings they are given.
std::vector<std::string> SplitList(const std::string &text) {
  std::vector<std::string> out;
  std::string item;
  // The added comma pushes out the last item. Empty items are dropped, so "a, b" gives just a and
  // b.
  for (char c : text + ",") {
    if (c == ',' || c == ' ' || c == '\t') {
      if (!item.empty()) out.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  return out;
}

Spot ParseSpot(const simscan::Config &config, const char *key) {
  Spot spot;
  std::string text = config.Get(key);
  if (text.empty()) return spot;
  char *end = nullptr;
  long page = std::strtol(text.c_str(), &end, 10);
  long line = 0;
  if (*end == ':') line = std::strtol(end + 1, &end, 10);
  if (*end != '\0' || page < 1 || line < 0) {
    OutputDebugStringA(("simscanner: malformed " + std::string(key) + "\n").c_str());
    return spot;
  }
  spot.set = true;
  spot.page = static_cast<int>(page);
  spot.line = static_cast<int>(line);
  return spot;
}

std::shared_ptr<Settings> FromText(const std::string &text) {
  auto s = std::make_shared<Settings>();
  s->config = simscan::Config::Parse(text);
  const simscan::Config &c = s->config;
  s->usb = c.GetInt("usb", 1) != 0;
  s->hosts = SplitList(c.Get("net.hosts"));
  // The broadcast list falls back to the known hosts only if its key is absent.
  s->broadcast = c.Has("net.broadcast") ? SplitList(c.Get("net.broadcast")) : s->hosts;
  s->flatbed = c.Get("flatbed", "chart:color");
  // Negative values become 0 here and in the sizes and times below, so later code need not expect
  // them.
  s->sheets = static_cast<int>(std::max(0LL, c.GetInt("feeder.sheets", 0)));
  s->imageDpi = static_cast<int>(c.GetInt("image.dpi", 300));
  if (s->imageDpi <= 0 || s->imageDpi > 4800) s->imageDpi = 300;
  s->maxPixels = static_cast<int>(std::max(0LL, c.GetInt("device.max_pixels", 0)));
  s->scanMs = static_cast<int>(std::max(0LL, c.GetInt("timing.scan_ms", 0)));
  s->transferMs = static_cast<int>(std::max(0LL, c.GetInt("timing.transfer_ms", 0)));
  s->turnMs = static_cast<int>(std::max(0LL, c.GetInt("timing.turn_ms", 50)));
  s->pushMs = static_cast<int>(std::max(0LL, c.GetInt("timing.push_ms", 0)));
  s->log = c.GetInt("log", 1) != 0;
  s->keepRows = c.GetInt("cache.rows", 1) != 0;
  s->busy = c.GetInt("fault.busy", 0) != 0;
  s->coverOpen = c.GetInt("fault.coveropen", 0) != 0;
  s->feederEmpty = c.GetInt("fault.feederempty", 0) != 0;
  s->jam = ParseSpot(c, "fault.jam");
  s->shortRead = ParseSpot(c, "fault.shortread");
  s->eof = ParseSpot(c, "fault.eof");
  s->stall = ParseSpot(c, "fault.stall");
  s->disconnect = ParseSpot(c, "fault.disconnect");
  // Worked out once per load, so that InjectedFault can return at once when no fault is
  // configured.
  s->injects = c.Has("fault.crash");
  for (const auto &[key, value] : c.values())
    if (key.rfind("fault.status.", 0) == 0) s->injects = true;
  return s;
}

std::string ConfigPath() { return winplat::MachineRootDir() + "/" + simscan::kConfigFileName; }

struct Loaded {
  std::string root;
  bool exists = false;
  long long mtimeNs = 0, size = 0;
  // Kept to compare contents when the file's time is too recent to tell two versions apart.
  std::string text;
  std::shared_ptr<const Settings> settings;
};

// A file rewritten within one tick of the file system's clock can keep its time, and with the
// same length its size too: while its time is that recent, what it says is compared as well.
constexpr long long kRacyNs = 2000000000;

long long NowNs() {
  timespec now {};
  // Uses the wall clock because the result is compared with a file's modification time.
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::string ReadText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// CurrentSettings takes this lock while holding g_settingsLock; taking them in the opposite order
// elsewhere could deadlock.
std::mutex g_countLock;
std::map<std::string, long long> g_calls;

std::mutex g_settingsLock;
Loaded g_loaded;

// The crash of fault.crash: a write through a null pointer, past the undefined-behaviour checks.
__attribute__((noinline, no_sanitize("undefined", "address"))) void CrashNow() {
  volatile int *volatile target = nullptr;
  *target = 1;
}

// "<value>[@<n>]": whether this is a call it applies to.
bool AppliesToCall(const std::string &text, long long call, std::string *value) {
  // "5@2" gives the value 5 on the second call only, while "5" applies to every call.
  size_t at = text.find('@');
  *value = text.substr(0, at);
  if (at == std::string::npos) return true;
  return std::strtoll(text.c_str() + at + 1, nullptr, 10) == call;
}

}  // namespace

std::string Settings::Front(int sheet) const {
  return config.Get("feeder.front." + std::to_string(sheet), config.Get("feeder.front", "chart:text"));
}

std::string Settings::Back(int sheet) const {
  return config.Get("feeder.back." + std::to_string(sheet), config.Get("feeder.back", "chart:gray"));
}

bool Settings::KnowsHost(const std::string &host) const {
  for (const std::string &h : hosts)
    if (h == host) return true;
  return false;
}

std::shared_ptr<const Settings> CurrentSettings(bool fresh) {
  // Skips the file check once something is loaded; the first call falls through and loads.
  if (!fresh) {
    std::lock_guard<std::mutex> lock(g_settingsLock);
    if (g_loaded.settings) return g_loaded.settings;
  }
  std::string path = ConfigPath();
  struct stat st {};
  bool exists = ::stat(path.c_str(), &st) == 0;
  long long mtime = exists ? static_cast<long long>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec : 0;
  long long size = exists ? static_cast<long long>(st.st_size) : 0;
  std::lock_guard<std::mutex> lock(g_settingsLock);
  const bool same = g_loaded.settings && g_loaded.root == winplat::MachineRootDir() && g_loaded.exists == exists &&
                    g_loaded.mtimeNs == mtime && g_loaded.size == size;
  // A file changed 3 s ago with the same time and size is taken as unchanged, but one changed 0.5
  // s ago is read and compared. A file that is still missing needs no reading.
  if (same && (!exists || NowNs() - mtime > kRacyNs)) return g_loaded.settings;
  std::string text = exists ? ReadText(path) : std::string();
  // Equal text keeps the old object and, with it, the running call counts.
  if (same && text == g_loaded.text) return g_loaded.settings;
  g_loaded = Loaded{winplat::MachineRootDir(), exists, mtime, size, text, FromText(text)};
  {
    std::lock_guard<std::mutex> counts(g_countLock);
    g_calls.clear();  // "@<n>" counts from the configuration's last change
  }
  return g_loaded.settings;
}

// Writes *out only on success, so a caller's source is unchanged after a failure. The path is
// empty for sources that need no file, and these get no picture here.
bool LoadPageSource(const Settings &settings, const std::string &text, int label, simscan::PageSource *out) {
  simscan::PageSource source;
  std::string path;
  if (!simscan::ParsePageSource(text, &source, &path)) {
    OutputDebugStringA(("simscanner: not a page source: " + text + "\n").c_str());
    return false;
  }
  source.label = label;
  if (!path.empty()) {
    WCHAR wide[MAX_PATH];
    // The length of -1 includes the terminating zero, so the converted path must fit in MAX_PATH
    // with it.
    if (!MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide, MAX_PATH)) return false;
    HANDLE file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      OutputDebugStringA(("simscanner: cannot open picture " + path + "\n").c_str());
      return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    CloseHandle(file);
    auto picture = std::make_shared<simscan::Picture>();
    picture->dpi = settings.imageDpi;
    std::string error;
    if (!simscan::DecodePng(bytes.data(), bytes.size(), picture.get(), &error)) {
      OutputDebugStringA(("simscanner: cannot decode picture " + path + ": " + error + "\n").c_str());
      return false;
    }
    source.picture = std::move(picture);
  }
  *out = std::move(source);
  return true;
}

void LogCall(const Settings &settings, const std::string &line) {
  if (!settings.log) return;
  // Shared by all callers, so lines from different threads do not mix. The file is opened and
  // closed for each line.
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  std::ofstream out(winplat::MachineRootDir() + "/" + simscan::kCallLogFileName, std::ios::app);
  out << line << '\n';
}

std::optional<int> InjectedFault(const Settings &settings, const char *name) {
  if (!settings.injects) return std::nullopt;  // the per-row calls pay nothing then
  long long call;
  {
    std::lock_guard<std::mutex> lock(g_countLock);
    // Counts by export name across all devices, starting at 1, so "@1" means the first call.
    call = ++g_calls[name];
  }
  std::string value;
  std::string crash = settings.config.Get("fault.crash");
  // "StartScan@3" crashes on the third StartScan call; calls to other exports do not match the
  // name.
  if (!crash.empty() && AppliesToCall(crash, call, &value) && value == name) {
    // The log stream is closed before LogCall returns, so this line is handed to the system before
    // the process dies.
    LogCall(settings, std::string("ScanDrv_") + name + " crashes");
    CrashNow();
  }
  std::string status = settings.config.Get(std::string("fault.status.") + name);
  if (!status.empty() && AppliesToCall(status, call, &value)) return static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
  return std::nullopt;
}

}  // namespace lld
