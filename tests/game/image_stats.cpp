// image_stats FILE.ppm [X Y W H]: facts about a screenshot (binary PPM) for
// the tests, within the given rectangle (default: all of it): the number of
// pixels that are not the white background, their mean position (y counted
// from the bottom), how many distinct hues they show, and the centre of the
// drawn shape nearest the rectangle's centre (in file coordinates, y from the
// top; -1 -1 when there is none). The centre is what a test aims at: the
// shapes are moving discs, and a point near a disc's edge is left behind by
// the time a loaded machine's game handles a press there.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <queue>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;  // RGB, rows from the top
  const unsigned char* at(int x, int y) const {
    return &pixels[(static_cast<size_t>(y) * width + x) * 3];
  }
  bool drawn(int x, int y) const {
    const unsigned char* p = at(x, y);
    return !(p[0] > 235 && p[1] > 235 && p[2] > 235);  // background (and the brightest highlights)
  }
};

// Neighbouring pixels of one shaded disc differ little; where two discs
// touch, the colour jumps.
bool same_shape(const Image& image, int x0, int y0, int x1, int y1) {
  const unsigned char *a = image.at(x0, y0), *b = image.at(x1, y1);
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) <= 24;
}

// The centroid of the smoothly shaded region holding (x, y), if the centroid
// lies in that region; (x, y) itself otherwise (a region that is not one
// disc, such as two of nearly the same colour touching).
std::pair<int, int> shape_centre(const Image& image, int x, int y) {
  std::vector<char> seen(static_cast<size_t>(image.width) * image.height, 0);
  auto mark = [&](int px, int py) { seen[static_cast<size_t>(py) * image.width + px] = 1; };
  auto marked = [&](int px, int py) {
    return seen[static_cast<size_t>(py) * image.width + px] != 0;
  };
  std::queue<std::pair<int, int>> pending;
  pending.push({x, y});
  mark(x, y);
  double sum_x = 0, sum_y = 0;
  long count = 0;
  while (!pending.empty()) {
    auto [px, py] = pending.front();
    pending.pop();
    sum_x += px;
    sum_y += py;
    ++count;
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& step : steps) {
      int nx = px + step[0], ny = py + step[1];
      if (nx < 0 || ny < 0 || nx >= image.width || ny >= image.height || marked(nx, ny)) continue;
      if (!image.drawn(nx, ny) || !same_shape(image, px, py, nx, ny)) continue;
      mark(nx, ny);
      pending.push({nx, ny});
    }
  }
  int cx = static_cast<int>(std::lround(sum_x / count)),
      cy = static_cast<int>(std::lround(sum_y / count));
  if (marked(cx, cy)) return {cx, cy};
  return {x, y};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 6) {
    std::fprintf(stderr, "usage: image_stats FILE.ppm [X Y W H]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string magic;
  int max = 0;
  Image image;
  in >> magic >> image.width >> image.height >> max;
  in.get();
  if (magic != "P6" || max != 255 || image.width <= 0 || image.height <= 0) {
    std::fprintf(stderr, "image_stats: not an 8-bit binary PPM\n");
    return 2;
  }
  const int width = image.width, height = image.height;
  image.pixels.resize(static_cast<size_t>(width) * height * 3);
  in.read(reinterpret_cast<char*>(image.pixels.data()),
          static_cast<std::streamsize>(image.pixels.size()));
  if (!in) {
    std::fprintf(stderr, "image_stats: the file ends before its pixels do\n");
    return 2;
  }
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
      if (!image.drawn(x, y)) continue;
      const unsigned char* p = image.at(x, y);
      int r = p[0], g = p[1], b = p[2];
      ++count;
      sum_x += x - x0;
      sum_y += (y0 + h - 1) - y;
      int hi = std::max(r, std::max(g, b)), lo = std::min(r, std::min(g, b));
      if (hi - lo < 40) continue;  // too grey to have a hue
      double hue = std::atan2(std::sqrt(3.0) * (g - b), 2.0 * r - g - b);
      hues.insert(static_cast<int>(std::floor((hue + M_PI) / (2 * M_PI) * 24)));  // 15-degree bins
    }
  }
  // The nearest shape: the point nearest the rectangle's centre with every
  // pixel within this many of it drawn.
  const int kMargin = 6;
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
        for (int dx = -kMargin; dx <= kMargin && all; ++dx) all = image.drawn(x + dx, y + dy);
      if (all) {
        best = d;
        inside_x = x;
        inside_y = y;
      }
    }
  }
  if (inside_x >= 0) std::tie(inside_x, inside_y) = shape_centre(image, inside_x, inside_y);
  std::printf("pixels %ld\nmean_x %.1f\nmean_y %.1f\nhues %zu\ninside %d %d\n", count,
              count ? sum_x / count : 0.0, count ? sum_y / count : 0.0, hues.size(), inside_x,
              inside_y);
  return 0;
}
