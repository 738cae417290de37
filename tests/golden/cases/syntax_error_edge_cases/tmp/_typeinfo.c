#include <kesl_runtime.h>
