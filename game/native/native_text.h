/*
 * native_text.h - text helpers of the native layer: the debug trace, a
 * formatted string, the UTF-8 form of a language string, and the fatal
 * failure that shows a message box captioned "Error".
 */
#ifndef NATIVE_TEXT_H
#define NATIVE_TEXT_H

#include "engine_abi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Formats like printf and writes the text to the debug output (standard
 * error here); nothing goes to standard output, which belongs to the program. */
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

/* Formats like printf into a new malloc'd string that the caller frees. */
char* format_string(const char* format, ...) __attribute__((format(printf, 1, 2)));

/* A new malloc'd UTF-8 copy of a language string (the reference keeps its count). */
char* utf8_from_string(__kesl_ref_t s);
/* Whether a string holds exactly the ASCII text `ascii`, read in place (no conversion).
 * Inline: the headless layer compares a constant name on every draw call. */
static inline int string_equals_ascii(__kesl_ref_t s, const char* ascii) {
  __kesl_int n = s.ref == 0 ? 0 : kesl_string_length(s);
  const __kesl_char* units = s.ref == 0 ? NULL : kesl_string_units(s);
  for (__kesl_int k = 0; k < n; ++k)
    if (ascii[k] == 0 || units[k] != (unsigned char)ascii[k]) return 0;
  return ascii[n] == 0;
}

/* Shows `text` in a message box captioned "Error" and on standard error, then
 * ends the process with status 1: a game that cannot run must not report
 * success. Each layer (window, headless) supplies its own. */
__attribute__((noreturn)) void native_fatal(const char* text);

#ifdef __cplusplus
}
#endif

#endif /* NATIVE_TEXT_H */
