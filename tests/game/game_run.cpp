// game_run.cpp - running headless programs and reading their frames back.
#include "game_run.h"

#ifdef HEADLESS_GAME_PLAIN
#include <gtest/gtest.h>
#endif

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace game_test {

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Shader ids by kind, from "shader load ID ps|vs PATH"; reloads replace them.
struct Shaders {
  int pixel = -1, vertex = -1;
};

void parse(GameRun& run) {
  std::istringstream in(run.output);
  std::string line;
  Shaders shaders;
  Frame* frame = nullptr;
  Disc pending{};
  while (std::getline(in, line)) {
    run.lines.push_back(line);
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "Memory") {
      run.leak_report |= line.rfind("Memory leaks found!", 0) == 0;
    } else if (word == "begin") {
      run.frames.emplace_back();
      frame = &run.frames.back();
    } else if (word == "present") {
      frame = nullptr;
    } else if (word == "clear" && frame != nullptr) {
      std::string hex;
      words >> hex;
      frame->clear = static_cast<unsigned>(std::stoul(hex, nullptr, 16));
    } else if (word == "reset") {
      ++run.resets;
    } else if (word == "shader") {
      std::string what, kind;
      int id = -1;
      words >> what >> id >> kind;
      if (what == "load") (kind == "ps" ? shaders.pixel : shaders.vertex) = id;
    } else if (word == "const") {
      int id;
      std::string name;
      float a = 0, b = 0, c = 0;
      words >> id >> name >> a >> b >> c;
      if (id == shaders.vertex && name == "width") run.widths.push_back(a);
      if (id == shaders.vertex && name == "height") run.heights.push_back(a);
      if (name == "center") {
        pending.x = a;
        pending.y = b;
      } else if (name == "radius_2") {
        pending.radius = std::sqrt(a);
      } else if (name == "color") {
        pending.colour = Colour{a, b, c};
      }
    } else if (word == "rect" && frame != nullptr) {
      words >> pending.rect_x >> pending.rect_y >> pending.rect_w >> pending.rect_h;
      frame->discs.push_back(pending);
    }
  }
}

}  // namespace

#ifdef HEADLESS_GAME_PLAIN
// The first line where two outputs part, for the failure message.
static std::string first_difference(const std::string& a, const std::string& b) {
  std::istringstream in_a(a), in_b(b);
  std::string line_a, line_b;
  for (int line = 1;; ++line) {
    bool more_a = static_cast<bool>(std::getline(in_a, line_a));
    bool more_b = static_cast<bool>(std::getline(in_b, line_b));
    if (!more_a && !more_b) return "none";
    if (!more_a || !more_b || line_a != line_b)
      return "line " + std::to_string(line) + ": '" + (more_a ? line_a : "<end>") + "' against '" +
             (more_b ? line_b : "<end>") + "'";
  }
}

// The output without the runtime's leak report, whose addresses differ from
// build to build (a report fails the run on its own, in check_sanitized).
static std::string without_leak_report(const std::string& output) {
  return output.substr(0, output.find("\n--------------------------\nMemory leaks found!"));
}

static void check_sanitized(const std::string& program, const GameRun& run) {
  // "ERROR: AddressSanitizer", "ERROR: LeakSanitizer" and the like.
  EXPECT_EQ(run.errors.find("Sanitizer"), std::string::npos) << program << ":\n"
                                                             << run.errors.substr(0, 20000);
  // The runtime's own report: LeakSanitizer cannot see these leaks, the
  // runtime's table of blocks keeps them reachable.
  EXPECT_FALSE(run.leak_report) << program << ":\n"
                                << run.output.substr(
                                       run.output.size() > 3000 ? run.output.size() - 3000 : 0);
}
#endif

GameRun run_program(const std::string& program, const std::string& script, const std::string& dir) {
  char script_path[] = "/tmp/game_script_XXXXXX";
  int fd = mkstemp(script_path);
  close(fd);
  std::ofstream(script_path) << script;
  std::string out_path = std::string(script_path) + ".out";
  std::string command = "cd '" + dir + "' && timeout 120 '" + program + "' < " + script_path +
                        " > " + out_path + " 2>" + out_path + ".err";
  GameRun run;
  int status = std::system(command.c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.output = read_file(out_path);
  run.errors = read_file(out_path + ".err");
  std::remove(script_path);
  std::remove(out_path.c_str());
  std::remove((out_path + ".err").c_str());
  parse(run);
#ifdef HEADLESS_GAME_PLAIN
  if (program != HEADLESS_GAME_PLAIN) check_sanitized(program, run);
#endif
  return run;
}

GameRun run_game(const std::string& script) {
#ifdef HEADLESS_GAME_PLAIN
  GameRun run = run_program(HEADLESS_GAME, script);
  GameRun plain = run_program(HEADLESS_GAME_PLAIN, script);
  EXPECT_EQ(run.status, plain.status) << "exit status against the plain build";
  std::string output = without_leak_report(run.output),
              plain_output = without_leak_report(plain.output);
  EXPECT_TRUE(output == plain_output) << "output against the plain build, first difference at "
                                      << first_difference(output, plain_output);
  EXPECT_EQ(run.errors, plain.errors) << "standard error against the plain build";
  return run;
#else
  return run_program(HEADLESS_GAME, script);
#endif
}

const Disc* nearest(const Frame& frame, float x, float y) {
  const Disc* best = nullptr;
  float best_distance = 0;
  for (const Disc& d : frame.discs) {
    float distance = std::hypot(d.x - x, d.y - y);
    if (best == nullptr || distance < best_distance) {
      best = &d;
      best_distance = distance;
    }
  }
  return best;
}

// The game draws x, y, radius, red, green, blue in this order, from
//   x = width * v, y = height * v, radius = (v * 0.4 + 1) * 19,
//   red = v * 0.45 + 0.45, green = v * 0.75 + 0.15, blue = v * 0.7 + 0.2.
static void disc_values(std::vector<double>& out, float x, float y, float radius, Colour c) {
  out.push_back(x / World::kWidth);
  out.push_back(y / World::kHeight);
  out.push_back((radius / 19.0 - 1.0) / 0.4);
  out.push_back((c.r - 0.45) / 0.45);
  out.push_back((c.g - 0.15) / 0.75);
  out.push_back((c.b - 0.2) / 0.7);
}

World& World::place(float x, float y, float radius, Colour c) {
  disc_values(values_, x, y, radius, c);
  return *this;
}

// Pairs sit in cells of 85 units, 12 across and 3 up from (45, 45): room for
// a merged pair in each. Singles sit 42 apart (radius 19: they never touch),
// 24 across and 7 up from (25, 300). Both stay below the band at y = 615..768
// that the tests keep for their own discs.
void World::next_pair_cell(float* x, float* y) {
  *x = 45.0f + 85.0f * static_cast<float>(pair_cell_ % 12);
  *y = 45.0f + 85.0f * static_cast<float>(pair_cell_ / 12);
  ++pair_cell_;
}

void World::next_single_cell(float* x, float* y) {
  *x = 25.0f + 42.0f * static_cast<float>(single_cell_ % 24);
  *y = 300.0f + 42.0f * static_cast<float>(single_cell_ / 24);
  ++single_cell_;
}

World& World::pair(Colour c) {
  float x, y;
  next_pair_cell(&x, &y);
  // Radius 19 at 36 apart: they overlap by 2 units and merge at once.
  place(x - 18, y, 19, c);
  place(x + 18, y, 19, c);
  return *this;
}

World& World::spawn(float radius, Colour c, float dx, float dy) {
  disc_values(later_, 0, 0, radius, c);
  later_.push_back((dx + 1) / 2);
  later_.push_back((dy + 1) / 2);
  return *this;
}

Colour grid_colour(int k) {
  // Green cycles along a row and blue along a column (24 singles a row), so
  // no two neighbours, diagonal ones included, share a colour; blue stays at
  // 0.5 or more, apart from the spawned colours (blue below 0.45) of the burst tests.
  return Colour{0.45f, 0.15f + 0.2f * static_cast<float>(k % 4),
                0.5f + 0.2f * static_cast<float>((k / 24) % 3)};
}

std::string World::random_line() {
  std::vector<double> all = values_;
  for (int k = placed(); k < kCapacity; ++k) {
    float x, y;
    next_single_cell(&x, &y);
    disc_values(all, x, y, 19, grid_colour(k));
  }
  all.insert(all.end(), later_.begin(), later_.end());
  std::ostringstream line;
  line.precision(9);
  line << "random";
  for (double v : all) line << ' ' << v;
  line << '\n';
  return line.str();
}

}  // namespace game_test
