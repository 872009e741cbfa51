// DIALOG and DIALOGEX statements: DLGTEMPLATE / DLGTEMPLATEEX with their controls.
#include <optional>

#include "parser.h"
#include "winplat/text.h"

namespace winrc {
namespace {

constexpr uint32_t WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000, WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000, DS_SETFONT = 0x40;

constexpr uint16_t kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kListBox = 0x83, kScrollBar = 0x84, kComboBox = 0x85;

enum class Form { Text, NoText, Icon, Generic };

struct ControlKind {
  const char *keyword;
  Form form;
  uint16_t atom;
  uint32_t style;  // implied, before WS_CHILD | WS_VISIBLE
};

// The classes and styles each statement implies.
const ControlKind kControls[] = {
    {"LTEXT", Form::Text, kStatic, 0x0 /*SS_LEFT*/ | WS_GROUP},
    {"RTEXT", Form::Text, kStatic, 0x2 /*SS_RIGHT*/ | WS_GROUP},
    {"CTEXT", Form::Text, kStatic, 0x1 /*SS_CENTER*/ | WS_GROUP},
    {"PUSHBUTTON", Form::Text, kButton, 0x0 /*BS_PUSHBUTTON*/ | WS_TABSTOP},
    {"DEFPUSHBUTTON", Form::Text, kButton, 0x1 /*BS_DEFPUSHBUTTON*/ | WS_TABSTOP},
    {"PUSHBOX", Form::Text, kButton, 0xA /*BS_PUSHBOX*/ | WS_TABSTOP},
    {"CHECKBOX", Form::Text, kButton, 0x2 /*BS_CHECKBOX*/ | WS_TABSTOP},
    {"AUTOCHECKBOX", Form::Text, kButton, 0x3 /*BS_AUTOCHECKBOX*/ | WS_TABSTOP},
    {"RADIOBUTTON", Form::Text, kButton, 0x4 /*BS_RADIOBUTTON*/ | WS_TABSTOP},
    {"AUTORADIOBUTTON", Form::Text, kButton, 0x9 /*BS_AUTORADIOBUTTON*/ | WS_TABSTOP},
    {"STATE3", Form::Text, kButton, 0x5 /*BS_3STATE*/ | WS_TABSTOP},
    {"AUTO3STATE", Form::Text, kButton, 0x6 /*BS_AUTO3STATE*/ | WS_TABSTOP},
    {"GROUPBOX", Form::Text, kButton, 0x7 /*BS_GROUPBOX*/},
    {"EDITTEXT", Form::NoText, kEdit, 0x0 /*ES_LEFT*/ | WS_BORDER | WS_TABSTOP},
    {"COMBOBOX", Form::NoText, kComboBox, 0x1 /*CBS_SIMPLE*/ | WS_TABSTOP},
    {"LISTBOX", Form::NoText, kListBox, 0x1 /*LBS_NOTIFY*/ | WS_BORDER},
    {"SCROLLBAR", Form::NoText, kScrollBar, 0x0 /*SBS_HORZ*/},
    {"ICON", Form::Icon, kStatic, 0x3 /*SS_ICON*/},
    {"CONTROL", Form::Generic, 0, 0},
};

// Control class names that templates carry as atoms.
const struct {
  const char16_t *name;
  uint16_t atom;
} kClassAtoms[] = {{u"BUTTON", kButton},   {u"EDIT", kEdit},           {u"STATIC", kStatic},
                   {u"LISTBOX", kListBox}, {u"SCROLLBAR", kScrollBar}, {u"COMBOBOX", kComboBox}};

std::optional<uint16_t> ClassAtom(const std::u16string &name) {
  std::u16string upper = ResId::Name(name).name;
  for (const auto &c : kClassAtoms)
    if (upper == c.name) return c.atom;
  return std::nullopt;
}

ResId RawName(std::u16string s) { return ResId{true, 0, std::move(s)}; }

}  // namespace

struct Parser::DialogControl {
  uint32_t style = 0, exStyle = 0, helpId = 0, id = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  ResId cls;
  ResId text = RawName(u"");
  std::vector<uint8_t> extra;
  SourceLocation where;
};

struct Parser::DialogFont {
  uint16_t pointSize = 0, weight = 0;
  uint8_t italic = 0, charset = 1;  // DEFAULT_CHARSET unless given
  std::u16string face;
};

Parser::DialogControl Parser::Control(bool extended) {
  const Token &keyword = Next("a control statement or END");
  const ControlKind *kind = nullptr;
  for (const ControlKind &k : kControls)
    if (keyword.IsKeyword(k.keyword)) kind = &k;
  if (!kind) FailAt(keyword.where, "unknown control statement '" + keyword.text + "'");

  DialogControl c;
  c.where = keyword.where;
  c.cls = ResId::Ordinal(kind->atom);
  c.style = kind->style | WS_CHILD | WS_VISIBLE;
  auto comma = [&](const char *what) { ExpectPunct(",", what); };

  // The title: a string, or an ordinal (a resource id) for CONTROL and ICON.
  if (kind->form == Form::Text) {
    c.text = RawName(StringValue("as the control text"));
    AcceptPunct(",");
  } else if (kind->form == Form::Icon || kind->form == Form::Generic) {
    if (PeekString()) {
      c.text = RawName(StringValue("as the control text"));
    } else if (StartsNumber()) {
      c.text = ResId::Ordinal(Word("control text id"));
    } else if (kind->form == Form::Icon && Peek() && Peek()->kind == TokenKind::Identifier) {
      c.text = RawName(winplat::FromUtf8(Next("an icon name").text));
    } else {
      Fail("expected the control text (a string or a number)");
    }
    if (kind->form == Form::Generic)
      comma("after the control text");
    else
      AcceptPunct(",");
  }
  c.id = Expr().value;
  comma("after the control id");

  if (kind->form == Form::Generic) {
    const Token &cls = *Peek();
    if (PeekString()) {
      std::u16string name = StringValue("as the control class");
      if (auto atom = ClassAtom(name))
        c.cls = ResId::Ordinal(*atom);
      else
        c.cls = RawName(name);
    } else if (StartsNumber()) {
      c.cls = ResId::Ordinal(Word("control class"));
    } else if (cls.kind == TokenKind::Identifier && ClassAtom(winplat::FromUtf8(cls.text))) {
      c.cls = ResId::Ordinal(*ClassAtom(winplat::FromUtf8(cls.text)));
      ++pos_;
    } else {
      FailAt(cls.where, "expected a control class, found '" + cls.text + "'");
    }
    comma("after the control class");
    c.style = Flags(WS_CHILD | WS_VISIBLE);
    comma("after the control style");
  }

  c.x = Coordinate();
  comma("after x");
  c.y = Coordinate();
  bool sized = true;
  if (kind->form == Form::Icon) sized = AcceptPunct(",");
  else comma("after y");
  if (sized) {
    c.cx = Coordinate();
    comma("after the width");
    c.cy = Coordinate();
  }

  // Trailing optional parameters: [style,] extended style, help id (DIALOGEX).
  if (sized && kind->form != Form::Generic && AcceptPunct(",")) c.style = Flags(c.style);
  if (sized && AcceptPunct(",")) c.exStyle = Flags(0);
  if (sized && AcceptPunct(",")) {
    if (!extended) Fail("help ids of controls need DIALOGEX");
    c.helpId = Expr().value;
  }
  if (AtBegin()) {
    if (!extended) Fail("control data blocks need DIALOGEX");
    ++pos_;
    c.extra = RawItems("in the control data");
    if (c.extra.size() > 0xFFFF) FailAt(c.where, "control data longer than 65535 bytes");
  }
  return c;
}

void Parser::Dialog(const ResId &name, bool extended, const SourceLocation &where) {
  SkipMemoryFlags();
  int16_t x = Coordinate();
  ExpectPunct(",", "after x");
  int16_t y = Coordinate();
  ExpectPunct(",", "after y");
  int16_t cx = Coordinate();
  ExpectPunct(",", "after the width");
  int16_t cy = Coordinate();
  uint32_t helpId = 0;
  if (AcceptPunct(",")) {
    if (!extended) Fail("a help id needs DIALOGEX");
    helpId = Expr().value;
  }

  uint16_t language = language_;
  std::optional<uint32_t> style;
  uint32_t exStyle = 0;
  std::optional<std::u16string> caption;
  std::optional<DialogFont> font;
  ResId menu = RawName(u""), cls = RawName(u"");
  while (!AtBegin()) {
    if (AtEnd()) Fail("expected BEGIN for the dialog's controls");
    if (CommonOptionalStatement(&language)) continue;
    if (AcceptKeyword("STYLE")) {
      style = Flags(0);
    } else if (AcceptKeyword("EXSTYLE")) {
      exStyle = Flags(0);
    } else if (AcceptKeyword("CAPTION")) {
      caption = StringValue("after CAPTION");
    } else if (AcceptKeyword("FONT")) {
      DialogFont f;
      f.pointSize = static_cast<uint16_t>(Expr().value);
      AcceptPunct(",");
      f.face = StringValue("as the font's typeface");
      if (AcceptPunct(",")) {
        if (!extended) Fail("the FONT of a DIALOG takes only a point size and a typeface");
        f.weight = static_cast<uint16_t>(Expr().value);
        if (AcceptPunct(",")) f.italic = (Expr().value & 0xFFFF) != 0;
        if (AcceptPunct(",")) f.charset = static_cast<uint8_t>(Expr().value);
      }
      font = f;
    } else if (AcceptKeyword("CLASS")) {
      cls = PeekString() ? RawName(StringValue("after CLASS")) : ResId::Ordinal(Word("dialog class"));
    } else if (AcceptKeyword("MENU")) {
      if (PeekString())
        menu = RawName(StringValue("after MENU"));
      else if (StartsNumber())
        menu = ResId::Ordinal(Word("menu id"));
      else
        menu = RawName(winplat::FromUtf8(Next("a menu name").text));
    } else {
      Fail("unexpected '" + Peek()->text + "' in the dialog's optional statements");
    }
  }
  ++pos_;  // BEGIN

  std::vector<DialogControl> controls;
  while (!AcceptEnd()) controls.push_back(Control(extended));
  if (controls.size() > 0xFFFF) FailAt(where, "too many controls");

  // No STYLE: a pop-up with border and system menu. FONT sets DS_SETFONT (and its absence
  // clears it); a caption always brings its title bar.
  uint32_t s = style.value_or(WS_POPUP | WS_BORDER | WS_SYSMENU);
  s = font ? s | DS_SETFONT : s & ~DS_SETFONT;
  if (caption) s |= WS_CAPTION;

  ByteWriter w;
  if (extended) {
    w.U16(1);
    w.U16(0xFFFF);
    w.U32(helpId);
    w.U32(exStyle);
    w.U32(s);
  } else {
    w.U32(s);
    w.U32(exStyle);
  }
  w.U16(static_cast<uint32_t>(controls.size()));
  for (int16_t v : {x, y, cx, cy}) w.U16(static_cast<uint16_t>(v));
  w.NameOrOrdinal(menu);  // an empty name is the single 0 that means "none"
  w.NameOrOrdinal(cls);
  w.Text(caption.value_or(u""));
  if (font) {
    w.U16(font->pointSize);
    if (extended) {
      w.U16(font->weight);
      w.U8(font->italic);
      w.U8(font->charset);
    }
    w.Text(font->face);
  }

  for (const DialogControl &c : controls) {
    w.Align(4);
    if (extended) {
      w.U32(c.helpId);
      w.U32(c.exStyle);
      w.U32(c.style);
    } else {
      w.U32(c.style);
      w.U32(c.exStyle);
    }
    for (int16_t v : {c.x, c.y, c.cx, c.cy}) w.U16(static_cast<uint16_t>(v));
    if (extended)
      w.U32(c.id);
    else
      w.U16(c.id);
    w.NameOrOrdinal(c.cls);
    w.NameOrOrdinal(c.text);
    w.U16(static_cast<uint32_t>(c.extra.size()));
    w.Bytes(c.extra);
  }
  AddResource(ResId::Ordinal(kRtDialog), name, language, std::move(w.bytes()), where);
}

}  // namespace winrc
