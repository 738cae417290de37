// Token kinds of the source scanner. TOKEN_END_OF_INPUT and TOKEN_ERROR are the
// scanner's two pseudo-kinds; every other kind is a column of the parse tables.
#pragma once

#include "frontend/pseudo_tokens.h"

enum SOURCE_TOKEN : int {
#define KEYWORD(name, text) TOKEN_##name,
#define PUNCT(name, text) TOKEN_##name,
#define CLASS(name, text) TOKEN_##name,
#include "frontend/tokens.def"
#undef KEYWORD
#undef PUNCT
#undef CLASS
  SOURCE_TOKEN_COUNT  // 105 columns: 104 scanned kinds plus the comment end
};

inline constexpr int TOKEN_END_OF_INPUT = END_OF_INPUT_KIND;
inline constexpr int TOKEN_ERROR = ERROR_TOKEN_KIND;

// The keyword or punctuator text of a kind, or the class description ("identifier").
const char* source_token_text(int kind);
