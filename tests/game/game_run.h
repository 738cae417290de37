// game_run.h - runs the headless game (or another headless program) on a
// script and reads its recorded video calls back as frames of discs; and
// builds the scripted random values that lay out a chosen world.
#ifndef GAME_RUN_H
#define GAME_RUN_H

#include <string>
#include <vector>

namespace game_test {

struct Colour {
  float r, g, b;
};

// One drawn disc: the pixel shader's constants and the rectangle drawn.
struct Disc {
  float x, y, radius;
  Colour colour;
  float rect_x, rect_y, rect_w, rect_h;
};

struct Frame {
  unsigned clear = 0;
  std::vector<Disc> discs;
};

struct GameRun {
  int status = -1;
  std::string output;  // standard output: recorded calls and the program's own text
  std::string errors;  // standard error
  std::vector<std::string> lines;
  std::vector<Frame> frames;
  bool leak_report = false;
  // Values of the vertex shader's "width" / "height", in the order they were set.
  std::vector<float> widths, heights;
  int resets = 0;
};

// Runs PROGRAM with SCRIPT on standard input, in the game folder (data/).
// Built with HEADLESS_GAME_PLAIN (HEADLESS_GAME is then the AddressSanitizer
// build of the same game), every run also fails the current test on a
// sanitizer report, and run_game on any difference from the plain build's run.
GameRun run_program(const std::string& program, const std::string& script,
                    const std::string& dir = GAME_DIR);
GameRun run_game(const std::string& script);

// The disc drawn nearest to (x, y) in a frame, or nullptr when there is none.
const Disc* nearest(const Frame& frame, float x, float y);

// Random values that make the game fill its 100 slots with given discs, in
// slot order. Discs not placed explicitly sit on a grid below y = 580.
class World {
 public:
  static constexpr int kCapacity = 100;
  static constexpr float kWidth = 1024, kHeight = 768;
  // Window pixels per world unit at the start (800 x 600 showing 1024 x 768).
  static constexpr float kPixelsPerUnit = 800.0f / 1024.0f;

  // A disc at (x, y) of the given radius (19 to 26.6) and colour
  // (r 0.45-0.9, g 0.15-0.9, b 0.2-0.9).
  World& place(float x, float y, float radius, Colour c);
  // A merging pair in the next free grid cell.
  World& pair(Colour c);
  // Fills the remaining slots with single discs on the grid.
  std::string random_line();
  // Values for discs made later (bursts): the constructor's six values, then
  // the two offset values in -1..1 terms (already mapped to 0..1).
  World& spawn(float radius, Colour c, float dx, float dy);

  int placed() const { return static_cast<int>(values_.size() / 6); }

 private:
  void next_pair_cell(float* x, float* y);
  void next_single_cell(float* x, float* y);
  std::vector<double> values_;
  std::vector<double> later_;
  int pair_cell_ = 0, single_cell_ = 0;
};

// A distinct colour for grid discs, far from the colours tests use.
Colour grid_colour(int k);

}  // namespace game_test

#endif  // GAME_RUN_H
