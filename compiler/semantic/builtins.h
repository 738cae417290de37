// Start-up content of the model: the global namespace, the fifteen built-in types, the
// 121 built-in conversion operators and the members of string, in that order.
#pragma once

struct COMPILER_CONTEXT;

void create_builtin_model(COMPILER_CONTEXT& context);
