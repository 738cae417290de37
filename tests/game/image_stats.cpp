// image_stats FILE.ppm [X Y W H]: facts about a screenshot (binary PPM) for
// the tests, within the given rectangle (default: all of it): the number of
// pixels that are not the white background, their mean position (y counted
// from the bottom), how many distinct hues they show, and a point well inside
// a drawn shape, nearest the rectangle's centre (in file coordinates, y from
// the top; -1 -1 when there is none).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 6) {
    std::fprintf(stderr, "usage: image_stats FILE.ppm [X Y W H]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string magic;
  int width = 0, height = 0, max = 0;
  in >> magic >> width >> height >> max;
  in.get();
  if (magic != "P6" || max != 255) {
    std::fprintf(stderr, "image_stats: not an 8-bit binary PPM\n");
    return 2;
  }
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
  in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  int x0 = 0, y0 = 0, w = width, h = height;
  if (argc == 6) {
    x0 = std::atoi(argv[2]);
    y0 = std::atoi(argv[3]);
    w = std::atoi(argv[4]);
    h = std::atoi(argv[5]);
  }
  long count = 0;
  double sum_x = 0, sum_y = 0;
  std::set<int> hues;
  for (int y = std::max(y0, 0); y < y0 + h && y < height; ++y) {
    for (int x = std::max(x0, 0); x < x0 + w && x < width; ++x) {
      const unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
      int r = p[0], g = p[1], b = p[2];
      if (r > 235 && g > 235 && b > 235) continue;  // background (and the brightest highlights)
      ++count;
      sum_x += x - x0;
      sum_y += (y0 + h - 1) - y;
      int hi = std::max(r, std::max(g, b)), lo = std::min(r, std::min(g, b));
      if (hi - lo < 40) continue;  // too grey to have a hue
      double hue = std::atan2(std::sqrt(3.0) * (g - b), 2.0 * r - g - b);
      hues.insert(static_cast<int>(std::floor((hue + M_PI) / (2 * M_PI) * 24)));  // 15-degree bins
    }
  }
  // Inside: every pixel within this many of the point is drawn.
  const int kMargin = 6;
  auto drawn = [&](int x, int y) {
    const unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
    return !(p[0] > 235 && p[1] > 235 && p[2] > 235);
  };
  int inside_x = -1, inside_y = -1;
  double best = 1e18;
  // The rectangle may reach past the image (to aim at a corner): only the
  // image's own pixels are searched.
  for (int y = std::max(y0, 0) + kMargin; y < y0 + h - kMargin && y < height - kMargin; ++y) {
    for (int x = std::max(x0, 0) + kMargin; x < x0 + w - kMargin && x < width - kMargin; ++x) {
      double d = std::hypot(x - (x0 + w / 2.0), y - (y0 + h / 2.0));
      if (d >= best) continue;
      bool all = true;
      for (int dy = -kMargin; dy <= kMargin && all; ++dy)
        for (int dx = -kMargin; dx <= kMargin && all; ++dx) all = drawn(x + dx, y + dy);
      if (all) {
        best = d;
        inside_x = x;
        inside_y = y;
      }
    }
  }
  std::printf("pixels %ld\nmean_x %.1f\nmean_y %.1f\nhues %zu\ninside %d %d\n", count,
              count ? sum_x / count : 0.0, count ? sum_y / count : 0.0, hues.size(), inside_x,
              inside_y);
  return 0;
}
