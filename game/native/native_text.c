/* native_text.c - debug trace, formatted strings and string conversion. */
#include "native_text.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

/* First buffer size of a formatting; doubled until the text fits. */
enum { FORMAT_FIRST_SIZE = 256 };

static char* vformat(const char* format, va_list args) {
  size_t size = FORMAT_FIRST_SIZE;
  for (;;) {
    char* text = malloc(size);
    va_list copy;
    va_copy(copy, args);
    int needed = vsnprintf(text, size, format, copy);
    va_end(copy);
    if (needed >= 0 && (size_t)needed < size) return text;
    free(text);
    size *= 2;
  }
}

void trace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char* text = vformat(format, args);
  va_end(args);
  fputs(text, stderr);
  free(text);
}

char* format_string(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char* text = vformat(format, args);
  va_end(args);
  return text;
}

/* Appends one code point as UTF-8. */
static char* put_utf8(char* out, unsigned cp) {
  if (cp < 0x80) {
    *out++ = (char)cp;
  } else if (cp < 0x800) {
    *out++ = (char)(0xC0 | (cp >> 6));
    *out++ = (char)(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = (char)(0xE0 | (cp >> 12));
    *out++ = (char)(0x80 | ((cp >> 6) & 0x3F));
    *out++ = (char)(0x80 | (cp & 0x3F));
  } else {
    *out++ = (char)(0xF0 | (cp >> 18));
    *out++ = (char)(0x80 | ((cp >> 12) & 0x3F));
    *out++ = (char)(0x80 | ((cp >> 6) & 0x3F));
    *out++ = (char)(0x80 | (cp & 0x3F));
  }
  return out;
}

char* utf8_from_string(__kesl_ref_t s) {
  if (s.ref == 0) {
    char* empty = malloc(1);
    empty[0] = 0;
    return empty;
  }
  const __kesl_char* units = kesl_string_units(s);
  __kesl_int n = kesl_string_length(s);
  /* A UTF-16 unit never takes more than three UTF-8 bytes (pairs take four for two). */
  char* text = malloc((size_t)n * 3 + 1);
  char* out = text;
  for (__kesl_int k = 0; k < n; ++k) {
    unsigned cp = units[k];
    if (cp >= 0xD800 && cp < 0xDC00 && k + 1 < n && units[k + 1] >= 0xDC00 &&
        units[k + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[k + 1] - 0xDC00);
      ++k;
    }
    out = put_utf8(out, cp);
  }
  *out = 0;
  return text;
}
