// kesl_runtime_system.cpp - process entries, the assertion report and the
// system services that the runtime language module declares as `extern`.
//
// Service names follow the compiler's C naming: "__kesl__" + the escaped
// name (every "_" doubled) + "___" + the key of each parameter type.
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <time.h>

#pragma pack(push)
#include "kesl_runtime_failure.hpp"
#pragma pack(pop)

// Every run-time check ends the process with this status, as abort() would,
// so that a failed program never reports success.
constexpr int kAssertionExitStatus = 134;

namespace kesl {

void fail_with_detail(const char* message, const char* file, __kesl_int line, const char* detail,
                      bool at_innermost_place) {
  std::printf("\nAssertion failed!\nInfo: %s\nFile: %s\nLine: %d\n", message, file, line);
  std::fflush(stdout);
  write_failure_details(2, detail, at_innermost_place);
  std::exit(kAssertionExitStatus);
}

}  // namespace kesl

extern "C" void __kesl_assert_failed(const char* message, const char* file, __kesl_int line) {
  kesl::fail_with_detail(message, file, line, nullptr, false);
}

// The standard error line names the index and the length; the report stays
// that of every failed check.
extern "C" void __kesl_index_failed(const char* message, __kesl_long index, __kesl_int length,
                                    const char* file, __kesl_int line) {
  char detail[96];
  std::snprintf(detail, sizeof detail, "index %lld is out of bounds for length %d",
                static_cast<long long>(index), length);
  kesl::fail_with_detail(message, file, line, detail, false);
}

namespace kesl {

void internal_error(const char* file, __kesl_int line) {
  __kesl_assert_failed("Internal error", file, line);
}

void out_of_memory(const char* file, __kesl_int line) {
  __kesl_assert_failed("Out of memory", file, line);
}

namespace {

// Releases a string argument the service has taken over and printed.
void print_string(__kesl_ref_t text, const char* end_of_line) {
  if (text.ref == nullptr) {
    std::printf("null%s", end_of_line);
    note_output_result();
    return;
  }
  std::string utf8 = utf8_from_utf16(
      reinterpret_cast<const __kesl_char*>(text.ref + kStringUnitsWord), text.ref[kLengthWord]);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fputs(end_of_line, stdout);
  note_output_result();
  release_without_destructor(text.ref);
}

void print_char(__kesl_char unit, const char* end_of_line) {
  // Written by its length: the character U+0000 is one zero byte, not an empty text.
  std::string utf8 = utf8_from_utf16(&unit, 1);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fputs(end_of_line, stdout);
  note_output_result();
}

bool debugger_attached() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return false;
  char line[256];
  long tracer = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, "TracerPid:", 10) == 0) {
      tracer = std::strtol(line + 10, nullptr, 10);
      break;
    }
  }
  std::fclose(status);
  return tracer != 0;
}

}  // namespace
}  // namespace kesl

extern "C" {

__kesl_int __kesl__read__int(void) {
  int value = 0;
  // No integer in the input (or its end) reads as 0.
  if (std::scanf("%d", &value) != 1) return 0;
  return value;
}

__kesl_ref_t __kesl__read__line(void) {
  std::string line;
  // The whole line, however long; at the end of the input an empty string.
  for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
    line += static_cast<char>(c);
  return kesl::string_pair(kesl::string_from_narrow(line.data(), line.size(), KESL_HERE));
}

void __kesl__print___int(__kesl_int value) {
  std::printf("%d", value);
  kesl::note_output_result();
}
void __kesl__println___int(__kesl_int value) {
  std::printf("%d\n", value);
  kesl::note_output_result();
}
void __kesl__print___float(__kesl_float value) {
  std::printf("%f", static_cast<double>(value));
  kesl::note_output_result();
}
void __kesl__println___float(__kesl_float value) {
  std::printf("%f\n", static_cast<double>(value));
  kesl::note_output_result();
}
void __kesl__print___double(__kesl_double value) {
  std::printf("%f", value);
  kesl::note_output_result();
}
void __kesl__println___double(__kesl_double value) {
  std::printf("%f\n", value);
  kesl::note_output_result();
}
void __kesl__print___char(__kesl_char value) { kesl::print_char(value, ""); }
void __kesl__println___char(__kesl_char value) { kesl::print_char(value, "\n"); }
void __kesl__print___string(__kesl_ref_t value) { kesl::print_string(value, ""); }
void __kesl__println___string(__kesl_ref_t value) { kesl::print_string(value, "\n"); }

// The counts held besides the argument's own, which is released here.
__kesl_int __kesl__ref__count___string(__kesl_ref_t value) {
  if (value.ref == nullptr) return 0;
  __kesl_int remaining = --value.ref[kesl::kCountWord];
  if (remaining == 0) kesl::stat_free(value.ref);
  return remaining;
}

// A monotonic millisecond tick that wraps like a 32-bit tick count.
__kesl_int __kesl__time__ms(void) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  uint32_t ms =
      static_cast<uint32_t>(now.tv_sec) * 1000u + static_cast<uint32_t>(now.tv_nsec / 1000000);
  return static_cast<__kesl_int>(ms);
}

__kesl_double __kesl__time__precise(void) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1000000.0;
}

// glibc's RAND_MAX is 2^31 - 1, not 32767: scale by the real maximum.
__kesl_float __kesl__random(void) {
  return static_cast<__kesl_float>(static_cast<double>(std::rand()) / RAND_MAX);
}

__kesl_float __kesl__sqrt___float(__kesl_float value) { return std::sqrt(value); }
__kesl_double __kesl__sqrt___double(__kesl_double value) { return std::sqrt(value); }

// Stops in a debugger when one is attached; a trap without one would kill
// the program.
void __kesl__debug__break(void) {
  if (kesl::debugger_attached()) std::raise(SIGTRAP);
}

}  // extern "C"

// ---------------------------------------------------------------------------
// Program entry.
// ---------------------------------------------------------------------------

namespace kesl {
namespace {

// Element size of the argument array: one reference pair per argument.
constexpr __kesl_int kPairSize = 8;

// Destructor of the argument array's record: releases its strings from the
// last to the first, as an array of references is destroyed.
void destroy_argument_array(void* pair) {
  __kesl_int* block = static_cast<__kesl_ref_t*>(pair)->ref;
  auto* elements = reinterpret_cast<__kesl_ref_t*>(block + kArrayElementsWord);
  while (block[kLengthWord] > 0) {
    --block[kLengthWord];
    release(elements[block[kLengthWord]]);
  }
}

const char kArgumentArrayName[] = "ref[]";
void* g_argument_array_record[] = {const_cast<char*>(kArgumentArrayName),
                                   reinterpret_cast<void*>(&destroy_argument_array)};

__kesl_int* make_argument_array(int argc, char** argv) {
  __kesl_int count = argc - 1;
  __kesl_int* block = (__kesl_alloc_array)(count, kPairSize, g_argument_array_record, KESL_HERE);
  auto* elements = reinterpret_cast<__kesl_ref_t*>(block + kArrayElementsWord);
  std::memset(elements, 0, static_cast<size_t>(kPairSize) * count);
  for (__kesl_int k = 0; k < count; ++k)
    elements[k] = string_pair(string_from_narrow(argv[k + 1], KESL_HERE));
  return block;
}

// The entry's own count of the argument array: released after main without
// the record's destructor, element by element.
void release_argument_array(__kesl_int* block) {
  if (--block[kCountWord] != 0) return;
  auto* elements = reinterpret_cast<__kesl_ref_t*>(block + kArrayElementsWord);
  for (__kesl_int k = 0; k < block[kLengthWord]; ++k) release_without_destructor(elements[k].ref);
  stat_free(block);
}

int run_program(int argc, char** argv) {
  install_failure_handlers();
  install_output_handlers();
  std::srand(static_cast<unsigned>(__kesl__time__ms()));
  __kesl_int* arguments = make_argument_array(argc, argv);
  ++arguments[kCountWord];  // main owns and releases this count
  __kesl_int result = run_main(__kesl_ref_t{arguments, arguments + kArrayElementsWord});
  release_argument_array(arguments);
  report_leaks();
  check_program_output();
  return result;
}

// A window program's main always receives an empty array.
int window_entry() {
  char empty[] = "";
  char* argv[] = {empty, nullptr};
  return run_program(1, argv);
}

}  // namespace
}  // namespace kesl

// gdb loads the kesl extension (kesl_runtime/gdb/kesl_gdb.py) for every
// program that links this file: the section names the script where the build
// installed it, in gdb's auto-load directory (gdb_extension.cmake). "MS": the
// linker keeps one copy of the entry. Not loaded at run time, and not on
// targets without ELF sections.
#if defined(__ELF__) && defined(KESL_GDB_SCRIPT) && !defined(__EMSCRIPTEN__)
__asm__(
    ".pushsection \".debug_gdb_scripts\", \"MS\",@progbits,1\n"
    ".byte 1\n"  // a Python script file
    ".asciz \"" KESL_GDB_SCRIPT
    "\"\n"
    ".popsection\n");
#endif

// The link of a window-subsystem program defines this symbol
// (-Wl,--defsym=__kesl_subsystem_windows=1); a console program leaves the
// weak reference null. The C library calls main either way.
extern "C" char __kesl_subsystem_windows __attribute__((weak));

int main(int argc, char** argv) {
  if (&__kesl_subsystem_windows != nullptr) return kesl::window_entry();
  return kesl::run_program(argc, argv);
}
