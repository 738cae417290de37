/*
 * wnd_web.c - the game window in a web page: the canvas "#canvas", the frame
 * loop with one engine tick per animation frame, and the translation of the
 * page's mouse events and of the canvas's size changes into the engine's
 * mouse and resize callbacks.
 *
 * The browser owns the loop: wnd_run hands the tick to Emscripten's main
 * loop (requestAnimationFrame) and unwinds, so the page stays responsive.
 * The kesl code after wnd_run (releasing the game, destroying the video) does
 * not run: a page is never closed from inside, and the game and its engine
 * stay alive for the loop. The engine reference is stored without a count,
 * as in the SDL layer; each callback receives a counted copy.
 */
#include <emscripten.h>
#include <emscripten/html5.h>
#include <stdio.h>
#include <stdlib.h>

#include "native_text.h"
#include "vid_webgl.h"
#include "wnd_rules.h"

/* Canvas size at creation, as the desktop window's client size. */
enum { WND_WIDTH = 800, WND_HEIGHT = 600 };

static const char kCanvas[] = "#canvas";

static __kesl_ref_t g_engine;
static struct wnd_settle g_settle;
static int g_initial_resize_pending;
/* The canvas's size in pixels, kept equal to its size on the page. */
static int g_width, g_height;
/* The cursor in canvas pixels from the top left, from the last mouse event. */
static double g_cursor_x, g_cursor_y;

static __kesl_ref_t counted_engine(void) {
  __KESL_INC_REF(g_engine);
  return g_engine;
}

/* Shown on the page (the shell's #status line) and on standard error; then
 * the program ends with status 1, as the desktop layer's message box does. */
void native_fatal(const char* text) {
  fprintf(stderr, "Error: %s\n", text);
  EM_ASM(
      {
        var line = document.getElementById('status');
        if (line) line.textContent = 'Error: ' + UTF8ToString($0);
      },
      text);
  emscripten_cancel_main_loop();
  exit(1);
}

__kesl_double __kesl__wnd__time__ms(void) { return emscripten_get_now(); }

// clang-format off
/* The canvas's left and top edges in the page's client coordinates. */
EM_JS(double, wnd_canvas_left, (void), {
  return document.querySelector("#canvas").getBoundingClientRect().left;
});
EM_JS(double, wnd_canvas_top, (void), {
  return document.querySelector("#canvas").getBoundingClientRect().top;
});
// clang-format on

static void report_size(__kesl_bool reset) {
  __kesl__engineResize___Engine___float___float___bool(counted_engine(), (float)g_width,
                                                       (float)g_height, reset);
}

/* The cursor as the engine sees it: canvas pixels, origin bottom-left. */
static void report_mouse(__kesl_int kind, __kesl_int button) {
  __kesl__engineMouse___Engine___float___float___int___int(
      counted_engine(), (float)g_cursor_x, wnd_flip_y(g_height, (int)g_cursor_y), kind, button);
}

static int engine_button(unsigned short dom_button) {
  switch (dom_button) {
    case 0: return BUTTON_LEFT;
    case 1: return BUTTON_MIDDLE;
    case 2: return BUTTON_RIGHT;
    default: return -1;
  }
}

/* Presses start on the canvas; motion and releases are followed on the whole
 * document, so a drag that leaves the canvas still ends, as SDL's capture of
 * the mouse during a press does. */
static EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* event, void* user_data) {
  (void)user_data;
  g_cursor_x = (double)event->clientX - wnd_canvas_left();
  g_cursor_y = (double)event->clientY - wnd_canvas_top();
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
    report_mouse(MOUSE_MOVE, BUTTON_LEFT);
    return EM_FALSE;
  }
  int button = engine_button(event->button);
  if (button >= 0) report_mouse(type == EMSCRIPTEN_EVENT_MOUSEDOWN ? MOUSE_DOWN : MOUSE_UP, button);
  return EM_TRUE; /* no text selection, no middle-button scrolling */
}

/* The canvas's size on the page, in whole pixels. */
static void page_size(int* width, int* height) {
  double css_width, css_height;
  emscripten_get_element_css_size(kCanvas, &css_width, &css_height);
  *width = (int)(css_width + 0.5);
  *height = (int)(css_height + 0.5);
}

/* A changed size on the page (the page's layout, its resizable frame) is a
 * window resize: the drawing buffer follows at once, and the device is reset
 * once the size has settled, as for a dragged window border. */
static void follow_page_size(void) {
  int width, height;
  page_size(&width, &height);
  if (width <= 0 || height <= 0 || (width == g_width && height == g_height)) return;
  g_width = width;
  g_height = height;
  emscripten_set_canvas_element_size(kCanvas, width, height);
  report_size(0);
  wnd_settle_size_changed(&g_settle, __kesl__wnd__time__ms());
}

static void settle_resize(void) {
  if (wnd_settle_due(&g_settle, __kesl__wnd__time__ms(), g_width, g_height)) {
    vid_reset(g_width, g_height);
    report_size(1);
  }
}

__kesl_int __kesl__wnd__create___Engine___string(__kesl_ref_t engine, __kesl_ref_t title) {
  g_engine = engine;
  char* text = utf8_from_string(title);
  emscripten_set_window_title(text);
  free(text);
  g_width = WND_WIDTH;
  g_height = WND_HEIGHT;
  emscripten_set_canvas_element_size(kCanvas, g_width, g_height);
  struct vid_data* video = vid_create(kCanvas);
  emscripten_set_mousedown_callback(kCanvas, NULL, EM_TRUE, on_mouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, NULL, EM_TRUE, on_mouse);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, NULL, EM_TRUE, on_mouse);
  wnd_settle_init(&g_settle, g_width, g_height);
  g_initial_resize_pending = 1;
  kesl_release(engine);
  kesl_release(title);
  return (__kesl_int)(intptr_t)video;
}

static void frame(void) {
  if (g_initial_resize_pending) {
    g_initial_resize_pending = 0;
    report_size(0);
  }
  follow_page_size();
  settle_resize();
  __kesl__engineTick___Engine(counted_engine());
}

void __kesl__wnd__run___Engine(__kesl_ref_t engine) {
  kesl_release(engine);
  /* One tick per animation frame; never returns (the loop unwinds the stack). */
  emscripten_set_main_loop(frame, 0, 1);
}
