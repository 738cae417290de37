// The object-like macros generated C can see: gcc -m32's predefined macros and those of
// kesl_runtime.h and its includes, listed when the compiler is built.
#pragma once

#include <span>
#include <string_view>

// Sorted by byte value.
std::span<const std::string_view> c_macro_names();
