/* The work of text.kesl by hand: a growable buffer of UTF-16 units, the number's digits
 * written into it, the parts copied out one by one, then joined into one buffer. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef unsigned short unit;

typedef struct buffer {
  unit* units;
  int length;
  int capacity;
} buffer;

/* Makes room for extra more units but leaves length alone; callers advance it after writing.
   Growth at least doubles: with length 12, capacity 16 and extra 7, 19 units do not fit, so
   capacity becomes 32. */
static void reserve(buffer* b, int extra) {
  if (b->length + extra <= b->capacity) return;
  int capacity = b->capacity * 2 > b->length + extra ? b->capacity * 2 : b->length + extra;
  b->units = realloc(b->units, sizeof(unit) * capacity);
  b->capacity = capacity;
}

static void append_text(buffer* b, const char* text) {
  int n = (int)strlen(text);
  reserve(b, n);
  for (int i = 0; i < n; i++) b->units[b->length + i] = (unsigned char)text[i];
  b->length += n;
}

static void append_number(buffer* b, int x) {
  char digits[16];
  /* The comma operator formats x first, then passes digits on as the text. */
  append_text(b, (snprintf(digits, sizeof digits, "%d", x), digits));
}

typedef struct part {
  unit* units;
  int length;
} part;

int main(void) {
  buffer b = {malloc(sizeof(unit) * 16), 0, 16};
  for (int i = 0; i < 1000000; i++) {
    append_text(&b, "ab");
    append_number(&b, 1000000 + i);
    /* The separator is stored directly, so it needs its own reservation. */
    reserve(&b, 1);
    b.units[b.length++] = ';';
  }
  unit* built = malloc(sizeof(unit) * (b.length + 1));
  memcpy(built, b.units, sizeof(unit) * b.length);
  int built_length = b.length;
  free(b.units);

  /* n separators delimit n + 1 parts. The text ends in ';', so the last part is empty and count
     reaches 1000001. */
  int count = 1;
  for (int i = 0; i < built_length; i++) count += built[i] == ';';
  part* parts = malloc(sizeof(part) * count);
  int start = 0, k = 0;
  /* Runs one step past the last unit to close the final part; the end test comes first, so
     built[built_length] is not read. */
  for (int i = 0; i <= built_length; i++) {
    if (i == built_length || built[i] == ';') {
      parts[k].length = i - start;
      parts[k].units = malloc(sizeof(unit) * (parts[k].length + 1));
      memcpy(parts[k].units, built + start, sizeof(unit) * parts[k].length);
      k++;
      start = i + 1;
    }
  }
  /* Starts with the count - 1 commas between parts. */
  int joined_length = count - 1;
  for (int i = 0; i < count; i++) joined_length += parts[i].length;
  unit* joined = malloc(sizeof(unit) * (joined_length + 1));
  unit* out = joined;
  for (int i = 0; i < count; i++) {
    if (i > 0) *out++ = ',';
    memcpy(out, parts[i].units, sizeof(unit) * parts[i].length);
    out += parts[i].length;
  }
  int sum = 0;
  /* The highest index, 999 * 9973 = 9963027, stays inside the 10000000 joined units; fewer rounds
     in the building loop would break that. */
  for (int j = 0; j < 1000; j++) sum += joined[j * 9973];
  printf("%d %d %d %d\n", built_length, count, joined_length, sum);
  for (int i = 0; i < count; i++) free(parts[i].units);
  free(parts);
  free(joined);
  free(built);
  return 0;
}
