// C runtime path splitting and joining: _wsplitpath(_s), _wmakepath(_s).
#include <cerrno>
#include <cstring>

#include "file_private.h"

using winplat::wstring;
using winplat::wstring_view;

namespace {

struct PathParts {
  wstring_view drive, dir, fname, ext;
};

PathParts Split(wstring_view p) {
  PathParts parts;
  if (p.size() >= 2 && p[1] == u':') {
    parts.drive = p.substr(0, 2);
    p.remove_prefix(2);
  }
  size_t sep = p.find_last_of(u"\\/");
  if (sep != wstring_view::npos) {
    parts.dir = p.substr(0, sep + 1);
    p.remove_prefix(sep + 1);
  }
  size_t dot = p.find_last_of(u'.');
  parts.fname = p.substr(0, dot);
  if (dot != wstring_view::npos) parts.ext = p.substr(dot);
  return parts;
}

void CopyTruncated(wstring_view s, WCHAR *out, size_t size) {
  if (!out) return;
  size_t n = std::min(s.size(), size - 1);
  s.copy(out, n);
  out[n] = 0;
}

}  // namespace

void _wsplitpath(const WCHAR *path, WCHAR *drive, WCHAR *dir, WCHAR *fname, WCHAR *ext) {
  PathParts parts = Split(path ? wstring_view(path, winplat::WideLength(path)) : wstring_view());
  CopyTruncated(parts.drive, drive, _MAX_DRIVE);
  CopyTruncated(parts.dir, dir, _MAX_DIR);
  CopyTruncated(parts.fname, fname, _MAX_FNAME);
  CopyTruncated(parts.ext, ext, _MAX_EXT);
}

errno_t _wsplitpath_s(const WCHAR *path, WCHAR *drive, size_t driveNumberOfElements, WCHAR *dir,
                      size_t dirNumberOfElements, WCHAR *fname, size_t nameNumberOfElements, WCHAR *ext,
                      size_t extNumberOfElements) {
  struct Out {
    WCHAR *buffer;
    size_t size;
    wstring_view part;
  } outs[] = {{drive, driveNumberOfElements, {}}, {dir, dirNumberOfElements, {}},
              {fname, nameNumberOfElements, {}}, {ext, extNumberOfElements, {}}};
  bool invalid = !path;
  for (const Out &o : outs) invalid = invalid || (!o.buffer) != (o.size == 0);
  if (!invalid) {
    PathParts parts = Split(wstring_view(path, winplat::WideLength(path)));
    outs[0].part = parts.drive, outs[1].part = parts.dir, outs[2].part = parts.fname, outs[3].part = parts.ext;
  }
  bool tooLong = false;
  for (const Out &o : outs) tooLong = tooLong || (o.buffer && o.part.size() >= o.size);
  for (const Out &o : outs) {
    if (!o.buffer) continue;
    if (invalid || tooLong)
      o.buffer[0] = 0;
    else
      CopyTruncated(o.part, o.buffer, o.size);
  }
  if (invalid || tooLong) return errno = invalid ? EINVAL : ERANGE;
  return 0;
}

errno_t _wmakepath_s(WCHAR *path, size_t sizeInWords, const WCHAR *drive, const WCHAR *dir, const WCHAR *fname,
                     const WCHAR *ext) {
  if (!path || sizeInWords == 0) return errno = EINVAL;
  wstring out;
  if (drive && *drive) {
    out += drive[0];
    out += u':';
  }
  if (dir && *dir) {
    out += dir;
    if (out.back() != u'\\' && out.back() != u'/') out += u'\\';
  }
  if (fname) out += fname;
  if (ext && *ext) {
    if (ext[0] != u'.') out += u'.';
    out += ext;
  }
  if (out.size() >= sizeInWords) {
    path[0] = 0;
    return errno = ERANGE;
  }
  CopyTruncated(out, path, sizeInWords);
  return 0;
}

// The caller's buffer is taken to hold MAX_PATH characters; a longer result leaves it empty.
void _wmakepath(WCHAR *path, const WCHAR *drive, const WCHAR *dir, const WCHAR *fname, const WCHAR *ext) {
  _wmakepath_s(path, MAX_PATH, drive, dir, fname, ext);
}
