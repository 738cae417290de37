/* vid_convert.c - colour packing and rectangle corners of the video driver. */
#include "vid_convert.h"

/* One channel: rounds half up by truncation, so 0.5 gives 128; anything at or
 * above 255.5 (components above 1) saturates, anything negative gives 0. */
static uint32_t channel(float c) {
  int k = (int)(c * 255.0f + 0.5f);
  if (k >= 256) return 255;
  if (k < 0) return 0;
  return (uint32_t)k;
}

uint32_t vid_color_to_argb(float r, float g, float b, float a) {
  return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

void vid_rect_strip(float x, float y, float w, float h, float out[VID_RECT_STRIP_FLOATS]) {
  const float corners[4][2] = {{x, y}, {x, y + h}, {x + w, y}, {x + w, y + h}};
  for (int k = 0; k < 4; ++k) {
    out[3 * k] = corners[k][0];
    out[3 * k + 1] = corners[k][1];
    out[3 * k + 2] = 0.0f;
  }
}
