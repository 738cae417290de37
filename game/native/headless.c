/*
 * headless.c - a stand-in for the window and video layer, for tests and
 * benchmarks: no window, no GPU. It replays a script read from standard input
 * (clock steps, loop passes, mouse and size events, the values that the
 * runtime's random() returns) and writes every video call the game makes to
 * standard output, one line each, so a run is deterministic and its frames
 * can be read back.
 *
 * Script lines ('#' starts a comment):
 *   random V...        queue values in 0..1 for random(), used in order
 *   tick MS [N]        N loop passes (default 1), each after MS more milliseconds
 *   clock MS           move the clock without a pass
 *   mouse KIND BUTTON X Y   KIND down|up|move, BUTTON left|right|middle,
 *                      X Y in client pixels from the bottom-left corner
 *   resize W H         the client area changes size (the settle rule applies)
 *   close              the window is closed: the loop ends
 *   quiet | loud       stop / resume writing draw calls (for long runs)
 * End of input closes the window too. The loop's first pass (the initial
 * size report) comes with the first line that is not random, clock, quiet
 * or loud.
 *
 * Output lines: window TITLE, begin, clear 0xAARRGGBB, present,
 * state NAME VALUE, rect X Y W H, shader load|bind|unbind|free ID [KIND PATH],
 * const ID NAME V..., texture load|bind|unbind|free ..., reset, destroy,
 * fatal TEXT.
 */
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "native_text.h"
#include "vid_convert.h"
#include "wnd_rules.h"

/* The client size a new window gets, as the real layer gives it. */
enum { WND_WIDTH = 800, WND_HEIGHT = 600 };
/* Longest script line; longer lines are a script error. */
enum { SCRIPT_LINE_MAX = 65536 };
/* Most uniforms one shader file declares. */
enum { SHADER_CONSTANTS_MAX = 16, CONSTANT_NAME_MAX = 64 };

struct headless_video {
  int id;
};

struct headless_shader {
  int id;
  __kesl_bool is_pixel_shader;
  int constant_count;
  char constants[SHADER_CONSTANTS_MAX][CONSTANT_NAME_MAX];
  int constant_lengths[SHADER_CONSTANTS_MAX];
  int next_lookup; /* where the next constant name lookup starts */
};

struct headless_texture {
  int id;
};

static void no_destructor(void* pair) { (void)pair; }
static void* video_record[] = {"headless_video", (void*)no_destructor};
static void* shader_record[] = {"headless_shader", (void*)no_destructor};
static void* texture_record[] = {"headless_texture", (void*)no_destructor};

static __kesl_ref_t g_engine;
static double g_clock_ms;
static int g_width = WND_WIDTH, g_height = WND_HEIGHT;
static struct wnd_settle g_settle;
static int g_quiet;
static int g_next_id = 1;

/* ------------------------------------------------------------------ output */

static void record(const char* format, ...) __attribute__((format(printf, 1, 2)));
static void record(const char* format, ...) {
  if (g_quiet) return;
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  putchar('\n');
}

void native_fatal(const char* text) {
  /* Shown whether or not the run is quiet: it is what a player would see. */
  printf("fatal %s\n", text);
  fflush(stdout);
  fprintf(stderr, "Error: %s\n", text);
  exit(1);
}

/* ------------------------------------------------------------------ random */

/*
 * The runtime's random() scales the C library's rand(). Defining rand() here
 * takes its place in this program, so scripted values reach the game exactly
 * where it draws them. The scale is measured once through random() itself,
 * so the stand-in does not depend on how the runtime divides.
 */
__kesl_float __kesl__random(void);

enum { RANDOM_QUEUE_MAX = 100000, CALIBRATION_RAND = 16384 };
static double g_random_queue[RANDOM_QUEUE_MAX];
static int g_random_count, g_random_next;
static int g_calibrating;
static double g_rand_per_unit; /* rand() value that random() turns into 1.0 */
static unsigned g_fallback_state = 12345u;

/* Values after the scripted ones: a fixed sequence, so runs repeat. */
static double fallback_value(void) {
  g_fallback_state = g_fallback_state * 1103515245u + 12345u;
  return (double)((g_fallback_state >> 8) & 0xFFFF) / 65535.0;
}

int rand(void) {
  if (g_calibrating) return CALIBRATION_RAND;
  double value =
      g_random_next < g_random_count ? g_random_queue[g_random_next++] : fallback_value();
  /* The scale is measured through a float: 1.0 may land just above RAND_MAX. */
  double scaled = value * g_rand_per_unit;
  return scaled >= RAND_MAX ? RAND_MAX : (int)lround(scaled);
}

/* The runtime seeds the rand() this file replaces: the seed has nothing to act on.
 * Defined beside rand() because C libraries that keep both in one object (Emscripten's)
 * would otherwise bring in a second rand() with their srand(). */
void srand(unsigned seed) { (void)seed; }

static void calibrate_random(void) {
  g_calibrating = 1;
  double unit = __kesl__random();
  g_calibrating = 0;
  g_rand_per_unit = CALIBRATION_RAND / unit;
}

/* ------------------------------------------------------------------ window */

static __kesl_ref_t counted_engine(void) {
  __KESL_INC_REF(g_engine);
  return g_engine;
}

__kesl_double __kesl__wnd__time__ms(void) { return g_clock_ms; }

__kesl_int __kesl__wnd__create___Engine___string(__kesl_ref_t engine, __kesl_ref_t title) {
  g_engine = engine;
  calibrate_random();
  char* text = utf8_from_string(title);
  record("window %s", text);
  free(text);
  struct headless_video* video = NATIVE_NEW(struct headless_video, video_record);
  video->id = g_next_id++;
  wnd_settle_init(&g_settle, g_width, g_height);
  kesl_release(engine);
  kesl_release(title);
  return (__kesl_int)(intptr_t)video;
}

static void report_size(__kesl_bool reset) {
  __kesl__engineResize___Engine___float___float___bool(counted_engine(), (float)g_width,
                                                       (float)g_height, reset);
}

static int parse_button(const char* text) {
  if (strcmp(text, "left") == 0) return BUTTON_LEFT;
  if (strcmp(text, "right") == 0) return BUTTON_RIGHT;
  if (strcmp(text, "middle") == 0) return BUTTON_MIDDLE;
  return -1;
}

static int parse_kind(const char* text) {
  if (strcmp(text, "down") == 0) return MOUSE_DOWN;
  if (strcmp(text, "up") == 0) return MOUSE_UP;
  if (strcmp(text, "move") == 0) return MOUSE_MOVE;
  return -1;
}

static void script_error(const char* line) {
  fprintf(stderr, "headless: bad script line: %s\n", line);
  exit(2);
}

/* One pass of the loop, as the real layer makes it: settle check, tick. */
static void loop_pass(void) {
  if (wnd_settle_due(&g_settle, g_clock_ms, g_width, g_height)) {
    record("reset");
    report_size(1);
  }
  __kesl__engineTick___Engine(counted_engine());
}

static void queue_random(char* values) {
  for (char* token = strtok(values, " \t\r\n"); token != NULL; token = strtok(NULL, " \t\r\n")) {
    if (g_random_count == RANDOM_QUEUE_MAX) script_error("too many random values");
    g_random_queue[g_random_count++] = atof(token);
  }
}

/* The loop's first pass reports the initial size, as the real layer does;
 * it begins with the first line that is an event or a pass, so that the
 * random values a script queues first are there when the world is filled. */
static int g_started;

static void begin_loop(void) {
  if (g_started) return;
  g_started = 1;
  report_size(0);
}

/* Runs one script line; returns 0 when the window has been closed. */
static int run_line(char* line) {
  char word[16] = "", a[16] = "", b[16] = "";
  double x = 0, y = 0;
  int count = 1;
  if (sscanf(line, "%15s", word) != 1 || word[0] == '#') return 1;
  if (strcmp(word, "random") == 0) {
    queue_random(line + strlen("random"));
  } else if (strcmp(word, "tick") == 0) {
    begin_loop();
    if (sscanf(line, "tick %lf %d", &x, &count) < 1) script_error(line);
    for (int k = 0; k < count; ++k) {
      g_clock_ms += x;
      loop_pass();
    }
  } else if (strcmp(word, "clock") == 0) {
    if (sscanf(line, "clock %lf", &x) != 1) script_error(line);
    g_clock_ms += x;
  } else if (strcmp(word, "mouse") == 0) {
    begin_loop();
    if (sscanf(line, "mouse %15s %15s %lf %lf", a, b, &x, &y) != 4 || parse_kind(a) < 0 ||
        parse_button(b) < 0)
      script_error(line);
    __kesl__engineMouse___Engine___float___float___int___int(counted_engine(), (float)x, (float)y,
                                                             parse_kind(a), parse_button(b));
  } else if (strcmp(word, "resize") == 0) {
    begin_loop();
    if (sscanf(line, "resize %d %d", &g_width, &g_height) != 2) script_error(line);
    report_size(0);
    wnd_settle_size_changed(&g_settle, g_clock_ms);
  } else if (strcmp(word, "close") == 0) {
    begin_loop();
    return 0;
  } else if (strcmp(word, "quiet") == 0) {
    g_quiet = 1;
  } else if (strcmp(word, "loud") == 0) {
    g_quiet = 0;
  } else {
    script_error(line);
  }
  return 1;
}

void __kesl__wnd__run___Engine(__kesl_ref_t engine) {
  kesl_release(engine);
  static char line[SCRIPT_LINE_MAX];
  while (fgets(line, sizeof line, stdin) != NULL) {
    if (!run_line(line)) break;
  }
  begin_loop();
  fflush(stdout);
}

/* ------------------------------------------------------------------ video */

static int id_of(__kesl_int handle) { return *(int*)(intptr_t)handle; }

void __kesl__vid__destroy___int(__kesl_int video) {
  record("destroy");
  NATIVE_DELETE((void*)(intptr_t)video);
}

void __kesl__vid__begin__scene___int(__kesl_int video) {
  (void)video;
  record("begin");
}

void __kesl__vid__present___int(__kesl_int video) {
  (void)video;
  record("present");
}

void __kesl__vid__clear___int___EngColor(__kesl_int video, struct EngColor c) {
  (void)video;
  record("clear 0x%08X", (unsigned)vid_color_to_argb(c.r, c.g, c.b, c.a));
}

void __kesl__vid__set__alpha__blend___int___bool(__kesl_int video, __kesl_bool on) {
  (void)video;
  if (!on) {
    record("state ALPHABLENDENABLE FALSE");
    return;
  }
  record("state ALPHABLENDENABLE TRUE");
  record("state SRCBLEND SRCALPHA");
  record("state DESTBLEND INVSRCALPHA");
}

void __kesl__vid__draw__rect___EngRect___int(struct EngRect rect, __kesl_int video) {
  (void)video;
  float strip[VID_RECT_STRIP_FLOATS];
  vid_rect_strip(rect.x, rect.y, rect.width, rect.height, strip);
  /* The strip's first and last corners span the rectangle. */
  record("rect %.7g %.7g %.7g %.7g", strip[0], strip[1], strip[9] - strip[0], strip[10] - strip[1]);
}

__kesl_int __kesl__vid__load__texture___int___string(__kesl_int video, __kesl_ref_t path) {
  (void)video;
  char* file = utf8_from_string(path);
  FILE* probe = fopen(file, "rb");
  if (probe == NULL) native_fatal(format_string("Failed to load texture '%s'", file));
  fclose(probe);
  struct headless_texture* res = NATIVE_NEW(struct headless_texture, texture_record);
  res->id = g_next_id++;
  record("texture load %d %s", res->id, file);
  free(file);
  kesl_release(path);
  return (__kesl_int)(intptr_t)res;
}

void __kesl__vid__set__texture___int___int___bool(__kesl_int texture, __kesl_int stage,
                                                  __kesl_bool on) {
  record("texture %s %d %d", on ? "bind" : "unbind", id_of(texture), stage);
}

void __kesl__vid__free__texture___int(__kesl_int texture) {
  record("texture free %d", id_of(texture));
  NATIVE_DELETE((void*)(intptr_t)texture);
}

/* Collects the names of "uniform TYPE NAME;" declarations: the constants a
 * shader has. Compilation itself is not modelled. */
static void scan_constants(struct headless_shader* shader, FILE* file) {
  char line[512], type[64], name[CONSTANT_NAME_MAX];
  shader->constant_count = 0;
  while (fgets(line, sizeof line, file) != NULL) {
    if (sscanf(line, " uniform %63s %63[A-Za-z0-9_]", type, name) == 2 &&
        shader->constant_count < SHADER_CONSTANTS_MAX) {
      strcpy(shader->constants[shader->constant_count], name);
      shader->constant_lengths[shader->constant_count++] = (int)strlen(name);
    }
  }
  shader->next_lookup = 0;
}

/* The index of the constant called NAME, or -1. The search starts after the constant found
 * last: a render sets its constants in the same order every time, so each is found by the
 * first comparison, and names of another length are passed over without reading them. */
static int find_constant(struct headless_shader* shader, __kesl_ref_t name) {
  __kesl_int length = name.ref == 0 ? 0 : kesl_string_length(name);
  for (int tried = 0; tried < shader->constant_count; ++tried) {
    int k = (shader->next_lookup + tried) % shader->constant_count;
    if (shader->constant_lengths[k] == length && string_equals_ascii(name, shader->constants[k])) {
      shader->next_lookup = (k + 1) % shader->constant_count;
      return k;
    }
  }
  return -1;
}

__kesl_int __kesl__vid__load__shader___int___bool___string(__kesl_int video, __kesl_bool pixel,
                                                           __kesl_ref_t path) {
  (void)video;
  char* file = utf8_from_string(path);
  FILE* source = fopen(file, "r");
  if (source == NULL) native_fatal(format_string("Failed to load shader '%s'", file));
  struct headless_shader* shader = NATIVE_NEW(struct headless_shader, shader_record);
  shader->id = g_next_id++;
  shader->is_pixel_shader = pixel;
  scan_constants(shader, source);
  fclose(source);
  record("shader load %d %s %s", shader->id, pixel ? "ps" : "vs", file);
  free(file);
  kesl_release(path);
  return (__kesl_int)(intptr_t)shader;
}

void __kesl__vid__bind__shader___int___bool(__kesl_int shader, __kesl_bool on) {
  record("shader %s %d", on ? "bind" : "unbind", id_of(shader));
}

void __kesl__vid__free__shader___int(__kesl_int shader) {
  record("shader free %d", id_of(shader));
  NATIVE_DELETE((void*)(intptr_t)shader);
}

/* Records one constant; an undeclared name is fatal, as in the real driver. The name is
 * compared in place and converted only for the record or the failure: the game sets three
 * constants per disc and frame, and converting each name took a sixth of a quiet frame. */
static void set_constant(__kesl_int handle, const float* values, int count, __kesl_ref_t name) {
  struct headless_shader* shader = (struct headless_shader*)(intptr_t)handle;
  int known = find_constant(shader, name) >= 0;
  char* text = !known || !g_quiet ? utf8_from_string(name) : NULL;
  kesl_release(name);
  if (!known) {
    trace("Unknown pixel shader constant '%s'\n", text);
    native_fatal(format_string("Unknown pixel shader constant '%s'", text));
  }
  if (text != NULL) {
    printf("const %d %s", shader->id, text);
    for (int k = 0; k < count; ++k) printf(" %.7g", values[k]);
    putchar('\n');
    free(text);
  }
}

void __kesl__vid__set__constant4___int___float___float___float___float___string(
    __kesl_int shader, __kesl_float a, __kesl_float b, __kesl_float c, __kesl_float d,
    __kesl_ref_t name) {
  const float values[4] = {a, b, c, d};
  set_constant(shader, values, 4, name);
}

void __kesl__vid__set__constant3___int___float___float___float___string(
    __kesl_int shader, __kesl_float a, __kesl_float b, __kesl_float c, __kesl_ref_t name) {
  const float values[3] = {a, b, c};
  set_constant(shader, values, 3, name);
}

void __kesl__vid__set__constant2___int___float___float___string(__kesl_int shader, __kesl_float a,
                                                                __kesl_float b, __kesl_ref_t name) {
  const float values[2] = {a, b};
  set_constant(shader, values, 2, name);
}

void __kesl__vid__set__constant1___int___float___string(__kesl_int shader, __kesl_float a,
                                                        __kesl_ref_t name) {
  set_constant(shader, &a, 1, name);
}
