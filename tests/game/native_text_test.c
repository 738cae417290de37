/* The native layer's in-place comparison of a language string with an ASCII name, which
 * the headless video layer uses to check shader constant names: prefixes, longer names,
 * units outside ASCII and the null string must not match. */
#include <stdio.h>
#include <string.h>

#include "native_text.h"

/* A string block as the runtime lays it out: the length word the pair's data pointer
 * points at, and the UTF-16 units 12 bytes into the block. */
struct fake_string {
  __kesl_int words[3 + 16];
};

static __kesl_ref_t make_string(struct fake_string* block, const __kesl_char* units, int length) {
  memset(block, 0, sizeof *block);
  block->words[2] = length;
  memcpy(&block->words[3], units, (size_t)length * sizeof(__kesl_char));
  __kesl_ref_t s = {block->words, &block->words[2]};
  return s;
}

struct equals_case {
  const __kesl_char units[8];
  int length;
  const char* ascii;
  int expected;
};

int main(void) {
  const struct equals_case cases[] = {
      {{'c', 'o', 'l', 'o', 'r'}, 5, "color", 1},
      {{'c', 'o', 'l'}, 3, "color", 0},                /* a prefix of the name */
      {{'c', 'o', 'l', 'o', 'r', 's'}, 6, "color", 0}, /* the name is a prefix */
      {{'c', 'o', 'l', 'o', 'R'}, 5, "color", 0},
      {{0x163, 'o'}, 2, "co", 0}, /* 'c' plus 0x100: the low byte alone must not match */
      {{0}, 0, "", 1},
      {{0}, 0, "x", 0},
      {{'x'}, 1, "", 0},
  };
  int failures = 0;
  for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k) {
    struct fake_string block;
    __kesl_ref_t s = make_string(&block, cases[k].units, cases[k].length);
    if (string_equals_ascii(s, cases[k].ascii) != cases[k].expected) {
      printf("case %zu: expected %d for '%s'\n", k, cases[k].expected, cases[k].ascii);
      ++failures;
    }
  }
  __kesl_ref_t null_string = {0, 0};
  if (!string_equals_ascii(null_string, "") || string_equals_ascii(null_string, "a")) {
    printf("the null string reads as the empty string\n");
    ++failures;
  }
  printf("%d failed\n", failures);
  return failures != 0;
}
