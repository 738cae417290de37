/*
 * native_harness.c - drives the real window and video layer without the
 * compiler: it stands in for the engine module (its three callbacks and its
 * calls), opens the window under a display, draws through the driver and
 * the game's shaders, reads the pixels back and checks them.
 *
 * Modes (first argument):
 *   draw      clear colour and two discs of different colours, read back
 *   resize    the settle rule on real window size events, and a move
 *   badconst  setting an undeclared shader constant ends the program
 *   noshader  a missing shader file ends the program
 * Prints one line per failed check and "N passed, N failed" at the end.
 * Runs with data/ under the working directory.
 */
#include <GL/gl.h>
#include <SDL.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <uchar.h>

#include "engine_abi.h"

/* The string record that generated code would define. */
void __kesl__string___destr_string(void* pair);
void* __kesl_ti_string[] = {"string", (void*)__kesl__string___destr_string};

static int g_passed, g_failed;
static const char* g_mode;
static int g_frame;
static __kesl_int g_video, g_ps, g_vs;

static void check(int ok, const char* what) {
  if (ok) {
    ++g_passed;
  } else {
    ++g_failed;
    printf("FAILED: %s\n", what);
  }
}

static __kesl_ref_t text(const char16_t* units) {
  __kesl_int* block = __kesl_alloc_string((const __kesl_char*)units);
  __kesl_ref_t s = {block, block + 2};
  return s;
}

static void quit_loop(void) {
  SDL_Event quit;
  memset(&quit, 0, sizeof quit);
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

/* ---- engine callbacks ---- */

struct resize_call {
  float width, height;
  int reset;
  double at_ms;
};
static struct resize_call g_resizes[64];
static int g_resize_count;

void __kesl__engineResize___Engine___float___float___bool(__kesl_ref_t engine, __kesl_float width,
                                                          __kesl_float height, __kesl_bool reset) {
  kesl_release(engine);
  if (g_resize_count < 64)
    g_resizes[g_resize_count++] =
        (struct resize_call){width, height, reset, __kesl__wnd__time__ms()};
}

void __kesl__engineMouse___Engine___float___float___int___int(__kesl_ref_t engine, __kesl_float x,
                                                              __kesl_float y, __kesl_int kind,
                                                              __kesl_int button) {
  (void)x, (void)y, (void)kind, (void)button;
  kesl_release(engine);
}

static void constant2(__kesl_int shader, float a, float b, const char16_t* name) {
  __kesl__vid__set__constant2___int___float___float___string(shader, a, b, text(name));
}

/* One disc through the game's shaders, as the game's render part draws it. */
static void disc(float x, float y, float radius, struct EngColor c) {
  __kesl__vid__bind__shader___int___bool(g_ps, 1);
  constant2(g_ps, x, y, u"center");
  __kesl__vid__set__constant1___int___float___string(g_ps, radius * radius, text(u"radius_2"));
  __kesl__vid__set__constant4___int___float___float___float___float___string(g_ps, c.r, c.g, c.b,
                                                                             c.a, text(u"color"));
  __kesl__vid__bind__shader___int___bool(g_vs, 1);
  struct EngRect r = {x - radius, y - radius, 2 * radius, 2 * radius};
  __kesl__vid__draw__rect___EngRect___int(r, g_video);
  __kesl__vid__bind__shader___int___bool(g_ps, 0);
  __kesl__vid__bind__shader___int___bool(g_vs, 0);
}

/* The pixel at window coordinates (x, y), y counted from the bottom. */
static void pixel(int x, int y, unsigned char rgb[3]) {
  unsigned char rgba[4];
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  memcpy(rgb, rgba, 3);
}

static int near(int a, int b) { return abs(a - b) <= 2; }

static void check_draw_frame(void) {
  unsigned char p[3];
  /* Clear colour (0.5, 0.25, 1.0) packs to 0x80, 0x40, 0xFF. */
  pixel(5, 5, p);
  check(near(p[0], 0x80) && near(p[1], 0x40) && near(p[2], 0xFF),
        "background has the clear colour");
  /* The world is 800 x 600 units on 800 x 600 pixels: the discs sit at their own coordinates. */
  pixel(200, 300, p);
  check(p[0] > 200 && p[0] - p[1] > 100 && p[1] == p[2], "red disc is red at its centre");
  pixel(600, 300, p);
  check(p[2] > 200 && p[2] - p[0] > 100 && p[0] == p[1], "blue disc is blue at its centre");
  pixel(200 + 70, 300, p);
  check(near(p[0], 0x80) && near(p[2], 0xFF), "outside the radius the square shows the background");
  pixel(200, 300 + 45, p);
  unsigned char centre[3];
  pixel(200, 300, centre);
  check(p[0] > 60 && p[0] < centre[0], "the rim is darker than the centre");
}

void __kesl__engineTick___Engine(__kesl_ref_t engine) {
  kesl_release(engine);
  ++g_frame;
  if (strcmp(g_mode, "draw") == 0) {
    __kesl__vid__begin__scene___int(g_video);
    __kesl__vid__clear___int___EngColor(g_video, (struct EngColor){0.5f, 0.25f, 1.0f, 0.0f});
    disc(200, 300, 60, (struct EngColor){0.9f, 0.1f, 0.1f, 0});
    disc(600, 300, 60, (struct EngColor){0.1f, 0.1f, 0.9f, 0});
    if (g_frame == 5) {
      check_draw_frame();
      quit_loop();
    }
    __kesl__vid__present___int(g_video);
    return;
  }
  /* resize: a drag of three steps, then a move, then a wait past the settle time. */
  SDL_Window* window = SDL_GetWindowFromID(1);
  if (g_frame == 2) SDL_SetWindowSize(window, 700, 500);
  if (g_frame == 3) SDL_SetWindowSize(window, 650, 450);
  if (g_frame == 4) SDL_SetWindowSize(window, 640, 480);
  if (g_frame == 5) SDL_SetWindowPosition(window, 10, 10);
  if (g_resize_count > 0 && __kesl__wnd__time__ms() - g_resizes[g_resize_count - 1].at_ms > 1500)
    quit_loop();
  SDL_Delay(10);
}

static void check_resizes(void) {
  check(g_resize_count >= 1 && g_resizes[0].width == 800 && g_resizes[0].height == 600 &&
            !g_resizes[0].reset,
        "the first report is the initial size without reset");
  int resets = 0, last_plain = -1, reset_at = -1;
  for (int k = 1; k < g_resize_count; ++k) {
    if (g_resizes[k].reset) {
      ++resets;
      reset_at = k;
    } else {
      last_plain = k;
    }
  }
  check(last_plain > 0 && g_resizes[last_plain].width == 640 && g_resizes[last_plain].height == 480,
        "every size change is reported at once without reset");
  check(resets == 1, "a settled drag resets the device exactly once (a move does not)");
  if (resets == 1) {
    check(reset_at > last_plain, "the reset report follows the last size change");
    check(g_resizes[reset_at].width == 640 && g_resizes[reset_at].height == 480,
          "the reset reports the final size");
    double waited = g_resizes[reset_at].at_ms - g_resizes[last_plain].at_ms;
    check(waited >= 500 && waited < 1000, "the reset comes 500 ms after the last size change");
  }
}

int __kesl__main___string_a(__kesl_ref_t args) {
  char mode[16] = "draw";
  if (args.ref[2] > 0) {
    __kesl_ref_t first = ((__kesl_ref_t*)args.ptr)[0];
    int n = kesl_string_length(first) < 15 ? kesl_string_length(first) : 15;
    for (int k = 0; k < n; ++k) mode[k] = (char)kesl_string_units(first)[k];
    mode[n] = 0;
  }
  kesl_release(args);
  g_mode = mode;
  __kesl_ref_t no_engine = {0, 0};
  g_video = __kesl__wnd__create___Engine___string(no_engine, text(u"KeslGame harness"));
  g_ps = __kesl__vid__load__shader___int___bool___string(
      g_video, 1, text(strcmp(mode, "noshader") == 0 ? u"data/missing.psh" : u"data/circle.psh"));
  g_vs = __kesl__vid__load__shader___int___bool___string(g_video, 0, text(u"data/transform.vsh"));
  __kesl__vid__set__constant1___int___float___string(g_vs, 800, text(u"width"));
  __kesl__vid__set__constant1___int___float___string(g_vs, 600, text(u"height"));
  if (strcmp(mode, "badconst") == 0)
    __kesl__vid__set__constant1___int___float___string(g_ps, 1, text(u"no_such_constant"));
  __kesl__wnd__run___Engine(no_engine);
  if (strcmp(mode, "resize") == 0) check_resizes();
  check(g_frame > 0, "the loop ticked");
  __kesl__vid__free__shader___int(g_ps);
  __kesl__vid__free__shader___int(g_vs);
  __kesl__vid__destroy___int(g_video);
  printf("%d passed, %d failed\n", g_passed, g_failed);
  return g_failed == 0 ? 0 : 1;
}
