// Top-level windows shared by the processes of a machine root: each process's slot (part of its
// window handles), the published records of its top-level windows, and reading other
// processes' records.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "host_user.h"
#include "remote_private.h"
#include "user_private.h"
#include "winplat/root.h"

using namespace user32;

namespace user32 {
namespace {

constexpr uint32_t kMaxSlot = 1023;
constexpr uint32_t kSlotShift = 20;

std::string WindowsDir() { return winplat::RuntimeDir() + "/windows"; }
std::string PidFile(uint32_t slot) { return WindowsDir() + "/" + std::to_string(slot) + ".pid"; }
std::string RecordFile(uint32_t slot) { return WindowsDir() + "/" + std::to_string(slot) + ".wnd"; }

// The slot of this process in its machine root (a process switching roots, as tests do, takes
// a slot in each).
struct SlotState {
  std::mutex lock;
  std::string root;
  uint32_t slot = 0;
  std::vector<std::string> files;  // removed when the process ends
};

SlotState &Slot() {
  static auto *state = new SlotState();
  return *state;
}

std::mutex g_publishLock;

void RemoveOwnFiles() {
  SlotState &s = Slot();
  std::lock_guard<std::mutex> lock(s.lock);
  for (const std::string &f : s.files) host::RemoveFile(f);
}

int PidOfSlot(uint32_t slot) {
  std::string text;
  if (!host::ReadFile(PidFile(slot), &text)) return 0;
  return std::atoi(text.c_str());
}

uint32_t AllocateSlot() {
  const std::string dir = WindowsDir();
  const int pid = host::CurrentPid();
  if (host::MakeDirs(dir)) {
    host::FileLock lock(dir + "/slots.lock");
    if (lock.held()) {
      for (uint32_t slot = 1; slot <= kMaxSlot; ++slot) {
        int owner = PidOfSlot(slot);
        if (owner && owner != pid && host::ProcessAlive(owner)) continue;
        if (!host::WriteFileAtomic(PidFile(slot), std::to_string(pid) + "\n")) break;
        host::RemoveFile(RecordFile(slot));
        static bool registered = (std::atexit(RemoveOwnFiles), true);
        (void)registered;
        Slot().files.push_back(RecordFile(slot));
        Slot().files.push_back(PidFile(slot));
        return slot;
      }
    }
  }
  // Without a shared folder, windows still get handles of their own.
  return 1 + static_cast<uint32_t>(pid) % kMaxSlot;
}

// Text fields are written percent-escaped, so a record line never breaks.
std::string Escape(const wstring &text) {
  std::string utf8 = winplat::ToUtf8(text), out;
  for (unsigned char c : utf8) {
    if (c <= ' ' || c == '%' || c == 0x7F) {
      char hex[4];
      snprintf(hex, sizeof(hex), "%%%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out.empty() ? "%" : out;
}

bool Unescape(const std::string &in, wstring *out) {
  if (in == "%") {
    out->clear();
    return true;
  }
  std::string bytes;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      bytes += in[i];
      continue;
    }
    if (i + 2 >= in.size()) return false;
    char hex[3] = {in[i + 1], in[i + 2], 0};
    char *end;
    long v = std::strtol(hex, &end, 16);
    if (*end) return false;
    bytes += static_cast<char>(v);
    i += 2;
  }
  *out = winplat::FromUtf8(bytes);
  return true;
}

std::vector<std::string> Words(const std::string &line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ') ++j;
    if (j > i) words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

bool ParseHex(const std::string &s, uint64_t *v) {
  if (s.empty() || s.size() > 16) return false;
  char *end;
  *v = std::strtoull(s.c_str(), &end, 16);
  return !*end;
}

bool ParseInt(const std::string &s, long long *v) {
  if (s.empty()) return false;
  char *end;
  *v = std::strtoll(s.c_str(), &end, 10);
  return !*end;
}

// Reads one process's record file; false when it is missing, malformed or its process died.
bool ReadRecord(uint32_t slot, ProcessRecord *out) {
  std::string text;
  if (!host::ReadFile(RecordFile(slot), &text)) return false;
  ProcessRecord rec;
  ForeignWindow *current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) return false;  // a record always ends with a newline
    auto w = Words(text.substr(pos, nl - pos));
    pos = nl + 1;
    if (w.empty()) continue;
    if (w[0] == "pid" && w.size() == 2) {
      long long v;
      if (!ParseInt(w[1], &v)) return false;
      rec.pid = static_cast<int>(v);
    } else if (w[0] == "window" && w.size() == 11) {
      uint64_t v[6];
      long long r[4];
      for (int i = 0; i < 6; ++i)
        if (!ParseHex(w[1 + i], &v[i])) return false;
      for (int i = 0; i < 4; ++i)
        if (!ParseInt(w[7 + i], &r[i])) return false;
      rec.windows.emplace_back();
      current = &rec.windows.back();
      current->hwnd = reinterpret_cast<HWND>(v[0]);
      current->threadId = static_cast<DWORD>(v[1]);
      current->style = static_cast<DWORD>(v[2]);
      current->exStyle = static_cast<DWORD>(v[3]);
      current->owner = reinterpret_cast<HWND>(v[4]);
      current->lastActivePopup = reinterpret_cast<HWND>(v[5]);
      current->rect = RECT{static_cast<LONG>(r[0]), static_cast<LONG>(r[1]), static_cast<LONG>(r[2]),
                           static_cast<LONG>(r[3])};
    } else if (current && w.size() == 2 && (w[0] == "class" || w[0] == "text" || w[0] == "module")) {
      wstring *field = w[0] == "class" ? &current->className : w[0] == "text" ? &current->text : &current->moduleFile;
      if (!Unescape(w[1], field)) return false;
    } else if (current && w[0] == "prop" && w.size() == 3) {
      wstring name;
      long long v;
      if (!Unescape(w[1], &name) || !ParseInt(w[2], &v)) return false;
      current->props.emplace_back(name, static_cast<LONG_PTR>(v));
    } else if (w[0] == "end") {
      break;
    } else {
      return false;
    }
  }
  if (!rec.pid || !host::ProcessAlive(rec.pid) || PidOfSlot(slot) != rec.pid) return false;
  for (auto &f : rec.windows) f.processId = static_cast<DWORD>(rec.pid);
  *out = std::move(rec);
  return true;
}

}  // namespace

uint32_t ProcessSlot() {
  SlotState &s = Slot();
  std::lock_guard<std::mutex> lock(s.lock);
  const std::string &root = winplat::MachineRootDir();
  if (!s.slot || s.root != root) {
    s.root = root;
    s.slot = AllocateSlot();
  }
  return s.slot;
}

uint32_t SlotOfHandle(HWND hwnd) {
  uintptr_t v = reinterpret_cast<uintptr_t>(hwnd);
  if (v >> 32) return 0;
  return static_cast<uint32_t>(v >> kSlotShift);
}

bool IsForeignHandle(HWND hwnd) {
  uint32_t slot = SlotOfHandle(hwnd);
  return slot >= 1 && slot <= kMaxSlot && slot != ProcessSlot();
}

std::string ChannelName(uint32_t slot) {
  const std::string &dir = winplat::MachineRootDir();
  uint64_t hash = 1469598103934665603ULL;
  for (unsigned char c : dir) hash = (hash ^ c) * 1099511628211ULL;
  char name[64];
  snprintf(name, sizeof(name), "winuser-%016llx-%u", static_cast<unsigned long long>(hash), slot);
  return name;
}

bool ReadProcessRecord(uint32_t slot, ProcessRecord *out) { return ReadRecord(slot, out); }

void PublishTopLevelWindows() {
  struct Snapshot {
    ForeignWindow f;
    HINSTANCE instance;
  };
  std::vector<Snapshot> windows;
  {
    UserGuard lock(UserLock());
    for (Window *w : Desktop().children) {
      Snapshot s;
      s.f.hwnd = w->hwnd;
      s.f.threadId = w->threadId;
      s.f.style = w->style;
      s.f.exStyle = w->exStyle;
      s.f.owner = w->owner;
      s.f.lastActivePopup = w->lastActivePopup;
      s.f.rect = w->rect;
      s.f.className = !w->cls->name.empty() ? w->cls->name : u"#" + winplat::FromUtf8(std::to_string(w->cls->atom));
      s.f.text = w->text;
      for (const Prop &p : w->props)
        if (!p.atom) s.f.props.emplace_back(p.name, reinterpret_cast<LONG_PTR>(p.data));
      s.instance = w->instance ? w->instance : w->cls->instance;
      windows.push_back(std::move(s));
    }
  }
  std::string text = "pid " + std::to_string(host::CurrentPid()) + "\n";
  for (Snapshot &s : windows) {
    WCHAR module[1024];
    DWORD n = GetModuleFileNameW(s.instance, module, 1024);
    if (!n) n = GetModuleFileNameW(nullptr, module, 1024);
    char line[256];
    snprintf(line, sizeof(line), "window %llx %lx %lx %lx %llx %llx %ld %ld %ld %ld\n",
             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(s.f.hwnd)),
             static_cast<unsigned long>(s.f.threadId), static_cast<unsigned long>(s.f.style),
             static_cast<unsigned long>(s.f.exStyle),
             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(s.f.owner)),
             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(s.f.lastActivePopup)),
             static_cast<long>(s.f.rect.left), static_cast<long>(s.f.rect.top), static_cast<long>(s.f.rect.right),
             static_cast<long>(s.f.rect.bottom));
    text += line;
    text += "class " + Escape(s.f.className) + "\n";
    text += "text " + Escape(s.f.text) + "\n";
    text += "module " + Escape(wstring(module, n)) + "\n";
    for (auto &p : s.f.props) text += "prop " + Escape(p.first) + " " + std::to_string(p.second) + "\n";
  }
  text += "end\n";
  uint32_t slot = ProcessSlot();
  StartChannelServer();
  std::lock_guard<std::mutex> lock(g_publishLock);
  host::WriteFileAtomic(RecordFile(slot), text);
}

bool FindForeignWindow(HWND hwnd, ForeignWindow *out) {
  if (!IsForeignHandle(hwnd)) return false;
  ProcessRecord rec;
  if (!ReadRecord(SlotOfHandle(hwnd), &rec)) return false;
  for (auto &f : rec.windows) {
    if (f.hwnd == hwnd) {
      *out = f;
      return true;
    }
  }
  return false;
}

std::vector<ForeignWindow> ForeignTopLevelWindows() {
  std::vector<ForeignWindow> all;
  const uint32_t own = ProcessSlot();
  std::vector<uint32_t> slots;
  for (const std::string &name : host::ListDirectory(WindowsDir())) {
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".wnd") != 0) continue;
    long long v;
    if (!ParseInt(name.substr(0, name.size() - 4), &v) || v < 1 || v > kMaxSlot) continue;
    if (static_cast<uint32_t>(v) != own) slots.push_back(static_cast<uint32_t>(v));
  }
  std::sort(slots.begin(), slots.end());
  for (uint32_t slot : slots) {
    ProcessRecord rec;
    if (!ReadRecord(slot, &rec)) continue;
    for (auto &f : rec.windows) all.push_back(std::move(f));
  }
  return all;
}

}  // namespace user32
