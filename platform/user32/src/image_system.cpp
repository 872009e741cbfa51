// The system icons (IDI_*) and cursors (IDC_*), drawn from simple shapes with anti-aliased
// edges at the size asked for, made once and shared.
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "image_private.h"

namespace user32 {
namespace {

// A shape: whether a point of the unit square (x right, y down) lies inside.
using Shape = std::function<bool(double, double)>;

struct Canvas {
  explicit Canvas(int n) : size(n), argb(static_cast<size_t>(n) * static_cast<size_t>(n), 0) {}
  int size;
  std::vector<uint32_t> argb;

  // Paints |shape| in |color| over what is there, 4 x 4 samples a pixel.
  void Fill(const Shape &shape, COLORREF color) {
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx)
            if (shape((x + (sx + 0.5) / 4) / size, (y + (sy + 0.5) / 4) / size)) ++hits;
        if (hits) Blend(argb[static_cast<size_t>(y) * size + x], color, hits / 16.0);
      }
    }
  }

  static void Blend(uint32_t &dst, COLORREF color, double coverage) {
    double da = (dst >> 24) / 255.0, sa = coverage;
    double oa = sa + da * (1 - sa);
    auto channel = [&](int shift, int src) {
      double d = (dst >> shift) & 0xFF;
      return static_cast<uint32_t>(std::lround((src * sa + d * da * (1 - sa)) / oa));
    };
    uint32_t r = channel(16, GetRValue(color)), g = channel(8, GetGValue(color)), b = channel(0, GetBValue(color));
    dst = (static_cast<uint32_t>(std::lround(oa * 255)) << 24) | (r << 16) | (g << 8) | b;
  }
};

Shape Circle(double cx, double cy, double r) {
  return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

Shape Box(double left, double top, double right, double bottom) {
  return [=](double x, double y) { return x >= left && x < right && y >= top && y < bottom; };
}

double SegmentDistance(double x, double y, double x0, double y0, double x1, double y1) {
  double dx = x1 - x0, dy = y1 - y0, len = dx * dx + dy * dy;
  double t = len > 0 ? ((x - x0) * dx + (y - y0) * dy) / len : 0;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  double px = x0 + t * dx - x, py = y0 + t * dy - y;
  return std::sqrt(px * px + py * py);
}

Shape Line(double x0, double y0, double x1, double y1, double halfWidth) {
  return [=](double x, double y) { return SegmentDistance(x, y, x0, y0, x1, y1) <= halfWidth; };
}

struct Point {
  double x, y;
};

// Inside the polygon, or within |grow| of its edges (an outline around it).
Shape Polygon(std::vector<Point> points, double grow = 0) {
  return [points = std::move(points), grow](double x, double y) {
    bool inside = false;
    size_t n = points.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      const Point &a = points[i], &b = points[j];
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    if (inside || grow <= 0) return inside;
    for (size_t i = 0, j = n - 1; i < n; j = i++)
      if (SegmentDistance(x, y, points[i].x, points[i].y, points[j].x, points[j].y) <= grow) return true;
    return false;
  };
}

// A disc with a darker rim.
void Badge(Canvas &c, COLORREF rim, COLORREF face) {
  c.Fill(Circle(0.5, 0.5, 0.47), rim);
  c.Fill(Circle(0.5, 0.5, 0.42), face);
}

// The question mark: an arc over the top, a stroke down to the stem, and the dot.
void QuestionMark(Canvas &c, double cx, double cy, double scale, COLORREF color) {
  double r = 0.16 * scale, w = 0.055 * scale;
  c.Fill(
      [=](double x, double y) {
        double dx = x - cx, dy = y - (cy - 0.12 * scale);
        double d = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx) * 180 / M_PI;
        return std::fabs(d - r) <= w && !(a > 50 && a < 170);
      },
      color);
  double ex = cx + r * std::cos(50 * M_PI / 180), ey = cy - 0.12 * scale + r * std::sin(50 * M_PI / 180);
  c.Fill(Line(ex, ey, cx, cy + 0.1 * scale, w), color);
  c.Fill(Circle(cx, cy + 0.27 * scale, 0.07 * scale), color);
}

void DrawIconPicture(Canvas &c, WORD id) {
  const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
  switch (id) {
    case 32513:  // IDI_HAND / IDI_ERROR
      Badge(c, RGB(140, 20, 10), RGB(220, 45, 30));
      c.Fill(Line(0.32, 0.32, 0.68, 0.68, 0.065), white);
      c.Fill(Line(0.68, 0.32, 0.32, 0.68, 0.065), white);
      break;
    case 32514:  // IDI_QUESTION
      Badge(c, RGB(20, 60, 150), RGB(40, 110, 210));
      QuestionMark(c, 0.5, 0.5, 1.0, white);
      break;
    case 32515:  // IDI_EXCLAMATION / IDI_WARNING
      c.Fill(Polygon({{0.5, 0.05}, {0.98, 0.92}, {0.02, 0.92}}), RGB(150, 110, 0));
      c.Fill(Polygon({{0.5, 0.13}, {0.91, 0.87}, {0.09, 0.87}}), RGB(250, 205, 40));
      c.Fill(Line(0.5, 0.36, 0.5, 0.62, 0.055), black);
      c.Fill(Circle(0.5, 0.75, 0.06), black);
      break;
    case 32516:  // IDI_ASTERISK / IDI_INFORMATION
      Badge(c, RGB(20, 60, 150), RGB(40, 110, 210));
      c.Fill(Circle(0.5, 0.27, 0.07), white);
      c.Fill(Box(0.43, 0.41, 0.57, 0.76), white);
      break;
    case 32517:  // IDI_WINLOGO
      c.Fill(Box(0.1, 0.1, 0.48, 0.48), RGB(230, 60, 40));
      c.Fill(Box(0.52, 0.1, 0.9, 0.48), RGB(60, 180, 60));
      c.Fill(Box(0.1, 0.52, 0.48, 0.9), RGB(40, 110, 220));
      c.Fill(Box(0.52, 0.52, 0.9, 0.9), RGB(250, 200, 30));
      break;
    case 32518:  // IDI_SHIELD
      c.Fill(Polygon({{0.15, 0.08}, {0.85, 0.08}, {0.85, 0.55}, {0.5, 0.95}, {0.15, 0.55}}), RGB(30, 70, 160));
      c.Fill(Polygon({{0.5, 0.13}, {0.8, 0.13}, {0.8, 0.52}, {0.5, 0.52}}), RGB(250, 205, 40));
      c.Fill(Polygon({{0.5, 0.52}, {0.2, 0.52}, {0.2, 0.55}, {0.5, 0.88}}), RGB(250, 205, 40));
      break;
    default:  // IDI_APPLICATION: a window with its title bar
      c.Fill(Box(0.06, 0.12, 0.94, 0.88), RGB(64, 64, 64));
      c.Fill(Box(0.1, 0.16, 0.9, 0.84), white);
      c.Fill(Box(0.1, 0.16, 0.9, 0.3), RGB(10, 36, 106));
      break;
  }
}

bool IsSystemIconId(WORD id) { return id >= 32512 && id <= 32518; }

// Cursors are drawn on a 32 x 32 grid in black with a white outline.
std::vector<Point> Scaled(std::vector<Point> p) {
  for (Point &q : p) {
    q.x /= 32;
    q.y /= 32;
  }
  return p;
}

void Outlined(Canvas &c, const std::vector<Point> &grid) {
  std::vector<Point> p = Scaled(grid);
  c.Fill(Polygon(p, 1.2 / 32), RGB(255, 255, 255));
  c.Fill(Polygon(p), RGB(0, 0, 0));
}

void OutlinedLine(Canvas &c, double x0, double y0, double x1, double y1, double half) {
  c.Fill(Line(x0 / 32, y0 / 32, x1 / 32, y1 / 32, (half + 1) / 32), RGB(255, 255, 255));
  c.Fill(Line(x0 / 32, y0 / 32, x1 / 32, y1 / 32, half / 32), RGB(0, 0, 0));
}

const std::vector<Point> kArrow = {{1, 1}, {1, 22}, {6, 17}, {10, 26}, {13, 25}, {9, 16}, {16, 16}};

// A double-headed arrow from (x0, y0) to (x1, y1).
void DoubleArrow(Canvas &c, double x0, double y0, double x1, double y1) {
  double dx = x1 - x0, dy = y1 - y0, len = std::sqrt(dx * dx + dy * dy);
  double ux = dx / len, uy = dy / len, head = 5;
  auto headAt = [&](double x, double y, double sx, double sy) {
    return std::vector<Point>{{x, y}, {x + sx * head * 1.4 - sy * head, y + sy * head * 1.4 + sx * head},
                              {x + sx * head * 1.4 + sy * head, y + sy * head * 1.4 - sx * head}};
  };
  OutlinedLine(c, x0 + ux * 4, y0 + uy * 4, x1 - ux * 4, y1 - uy * 4, 1);
  Outlined(c, headAt(x0, y0, ux, uy));
  Outlined(c, headAt(x1, y1, -ux, -uy));
}

void Hourglass(Canvas &c, double x, double y, double s) {
  Outlined(c, {{x, y}, {x + s, y}, {x + s / 2 + 1, y + s}, {x + s, y + 2 * s}, {x, y + 2 * s}, {x + s / 2 - 1, y + s}});
}

POINT DrawCursorPicture(Canvas &c, WORD id) {
  switch (id) {
    case 32513:  // IDC_IBEAM
      OutlinedLine(c, 16, 5, 16, 27, 0.8);
      OutlinedLine(c, 12, 4, 20, 4, 0.8);
      OutlinedLine(c, 12, 28, 20, 28, 0.8);
      return POINT{16, 16};
    case 32514:  // IDC_WAIT
      Hourglass(c, 9, 4, 14);
      return POINT{16, 16};
    case 32515:  // IDC_CROSS
      OutlinedLine(c, 16, 3, 16, 29, 0.8);
      OutlinedLine(c, 3, 16, 29, 16, 0.8);
      return POINT{16, 16};
    case 32516:  // IDC_UPARROW
      Outlined(c, {{16, 2}, {24, 12}, {19, 12}, {19, 28}, {13, 28}, {13, 12}, {8, 12}});
      return POINT{16, 2};
    case 32642: DoubleArrow(c, 6, 6, 26, 26); return POINT{16, 16};   // IDC_SIZENWSE
    case 32643: DoubleArrow(c, 26, 6, 6, 26); return POINT{16, 16};   // IDC_SIZENESW
    case 32644: DoubleArrow(c, 3, 16, 29, 16); return POINT{16, 16};  // IDC_SIZEWE
    case 32645: DoubleArrow(c, 16, 3, 16, 29); return POINT{16, 16};  // IDC_SIZENS
    case 32646:                                                       // IDC_SIZEALL
      DoubleArrow(c, 3, 16, 29, 16);
      DoubleArrow(c, 16, 3, 16, 29);
      return POINT{16, 16};
    case 32648:  // IDC_NO
      c.Fill([](double x, double y) {
        double d = std::sqrt((x - 0.5) * (x - 0.5) + (y - 0.5) * (y - 0.5));
        return std::fabs(d - 0.34) <= 0.08;
      }, RGB(200, 0, 0));
      c.Fill(Line(0.27, 0.27, 0.73, 0.73, 0.07), RGB(200, 0, 0));
      return POINT{16, 16};
    case 32649:  // IDC_HAND: a pointing finger over the palm
      Outlined(c, {{9, 1}, {12, 1}, {12, 12}, {23, 13}, {24, 24}, {20, 30}, {10, 30}, {5, 20}, {9, 18}});
      return POINT{10, 1};
    case 32650:  // IDC_APPSTARTING
      Outlined(c, kArrow);
      Hourglass(c, 19, 17, 7);
      return POINT{1, 1};
    case 32651:  // IDC_HELP
      Outlined(c, kArrow);
      QuestionMark(c, 24.0 / 32, 16.0 / 32, 0.45, RGB(0, 0, 0));
      return POINT{1, 1};
    default:  // IDC_ARROW
      Outlined(c, kArrow);
      return POINT{1, 1};
  }
}

bool IsSystemCursorId(WORD id) {
  return (id >= 32512 && id <= 32516) || (id >= 32642 && id <= 32646) || (id >= 32648 && id <= 32651);
}

std::mutex g_systemLock;
std::map<std::pair<WORD, int>, HICON> &SystemImages() {
  static auto *images = new std::map<std::pair<WORD, int>, HICON>();
  return *images;
}

}  // namespace

HICON SystemIcon(WORD id, int size) {
  if (!IsSystemIconId(id) || size <= 0 || size > 256) return nullptr;
  std::lock_guard<std::mutex> lock(g_systemLock);
  HICON &slot = SystemImages()[{id, size}];
  if (!slot) {
    Canvas c(size);
    DrawIconPicture(c, id);
    slot = IconFromArgb(size, size, c.argb.data(), true, POINT{size / 2, size / 2}, true);
  }
  return slot;
}

HCURSOR SystemCursor(WORD id) {
  if (!IsSystemCursorId(id)) return nullptr;
  int size = GetSystemMetrics(SM_CXCURSOR);
  if (size <= 0) size = 32;
  std::lock_guard<std::mutex> lock(g_systemLock);
  // Cursors are kept apart from icons of the same number.
  HICON &slot = SystemImages()[{id, -size}];
  if (!slot) {
    Canvas c(size);
    POINT hot = DrawCursorPicture(c, id);
    slot = IconFromArgb(size, size, c.argb.data(), false, POINT{hot.x * size / 32, hot.y * size / 32}, true);
  }
  return slot;
}

}  // namespace user32
