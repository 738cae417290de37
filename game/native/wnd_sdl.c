/*
 * wnd_sdl.c - the game window on SDL2: creation, the message loop with one
 * engine tick per pass, and the translation of window events into the
 * engine's resize and mouse callbacks.
 *
 * The engine reference is stored without a count (the engine outlives the
 * loop); each callback receives a counted copy, which it releases.
 */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "native_text.h"
#include "vid_drv.h"
#include "wnd_rules.h"

/* Client size of a new window. */
enum { WND_WIDTH = 800, WND_HEIGHT = 600 };

static __kesl_ref_t g_engine;
static SDL_Window* g_window;
static struct wnd_settle g_settle;
/* The first resize is reported once the loop runs, not inside creation. */
static int g_initial_resize_pending;

static __kesl_ref_t counted_engine(void) {
  __KESL_INC_REF(g_engine);
  return g_engine;
}

void native_fatal(const char* text) {
  fprintf(stderr, "Error: %s\n", text);
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", text, g_window);
  exit(1);
}

__kesl_double __kesl__wnd__time__ms(void) {
  return (double)SDL_GetPerformanceCounter() * 1000.0 / (double)SDL_GetPerformanceFrequency();
}

/* Whether SDL_VIDEODRIVER (one name or a comma-separated list) names `driver`. */
static int driver_requested(const char* driver) {
  const char* requested = getenv("SDL_VIDEODRIVER");
  if (requested == NULL) return 0;
  size_t length = strlen(driver);
  for (const char* name = requested; *name != 0; name += strcspn(name, ",")) {
    if (*name == ',') ++name;
    if (strncasecmp(name, driver, length) == 0 && (name[length] == ',' || name[length] == 0))
      return 1;
  }
  return 0;
}

/* Without a display SDL falls back to its offscreen or dummy video driver, and the game
 * would run invisibly until killed. Those drivers serve only when SDL_VIDEODRIVER names
 * them; otherwise the missing display is the fatal error it is. */
static void require_display(void) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == NULL || (strcmp(driver, "offscreen") != 0 && strcmp(driver, "dummy") != 0) ||
      driver_requested(driver))
    return;
  const char* display = getenv("DISPLAY");
  char* text = display == NULL || display[0] == 0
                   ? format_string(
                         "No display to open the window on: DISPLAY is not set, and "
                         "SDL_Init(SDL_INIT_VIDEO) found only SDL's %s video driver "
                         "(SDL_VIDEODRIVER=%s runs the game without a window)",
                         driver, driver)
                   : format_string(
                         "Cannot open display '%s': SDL_Init(SDL_INIT_VIDEO) found only "
                         "SDL's %s video driver (SDL_VIDEODRIVER=%s runs the game without a "
                         "window)",
                         display, driver, driver);
  SDL_Quit();
  native_fatal(text);
}

__kesl_int __kesl__wnd__create___Engine___string(__kesl_ref_t engine, __kesl_ref_t title) {
  g_engine = engine;
  char* text = utf8_from_string(title);
  /* The runtime's handlers of SIGINT and SIGTERM flush the output and end the
     program at once; SDL installs its own, which turn them into a quit event
     the loop ends on, only over the default ones. */
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  if (SDL_Init(SDL_INIT_VIDEO) != 0)
    native_fatal(format_string("SDL_Init(SDL_INIT_VIDEO) failed: %s", SDL_GetError()));
  require_display();
  g_window =
      SDL_CreateWindow(text, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WND_WIDTH, WND_HEIGHT,
                       SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  free(text);
  if (g_window == NULL) {
    trace(
        "Failed: SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, "
        "%d, %d, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN)\n",
        WND_WIDTH, WND_HEIGHT);
    trace("Description : %s\n", SDL_GetError());
    native_fatal("Failed to initialize video");
  }
  struct vid_data* video = vid_create(g_window);
  SDL_ShowWindow(g_window);
  wnd_settle_init(&g_settle, WND_WIDTH, WND_HEIGHT);
  g_initial_resize_pending = 1;
  /* The count that came with the pair; the stored copy holds none. */
  kesl_release(engine);
  kesl_release(title);
  return (__kesl_int)(intptr_t)video;
}

static void report_size(__kesl_bool reset) {
  int width, height;
  SDL_GetWindowSize(g_window, &width, &height);
  __kesl__engineResize___Engine___float___float___bool(counted_engine(), (float)width,
                                                       (float)height, reset);
}

/* The cursor as the engine sees it: client pixels, origin bottom-left, read
 * now rather than from the event. */
static void report_mouse(__kesl_int kind, __kesl_int button) {
  int x, y, width, height;
  SDL_GetMouseState(&x, &y);
  SDL_GetWindowSize(g_window, &width, &height);
  __kesl__engineMouse___Engine___float___float___int___int(counted_engine(), (float)x,
                                                           wnd_flip_y(height, y), kind, button);
}

static int engine_button(Uint8 sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return BUTTON_LEFT;
    case SDL_BUTTON_RIGHT: return BUTTON_RIGHT;
    case SDL_BUTTON_MIDDLE: return BUTTON_MIDDLE;
    default: return -1;
  }
}

static void handle_event(const SDL_Event* event) {
  switch (event->type) {
    case SDL_WINDOWEVENT:
      if (event->window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        report_size(0);
        wnd_settle_size_changed(&g_settle, __kesl__wnd__time__ms());
      }
      break;
    case SDL_MOUSEMOTION: report_mouse(MOUSE_MOVE, BUTTON_LEFT); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int button = engine_button(event->button.button);
      if (button >= 0)
        report_mouse(event->type == SDL_MOUSEBUTTONDOWN ? MOUSE_DOWN : MOUSE_UP, button);
      break;
    }
    default: break;
  }
}

/* Runs when the settle timer expires with a changed size: reset, then report. */
static void settle_resize(void) {
  int width, height;
  SDL_GetWindowSize(g_window, &width, &height);
  if (wnd_settle_due(&g_settle, __kesl__wnd__time__ms(), width, height)) {
    vid_reset(g_window);
    report_size(1);
  }
}

void __kesl__wnd__run___Engine(__kesl_ref_t engine) {
  kesl_release(engine);
  for (;;) {
    if (g_initial_resize_pending) {
      g_initial_resize_pending = 0;
      report_size(0);
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) {
        /* Closing the window ends the loop; the driver destroys it. */
        SDL_HideWindow(g_window);
        return;
      }
      handle_event(&event);
    }
    settle_resize();
    __kesl__engineTick___Engine(counted_engine());
    SDL_Delay(1);
  }
}
