// The game's behaviour on the headless stand-in: scripted worlds, ticks and
// mouse input in, recorded frames out. One program run per case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "game_run.h"

namespace game_test {
namespace {

// 10 ms frames are 0.03 game seconds at the game's time scale of 3.
constexpr float kTickMs = 10;
// Dividing the distance a disc covers between two neighbouring frames by this gives its speed per
// game second: 4.5 units in one frame are 4.5 / 0.03 = 150.
constexpr float kGameDt = 3 * kTickMs / 1000;

// Script line that advances the game by n frames of kTickMs each; unless recording is off, each
// one adds an entry to GameRun::frames, so tests work out frame indices from these counts.
// ticks(3) gives "tick 10.000000 3" with its line break, so script pieces can simply be joined.
std::string ticks(int n) {
  return "tick " + std::to_string(kTickMs) + " " + std::to_string(n) + "\n";
}

// Client pixels (origin bottom-left) of a world point at the start.
std::string at(float x, float y) {
  // The result has no line break, unlike ticks(), because it ends a mouse command that the caller
  // still has to close. Nine digits are enough to write any float without loss; the stream's
  // default of six could shift the point.
  std::ostringstream text;
  text.precision(9);
  text << x * World::kPixelsPerUnit << ' ' << y * World::kPixelsPerUnit;
  return text.str();
}

// Holding the middle button switches gravity off: placed discs stay put.
const std::string kGravityOff = "mouse down middle 1 1\n";

// Exact comparison in drawing order, with no tolerance: two runs count as equal only if they
// played out identically. A NaN differs even from itself and so makes the frames differ. Colours
// are not compared.
bool same_frames(const GameRun& a, const GameRun& b) {
  if (a.frames.size() != b.frames.size()) return false;
  for (size_t f = 0; f < a.frames.size(); ++f) {
    const auto& da = a.frames[f].discs;
    const auto& db = b.frames[f].discs;
    // Must come before the loop, which indexes both lists with one counter.
    if (da.size() != db.size()) return false;
    for (size_t k = 0; k < da.size(); ++k)
      if (da[k].x != db[k].x || da[k].y != db[k].y || da[k].radius != db[k].radius) return false;
  }
  return true;
}

// Three frames of an untouched random world, which starts with 100 discs. The script ends with
// "close", so the messages of a normal shutdown can be checked too.
TEST(GameStart, OpensTheWindowLoadsShadersAndDrawsEveryDiscInItsSquare) {
  World world;
  GameRun run = run_game(world.random_line() + ticks(3) + "close\n");
  ASSERT_EQ(run.status, 0) << run.output.substr(0, 2000);
  // On failure the end of the output is shown. The size test is needed because the subtraction is
  // unsigned: 500 - 3000 would wrap to a huge offset, and substr would throw.
  EXPECT_FALSE(run.leak_report) << run.output.substr(
      run.output.size() > 3000 ? run.output.size() - 3000 : 0);
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines[0], "window KeslGame v1.0");
  EXPECT_NE(run.output.find(" ps data/circle.psh\n"), std::string::npos);
  EXPECT_NE(run.output.find(" vs data/transform.vsh\n"), std::string::npos);
  ASSERT_FALSE(run.widths.empty());
  EXPECT_EQ(run.widths.front(), 1024);
  EXPECT_EQ(run.heights.front(), 768);
  ASSERT_EQ(run.frames.size(), 3u);
  for (const Frame& frame : run.frames) {
    EXPECT_EQ(frame.clear, 0x00FFFFFFu) << "white with alpha 0";
    ASSERT_EQ(frame.discs.size(), 100u);
    for (const Disc& d : frame.discs) {
      // The square drawn for a disc starts at its centre less the radius and is two radii wide: a
      // disc of radius 20 at (300, 650) needs the corner (280, 630) and sides of 40.
      EXPECT_NEAR(d.rect_x, d.x - d.radius, 1e-3);
      EXPECT_NEAR(d.rect_y, d.y - d.radius, 1e-3);
      EXPECT_NEAR(d.rect_w, 2 * d.radius, 1e-3);
      EXPECT_NEAR(d.rect_h, 2 * d.radius, 1e-3);
    }
  }
  EXPECT_NE(run.output.find("destroy\n"), std::string::npos)
      << "the driver is destroyed after the loop";
}

TEST(GameStart, WithoutShaderFilesTheGameEndsWithTheMessage) {
  GameRun run = run_program(HEADLESS_GAME, "close\n", "/tmp");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("fatal Failed to load shader 'data/circle.psh'"), std::string::npos)
      << run.output;
}

// The centres are 39 apart and the radii add up to 40, so the discs overlap from the start, and
// their colours differ by 0.05 in each channel. Gravity is off, so any movement of the survivor
// would come from the merge itself.
TEST(Merge, TouchingDiscsOfNearColourMergeAndGrowToTheSummedArea) {
  const Colour colour{0.6f, 0.5f, 0.4f};
  World world;
  world.place(300, 650, 20, colour).place(339, 650, 20, Colour{0.65f, 0.55f, 0.45f});
  GameRun run = run_game(world.random_line() + kGravityOff + ticks(60) + "close\n");
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.frames.size(), 60u);
  EXPECT_EQ(run.frames[0].discs.size(), 99u) << "the second disc is gone in the first frame";
  std::vector<float> radii;
  for (const Frame& frame : run.frames) {
    const Disc* d = nearest(frame, 300, 650);
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(d->x, 300, 0.5) << "the survivor keeps its place (t = 1)";
    EXPECT_NEAR(d->y, 650, 0.5);
    EXPECT_FLOAT_EQ(d->colour.r, colour.r) << "and its own colour";
    EXPECT_FLOAT_EQ(d->colour.b, colour.b);
    radii.push_back(d->radius);
  }
  EXPECT_NEAR(radii[0], 20, 1e-3);
  // The radius grows evenly from 20 to sqrt(800), about 28.28, in one game second, or about 0.25
  // per frame. Nine frames, from 1 to 10, are 0.27 game seconds and should add about 2.24; frame 0
  // is left out because it still shows the old radius.
  EXPECT_NEAR((radii[10] - radii[1]) / (9 * kGameDt), std::sqrt(800.0f) - 20, 0.02)
      << "units per game second";
  EXPECT_NEAR(radii.back(), std::sqrt(800.0f), 1e-3) << "ends at sqrt(20^2 + 20^2)";
  // Frame 15 is 0.45 game seconds in, with a radius near 23.7, so a jump straight to the final
  // size fails here. The 60 frames last 1.8 game seconds, enough for the growth to finish.
  EXPECT_LT(radii[15], radii.back()) << "growth takes about a game second";
}

// Same positions as in the merge test, but blue now differs by 0.2 while red and green are equal:
// one channel is enough to prevent a merge.
TEST(Merge, TouchingDiscsOfDifferentColourOnlyPushApart) {
  World world;
  world.place(300, 650, 20, Colour{0.6f, 0.5f, 0.4f}).place(339, 650, 20, Colour{0.6f, 0.5f, 0.6f});
  GameRun run = run_game(world.random_line() + kGravityOff + ticks(20) + "close\n");
  ASSERT_EQ(run.frames.size(), 20u);
  EXPECT_EQ(run.frames.back().discs.size(), 100u);
  // The search points lie 10 units outside the starting centres, 300 and 339, so that each lookup
  // finds its own disc even after the two have moved apart.
  const Disc* left = nearest(run.frames.back(), 290, 650);
  const Disc* right = nearest(run.frames.back(), 349, 650);
  EXPECT_GE(std::hypot(right->x - left->x, right->y - left->y), 40 - 1e-3)
      << "repulsion ends the overlap";
}

// One world size for the burst test. The more pairs merge beforehand, the more slots are free when
// the big disc bursts, and the number of spawned discs follows from that.
struct BurstCase {
  int pairs;    // merging pairs elsewhere, each freeing one slot
  int spawned;  // min(20, capacity - count) once the big disc has left
};

// Spawned discs have blue below this; every other disc of these worlds above.
constexpr float kSpawnedBlue = 0.45f;

// Builds the burst world and runs it for 120 frames without gravity. The test calls it twice: once
// to learn where the big disc ends up, and once with the fourth disc near that place and the
// player's input in `then`.
class Burst : public ::testing::TestWithParam<BurstCase> {
 protected:
  // Three discs of one colour merge into one of radius about 45.5 at about
  // (167, 660); a fourth disc, of another colour, stands at `other`.
  GameRun run_cluster(float other_x, float other_y, const std::string& then = "") {
    const Colour cluster{0.9f, 0.9f, 0.55f};
    World world;
    // Only the first two discs touch at once (50 apart, radii sum 53.2). Their merged disc grows
    // towards 37.6 and reaches the third, 63.5 away, at a radius of 36.9; sqrt(36.9^2 + 26.6^2) is
    // about 45.5. Two discs alone would stay under the burst radius of 41.8, so the third is
    // needed.
    world.place(200, 660, 26.6f, cluster)
        .place(250, 660, 26.6f, cluster)
        .place(136.5f, 660, 26.6f, cluster);
    world.place(other_x, other_y, 19, Colour{0.45f, 0.15f, 0.9f});
    for (int k = 0; k < GetParam().pairs; ++k) world.pair(grid_colour(k));
    const float kPi = 3.14159265f;
    // Blue is 0.25 for the first fifteen and 0.42 for the last five, both below kSpawnedBlue,
    // which is how the test recognises them. The last two arguments go round a circle of radius
    // 0.8 in steps of 18 degrees, so k = 5 gives (0, 0.8).
    for (int k = 0; k < 20; ++k)  // spawned colours differ pairwise by 0.17 at least: none merge
      world.spawn(
          19,
          Colour{0.45f + 0.17f * (k % 3), 0.15f + 0.17f * ((k / 3) % 5), 0.25f + 0.17f * (k / 15)},
          0.8f * std::cos(2 * kPi * k / 20), 0.8f * std::sin(2 * kPi * k / 20));
    // `then` comes after the 120 frames, so both growth phases are over before the player's input
    // starts.
    return run_game(world.random_line() + kGravityOff + ticks(120) + then + "close\n");
  }
};

// Once grown, the big disc is touched by a disc of another colour that the
// player drags onto it (gravity is back on for those few frames): it bursts.
TEST_P(Burst, BigDiscTouchingAnotherColourBurstsIntoDiscsFlyingOutwards) {
  // Three cluster discs become one, which costs two, and each pair costs one: 98, 88 or 78 discs
  // are left for 0, 10 or 20 pairs.
  const size_t before = 100 - 2 - GetParam().pairs;
  // Here the fourth disc stands far off at x = 800, so the big disc can grow without being touched
  // and its final place can be read.
  GameRun alone = run_cluster(800, 660);
  ASSERT_EQ(alone.frames.size(), 120u);
  ASSERT_EQ(alone.frames.back().discs.size(), before) << "two merges in the cluster, one per pair";
  const Disc* big = nearest(alone.frames.back(), 167, 660);
  ASSERT_NE(big, nullptr);
  ASSERT_GT(big->radius, 45) << "the merged disc exceeds the burst radius of 41.8";
  ASSERT_NEAR(big->x, 167, 5);

  // At 100 units below, the fourth disc is clear of the big one, as their radii add up to about
  // 64.5. After frame 120 the script lets go of the middle button, grabs that disc and drags it to
  // the big one's centre. `big` points into `alone`, which must therefore outlive these uses.
  GameRun run = run_cluster(big->x, big->y - 100,
                            "mouse up middle 1 1\nmouse down left " + at(big->x, big->y - 100) +
                                "\nmouse move left " + at(big->x, big->y) + "\n" + ticks(40));
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.frames.size(), 160u);
  // Index of the first frame after the burst; 0 means none was found. Merges on the way also
  // change the count, so a change only qualifies if the frame before it held exactly `before`
  // discs, the number reached once all merges are done.
  size_t burst = 0;
  for (size_t f = 1; f < run.frames.size() && burst == 0; ++f)
    if (run.frames[f].discs.size() != run.frames[f - 1].discs.size() &&
        run.frames[f - 1].discs.size() == before)
      burst = f;
  if (burst == 0) {
    const Disc* grown = nearest(run.frames.back(), big->x, big->y);
    const Disc* other = nearest(run.frames.back(), big->x, big->y - 100);
    FAIL() << "no burst: the big disc ends at (" << grown->x << ", " << grown->y << ") radius "
           << grown->radius << ", the other at (" << other->x << ", " << other->y << ") radius "
           << other->radius;
  }
  // The speed check below compares the burst frame with the one after it, so that frame must
  // exist.
  ASSERT_LT(burst + 1, run.frames.size());
  const Frame& after = run.frames[burst];
  // One disc leaves and the spawned ones arrive: 98 - 1 + 3 and 88 - 1 + 13 both fill the world to
  // 100, while 78 - 1 + 20 stops at 97.
  EXPECT_EQ(after.discs.size(), before - 1 + GetParam().spawned);
  // Taken from the frame before the burst, the last one that shows the big disc; it may have moved
  // since `big` was measured.
  const Disc* centre = nearest(run.frames[burst - 1], big->x, big->y);
  EXPECT_GT(centre->radius, 41.8f);
  EXPECT_LT(nearest(after, big->x, big->y)->colour.b, kSpawnedBlue) << "the big disc is gone";
  int spawned = 0;
  for (const Disc& d : after.discs) {
    if (d.colour.b >= kSpawnedBlue) continue;
    ++spawned;
    // The slack of 5 leaves room for one frame of flight, 150 * 0.03 = 4.5 units.
    EXPECT_LE(std::fabs(d.x - centre->x), centre->radius + 5)
        << "placed within the big disc's square";
    EXPECT_LE(std::fabs(d.y - centre->y), centre->radius + 5);
    // Recorded discs carry no identity, so a disc is found again as the nearest one in the next
    // frame, about 4.5 units further on.
    const Disc* next = nearest(run.frames[burst + 1], d.x, d.y);
    float dx = next->x - d.x, dy = next->y - d.y;
    EXPECT_NEAR(std::hypot(dx, dy) / kGameDt, 150, 12) << "spawn speed";
    // The dot product of the movement and the offset from the burst centre is positive only when
    // the disc moves away from it: an offset of 30 to the right with a step of 4.5 to the right
    // gives 135.
    EXPECT_GT(dx * (d.x - centre->x) + dy * (d.y - centre->y), 0) << "flying outwards";
  }
  EXPECT_EQ(spawned, GetParam().spawned);
}

// With a capacity of 100, the discs left after the big one goes are 97, 87 and 77. That leaves
// room for 3, 13 and 23, and the last is cut to the limit of 20, so the cases cover both sides of
// the minimum.
INSTANTIATE_TEST_SUITE_P(RoomForSpawns, Burst,
                         ::testing::Values(BurstCase{0, 3}, BurstCase{10, 13}, BurstCase{20, 20}),
                         [](const ::testing::TestParamInfo<BurstCase>& info) {
                           return std::to_string(info.param.pairs) + "PairsMerged";
                         });

struct MouseCase {
  const char* name;
  std::string events;  // mouse input before the first frame
  // True if the 30 frames must differ from those of the same world without input.
  bool changes_world;
};

class MouseBeforeFrames : public ::testing::TestWithParam<MouseCase> {};

// Against the same world without input, frame by frame.
TEST_P(MouseBeforeFrames, LeavesTheWorldAsItWasUnlessAGestureIsStillOn) {
  // The layout line is made once and used in both scripts, so the mouse events are the only
  // difference between the runs.
  World world;
  std::string layout = world.random_line();
  GameRun baseline = run_game(layout + ticks(30) + "close\n");
  GameRun run = run_game(layout + GetParam().events + ticks(30) + "close\n");
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.frames.size(), 30u);
  // Since same_frames is exact, the cases that expect no change also require the game to play the
  // same script identically each time.
  EXPECT_EQ(!same_frames(baseline, run), GetParam().changes_world);
}

// Most gestures come as a finished version and one still held at the first frame. The centre case
// puts the pointer at (512, 384), the middle of the 1024 by 768 world, where gravity pulls anyway,
// so only the faster time can make a difference.
INSTANTIATE_TEST_SUITE_P(
    Gestures, MouseBeforeFrames,
    ::testing::Values(
        MouseCase{"RightPressRelease", "mouse down right 100 100\nmouse up right 100 100\n", false},
        MouseCase{"RightPressMoveRelease",
                  "mouse down right 100 100\nmouse move left 500 400\nmouse up right 500 400\n",
                  false},
        MouseCase{"RightHeld", "mouse down right 100 100\n", true},
        MouseCase{"RightHeldAtCentre", "mouse down right " + at(512, 384) + "\n",
                  true},  // time runs faster
        MouseCase{"ClickOnNoDisc",
                  "mouse down left " + at(87.5f, 100) + "\nmouse up left " + at(87.5f, 100) + "\n",
                  false},
        MouseCase{"ClickOnADisc",
                  "mouse down left " + at(25, 300) + "\nmouse up left " + at(25, 300) + "\n", true},
        MouseCase{"MiddleHeld", "mouse down middle 1 1\n", true},
        MouseCase{"MiddlePressRelease", "mouse down middle 1 1\nmouse up middle 1 1\n", false}),
    [](const ::testing::TestParamInfo<MouseCase>& info) { return std::string(info.param.name); });

// Frames 0 to 9 are drawn with the button down and 10 to 19 after its release. The first disc must
// have exactly the same coordinates in frames 0 and 9, without even a rounding drift, and must
// have moved by frame 19.
TEST(Gravity, MiddleButtonHoldsEveryFreeDiscStillUntilReleased) {
  World world;
  GameRun run = run_game(world.random_line() + kGravityOff + ticks(10) + "mouse up middle 1 1\n" +
                         ticks(10) + "close\n");
  ASSERT_EQ(run.frames.size(), 20u);
  EXPECT_EQ(run.frames[0].discs[0].x, run.frames[9].discs[0].x);
  EXPECT_EQ(run.frames[0].discs[0].y, run.frames[9].discs[0].y);
  EXPECT_NE(run.frames[9].discs[0].x, run.frames[19].discs[0].x) << "pulled to the centre again";
}

// The disc is grabbed at (25, 300) and has 200 frames, 6 game seconds, to follow the pointer to
// (500, 150). Frames 0 to 199 show it held, 200 and 201 show it released.
TEST(Drag, LeftDragHoldsTheDiscAtThePointerAndReleaseThrowsItTowardsGravity) {
  World world;
  GameRun run = run_game(world.random_line() + "mouse down left " + at(25, 300) +
                         "\nmouse move left " + at(500, 150) + "\n" + ticks(200) +
                         "mouse up left " + at(500, 150) + "\n" + ticks(2) + "close\n");
  ASSERT_EQ(run.frames.size(), 202u);
  const Disc* held = nearest(run.frames[199], 500, 150);
  ASSERT_NE(held, nullptr);
  EXPECT_NEAR(held->x, 500, 0.5);
  EXPECT_NEAR(held->y, 150, 0.5);
  // Speed is measured between the two frames after the release, so no held position enters it. At
  // 300 units per game second the disc covers 9 units per frame.
  const Disc* thrown = nearest(run.frames[201], held->x, held->y);
  const Disc* before = nearest(run.frames[200], held->x, held->y);
  float dx = thrown->x - before->x, dy = thrown->y - before->y;
  EXPECT_NEAR(std::hypot(dx, dy) / kGameDt, 300, 15) << "let go at twice the spawn speed";
  // Positive dot product with the direction to (512, 384): from about (500, 150) that is almost
  // straight up, so the throw must have an upward part.
  EXPECT_GT(dx * (512 - before->x) + dy * (384 - before->y), 0) << "towards the gravity point";
}

// The world's height stays 768 and its width follows the window's shape: 1000 x 500 gives 768 *
// 1000 / 500 = 1536. The row 800 x 600 has the shape of the starting size, so the world stays 1024
// wide and no reset is expected.
struct ResizeCase {
  int width, height;
  float world_width, world_height;
  int resets;
};

class Resize : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(Resize, TheWorldKeepsItsHeightAndTheDeviceResetsOnceSettled) {
  const ResizeCase& c = GetParam();
  World world;
  GameRun run = run_game(world.random_line() + ticks(2) + "resize " + std::to_string(c.width) +
                         " " + std::to_string(c.height) + "\n" + ticks(60) + "close\n");
  ASSERT_EQ(run.status, 0);
  // The first entry is the starting size; a second one proves that the resize was reported, even
  // where the width comes out as 1024 again.
  ASSERT_GE(run.widths.size(), 2u);
  EXPECT_EQ(run.widths.back(), c.world_width);
  EXPECT_EQ(run.heights.back(), c.world_height);
  EXPECT_EQ(run.resets, c.resets);
  // Counts the "shader load" messages, continuing one character after each hit. Two shaders are
  // loaded at the start and two more per reset, so one reset must give 4 and none 2.
  size_t loads = 0;
  for (size_t at = run.output.find("shader load"); at != std::string::npos;
       at = run.output.find("shader load", at + 1))
    ++loads;
  EXPECT_EQ(loads, 2u + 2u * c.resets) << "a reset device gets its shaders again";
}

INSTANTIATE_TEST_SUITE_P(Sizes, Resize,
                         ::testing::Values(ResizeCase{1000, 500, 1536, 768, 1},
                                           ResizeCase{400, 600, 512, 768, 1},
                                           ResizeCase{800, 600, 1024, 768, 0}),
                         [](const ::testing::TestParamInfo<ResizeCase>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

struct CloseCase {
  const char* name;
  std::string events;  // input after a few frames; the window closes with it still on
};

class CloseDuring : public ::testing::TestWithParam<CloseCase> {};

// Closing the window ends the game cleanly whatever the player is holding:
// every object is freed, so the runtime prints no leak report.
TEST_P(CloseDuring, AGestureTheGameEndsWithEverythingFreed) {
  World world;
  // The gesture starts after three frames and is never released, so "close" arrives while it is
  // still active. The count of 6 frames shows that the game kept drawing under it.
  GameRun run = run_game(world.random_line() + ticks(3) + GetParam().events + ticks(3) + "close\n");
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.frames.size(), 6u);
  EXPECT_FALSE(run.leak_report) << run.output.substr(
      run.output.size() > 3000 ? run.output.size() - 3000 : 0);
}

// Covers each button alone, a left press on a disc, with a drag and on an empty spot, and all
// three buttons held together.
INSTANTIATE_TEST_SUITE_P(
    Gestures, CloseDuring,
    ::testing::Values(CloseCase{"LeftHeldOnADisc", "mouse down left " + at(25, 300) + "\n"},
                      CloseCase{"LeftDragging", "mouse down left " + at(25, 300) +
                                                    "\nmouse move left " + at(500, 150) + "\n"},
                      CloseCase{"LeftHeldOnNoDisc", "mouse down left " + at(87.5f, 100) + "\n"},
                      CloseCase{"RightHeld", "mouse down right " + at(100, 100) + "\n"},
                      CloseCase{"MiddleHeld", kGravityOff},
                      CloseCase{"AllThreeHeld", "mouse down left " + at(25, 300) +
                                                    "\nmouse down right " + at(100, 100) + "\n" +
                                                    kGravityOff}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// Thousands of frames of a full world with every gesture, a resize and
// merges and bursts along the way (the world is left to gravity): the game
// keeps drawing a sane world, ends cleanly and has freed every disc it
// dropped. Only every 500th frame is recorded.
TEST(LongRun, AFullWorldPlayedForThousandsOfFramesEndsCleanly) {
  // Ten pairs that will merge are added to the random world, so the disc count is bound to fall
  // during the run.
  World world;
  for (int k = 0; k < 10; ++k) world.pair(grid_colour(k));
  std::string script = world.random_line();
  const std::string gestures[] = {
      "mouse down right " + at(100, 100) + "\n",
      "mouse up right " + at(100, 100) + "\nmouse down left " + at(512, 384) +
          "\nmouse move left " + at(700, 200) + "\n",
      "mouse up left " + at(700, 200) + "\nresize 1000 500\n",
      kGravityOff,
      "mouse up middle 1 1\nresize 640 700\n",
      "mouse down left " + at(300, 300) + "\nmouse move left " + at(1400, 700) +
          "\nmouse up left " + at(1400, 700) + "\n",
  };
  // Each gesture is followed by 499 unrecorded frames and one recorded, so six gestures make 3000
  // frames but only 6 entries. Buttons stay down across rounds: the right button pressed in the
  // first is released at the start of the second. Reordering the list would break these pairs.
  for (const std::string& gesture : gestures)
    script += gesture + "quiet\n" + ticks(499) + "loud\n" + ticks(1);
  GameRun run = run_game(script + "close\n");
  ASSERT_EQ(run.status, 0) << run.output.substr(run.output.size() > 2000 ? run.output.size() - 2000
                                                                         : 0);
  EXPECT_FALSE(run.leak_report) << run.output.substr(
      run.output.size() > 3000 ? run.output.size() - 3000 : 0);
  ASSERT_EQ(run.frames.size(), 6u);
  // Lowest count over the recorded frames, starting from the capacity so that the first frame can
  // only lower it.
  size_t fewest = World::kCapacity;
  for (const Frame& frame : run.frames) {
    ASSERT_FALSE(frame.discs.empty());
    EXPECT_LE(frame.discs.size(), static_cast<size_t>(World::kCapacity));
    fewest = std::min(fewest, frame.discs.size());
    for (const Disc& d : frame.discs) {
      EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y)) << d.x << ", " << d.y;
      EXPECT_GT(d.radius, 0);
      EXPECT_LT(d.radius, 200);
    }
  }
  // Must fall below 90. The ten pairs alone would bring 100 discs down to exactly 90, so at least
  // one more merge, brought about by gravity or the gestures, is required.
  EXPECT_LT(fewest, static_cast<size_t>(World::kCapacity) - 10)
      << "the ten pairs and gravity's crowd merge";
  EXPECT_NE(run.output.find("destroy\n"), std::string::npos);
}

}  // namespace
}  // namespace game_test
