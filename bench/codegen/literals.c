/* String literals by hand: each evaluation makes its own counted copy of the
 * text on the heap; the arrays hold a count of each string they keep. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct text {
  int count;
  int length;
  unsigned short units[];
} text;

static text* make(const unsigned short* units, int length) {
  text* t = malloc(sizeof *t + 2 * (length + 1));
  t->count = 1;
  t->length = length;
  memcpy(t->units, units, 2 * (length + 1));
  return t;
}

static void release(text* t) {
  if (t != NULL && --t->count == 0) free(t);
}

static void store(text** slot, text* t) {
  ++t->count;
  release(*slot);
  *slot = t;
}

__attribute__((noinline)) static text* colour_of(int k) {
  if (k == 0) return make(u"red", 3);
  if (k == 1) return make(u"green", 5);
  if (k == 2) return make(u"blue", 4);
  if (k == 3) return make(u"yellow", 6);
  return make(u"violet", 6);
}

int main(void) {
  text* kept[16] = {0};
  text* copies[16] = {0};
  int letters = 0;
  for (int i = 0; i < 4000000; i++) {
    text* s = colour_of(i % 5);
    store(&kept[i % 16], s);
    for (int j = 0; j < s->length; j++)
      if (s->units[j] == 'e') letters++;
    store(&copies[(i + 3) % 16], kept[i % 16]);
    release(s);
  }
  int total = 0;
  for (int k = 0; k < 16; k++) total = total + kept[k]->length + copies[k]->length;
  printf("%d\n", letters + total);
  for (int k = 0; k < 16; k++) {
    release(kept[k]);
    release(copies[k]);
  }
  return 0;
}
