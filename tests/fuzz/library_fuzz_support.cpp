// What library_fuzz needs of the runtime source it leaves out (kesl_runtime_system.cpp:
// the program entry and the assertion report): a failed check or an allocation the system
// refuses aborts with its message, which the fuzzer reports as a crash.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#pragma pack(push)
#include "kesl_runtime.hpp"
#include "kesl_runtime_backtrace.hpp"
#pragma pack(pop)

extern "C" void __kesl_assert_failed(const char* message, const char* file, __kesl_int line) {
  std::fprintf(stderr, "Assertion failed: %s at %s(%d)\n", message, file, line);
  std::abort();
}

namespace kesl {
void internal_error(const char* file, __kesl_int line) {
  __kesl_assert_failed("Internal error", file, line);
}
void out_of_memory(const char* file, __kesl_int line) {
  __kesl_assert_failed("Out of memory", file, line);
}
void fail_with_detail(const char* message, const char* file, __kesl_int line, const char* detail,
                      bool) {
  std::fprintf(stderr, "%s\n", detail);
  __kesl_assert_failed(message, file, line);
}
}  // namespace kesl
