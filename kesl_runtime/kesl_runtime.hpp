// kesl_runtime.hpp - what only the runtime's own sources see.
//
// Include order matters: every runtime source includes its system headers
// first, then opens `#pragma pack(push)`, includes this header (which sets
// one-byte packing through kesl_runtime.h) and closes with `#pragma
// pack(pop)` at its end. A standard header read while pack(1) is active would
// change the layout of std:: types against the compiled libstdc++.
#ifndef KESL_RUNTIME_HPP
#define KESL_RUNTIME_HPP

#include <cstdint>
#include <string>
#include <vector>

#include "kesl_runtime.h"

// Names that generated code defines and the runtime calls back into. They are
// declared here, not in kesl_runtime.h, because generated code declares them
// itself with its own pair types (struct __kesl_array_string, ...), which
// would conflict with the untyped pairs the runtime uses.
extern "C" {
extern void* __kesl_ti_string[];
__kesl_int __kesl__main___string_a(__kesl_ref_t args);
void* __kesl__string___new(void);
void __kesl__string___destr_string(__kesl_ref_t* self);
}

namespace kesl {

// Words of a managed block, counted in __kesl_int from the block's start.
constexpr int kCountWord = 0;
constexpr int kTypeInfoWord = 1;
constexpr int kLengthWord = 2;  // arrays: element count; strings: length
constexpr int kStringUnitsWord = 3;
constexpr int kArrayElementsWord = 3;
constexpr int kRecordDestructorSlot = 1;

// One record per live tracked block (the leak report prints them).
struct STAT_INFO {
  void* block;       // the key: the address malloc returned
  __kesl_int size;   // bytes requested, header words included
  const char* file;  // the allocating place, not copied (a literal)
  __kesl_int line;
  const void* caller;  // for a subscription node, the subscribing call's address
};

// Tracked allocator: every block of a language value goes through it.
void* stat_alloc(__kesl_int size, const char* file, __kesl_int line);
void* stat_alloc_at(__kesl_int size, __kesl_alloc_site_t* site);
// A block the runtime makes for a call of generated code at `caller`.
void* stat_alloc_for(__kesl_int size, const char* file, __kesl_int line, const void* caller);
void stat_free(void* block);
void report_leaks();

// The pool of small blocks (kesl_runtime_pool.cpp): blocks of up to
// kLargestPooled bytes, each slot its own record. Off, and every block a
// malloc one, under AddressSanitizer.
constexpr uint32_t kLargestPooled = 256;
enum class POOL_RELEASE { kReleased, kNotPooled, kRefused };
struct POOL_RECORD {
  void* block;
  uint32_t place;
};
// pool_alloc and pool_free are inline in kesl_runtime_pool.hpp.
uint32_t pool_live();
void pool_records(std::vector<POOL_RECORD>& records);

// Strings.
__kesl_int* string_from_narrow(const char* text, const char* file, __kesl_int line);
// `bytes` bytes of `text`, NUL bytes included; text[bytes] must be readable (a NUL).
__kesl_int* string_from_narrow(const char* text, size_t bytes, const char* file, __kesl_int line);
__kesl_ref_t string_pair(__kesl_int* block);
std::string utf8_from_utf16(const __kesl_char* units, __kesl_int count);

// Ends the program with the assertion report "Internal error" at a place of
// the runtime's own sources.
[[noreturn]] void internal_error(const char* file, __kesl_int line);

// Ends the program with the assertion report "Out of memory": the system
// allocator refused a block, at the allocating place of generated code or at
// a place of the runtime's own sources for its tables.
[[noreturn]] void out_of_memory(const char* file, __kesl_int line);

// Releases one count of a reference, as __KESL_DEC_REF does.
inline void release(const __kesl_ref_t& pair) {
  __kesl_int* block = pair.ref;
  if (block != nullptr && --block[kCountWord] == 0) __kesl_destroy(block, pair.ptr);
}

// Releases one count of a string or of a block whose destructor has nothing
// to do: runtime code that takes over a string argument ends with this.
inline void release_without_destructor(__kesl_int* block) {
  if (block != nullptr && --block[kCountWord] == 0) stat_free(block);
}

inline void retain(const __kesl_ref_t& pair) {
  if (pair.ref != nullptr) ++pair.ref[kCountWord];
}

// Runtime places shown in reports: the source file's own name.
#define KESL_HERE __FILE__, __LINE__

}  // namespace kesl

#endif  // KESL_RUNTIME_HPP
