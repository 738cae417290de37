// The two token kinds every scanner here hands its parser besides the kinds of its token
// list, which count up from 0: the end of input, and an attempt that no rule matched.
// The parse tables give each its own action column.
#pragma once

inline constexpr int END_OF_INPUT_KIND = -1;
inline constexpr int ERROR_TOKEN_KIND = -2;
