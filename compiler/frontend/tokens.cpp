/*
 * Maps a token kind to its text through a table in enum order; out-of-range kinds yield "".
 */
#include "frontend/tokens.h"

const char* source_token_text(int kind) {
  static const char* const texts[] = {
#define KEYWORD(name, text) text,
#define PUNCT(name, text) text,
#define CLASS(name, text) text,
#include "frontend/tokens.def"
#undef KEYWORD
#undef PUNCT
#undef CLASS
  };
  if (kind < 0 || kind >= SOURCE_TOKEN_COUNT) return "";
  return texts[kind];
}
