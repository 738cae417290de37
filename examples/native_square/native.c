/* The C side of native_square.kesl's extern functions. kesl names an extern function
 * "__kesl__" + its name with every "_" doubled + "___" + each parameter type, and passes
 * the language's types as the runtime header's __kesl_ types. */
#include <kesl_runtime.h>
#include <math.h>

__kesl_int __kesl__square___int(__kesl_int x) { return x * x; }

__kesl_int __kesl__sum__of__squares___int___int(__kesl_int a, __kesl_int b) {
  return a * a + b * b;
}

__kesl_double __kesl__hypotenuse___double___double(__kesl_double a, __kesl_double b) {
  return sqrt(a * a + b * b);
}
