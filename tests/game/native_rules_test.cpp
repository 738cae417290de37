// The native layer's window-free rules: colour packing, the rectangle strip,
// the resize settle rule and the cursor origin.
#include <gtest/gtest.h>

#include <cstdint>

#include "vid_convert.h"
#include "wnd_rules.h"

namespace {

// Checks conversion and timing rules on literal inputs, with no window or real clock. Colours run
// through a table, and the strip is compared float by float. The settle tests pass in their own
// millisecond times: a size change arms the timer, and a later due query compares the size it is
// given with the known one.
struct ColourCase {
  float r, g, b, a;
  uint32_t argb;
};

TEST(ColourToArgb, PacksAlphaRedGreenBlueWithRoundingAndClamping) {
  // A channel is scaled by 255, gains 0.5 and is truncated: 0.5 gives 127.5 + 0.5 = 128, or 0x80,
  // while 0.998 reaches 254.99 and stays 254, or 0xFE.
  const ColourCase cases[] = {
      {1, 0, 0, 1, 0xFFFF0000u},
      {0.5f, 0.5f, 0.5f, 0.5f, 0x80808080u},
      {0, 0, 1, 0, 0x000000FFu},
      {0, 1, 0, 0, 0x0000FF00u},
      {1, 1, 1, 0, 0x00FFFFFFu},                 // the game's clear colour
      {2.0f, -1.0f, 1.01f, -0.5f, 0x00FF00FFu},  // above 1 saturates, below 0 gives 0
      {0.998f, 0.002f, 0.001f, 1, 0xFFFE0100u},  // 254.99, 1.01 and 0.755 truncate
  };
  for (const ColourCase& c : cases)
    EXPECT_EQ(vid_color_to_argb(c.r, c.g, c.b, c.a), c.argb)
        << c.r << " " << c.g << " " << c.b << " " << c.a;
}

TEST(RectStrip, CornersRunBottomLeftTopLeftBottomRightTopRight) {
  float strip[VID_RECT_STRIP_FLOATS];
  vid_rect_strip(10, 20, 30, 40, strip);
  // Width and height are added to the origin: x ends at 10 + 30 = 40, y at 20 + 40 = 60; z is 0.
  const float expected[VID_RECT_STRIP_FLOATS] = {10, 20, 0, 10, 60, 0, 40, 20, 0, 40, 60, 0};
  for (int k = 0; k < VID_RECT_STRIP_FLOATS; ++k)
    EXPECT_FLOAT_EQ(strip[k], expected[k]) << "float " << k;
}

TEST(SettleRule, ResetsOnceWhenSizeChangesStopFor500Ms) {
  wnd_settle s;
  wnd_settle_init(&s, 800, 600);
  wnd_settle_size_changed(&s, 1000);
  wnd_settle_size_changed(&s, 1200);  // each change restarts the timer
  EXPECT_EQ(wnd_settle_due(&s, 1600, 640, 480), 0) << "500 ms after the first change, not the last";
  EXPECT_EQ(wnd_settle_due(&s, 1699, 640, 480), 0);
  // The limit is inclusive: 1200 + 500 = 1700 is already due.
  EXPECT_EQ(wnd_settle_due(&s, 1700, 640, 480), 1);
  EXPECT_EQ(wnd_settle_due(&s, 5000, 640, 480), 0) << "the timer fires once";
}

TEST(SettleRule, SameSizeAtExpiryGivesNoReset) {
  wnd_settle s;
  wnd_settle_init(&s, 800, 600);
  wnd_settle_size_changed(&s, 0);
  EXPECT_EQ(wnd_settle_due(&s, 600, 800, 600), 0) << "moved or resized back: nothing to reset";
  wnd_settle_size_changed(&s, 1000);
  // This reset makes 1000 by 500 the known size in place of 800 by 600.
  EXPECT_EQ(wnd_settle_due(&s, 1500, 1000, 500), 1);
  wnd_settle_size_changed(&s, 2000);
  EXPECT_EQ(wnd_settle_due(&s, 2500, 1000, 500), 0)
      << "the size of the last reset is the known one";
}

TEST(SettleRule, NoTimerNoReset) {
  wnd_settle s;
  wnd_settle_init(&s, 800, 600);
  // A differing size alone resets nothing; a reported change must arm the timer first.
  EXPECT_EQ(wnd_settle_due(&s, 100000, 1024, 768), 0);
}

TEST(CursorOrigin, CountsUpFromTheBottomEdge) {
  EXPECT_FLOAT_EQ(wnd_flip_y(600, 599), 1.0f);  // bottom pixel row
  EXPECT_FLOAT_EQ(wnd_flip_y(600, 0), 600.0f);  // top edge: the client height
  EXPECT_FLOAT_EQ(wnd_flip_y(450, 225), 225.0f);
}

}  // namespace
