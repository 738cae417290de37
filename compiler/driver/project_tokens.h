// Token kinds of the project-file scanner (9 columns of the project parse tables).
#pragma once

enum PROJECT_TOKEN : int {
#define PROJECT_TOKEN(name, text) PROJECT_TOKEN_##name,
#include "driver/project_tokens.def"
#undef PROJECT_TOKEN
  PROJECT_TOKEN_COUNT
};
