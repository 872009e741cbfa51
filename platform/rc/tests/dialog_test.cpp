// DIALOG and DIALOGEX templates: exact layouts, the styles and classes each statement implies.
#include "rc_test_util.h"

namespace {

using rctest::Bytes;

class DialogTest : public ::testing::Test {
 protected:
  std::vector<uint8_t> Dialog(const std::string &script, uint16_t id = 1) {
    winrc::Compilation c = rctest::Compile(dir_, "#include <windows.h>\n" + script);
    return rctest::DataOf(c, 5, id);
  }
  rctest::ScratchDir dir_;
};

TEST_F(DialogTest, DialogExLayout) {
  std::vector<uint8_t> data = Dialog(R"(
1 DIALOGEX 10, 20, 200, 100, 77
STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION
EXSTYLE WS_EX_TOOLWINDOW
CAPTION "Hi"
CLASS "MyClass"
MENU 5
FONT 9, "MS Shell Dlg", 700, 1, 0x86
BEGIN
  LTEXT "A", IDC_STATIC, 1, 2, 3, 4
  EDITTEXT 1001, 5, 6, 7, 8, ES_PASSWORD, WS_EX_CLIENTEDGE, 55
  CONTROL 131, 1002, "Static", SS_BITMAP, 9, 10, 11, 12
  CONTROL "", 1003, "SysLink", WS_TABSTOP, 1, 1, 1, 1
END)");
  Bytes want;
  want.U16(1).U16(0xFFFF).U32(77).U32(0x80).U32(0x80C000C0).U16(4);
  want.U16(10).U16(20).U16(200).U16(100);
  want.U16(0xFFFF).U16(5).Text(u"MyClass").Text(u"Hi");
  want.U16(9).U16(700).U8(1).U8(0x86).Text(u"MS Shell Dlg");
  want.Pad4().U32(0).U32(0).U32(0x50020000).U16(1).U16(2).U16(3).U16(4).U32(0xFFFFFFFF);
  want.U16(0xFFFF).U16(0x82).Text(u"A").U16(0);
  want.Pad4().U32(55).U32(0x200).U32(0x50810020).U16(5).U16(6).U16(7).U16(8).U32(1001);
  want.U16(0xFFFF).U16(0x81).Text(u"").U16(0);
  want.Pad4().U32(0).U32(0).U32(0x5000000E).U16(9).U16(10).U16(11).U16(12).U32(1002);
  want.U16(0xFFFF).U16(0x82).U16(0xFFFF).U16(131).U16(0);
  want.Pad4().U32(0).U32(0).U32(0x50010000).U16(1).U16(1).U16(1).U16(1).U32(1003);
  want.Text(u"SysLink").Text(u"").U16(0);
  EXPECT_EQ(want.get(), data);
}

TEST_F(DialogTest, DialogLayout) {
  std::vector<uint8_t> data = Dialog(R"(
2 DIALOG 1, 2, 30, 40
CAPTION "T"
FONT 8, "Tahoma"
BEGIN
  PUSHBUTTON "Go" 300, 1, 1, 20, 10
  LISTBOX 301, 1, 12, 20, 10
END)",
                                     2);
  Bytes want;
  want.U32(0x80C80040).U32(0).U16(2).U16(1).U16(2).U16(30).U16(40).U16(0).U16(0).Text(u"T");
  want.U16(8).Text(u"Tahoma");
  want.Pad4().U32(0x50010000).U32(0).U16(1).U16(1).U16(20).U16(10).U16(300);
  want.U16(0xFFFF).U16(0x80).Text(u"Go").U16(0);
  want.Pad4().U32(0x50800001).U32(0).U16(1).U16(12).U16(20).U16(10).U16(301);
  want.U16(0xFFFF).U16(0x83).Text(u"").U16(0);
  EXPECT_EQ(want.get(), data);
}

TEST_F(DialogTest, DialogStyleFollowsStatements) {
  static const struct {
    const char *statements;
    uint32_t style;
  } cases[] = {
      {"", 0x80880000},                                   // WS_POPUP | WS_BORDER | WS_SYSMENU
      {"CAPTION \"x\"", 0x80C80000},                      // + WS_CAPTION
      {"FONT 8, \"MS Shell Dlg\"", 0x80880040},           // + DS_SETFONT
      {"STYLE WS_CHILD", 0x40000000},                     // STYLE replaces the default
      {"STYLE WS_CHILD | DS_SETFONT", 0x40000000},        // no FONT: DS_SETFONT cleared
      {"STYLE WS_CHILD | DS_SHELLFONT", 0x40000008},      // ... but DS_FIXEDSYS stays
      {"STYLE WS_POPUP\nCAPTION \"x\"", 0x80C00000},      // a caption always brings WS_CAPTION
      {"STYLE WS_POPUP | WS_VISIBLE | NOT WS_VISIBLE", 0x80000000},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.statements);
    std::vector<uint8_t> data = Dialog(std::string("1 DIALOGEX 0, 0, 10, 10\n") + c.statements + "\nBEGIN\nEND");
    ASSERT_GE(data.size(), 16u);
    EXPECT_EQ(c.style, rctest::Le32(data, 12));
  }
}

// Each control statement's class atom and implied style; explicit styles add to it, NOT removes.
TEST_F(DialogTest, ControlStatementsImplyClassAndStyle) {
  static const struct {
    const char *control;
    uint16_t atom;
    uint32_t style;
  } cases[] = {
      {"LTEXT \"t\", 1, 0, 0, 1, 1", 0x82, 0x50020000},
      {"RTEXT \"t\", 1, 0, 0, 1, 1", 0x82, 0x50020002},
      {"CTEXT \"t\", 1, 0, 0, 1, 1", 0x82, 0x50020001},
      {"PUSHBUTTON \"t\", 1, 0, 0, 1, 1", 0x80, 0x50010000},
      {"DEFPUSHBUTTON \"t\", 1, 0, 0, 1, 1", 0x80, 0x50010001},
      {"CHECKBOX \"t\", 1, 0, 0, 1, 1", 0x80, 0x50010002},
      {"AUTOCHECKBOX \"t\", 1, 0, 0, 1, 1", 0x80, 0x50010003},
      {"RADIOBUTTON \"t\", 1, 0, 0, 1, 1", 0x80, 0x50010004},
      {"AUTORADIOBUTTON \"t\", 1, 0, 0, 1, 1", 0x80, 0x50010009},
      {"STATE3 \"t\", 1, 0, 0, 1, 1", 0x80, 0x50010005},
      {"AUTO3STATE \"t\", 1, 0, 0, 1, 1", 0x80, 0x50010006},
      {"GROUPBOX \"t\", 1, 0, 0, 1, 1", 0x80, 0x50000007},
      {"EDITTEXT 1, 0, 0, 1, 1", 0x81, 0x50810000},
      {"COMBOBOX 1, 0, 0, 1, 1, CBS_DROPDOWNLIST | WS_VSCROLL", 0x85, 0x50210003},
      {"LISTBOX 1, 0, 0, 1, 1", 0x83, 0x50800001},
      {"SCROLLBAR 1, 0, 0, 1, 1, SBS_VERT", 0x84, 0x50000001},
      {"ICON 128, 1, 0, 0", 0x82, 0x50000003},
      {"PUSHBUTTON \"t\", 1, 0, 0, 1, 1, NOT WS_TABSTOP | WS_GROUP", 0x80, 0x50020000},
      {"LTEXT \"t\", 1, 0, 0, 1, 1, NOT WS_GROUP | NOT WS_VISIBLE", 0x82, 0x40000000},
      {"EDITTEXT 1, 0, 0, 1, 1, ES_MULTILINE | NOT WS_BORDER", 0x81, 0x50010004},
      {"CONTROL \"t\", 1, \"button\", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 0, 1, 1", 0x80, 0x50010003},
      {"CONTROL \"t\", 1, BUTTON, BS_GROUPBOX, 0, 0, 1, 1", 0x80, 0x50000007},
      {"CONTROL \"t\", 1, \"Edit\", ES_LEFT, 0, 0, 1, 1", 0x81, 0x50000000},
      {"CONTROL \"\", 1, \"ListBox\", LBS_NOTIFY, 0, 0, 1, 1", 0x83, 0x50000001},
      {"CONTROL \"\", 1, \"ScrollBar\", SBS_VERT, 0, 0, 1, 1", 0x84, 0x50000001},
      {"CONTROL \"\", 1, WC_COMBOBOX, CBS_DROPDOWN, 0, 0, 1, 1", 0x85, 0x50000002},
      {"CONTROL \"\", 1, \"Static\", SS_BITMAP | NOT WS_VISIBLE, 0, 0, 1, 1", 0x82, 0x4000000E},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.control);
    std::vector<uint8_t> data = Dialog(std::string("1 DIALOGEX 0, 0, 10, 10\nBEGIN\n") + c.control + "\nEND");
    // No menu, class, title or font: the first item starts at offset 32.
    ASSERT_GE(data.size(), 60u);
    EXPECT_EQ(c.style, rctest::Le32(data, 32 + 8));
    EXPECT_EQ(0xFFFFu, rctest::Le16(data, 32 + 24));
    EXPECT_EQ(c.atom, rctest::Le16(data, 32 + 26));
  }
}

TEST_F(DialogTest, ControlDataBlockAndHelpIds) {
  std::vector<uint8_t> data = Dialog(R"(
1 DIALOGEX 0, 0, 10, 10
BEGIN
  CONTROL "x", 7, "Button", 0, 0, 0, 1, 1, WS_EX_STATICEDGE, 99
  BEGIN
    0x1234, 5L, "ab"
  END
END)");
  Bytes want;
  want.U32(99).U32(0x20000).U32(0x50000000).U16(0).U16(0).U16(1).U16(1).U32(7);
  want.U16(0xFFFF).U16(0x80).Text(u"x").U16(8).U16(0x1234).U32(5).Raw("ab");
  ASSERT_GE(data.size(), 32u);
  EXPECT_EQ(want.get(), std::vector<uint8_t>(data.begin() + 32, data.end()));
}

}  // namespace
