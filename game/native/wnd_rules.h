/*
 * wnd_rules.h - the window layer's decisions that do not need a window: when
 * a resize has settled (and so the video device is reset), and where a
 * cursor lies in the engine's coordinates. The SDL layer and the headless
 * stand-in feed them their own clocks and events.
 */
#ifndef WND_RULES_H
#define WND_RULES_H

#ifdef __cplusplus
extern "C" {
#endif

/* A resize is settled once no size change has arrived for this long; only
 * then is the device reset, so dragging a border does not reset it per step. */
enum { WND_SETTLE_MS = 500 };

struct wnd_settle {
  int known_width, known_height; /* window size at the last reset (or creation) */
  double deadline_ms;            /* pending settle timer; < 0 when none */
};

void wnd_settle_init(struct wnd_settle* s, int width, int height);

/* A size change arrived at `now_ms`: (re)starts the timer. */
void wnd_settle_size_changed(struct wnd_settle* s, double now_ms);

/* Called once per loop pass. Returns 1 when the timer expired and the window
 * size differs from the known one: the caller resets the device and reports
 * the size with the reset flag. The timer is consumed either way. */
int wnd_settle_due(struct wnd_settle* s, double now_ms, int width, int height);

/* Cursor y in client pixels counted from the top, turned into the engine's
 * y, counted upwards from the client area's bottom edge. */
float wnd_flip_y(int client_height, int cursor_y);

#ifdef __cplusplus
}
#endif

#endif /* WND_RULES_H */
