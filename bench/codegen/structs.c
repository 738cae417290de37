/* The same discs by hand: heap objects held by pointer in an array, and a
 * plain array of structs. */
#include <stdio.h>
#include <stdlib.h>

typedef struct vec {
  int x, y;
} vec;
typedef struct disc {
  vec pos, vel;
} disc;

__attribute__((noinline)) static void step(disc** discs, int count, vec* marks) {
  for (int k = 0; k < count; k++) {
    disc* d = discs[k];
    d->pos.x = d->pos.x + d->vel.x;
    d->pos.y = d->pos.y + d->vel.y;
    /* The turn comes after the move, so a disc can stand outside for a frame: 99999 plus 3 gives
       100002, and the next step brings it back to 99999. */
    if (d->pos.x < 0 || d->pos.x > 100000) d->vel.x = 0 - d->vel.x;
    if (d->pos.y < 0 || d->pos.y > 100000) d->vel.y = 0 - d->vel.y;
    /* Gains at most 6 per frame, so 200000 frames add no more than 1200000 and the sum over 100
       discs fits an int. */
    marks[k].x = marks[k].x + d->pos.x % 7;
    marks[k].y = d->pos.y;
  }
}

int main(void) {
  disc* discs[100];
  vec* marks = calloc(100, sizeof *marks);
  for (int k = 0; k < 100; k++) {
    discs[k] = calloc(1, sizeof **discs);
    discs[k]->pos.x = k * 997;
    discs[k]->pos.y = k * 499;
    discs[k]->vel.x = k % 13 + 1;
    discs[k]->vel.y = k % 7 + 2;
  }
  for (int frame = 0; frame < 200000; frame++) step(discs, 100, marks);
  int total = 0;
  for (int k = 0; k < 100; k++) total = total + marks[k].x + marks[k].y;
  printf("%d\n", total);
  for (int k = 0; k < 100; k++) free(discs[k]);
  free(marks);
  return 0;
}
