// Windows command-line splitting (CommandLineToArgvW rules) and the quoting that undoes it.
#include <vector>

#include "winplat/process.h"

namespace winplat {
namespace {

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t'; }

}  // namespace

std::vector<wstring> SplitCommandLine(wstring_view line) {
  std::vector<wstring> args;
  size_t i = 0;
  const size_t n = line.size();

  // The program name: quoted up to the next quote, else up to the first blank; no escapes.
  wstring program;
  if (i < n && line[i] == u'"') {
    ++i;
    while (i < n && line[i] != u'"') program += line[i++];
    if (i < n) ++i;
  } else {
    while (i < n && !IsBlank(line[i])) program += line[i++];
  }
  args.push_back(std::move(program));

  for (;;) {
    while (i < n && IsBlank(line[i])) ++i;
    if (i >= n) break;
    wstring arg;
    bool quoted = false;
    while (i < n) {
      WCHAR c = line[i];
      if (!quoted && IsBlank(c)) break;
      if (c == u'\\') {
        size_t slashes = 0;
        while (i < n && line[i] == u'\\') {
          ++slashes;
          ++i;
        }
        if (i < n && line[i] == u'"') {
          arg.append(slashes / 2, u'\\');
          if (slashes % 2) {
            arg += u'"';
            ++i;
          }
          // An even run leaves the quote for the branch below.
        } else {
          arg.append(slashes, u'\\');
        }
        continue;
      }
      if (c == u'"') {
        ++i;
        if (!quoted) {
          quoted = true;
        } else if (i < n && line[i] == u'"') {
          arg += u'"';
          ++i;
          quoted = false;
        } else {
          quoted = false;
        }
        continue;
      }
      arg += c;
      ++i;
    }
    args.push_back(std::move(arg));
  }
  return args;
}

wstring JoinCommandLine(const std::vector<wstring> &args) {
  wstring line;
  for (size_t k = 0; k < args.size(); ++k) {
    const wstring &arg = args[k];
    if (k) line += u' ';
    bool needsQuotes = arg.empty() || arg.find_first_of(u" \t\"") != wstring::npos;
    if (k == 0) {
      // The program name cannot hold a quote; it is quoted only to protect blanks.
      wstring name;
      for (WCHAR c : arg)
        if (c != u'"') name += c;
      line += needsQuotes ? u"\"" + name + u"\"" : name;
      continue;
    }
    if (!needsQuotes) {
      line += arg;
      continue;
    }
    line += u'"';
    size_t slashes = 0;
    for (WCHAR c : arg) {
      if (c == u'\\') {
        ++slashes;
        continue;
      }
      if (c == u'"') {
        line.append(slashes * 2 + 1, u'\\');
      } else {
        line.append(slashes, u'\\');
      }
      slashes = 0;
      line += c;
    }
    line.append(slashes * 2, u'\\');
    line += u'"';
  }
  return line;
}

}  // namespace winplat
