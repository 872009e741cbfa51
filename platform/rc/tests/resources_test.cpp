// String tables, version information, raw data, bitmaps, icons and cursors.
#include <algorithm>

#include "rc_test_util.h"

namespace {

using rctest::Bytes;
using winrc::ResId;

class ResourcesTest : public ::testing::Test {
 protected:
  rctest::ScratchDir dir_;
};

TEST_F(ResourcesTest, StringTableBlocksOfSixteen) {
  winrc::Compilation c = rctest::Compile(dir_, R"(
STRINGTABLE
BEGIN
  1, "One"
  17 "Say ""hi""\n\tend"
  18 L"\x263a" "caf\303\251" " \x41\102"
  31 ""
END
)");
  Bytes block1;
  block1.U16(0).U16(3).U16('O').U16('n').U16('e');
  for (int i = 2; i < 16; ++i) block1.U16(0);
  EXPECT_EQ(block1.get(), rctest::DataOf(c, 6, 1));

  Bytes block2;
  block2.U16(3).U16('S').U16('a').U16('y');
  std::vector<uint8_t> data = rctest::DataOf(c, 6, 2);
  ASSERT_GE(data.size(), 32u);
  // id 17 is index 1 of block 2; id 16 (index 0) is missing.
  EXPECT_EQ(0u, rctest::Le16(data, 0));
  const std::u16string want17 = u"Say \"hi\"\n\tend", want18 = u"\u263a" u"caf\u00e9 AB";
  EXPECT_EQ(want17.size(), rctest::Le16(data, 2));
  std::u16string got17, got18;
  for (size_t i = 0; i < want17.size(); ++i) got17 += static_cast<char16_t>(rctest::Le16(data, 4 + 2 * i));
  size_t at18 = 4 + 2 * want17.size();
  ASSERT_EQ(want18.size(), rctest::Le16(data, at18));
  for (size_t i = 0; i < want18.size(); ++i) got18 += static_cast<char16_t>(rctest::Le16(data, at18 + 2 + 2 * i));
  EXPECT_EQ(want17, got17);
  EXPECT_EQ(want18, got18);
  EXPECT_EQ(at18 + 2 + 2 * want18.size() + 13 * 2, data.size());  // ids 19..31, all empty
}

TEST_F(ResourcesTest, LanguagesKeepSeparateResources) {
  winrc::Compilation c = rctest::Compile(dir_, R"(#include <windows.h>
STRINGTABLE BEGIN 1 "default" END
LANGUAGE LANG_GERMAN, SUBLANG_GERMAN
STRINGTABLE BEGIN 1 "deutsch" END
STRINGTABLE LANGUAGE LANG_FRENCH, SUBLANG_FRENCH BEGIN 1 "francais" END
5 RCDATA BEGIN 1 END
)");
  std::vector<uint16_t> stringLanguages;
  for (const winrc::Resource &r : c.resources)
    if (r.type == ResId::Ordinal(6)) stringLanguages.push_back(r.language);
  std::sort(stringLanguages.begin(), stringLanguages.end());
  EXPECT_EQ((std::vector<uint16_t>{0x0407, 0x0409, 0x040C}), stringLanguages);
  const winrc::Resource *data = rctest::FindResource(c, ResId::Ordinal(10), ResId::Ordinal(5));
  ASSERT_TRUE(data);
  EXPECT_EQ(0x0407, data->language);
}

TEST_F(ResourcesTest, VersionInfoTree) {
  winrc::Compilation c = rctest::Compile(dir_, R"(#include <winver.h>
VS_VERSION_INFO VERSIONINFO
 FILEVERSION 1,2,3,4
 PRODUCTVERSION 5,6
 FILEFLAGSMASK VS_FFI_FILEFLAGSMASK
 FILEFLAGS VS_FF_DEBUG
 FILEOS VOS_NT_WINDOWS32
 FILETYPE VFT_DLL
 FILESUBTYPE VFT2_DRV_PRINTER
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904b0"
    BEGIN
      VALUE "FileVersion", "1.2"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END
)");
  std::vector<uint8_t> v = rctest::DataOf(c, 16, 1);
  Bytes fixed;
  fixed.U32(0xFEEF04BD).U32(0x10000).U32(0x10002).U32(0x30004).U32(0x50006).U32(0).U32(0x3F).U32(1);
  fixed.U32(0x40004).U32(2).U32(1).U32(0).U32(0);
  Bytes want;
  want.U16(0).U16(52).U16(0).Text(u"VS_VERSION_INFO").Pad4();  // wLength patched below
  want.Raw(std::string(fixed.get().begin(), fixed.get().end()));
  // StringFileInfo (at 92, 36-byte head) > 040904b0 (at 128, 24) > FileVersion (at 152):
  // 6 + 24 bytes of head, 2 of padding, 8 of value.
  want.U16(36 + 24 + 40).U16(0).U16(1).Text(u"StringFileInfo").Pad4();
  want.U16(24 + 40).U16(0).U16(1).Text(u"040904b0").Pad4();
  want.U16(40).U16(4).U16(1).Text(u"FileVersion").Pad4().Text(u"1.2");
  want.Pad4();
  // VarFileInfo > Translation: two WORDs.
  want.U16(32 + 36).U16(0).U16(1).Text(u"VarFileInfo").Pad4();
  want.U16(36).U16(4).U16(0).Text(u"Translation").Pad4().U16(0x409).U16(1200);
  std::vector<uint8_t> expected = want.get();
  expected[0] = static_cast<uint8_t>(expected.size());
  expected[1] = static_cast<uint8_t>(expected.size() >> 8);
  EXPECT_EQ(expected, v);
}

TEST_F(ResourcesTest, RawDataInlineAndFromFiles) {
  dir_.Write("blob.bin", std::string("\x01\x02\x00\x03", 4));
  dir_.Write("res/Picture.PNG", "\x89PNG-data");
  dir_.Write("app.manifest", "<assembly/>");
  winrc::Compilation c = rctest::Compile(dir_, R"(#include <windows.h>
7 RCDATA BEGIN 1, 0x10002L, "ab", L"c", -1 END
8 RCDATA "blob.bin"
logo PNG "res\\picture.png"
CREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST "app.manifest"
"Named" 300 { 0x4142 }
102 DLGINIT BEGIN 1000, 0x403, 3, 0 END
)");
  Bytes inline7;
  inline7.U16(1).U32(0x10002).Raw("ab").U16('c').U16(0xFFFF);
  EXPECT_EQ(inline7.get(), rctest::DataOf(c, 10, 7));
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 0, 3}), rctest::DataOf(c, 10, 8));
  const winrc::Resource *png = rctest::FindResource(c, ResId::Name(u"PNG"), ResId::Name(u"LOGO"));
  ASSERT_TRUE(png);
  EXPECT_EQ(std::string("\x89PNG-data"), std::string(png->data.begin(), png->data.end()));
  std::vector<uint8_t> manifest = rctest::DataOf(c, 24, 1);
  EXPECT_EQ(std::string("<assembly/>"), std::string(manifest.begin(), manifest.end()));
  const winrc::Resource *named = rctest::FindResource(c, ResId::Ordinal(300), ResId::Name(u"NAMED"));
  ASSERT_TRUE(named);
  EXPECT_EQ((std::vector<uint8_t>{0x42, 0x41}), named->data);
  Bytes dlginit;
  dlginit.U16(1000).U16(0x403).U16(3).U16(0);
  EXPECT_EQ(dlginit.get(), rctest::DataOf(c, 240, 102));
  // Every file read is a dependency of the output (the script here is text in memory): the
  // data files and the platform headers that stand for windows.h.
  auto depends = [&](const std::string &tail) {
    for (const std::string &d : c.dependencies)
      if (d.size() >= tail.size() && d.compare(d.size() - tail.size(), tail.size(), tail) == 0) return true;
    return false;
  };
  for (const char *file : {"/blob.bin", "/res/Picture.PNG", "/app.manifest", "/platform/include/windows.h",
                           "/platform/include/winuser_window.h", "/platform/include/commctrl.h"})
    EXPECT_TRUE(depends(file)) << file;
}

TEST_F(ResourcesTest, BitmapLosesItsFileHeader) {
  Bytes bmp;
  bmp.Raw("BM").U32(14 + 40 + 4).U32(0).U32(14 + 40);
  bmp.U32(40).U32(1).U32(1).U16(1).U16(32).U32(0).U32(4).U32(0).U32(0).U32(0).U32(0);
  bmp.U32(0x00FF00FF);
  dir_.Write("one.bmp", std::string(bmp.get().begin(), bmp.get().end()));
  winrc::Compilation c = rctest::Compile(dir_, "100 BITMAP \"one.bmp\"\nTITLE BITMAP DISCARDABLE \"one.bmp\"\n");
  std::vector<uint8_t> want(bmp.get().begin() + 14, bmp.get().end());
  EXPECT_EQ(want, rctest::DataOf(c, 2, 100));
  const winrc::Resource *title = rctest::FindResource(c, ResId::Ordinal(2), ResId::Name(u"TITLE"));
  ASSERT_TRUE(title);
  EXPECT_EQ(want, title->data);
}

TEST_F(ResourcesTest, IconAndCursorFilesBecomeImagesAndGroups) {
  Bytes dib;  // 16x16, 4 bpp: BITMAPINFOHEADER with doubled height
  dib.U32(40).U32(16).U32(32).U16(1).U16(4).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0x11223344);
  std::string dibBytes(dib.get().begin(), dib.get().end());
  std::string png = "\x89PNG\r\n\x1a\n-rest";
  Bytes ico;
  ico.U16(0).U16(1).U16(2);
  ico.U8(16).U8(16).U8(16).U8(0).U16(0).U16(0).U32(dibBytes.size()).U32(6 + 32);
  ico.U8(0).U8(0).U8(0).U8(0).U16(1).U16(32).U32(png.size()).U32(6 + 32 + dibBytes.size());
  ico.Raw(dibBytes).Raw(png);
  dir_.Write("app.ico", std::string(ico.get().begin(), ico.get().end()));
  Bytes cur;
  cur.U16(0).U16(2).U16(1).U8(16).U8(16).U8(0).U8(0).U16(3).U16(5).U32(dibBytes.size()).U32(6 + 16).Raw(dibBytes);
  dir_.Write("hand.cur", std::string(cur.get().begin(), cur.get().end()));

  winrc::Compilation c = rctest::Compile(dir_, "128 ICON \"app.ico\"\n10333 CURSOR \"hand.cur\"\n");
  EXPECT_EQ(std::vector<uint8_t>(dibBytes.begin(), dibBytes.end()), rctest::DataOf(c, 3, 1));
  EXPECT_EQ(std::vector<uint8_t>(png.begin(), png.end()), rctest::DataOf(c, 3, 2));
  Bytes group;
  group.U16(0).U16(1).U16(2);
  group.U8(16).U8(16).U8(16).U8(0).U16(1).U16(4).U32(dibBytes.size()).U16(1);  // planes, bits from the DIB
  group.U8(0).U8(0).U8(0).U8(0).U16(1).U16(32).U32(png.size()).U16(2);
  EXPECT_EQ(group.get(), rctest::DataOf(c, 14, 128));

  Bytes cursorImage;
  cursorImage.U16(3).U16(5).Raw(dibBytes);
  EXPECT_EQ(cursorImage.get(), rctest::DataOf(c, 1, 3));
  Bytes cursorGroup;
  cursorGroup.U16(0).U16(2).U16(1).U16(16).U16(32).U16(1).U16(4).U32(dibBytes.size() + 4).U16(3);
  EXPECT_EQ(cursorGroup.get(), rctest::DataOf(c, 12, 10333));
}

}  // namespace
