// Images: bitmaps from resources and .bmp files with the LR_* flags, icons chosen by size from an
// icon group, cursors and their hotspots, the system icons and cursors, shared images,
// CreateIconIndirect/GetIconInfo and drawing icons through their masks.
#include <cstring>
#include <vector>

#include "dialog_test_util.h"

namespace {

using dialogtest::DialogTest;

// Reads pixels of a bitmap through a memory DC.
COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

// Draws |icon| on a white 48 x 48 canvas and reads one pixel.
COLORREF DrawnPixel(HICON icon, int x, int y, int size = 0, UINT flags = DI_NORMAL) {
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bmi{};
  bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 48, -48, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void *bits = nullptr;
  HBITMAP canvas = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, canvas);
  RECT all{0, 0, 48, 48};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, flags);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
  return c;
}

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP bm{};
  GetObjectW(bitmap, sizeof(bm), &bm);
  return SIZE{bm.bmWidth, bm.bmHeight};
}

int IconSize(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return 0;
  int width = BitmapSize(info.hbmColor ? info.hbmColor : info.hbmMask).cx;
  if (info.hbmColor) DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return width;
}

class ImageTest : public DialogTest {
 protected:
  // The fixture's bitmap resource written out as a .bmp file in the root.
  void WriteBitmapFile(LPCWSTR path, size_t truncateTo = 0) {
    HRSRC res = FindResourceW(module_, MAKEINTRESOURCEW(IDB_PICTURE), RT_BITMAP);
    ASSERT_NE(nullptr, res);
    const BYTE *dib = static_cast<const BYTE *>(LockResource(LoadResource(module_, res)));
    DWORD size = SizeofResource(module_, res);
    BITMAPFILEHEADER fh{0x4D42, static_cast<DWORD>(sizeof(fh) + size), 0, 0,
                        static_cast<DWORD>(sizeof(fh) + sizeof(BITMAPINFOHEADER) + 256 * 4)};
    std::vector<BYTE> bytes(reinterpret_cast<BYTE *>(&fh), reinterpret_cast<BYTE *>(&fh) + sizeof(fh));
    bytes.insert(bytes.end(), dib, dib + size);
    if (truncateTo) bytes.resize(truncateTo);
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }
};

TEST_F(ImageTest, BitmapsFromResourcesAndFiles) {
  HBITMAP plain = LoadBitmapW(module_, MAKEINTRESOURCEW(IDB_PICTURE));
  ASSERT_NE(nullptr, plain);
  EXPECT_EQ(24, BitmapSize(plain).cx);
  EXPECT_EQ(16, BitmapSize(plain).cy);
  static const struct {
    const char *name;
    UINT flags;
    int x, y;
    COLORREF expected;
  } cases[] = {
      {"top-left", 0, 0, 0, RGB(255, 0, 255)},
      {"red third", 0, 4, 5, RGB(255, 0, 0)},
      {"bottom row", 0, 10, 15, RGB(192, 192, 192)},
      {"transparent", LR_LOADTRANSPARENT, 0, 0, GetSysColor(COLOR_WINDOW)},
      {"3-D colours", LR_LOADMAP3DCOLORS, 10, 15, GetSysColor(COLOR_3DFACE)},
      {"DIB section", LR_CREATEDIBSECTION, 20, 5, RGB(0, 0, 255)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    HBITMAP b = static_cast<HBITMAP>(LoadImageW(module_, MAKEINTRESOURCEW(IDB_PICTURE), IMAGE_BITMAP, 0, 0, c.flags));
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(c.expected, PixelOf(b, c.x, c.y));
    DeleteObject(b);
  }
  DIBSECTION ds{};
  HBITMAP section = static_cast<HBITMAP>(LoadImageW(module_, MAKEINTRESOURCEW(IDB_PICTURE), IMAGE_BITMAP, 0, 0,
                                                    LR_CREATEDIBSECTION));
  ASSERT_EQ(static_cast<int>(sizeof(ds)), GetObjectW(section, sizeof(ds), &ds));
  EXPECT_EQ(8, ds.dsBm.bmBitsPixel);  // a DIB section keeps the resource's depth
  DeleteObject(section);
  HBITMAP stretched = static_cast<HBITMAP>(LoadImageW(module_, MAKEINTRESOURCEW(IDB_PICTURE), IMAGE_BITMAP, 48, 8, 0));
  EXPECT_EQ(48, BitmapSize(stretched).cx);
  EXPECT_EQ(8, BitmapSize(stretched).cy);
  DeleteObject(stretched);

  WriteBitmapFile(u"C:\\picture.bmp");
  HBITMAP file = static_cast<HBITMAP>(LoadImageW(nullptr, u"C:\\picture.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(nullptr, file);
  EXPECT_EQ(RGB(0, 160, 0), PixelOf(file, 12, 5));
  DeleteObject(file);
  // Shared images are loaded once.
  HANDLE a = LoadImageW(module_, MAKEINTRESOURCEW(IDB_PICTURE), IMAGE_BITMAP, 0, 0, LR_SHARED);
  EXPECT_EQ(a, LoadImageW(module_, MAKEINTRESOURCEW(IDB_PICTURE), IMAGE_BITMAP, 0, 0, LR_SHARED));
  DeleteObject(plain);
}

TEST_F(ImageTest, BitmapErrors) {
  static const struct {
    const char *name;
    bool fromModule;
    LPCWSTR image;
    UINT flags;
    DWORD error;
  } cases[] = {
      {"no such resource", true, MAKEINTRESOURCEW(999), 0, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"no such file", false, u"C:\\missing.bmp", LR_LOADFROMFILE, ERROR_FILE_NOT_FOUND},
      {"truncated file", false, u"C:\\short.bmp", LR_LOADFROMFILE, ERROR_INVALID_DATA},
      {"not a bitmap", false, u"C:\\text.bmp", LR_LOADFROMFILE, ERROR_INVALID_DATA},
  };
  WriteBitmapFile(u"C:\\short.bmp", 200);
  HANDLE text = CreateFileW(u"C:\\text.bmp", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(text, "not a bitmap at all, just text", 30, &written, nullptr);
  CloseHandle(text);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    HINSTANCE instance = c.fromModule ? module_ : nullptr;
    SetLastError(0xdeadbeef);
    EXPECT_EQ(nullptr, LoadImageW(instance, c.image, IMAGE_BITMAP, 0, 0, c.flags));
    EXPECT_EQ(c.error, GetLastError());
  }
}

TEST_F(ImageTest, IconSizesComeFromTheGroup) {
  static const struct {
    int size;
    UINT flags;
    int width;
    COLORREF colour;
  } cases[] = {
      {16, 0, 16, RGB(220, 0, 0)}, {32, 0, 32, RGB(0, 0, 220)}, {48, 0, 48, RGB(0, 160, 0)},
      {0, LR_DEFAULTSIZE, 32, RGB(0, 0, 220)},
      {24, 0, 24, RGB(0, 0, 220)},  // between 16 and 32: the larger image, scaled down
      {40, 0, 40, RGB(0, 160, 0)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.size);
    HICON icon =
        static_cast<HICON>(LoadImageW(module_, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON, c.size, c.size, c.flags));
    ASSERT_NE(nullptr, icon);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    EXPECT_TRUE(info.fIcon);
    EXPECT_EQ(c.width, BitmapSize(info.hbmColor).cx);
    EXPECT_EQ(c.width, BitmapSize(info.hbmMask).cx);
    EXPECT_EQ(c.colour, DrawnPixel(icon, c.width / 2, c.width / 2));
    EXPECT_EQ(RGB(255, 255, 255), DrawnPixel(icon, c.width - 1, 0));  // a transparent corner
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    EXPECT_TRUE(DestroyIcon(icon));
  }
  // LoadIconW shares its icons: the same handle each time, never destroyed.
  HICON shared = LoadIconW(module_, MAKEINTRESOURCEW(IDI_APP));
  EXPECT_EQ(shared, LoadIconW(module_, MAKEINTRESOURCEW(IDI_APP)));
  EXPECT_TRUE(DestroyIcon(shared));
  EXPECT_EQ(RGB(0, 0, 220), DrawnPixel(shared, 16, 16));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, LoadIconW(module_, MAKEINTRESOURCEW(998)));
  EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND), GetLastError());
}

TEST_F(ImageTest, CursorsAndSystemImages) {
  HCURSOR pointer = LoadCursorW(module_, MAKEINTRESOURCEW(IDC_POINTER));
  ASSERT_NE(nullptr, pointer);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(pointer, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(5u, info.xHotspot);
  EXPECT_EQ(7u, info.yHotspot);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);

  std::vector<HANDLE> seen;
  for (LPCWSTR id : {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK, IDI_WINLOGO, IDI_SHIELD}) {
    HICON icon = LoadIconW(nullptr, id);
    ASSERT_NE(nullptr, icon);
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), IconSize(icon));
    for (HANDLE other : seen) EXPECT_NE(other, icon);
    seen.push_back(icon);
  }
  EXPECT_EQ(LoadIconW(nullptr, IDI_ERROR), LoadIconW(nullptr, IDI_HAND));
  HICON small = static_cast<HICON>(LoadImageW(nullptr, IDI_WARNING, IMAGE_ICON, 16, 16, LR_SHARED));
  EXPECT_EQ(16, IconSize(small));
  // The error icon is a red disc with a white cross in the middle.
  COLORREF centre = DrawnPixel(LoadIconW(nullptr, IDI_ERROR), 16, 16),
           rim = DrawnPixel(LoadIconW(nullptr, IDI_ERROR), 16, 4);
  EXPECT_EQ(RGB(255, 255, 255), centre);
  EXPECT_GT(GetRValue(rim), 150);
  EXPECT_LT(GetGValue(rim), 80);

  for (LPCWSTR id : {IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_SIZEWE, IDC_SIZENS, IDC_HAND, IDC_NO}) {
    HCURSOR cursor = LoadCursorW(nullptr, id);
    ASSERT_NE(nullptr, cursor);
    for (HANDLE other : seen) EXPECT_NE(other, cursor);
    seen.push_back(cursor);
  }
  ASSERT_TRUE(GetIconInfo(LoadCursorW(nullptr, IDC_ARROW), &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_LE(info.xHotspot, 2u);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, LoadCursorW(nullptr, MAKEINTRESOURCEW(12345)));
  EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND), GetLastError());
}

TEST_F(ImageTest, IconsFromBitmapsDrawThroughTheirMask) {
  // A 4 x 4 icon: blue, with a transparent left column.
  BITMAPINFO bmi{};
  bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, -4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void *bits = nullptr;
  HBITMAP color = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto *pixels = static_cast<uint32_t *>(bits);
  for (int i = 0; i < 16; ++i) pixels[i] = (i % 4 == 0) ? 0 : 0x000000FF;
  WORD maskRows[4] = {0x80, 0x80, 0x80, 0x80};  // the top bit of each row: x = 0 transparent
  HBITMAP mask = CreateBitmap(4, 4, 1, 1, maskRows);
  ICONINFO in{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&in);
  ASSERT_NE(nullptr, icon);
  DeleteObject(color);  // the icon keeps copies
  DeleteObject(mask);
  EXPECT_EQ(RGB(0, 0, 255), DrawnPixel(icon, 2, 1));
  EXPECT_EQ(RGB(255, 255, 255), DrawnPixel(icon, 0, 1));
  EXPECT_EQ(RGB(0, 0, 255), DrawnPixel(icon, 4, 2, 8));  // drawn at twice the size
  EXPECT_EQ(RGB(255, 255, 255), DrawnPixel(icon, 1, 2, 8));
  EXPECT_EQ(RGB(0, 0, 0), DrawnPixel(icon, 0, 1, 0, DI_IMAGE));  // the image alone

  ICONINFO out{};
  ASSERT_TRUE(GetIconInfo(icon, &out));
  EXPECT_EQ(2u, out.xHotspot);  // icons keep their hotspot in the middle
  EXPECT_EQ(RGB(0, 0, 255), PixelOf(out.hbmColor, 3, 3));
  EXPECT_EQ(RGB(255, 255, 255), PixelOf(out.hbmMask, 0, 0));
  EXPECT_EQ(RGB(0, 0, 0), PixelOf(out.hbmMask, 1, 0));
  DeleteObject(out.hbmColor);
  DeleteObject(out.hbmMask);

  HICON copy = CopyIcon(icon);
  ASSERT_NE(nullptr, copy);
  EXPECT_NE(icon, copy);
  EXPECT_EQ(RGB(0, 0, 255), DrawnPixel(copy, 2, 1));
  HICON bigger = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, 12, 12, 0));
  EXPECT_EQ(12, IconSize(bigger));
  EXPECT_TRUE(DestroyIcon(icon));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(DestroyIcon(icon));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_CURSOR_HANDLE), GetLastError());
  EXPECT_FALSE(DrawIconEx(CreateCompatibleDC(nullptr), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
  DestroyIcon(copy);
  DestroyIcon(bigger);
  SetLastError(0xdeadbeef);
  ICONINFO none{TRUE, 0, 0, nullptr, nullptr};
  EXPECT_EQ(nullptr, CreateIconIndirect(&none));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

}  // namespace
