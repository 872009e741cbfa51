// Reading dialog templates in both formats, byte for byte as the resource compiler lays them out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_template.h"

namespace {

// Writes template bytes as the resource compiler does (little-endian, items DWORD-aligned).
struct Bytes {
  std::vector<BYTE> b;
  Bytes &W(WORD v) {
    b.push_back(static_cast<BYTE>(v));
    b.push_back(static_cast<BYTE>(v >> 8));
    return *this;
  }
  Bytes &D(DWORD v) { return W(static_cast<WORD>(v)).W(static_cast<WORD>(v >> 16)); }
  Bytes &B(BYTE v) {
    b.push_back(v);
    return *this;
  }
  Bytes &Text(const char16_t *s) {
    for (; *s; ++s) W(*s);
    return W(0);
  }
  Bytes &Ordinal(WORD id) { return W(0xFFFF).W(id); }
  Bytes &Align() {
    while (b.size() % 4) b.push_back(0);
    return *this;
  }
};

std::vector<BYTE> ExtendedTemplate() {
  Bytes t;
  t.W(1).W(0xFFFF).D(77).D(WS_EX_CONTROLPARENT).D(WS_POPUP | WS_CAPTION | DS_SETFONT | DS_MODALFRAME);
  t.W(2).W(10).W(static_cast<WORD>(-5)).W(200).W(100);
  t.Ordinal(300).Text(u"MyDialog").Text(u"Caption \u00e9");
  t.W(9).W(FW_BOLD).B(1).B(ANSI_CHARSET).Text(u"MS Shell Dlg");
  t.Align().D(5).D(WS_EX_CLIENTEDGE).D(WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON);
  t.W(1).W(2).W(50).W(14).D(0xFFFFFFFF).Ordinal(0x80).Text(u"&OK").W(0);
  t.Align().D(0).D(0).D(WS_CHILD | SS_ICON);
  t.W(3).W(4).W(0).W(0).D(1001).Text(u"Custom").Ordinal(7).W(3).B(0xAA).B(0xBB).B(0xCC);
  return t.b;
}

std::vector<BYTE> ClassicTemplate() {
  Bytes t;
  t.D(WS_POPUP | WS_BORDER | WS_SYSMENU).D(0).W(1).W(0).W(0).W(40).W(20);
  t.W(0).W(0).W(0);  // no menu, the dialog class, no title; no font
  t.Align().D(WS_CHILD | WS_VISIBLE | SS_LEFT | WS_GROUP).D(0);
  t.W(1).W(1).W(38).W(8).W(0xFFFF).Ordinal(0x82).Text(u"Label").W(0);
  return t.b;
}

TEST(DialogTemplateTest, ReadsEveryFieldOfDialogEx) {
  std::vector<BYTE> bytes = ExtendedTemplate();
  user32::DialogTemplate t;
  ASSERT_TRUE(user32::ParseDialogTemplate(bytes.data(), bytes.size(), &t));
  EXPECT_TRUE(t.extended);
  EXPECT_EQ(77u, t.helpId);
  EXPECT_EQ(static_cast<DWORD>(WS_EX_CONTROLPARENT), t.exStyle);
  EXPECT_EQ(static_cast<DWORD>(WS_POPUP | WS_CAPTION | DS_SETFONT | DS_MODALFRAME), t.style);
  EXPECT_EQ(10, t.x);
  EXPECT_EQ(-5, t.y);
  EXPECT_EQ(200, t.cx);
  EXPECT_EQ(100, t.cy);
  EXPECT_TRUE(t.menu.isOrdinal);
  EXPECT_EQ(300, t.menu.ordinal);
  EXPECT_EQ(u"MyDialog", t.className.text);
  EXPECT_EQ(u"Caption \u00e9", t.title);
  EXPECT_TRUE(t.hasFont);
  EXPECT_EQ(9, t.pointSize);
  EXPECT_EQ(FW_BOLD, t.weight);
  EXPECT_EQ(1, t.italic);
  EXPECT_EQ(ANSI_CHARSET, t.charset);
  EXPECT_EQ(u"MS Shell Dlg", t.faceName);
  ASSERT_EQ(2u, t.items.size());

  const user32::DialogItemTemplate &ok = t.items[0];
  EXPECT_EQ(5u, ok.helpId);
  EXPECT_EQ(static_cast<DWORD>(WS_EX_CLIENTEDGE), ok.exStyle);
  EXPECT_EQ(static_cast<DWORD>(WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON), ok.style);
  EXPECT_EQ(0xFFFFFFFFu, ok.id);
  EXPECT_EQ(50, ok.cx);
  EXPECT_TRUE(ok.className.isOrdinal);
  EXPECT_EQ(std::u16string(u"Button"), user32::ControlClassOfOrdinal(ok.className.ordinal));
  EXPECT_EQ(u"&OK", ok.title.text);
  EXPECT_EQ(nullptr, ok.creationData);

  const user32::DialogItemTemplate &custom = t.items[1];
  EXPECT_EQ(1001u, custom.id);
  EXPECT_EQ(u"Custom", custom.className.text);
  EXPECT_TRUE(custom.title.isOrdinal);
  EXPECT_EQ(7, custom.title.ordinal);
  ASSERT_NE(nullptr, custom.creationData);
  EXPECT_EQ(3, custom.creationSize);
  EXPECT_EQ(3, custom.creationData[0] | (custom.creationData[1] << 8));
  EXPECT_EQ(0xAA, custom.creationData[2]);
  EXPECT_EQ(0xCC, custom.creationData[4]);
}

TEST(DialogTemplateTest, ReadsClassicDialog) {
  std::vector<BYTE> bytes = ClassicTemplate();
  user32::DialogTemplate t;
  ASSERT_TRUE(user32::ParseDialogTemplate(bytes.data(), bytes.size(), &t));
  EXPECT_FALSE(t.extended);
  EXPECT_EQ(static_cast<DWORD>(WS_POPUP | WS_BORDER | WS_SYSMENU), t.style);
  EXPECT_FALSE(t.hasFont);
  EXPECT_TRUE(t.menu.Empty());
  EXPECT_TRUE(t.className.Empty());
  EXPECT_EQ(u"", t.title);
  ASSERT_EQ(1u, t.items.size());
  EXPECT_EQ(0xFFFFu, t.items[0].id);  // a WORD id: IDC_STATIC reads as 65535
  EXPECT_EQ(u"Label", t.items[0].title.text);
  EXPECT_EQ(38, t.items[0].cx);
}

// Every truncation of a valid template is refused; reading never passes the given size.
TEST(DialogTemplateTest, RefusesEveryTruncation) {
  static const struct {
    const char *name;
    std::vector<BYTE> (*make)();
  } cases[] = {{"DIALOGEX", ExtendedTemplate}, {"DIALOG", ClassicTemplate}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> full = c.make();
    // The last item's creation data ends the template: everything before it is needed.
    for (size_t n = 0; n < full.size(); ++n) {
      std::vector<BYTE> part(full.begin(), full.begin() + static_cast<ptrdiff_t>(n));
      user32::DialogTemplate t;
      EXPECT_FALSE(user32::ParseDialogTemplate(part.data(), part.size(), &t)) << n << " bytes";
    }
  }
}

TEST(DialogTemplateTest, RefusesItemsWithoutClass) {
  Bytes t;
  t.D(WS_POPUP).D(0).W(1).W(0).W(0).W(40).W(20).W(0).W(0).W(0);
  t.Align().D(WS_CHILD).D(0).W(0).W(0).W(10).W(10).W(5).W(0).W(0).W(0);
  user32::DialogTemplate parsed;
  EXPECT_FALSE(user32::ParseDialogTemplate(t.b.data(), t.b.size(), &parsed));
}

}  // namespace
