// What library_fuzz needs of the runtime sources it leaves out (the program entry, the
// assertion report, the leak summary): a failed check or an allocation the system
// refuses aborts with its message, which the fuzzer reports as a crash.
#include <cstdio>
#include <cstdlib>
#include <vector>

#pragma pack(push)
#include "kesl_runtime.hpp"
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
void report_leak_summary(const std::vector<STAT_INFO>&) {}
}  // namespace kesl
