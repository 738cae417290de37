/* Event ping-pong by hand: the same deliveries with heap events, a queue of
 * posted ones and indirect calls, as a C program would write it. */
#include <stdio.h>
#include <stdlib.h>

typedef struct player player;
typedef struct ball {
  int n;
} ball;
typedef void (*handler)(player* self, ball* event);
struct player {
  player* other;
  int total;
  handler step;
};

typedef struct pending {
  ball* event;
  player* target;
} pending;
static pending queue[16];
static unsigned head, length;

static void post(player* target, ball* event) {
  queue[(head + length) & 15] = (pending){event, target};
  ++length;
}

static void send(player* target, ball* event) {
  target->step(target, event);
  free(event);
  while (length != 0) {
    pending p = queue[head];
    head = (head + 1) & 15;
    --length;
    p.target->step(p.target, p.event);
    free(p.event);
  }
}

static ball* new_ball(int n) {
  ball* b = malloc(sizeof *b);
  b->n = n;
  return b;
}

static void player_step(player* self, ball* event) {
  self->total = self->total + event->n;
  if (self->other != NULL) post(self->other, new_ball(event->n + 1));
}

int main(void) {
  player b = {NULL, 0, player_step};
  player a = {&b, 0, player_step};
  for (int i = 0; i < 16000000; i++) send(&a, new_ball(i % 1024));
  printf("%d\n", a.total + b.total);
  return 0;
}
