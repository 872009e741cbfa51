// Reading DLGTEMPLATE and DLGTEMPLATEEX: header, menu, class, title, font and the items; empty
// templates for dialogs built in code.
#include "dialog_template.h"

#include <cstring>

#include "winplat/user.h"

namespace user32 {
namespace {

// A bounds-checked little-endian reader over the template bytes.
class TemplateReader {
 public:
  TemplateReader(const BYTE *data, size_t size) : data_(data), size_(size) {}

  bool ok() const { return ok_; }
  size_t offset() const { return pos_; }
  const BYTE *here() const { return data_ + pos_; }

  WORD Word() {
    if (!Need(2)) return 0;
    WORD v = static_cast<WORD>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  DWORD Dword() {
    WORD lo = Word();
    WORD hi = Word();
    return lo | (static_cast<DWORD>(hi) << 16);
  }
  BYTE Byte() {
    if (!Need(1)) return 0;
    return data_[pos_++];
  }
  void Skip(size_t n) {
    if (Need(n)) pos_ += n;
  }
  void AlignTo(size_t n) {
    size_t pad = (n - pos_ % n) % n;
    // A template may end right after its last item without the padding.
    if (pos_ + pad > size_) pad = size_ - pos_;
    pos_ += pad;
  }

  // A zero-terminated UTF-16 text.
  winplat::wstring Text() {
    winplat::wstring s;
    for (;;) {
      if (!Need(2)) return s;
      WCHAR c = Word();
      if (!c) return s;
      s.push_back(c);
    }
  }

  // 0x0000: none; 0xFFFF then an ordinal; otherwise a zero-terminated text.
  TemplateName Name() {
    TemplateName n;
    if (!Need(2)) return n;
    WORD first = static_cast<WORD>(data_[pos_] | (data_[pos_ + 1] << 8));
    if (first == 0xFFFF) {
      pos_ += 2;
      n.isOrdinal = true;
      n.ordinal = Word();
    } else {
      n.text = Text();
    }
    return n;
  }

 private:
  bool Need(size_t n) {
    if (!ok_ || size_ - pos_ < n) {
      ok_ = false;
      return false;
    }
    return true;
  }

  const BYTE *data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace

bool ParseDialogTemplate(const BYTE *data, size_t size, DialogTemplate *out) {
  if (!data || !out) return false;
  *out = DialogTemplate{};
  DialogTemplate &t = *out;
  TemplateReader r(data, size);

  WORD version = r.Word();
  WORD signature = r.Word();
  t.extended = version == 1 && signature == 0xFFFF;
  WORD count;
  if (t.extended) {
    t.helpId = r.Dword();
    t.exStyle = r.Dword();
    t.style = r.Dword();
  } else {
    t.style = version | (static_cast<DWORD>(signature) << 16);
    t.exStyle = r.Dword();
  }
  count = r.Word();
  t.x = static_cast<short>(r.Word());
  t.y = static_cast<short>(r.Word());
  t.cx = static_cast<short>(r.Word());
  t.cy = static_cast<short>(r.Word());
  t.menu = r.Name();
  t.className = r.Name();
  t.title = r.Text();
  if (t.style & DS_SETFONT) {
    t.hasFont = true;
    t.pointSize = r.Word();
    if (t.extended) {
      t.weight = r.Word();
      t.italic = r.Byte();
      t.charset = r.Byte();
    }
    t.faceName = r.Text();
  }
  if (!r.ok()) return false;

  t.items.reserve(count);
  for (WORD i = 0; i < count; ++i) {
    r.AlignTo(4);
    DialogItemTemplate item;
    if (t.extended) {
      item.helpId = r.Dword();
      item.exStyle = r.Dword();
      item.style = r.Dword();
    } else {
      item.style = r.Dword();
      item.exStyle = r.Dword();
    }
    item.x = static_cast<short>(r.Word());
    item.y = static_cast<short>(r.Word());
    item.cx = static_cast<short>(r.Word());
    item.cy = static_cast<short>(r.Word());
    item.id = t.extended ? r.Dword() : r.Word();
    item.className = r.Name();
    item.title = r.Name();
    const BYTE *sizeWord = r.here();
    WORD extra = r.Word();
    if (extra) {
      item.creationData = sizeWord;
      item.creationSize = extra;
      r.Skip(extra);
    }
    if (!r.ok()) return false;
    // A class text is a control class name or a registered class; an empty one is malformed.
    if (item.className.Empty()) return false;
    t.items.push_back(std::move(item));
  }
  return true;
}

LPCWSTR ControlClassOfOrdinal(WORD ordinal) {
  switch (ordinal) {
    case 0x80: return u"Button";
    case 0x81: return u"Edit";
    case 0x82: return u"Static";
    case 0x83: return u"ListBox";
    case 0x84: return u"ScrollBar";
    case 0x85: return u"ComboBox";
    default: return nullptr;
  }
}

}  // namespace user32

namespace winplat::user {

std::vector<WORD> EmptyDialogTemplate(DWORD style, DWORD exStyle, const std::u16string &caption) {
  DLGTEMPLATE dt = {};
  dt.style = style | DS_SETFONT;
  dt.dwExtendedStyle = exStyle;
  dt.cx = 100;
  dt.cy = 50;
  std::vector<WORD> t(sizeof(DLGTEMPLATE) / 2, 0);
  std::memcpy(t.data(), &dt, sizeof(dt));
  t.push_back(0);  // no menu
  t.push_back(0);  // the dialog class
  for (char16_t c : caption) t.push_back(c);
  t.push_back(0);
  t.push_back(8);
  for (char16_t c : std::u16string(u"MS Shell Dlg")) t.push_back(c);
  t.push_back(0);
  return t;
}

}  // namespace winplat::user
