/* wnd_rules.c - the resize settle rule and the cursor origin. */
#include "wnd_rules.h"

void wnd_settle_init(struct wnd_settle* s, int width, int height) {
  s->known_width = width;
  s->known_height = height;
  s->deadline_ms = -1.0;
}

void wnd_settle_size_changed(struct wnd_settle* s, double now_ms) {
  /* Each change overwrites the deadline: changes at 1000 and 1200 ms leave it at 1700, not 1500. */
  s->deadline_ms = now_ms + WND_SETTLE_MS;
}

int wnd_settle_due(struct wnd_settle* s, double now_ms, int width, int height) {
  if (s->deadline_ms < 0.0 || now_ms < s->deadline_ms) return 0;
  s->deadline_ms = -1.0;
  /* A window back at its known size ends here, without a reset. */
  if (width == s->known_width && height == s->known_height) return 0;
  s->known_width = width;
  s->known_height = height;
  return 1;
}

/* With height 600, cursor 0 gives 600 and cursor 600 gives 0. */
float wnd_flip_y(int client_height, int cursor_y) { return (float)(client_height - cursor_y); }
