/* String literals by hand: each evaluation makes its own counted copy of the
 * text on the heap, as the program keeps what a function returns. */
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

__attribute__((noinline)) static text* name_of(int k) {
  if (k == 0) return make(u"alpha", 5);
  if (k == 1) return make(u"beta", 4);
  if (k == 2) return make(u"gamma", 5);
  return make(u"delta", 5);
}

int main(void) {
  int vowels = 0;
  for (int i = 0; i < 4000000; i++) {
    text* s = name_of(i % 4);
    for (int j = 0; j < s->length; j++)
      if (s->units[j] == 'a') vowels++;
    if (--s->count == 0) free(s);
  }
  printf("%d\n", vowels);
  return 0;
}
