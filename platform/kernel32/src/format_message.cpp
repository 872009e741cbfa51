// FormatMessageW/A: message sources, escapes, %1..%99 inserts and the output buffer.
#include <cstring>
#include <string>
#include <vector>

#include "errhandlingapi.h"
#include "heapapi.h"
#include "message_table.h"
#include "winplat/format.h"

namespace {

constexpr DWORD kKnownFlags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                              FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
                              FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_MAX_WIDTH_MASK;

// The insert arguments by number: an array of DWORD_PTR, or a va_list read one pointer-sized
// slot per argument, as Windows reads it.
class InsertArgs {
 public:
  InsertArgs(va_list *args, bool array) {
    if (!args) return;
    if (array) {
      array_ = reinterpret_cast<const DWORD_PTR *>(args);
    } else {
      va_copy(list_, *args);
      hasList_ = true;
    }
  }
  ~InsertArgs() {
    if (hasList_) va_end(list_);
  }
  InsertArgs(const InsertArgs &) = delete;
  InsertArgs &operator=(const InsertArgs &) = delete;

  bool Get(int number, DWORD_PTR *value) {
    if (array_) {
      *value = array_[number - 1];
      return true;
    }
    if (!hasList_) return false;
    while (static_cast<int>(read_.size()) < number) read_.push_back(va_arg(list_, DWORD_PTR));
    *value = read_[number - 1];
    return true;
  }

 private:
  const DWORD_PTR *array_ = nullptr;
  va_list list_;
  bool hasList_ = false;
  std::vector<DWORD_PTR> read_;
};

template <typename C>
bool AppendFormatted(std::basic_string<C> &out, const C *spec, ...) {
  va_list args;
  va_start(args, spec);
  long long n = winplat::FormatV(static_cast<C *>(nullptr), 0, spec, args);
  if (n >= 0) {
    size_t at = out.size();
    out.resize(at + static_cast<size_t>(n));
    winplat::FormatV(out.data() + at, static_cast<size_t>(n), spec, args);
  }
  va_end(args);
  return n >= 0;
}

// One insert: |spec| is its printf format without the '%' (default "s"); '*' widths and precisions
// take the arguments from |number| on, and the value the one after them.
template <typename C>
bool AppendInsert(std::basic_string<C> &out, const std::basic_string<C> &spec, int number, InsertArgs &args) {
  static const char kAllowed[] = "-+ #0123456789.*hlwIzjt";
  if (spec.empty()) return false;
  for (size_t i = 0; i + 1 < spec.size(); ++i)
    if (spec[i] > 0x7F || !std::strchr(kAllowed, static_cast<char>(spec[i]))) return false;
  C conv = spec.back();
  if (conv > 0x7F || !std::strchr("diouxXcCsSp", static_cast<char>(conv))) return false;  // no floating point
  std::basic_string<C> format(1, '%');
  format += spec;
  bool wide64 = spec.find_first_of(std::basic_string<C>{'z', 'j', 't'}) != std::basic_string<C>::npos ||
                spec.find(std::basic_string<C>{'l', 'l'}) != std::basic_string<C>::npos;
  size_t at = spec.find('I');
  if (at != std::basic_string<C>::npos && spec.compare(at, 3, std::basic_string<C>{'I', '3', '2'}) != 0) wide64 = true;

  int stars = 0;
  DWORD_PTR star[2] = {};
  for (C c : spec)
    if (c == '*') {
      if (stars == 2 || !args.Get(number++, &star[stars])) return false;
      ++stars;
    }
  DWORD_PTR v;
  if (!args.Get(number, &v)) return false;
  int w = static_cast<int>(star[0]), p = static_cast<int>(star[1]);
  auto emit = [&](auto value) {
    if (stars == 0) return AppendFormatted(out, format.c_str(), value);
    if (stars == 1) return AppendFormatted(out, format.c_str(), w, value);
    return AppendFormatted(out, format.c_str(), w, p, value);
  };
  if (conv == 's' || conv == 'S' || conv == 'p') return emit(reinterpret_cast<const void *>(v));
  if (wide64) return emit(static_cast<unsigned long long>(v));
  return emit(static_cast<unsigned>(v));
}

// Expands escapes and inserts of a message text. Returns false for a bad insert or missing arguments.
template <typename C>
bool Expand(const C *text, DWORD flags, InsertArgs &args, std::basic_string<C> &out) {
  const bool ignoreInserts = flags & FORMAT_MESSAGE_IGNORE_INSERTS;
  const bool ownBreaksAsSpaces = flags & FORMAT_MESSAGE_MAX_WIDTH_MASK;
  for (size_t i = 0; text[i];) {
    C c = text[i];
    if (c != '%') {
      if (ownBreaksAsSpaces && (c == '\r' || c == '\n')) {
        i += (c == '\r' && text[i + 1] == '\n') ? 2 : 1;
        out += static_cast<C>(' ');
      } else {
        out += c;
        ++i;
      }
      continue;
    }
    C next = text[i + 1];
    if (next >= '1' && next <= '9') {
      size_t j = i + 2;
      int number = next - '0';
      if (text[j] >= '0' && text[j] <= '9') number = number * 10 + (text[j++] - '0');
      std::basic_string<C> spec(1, 's');
      if (text[j] == '!') {
        size_t end = j + 1;
        while (text[end] && text[end] != '!') ++end;
        if (!text[end]) return false;
        spec.assign(text + j + 1, text + end);
        j = end + 1;
      }
      if (ignoreInserts)
        out.append(text + i, text + j);
      else if (!AppendInsert(out, spec, number, args))
        return false;
      i = j;
      continue;
    }
    if (!next || next == '0') break;  // %0 ends the message without a line break
    switch (next) {
      case 'n':
        out += static_cast<C>('\r');
        out += static_cast<C>('\n');
        break;
      case 'r': out += static_cast<C>('\r'); break;
      case 't': out += static_cast<C>('\t'); break;
      default: out += next; break;  // %% %. %! and "% "
    }
    i += 2;
  }
  return true;
}

bool LanguageAvailable(DWORD language) {
  WORD primary = PRIMARYLANGID(language);
  return language == 0 || primary == LANG_ENGLISH || (primary == LANG_NEUTRAL && language <= 0xFFFF);
}

template <typename C>
DWORD FormatMessageT(DWORD flags, LPCVOID source, DWORD id, DWORD language, C *buffer, DWORD size,
                     va_list *arguments) {
  DWORD sources = flags & (FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM);
  if ((flags & ~kKnownFlags) || !sources ||
      ((flags & FORMAT_MESSAGE_FROM_STRING) && sources != FORMAT_MESSAGE_FROM_STRING) || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const bool allocate = flags & FORMAT_MESSAGE_ALLOCATE_BUFFER;
  if (allocate) *reinterpret_cast<C **>(buffer) = nullptr;

  std::basic_string<C> text;
  if (flags & FORMAT_MESSAGE_FROM_STRING) {
    if (!source) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    text = static_cast<const C *>(source);
  } else if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);  // modules carry no message tables
    return 0;
  } else {
    const char *message = messages::SystemMessage(id);
    if (!message) {
      SetLastError(ERROR_MR_MID_NOT_FOUND);
      return 0;
    }
    if (!LanguageAvailable(language)) {
      SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
      return 0;
    }
    text.assign(message, message + std::strlen(message));
    text += static_cast<C>('\r');
    text += static_cast<C>('\n');
  }

  InsertArgs args(arguments, flags & FORMAT_MESSAGE_ARGUMENT_ARRAY);
  std::basic_string<C> out;
  if (!Expand(text.c_str(), flags, args, out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (allocate) {
    size_t units = out.size() + 1 > size ? out.size() + 1 : size;
    C *block = static_cast<C *>(LocalAlloc(LMEM_FIXED, units * sizeof(C)));
    if (!block) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    std::memcpy(block, out.c_str(), (out.size() + 1) * sizeof(C));
    *reinterpret_cast<C **>(buffer) = block;
  } else {
    if (out.size() + 1 > size) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(buffer, out.c_str(), (out.size() + 1) * sizeof(C));
  }
  return static_cast<DWORD>(out.size());
}

}  // namespace

DWORD WINAPI FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPWSTR lpBuffer,
                            DWORD nSize, va_list *Arguments) {
  return FormatMessageT(dwFlags, lpSource, dwMessageId, dwLanguageId, lpBuffer, nSize, Arguments);
}

// The system's texts are ASCII, so the narrow form needs no code page.
DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPSTR lpBuffer,
                            DWORD nSize, va_list *Arguments) {
  return FormatMessageT(dwFlags, lpSource, dwMessageId, dwLanguageId, lpBuffer, nSize, Arguments);
}
