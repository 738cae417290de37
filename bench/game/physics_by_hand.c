/*
 * physics_by_hand.c FRAMES - the game's frame (every disc's physics and
 * contact checks, then every disc's draw calls) written directly in C, on the
 * world the benchmark gives the game: 100 discs of radius 19 on a grid,
 * gravity off. Prints the time per frame in microseconds.
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { CAPACITY = 100 };

struct disc {
  float x, y, vx, vy, radius, r, g, b;
};

static struct disc discs[CAPACITY];
static volatile float sink; /* keeps the draw calls' arguments alive */

static void draw(float a, float b, float c, float d) { sink += a + b + c + d; }

static void physics(struct disc* p, float dt) {
  const float density = 0.1f, repulsion = 100000000.0f, max_accel = 75.0f, min_speed = 25.0f;
  float m = density * p->radius * p->radius, ax = 0, ay = 0;
  for (int k = 0; k < CAPACITY; ++k) {
    struct disc* o = &discs[k];
    if (o == p) continue;
    float dx = o->x - p->x, dy = o->y - p->y, s = dx * dx + dy * dy, reach = o->radius + p->radius;
    if (s + 0.001f <= reach * reach) {
      float l = (reach - sqrtf(s)) * repulsion / m / sqrtf(s);
      ax += -dx * l * dt;
      ay += -dy * l * dt;
    }
  }
  float a = sqrtf(ax * ax + ay * ay);
  if (max_accel < a) {
    ax *= max_accel / a;
    ay *= max_accel / a;
  }
  p->vx += ax * dt;
  p->vy += ay * dt;
  float v = sqrtf(p->vx * p->vx + p->vy * p->vy);
  if (v > min_speed) {
    float w = fminf(v - min_speed, max_accel * dt);
    p->vx *= (v - w) / v;
    p->vy *= (v - w) / v;
  }
  p->x += p->vx * dt;
  p->y += p->vy * dt;
}

static void frame(float dt) {
  for (int k = 0; k < CAPACITY; ++k) {
    struct disc* p = &discs[k];
    physics(p, dt);
    for (int j = 0; j < CAPACITY; ++j) {
      struct disc* o = &discs[j];
      if (o == p) continue;
      float dx = o->x - p->x, dy = o->y - p->y, reach = o->radius + p->radius;
      if (dx * dx + dy * dy + 0.001f > reach * reach) continue;
      float c = fmaxf(fabsf(p->r - o->r), fmaxf(fabsf(p->g - o->g), fabsf(p->b - o->b)));
      sink += c; /* the grid never touches: no merge, no burst */
    }
  }
  draw(1, 1, 1, 0); /* clear */
  for (int k = 0; k < CAPACITY; ++k) {
    struct disc* p = &discs[k];
    draw(p->x, p->y, 0, 0);
    draw(p->radius * p->radius, 0, 0, 0);
    draw(p->r, p->g, p->b, 0);
    draw(p->x - p->radius, p->y - p->radius, 2 * p->radius, 2 * p->radius);
  }
}

int main(int argc, char** argv) {
  int frames = argc > 1 ? atoi(argv[1]) : 2000;
  for (int k = 0; k < CAPACITY; ++k)
    discs[k] = (struct disc){
        25.0f + 42.0f * (k % 24), 300.0f + 42.0f * (k / 24), 0, 0, 19, 0.45f, 0.5f, 0.6f};
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (int f = 0; f < frames; ++f) frame(0.03f);
  clock_gettime(CLOCK_MONOTONIC, &end);
  double us = ((end.tv_sec - start.tv_sec) * 1e9 + (end.tv_nsec - start.tv_nsec)) / 1e3 / frames;
  printf("%.3f\n", us);
  return 0;
}
