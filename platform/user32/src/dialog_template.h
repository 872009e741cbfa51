// Dialog templates: DLGTEMPLATE and DLGTEMPLATEEX read into one form, every size checked.
#pragma once

#include <vector>

#include "windows.h"
#include "winplat/text.h"

namespace user32 {

// A menu, class or control title as a template stores it: an ordinal (0xFFFF, id) or a text.
struct TemplateName {
  bool isOrdinal = false;
  WORD ordinal = 0;
  winplat::wstring text;
  // MAKEINTRESOURCEW(ordinal) or the text; valid while this object lives.
  LPCWSTR AsResourceName() const { return isOrdinal ? MAKEINTRESOURCEW(ordinal) : text.c_str(); }
  bool Empty() const { return !isOrdinal && text.empty(); }
};

struct DialogItemTemplate {
  DWORD helpId = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;  // a DLGTEMPLATE item stores a WORD
  TemplateName className;
  TemplateName title;
  // The creation data handed to the control's WM_CREATE: points at its size word inside the
  // template; nullptr when the item has none.
  const BYTE *creationData = nullptr;
  WORD creationSize = 0;  // bytes after the size word
};

struct DialogTemplate {
  bool extended = false;
  DWORD helpId = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  TemplateName menu;
  TemplateName className;
  winplat::wstring title;
  bool hasFont = false;  // DS_SETFONT (or DS_SHELLFONT)
  WORD pointSize = 0;
  WORD weight = 0;
  BYTE italic = 0;
  BYTE charset = DEFAULT_CHARSET;
  winplat::wstring faceName;
  std::vector<DialogItemTemplate> items;
};

// Reads the template at |data|, |size| bytes long (a template handed over in memory, whose size
// nobody knows, is read with a size large enough for any template). Offsets are aligned as the
// resource compiler aligns them, from the start of the template. False when the template is
// truncated or malformed.
[[nodiscard]] bool ParseDialogTemplate(const BYTE *data, size_t size, DialogTemplate *out);

// The class name of a control class ordinal (0x80 "Button" ... 0x85 "ComboBox"), or nullptr.
LPCWSTR ControlClassOfOrdinal(WORD ordinal);

}  // namespace user32
