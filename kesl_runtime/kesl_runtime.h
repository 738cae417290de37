/*
 * kesl_runtime.h - the contract between generated C and the kesl runtime.
 *
 * Every C file the compiler writes starts with `#include <kesl_runtime.h>` and
 * uses nothing of the runtime but what is declared here: the scalar types, the
 * reference pair, the current event, the checking and reference-counting
 * macros, the relax-case macros of automata and the runtime functions.
 *
 * The target is 32-bit x86 (gcc -m32); generated C is compiled with
 * -fshort-wchar so that its wide literals are UTF-16 like __kesl_char.
 * Text arguments are always __kesl_char pointers, never wchar_t pointers, so
 * that the runtime (compiled without -fshort-wchar) agrees with generated C.
 */
#ifndef KESL_RUNTIME_H
#define KESL_RUNTIME_H

#include <stdint.h>
#include <string.h> /* generated code clears new arrays with memset */

/*
 * The compiler computes every structure size without padding, so everything
 * declared from here on - and every structure of the generated file that
 * follows this include - is packed to one byte. System headers above are not
 * affected. C++ sources of the runtime include their system headers first and
 * wrap this header and their own code in push/pop.
 */
#pragma pack(1)

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
static_assert(sizeof(void*) == 4, "kesl programs are 32-bit: compile with -m32");
#else
_Static_assert(sizeof(void*) == 4, "kesl programs are 32-bit: compile with -m32");
#endif

/* Built-in scalar types of the language, with their exact widths. */
typedef uint8_t __kesl_bool;
typedef uint16_t __kesl_char; /* one UTF-16 code unit */
typedef uint8_t __kesl_byte;
typedef int32_t __kesl_int; /* also the word type of blocks and relax words */
typedef float __kesl_float;
typedef double __kesl_double;
typedef int8_t __kesl_sbyte;
typedef int16_t __kesl_short;
typedef uint16_t __kesl_ushort;
typedef uint32_t __kesl_uint;
typedef int64_t __kesl_long;
typedef uint64_t __kesl_ulong;

/*
 * A reference: `ref` designates the managed block (word 0 the count, word 1
 * the address of the type-information record), `ptr` the first byte the
 * program reads. Both are null for the null reference. Copying a pair does
 * not change the count.
 */
typedef struct __kesl_ref_t {
  __kesl_int* ref;
  void* ptr;
} __kesl_ref_t;

/* An automaton procedure; its argument is the address of the pair that
 * designates the automaton to run. */
typedef void (*__kesl_auto_proc_t)(__kesl_ref_t* self);

/* Slot 1 of a type-information record: releases what a payload holds. */
typedef void (*__kesl_destructor_t)(void* pair);

/* The event being offered to an automaton procedure; null otherwise. */
extern __kesl_ref_t __kesl_cur_event;

#if defined(__GNUC__)
#define __KESL_NORETURN __attribute__((noreturn))
#define __KESL_UNLIKELY(condition) __builtin_expect((condition), 0)
#else
#define __KESL_NORETURN
#define __KESL_UNLIKELY(condition) (condition)
#endif

/*
 * Runtime functions. The allocation and release functions take the place of
 * their caller; the macros of the same names below add __FILE__ and __LINE__,
 * so leak reports name the generated line that allocated a block. The names
 * are parenthesised so that the function-like macros do not apply here.
 */
__kesl_int*(__kesl_alloc)(__kesl_int size, void** type_info, const char* file, __kesl_int line);
__kesl_int*(__kesl_alloc_array)(__kesl_int count, __kesl_int element_size, void** type_info,
                                const char* file, __kesl_int line);
__kesl_int*(__kesl_alloc_string)(const __kesl_char* text, const char* file, __kesl_int line);
/* A literal that holds zero units: its length is given, not found at the first zero. */
__kesl_int*(__kesl_alloc_string_n)(const __kesl_char* text, __kesl_int length, const char* file,
                                   __kesl_int line);
void(__kesl_free)(__kesl_int* block, const char* file, __kesl_int line);

/*
 * One allocating line of generated code. The allocation macros give each
 * call site its own static site, in which the runtime keeps the number of
 * the site's place (size, file, line), so that an allocation finds its place
 * without a lookup. A site whose size varies (arrays, strings) looks the
 * place up again when the size differs from the one remembered.
 */
typedef struct __kesl_alloc_site_t {
  const char* file;
  __kesl_int line;
  __kesl_int size;   /* the size `place` was made for */
  __kesl_uint place; /* place number + 1; 0 before the first allocation */
} __kesl_alloc_site_t;

__kesl_int* __kesl_alloc_at(__kesl_int size, void** type_info, __kesl_alloc_site_t* site);
__kesl_int* __kesl_alloc_array_at(__kesl_int count, __kesl_int element_size, void** type_info,
                                  __kesl_alloc_site_t* site);
__kesl_int* __kesl_alloc_string_at(const __kesl_char* text, __kesl_alloc_site_t* site);
__kesl_int* __kesl_alloc_string_n_at(const __kesl_char* text, __kesl_int length,
                                     __kesl_alloc_site_t* site);

/* Runs the destructor of a block whose count reached 0, then frees it. */
void __kesl_destroy(__kesl_int* block, void* ptr);

/*
 * The pool of small blocks, which the inline paths below use as the library
 * does. Blocks of up to 256 bytes, header words included, come from 64 KB
 * chunks of one size class each (sizes rounded up to 8 bytes); every slot
 * starts with an 8-byte header that holds the block's place number + 1
 * while it is live and 0 once it is released. Only the runtime makes chunks
 * and classes; the inline paths take a free slot or give one back and
 * leave everything else to the functions. Under AddressSanitizer the
 * library's pool is off: the free lists stay empty and the chunk map zero,
 * so every inline path finds nothing to do and calls the function.
 */
typedef struct __kesl_pool_slot_t {
  __kesl_uint place;               /* place number + 1; 0 while the slot is free */
  struct __kesl_pool_slot_t* next; /* the next free slot of the class while free */
} __kesl_pool_slot_t;

typedef struct __kesl_pool_class_t {
  __kesl_pool_slot_t* free_slots;
  char* fresh; /* the part of the newest chunk no slot has used yet */
  char* fresh_end;
} __kesl_pool_class_t;

#define __KESL_POOL_LARGEST 256
#define __KESL_POOL_CLASS_STEP 8
#define __KESL_POOL_CHUNK_BITS 16
extern __kesl_pool_class_t __kesl_pool_classes[__KESL_POOL_LARGEST / __KESL_POOL_CLASS_STEP];
/* By 64 KB unit of the address space: the size class + 1 of the pool chunk
 * there, 0 for memory that is no pool chunk. */
extern uint8_t __kesl_pool_chunk_class[1u << (32 - __KESL_POOL_CHUNK_BITS)];

/* Nested destructions running, and blocks waiting for the outermost one
 * to destroy them (see __kesl_destroy in kesl_runtime.cpp). */
typedef struct __kesl_release_state_t {
  __kesl_uint depth;
  __kesl_uint waiting;
} __kesl_release_state_t;
extern __kesl_release_state_t __kesl_release_state;
#define __KESL_DEEPEST_RELEASE 1024
/* Destroys the blocks that wait, once the outermost destruction is done. */
void __kesl_drain_releases(void);
__KESL_NORETURN void __kesl_assert_failed(const char* message, const char* file, __kesl_int line);
/* A failed index check: the report of __kesl_assert_failed, and on standard
 * error the index and the length. */
__KESL_NORETURN void __kesl_index_failed(const char* message, __kesl_long index, __kesl_int length,
                                         const char* file, __kesl_int line);

void(__kesl_post_event)(__kesl_ref_t event, __kesl_ref_t target, __kesl_auto_proc_t proc);
void(__kesl_add_post_layer)(void);
void(__kesl_remove_post_layer)(void);
void __kesl_out_call(void* head, __kesl_ref_t event);
void __kesl_add_out_list(void** list, __kesl_ref_t target, __kesl_auto_proc_t proc,
                         __kesl_int queued);
void __kesl_remove_out_list(void** list, __kesl_ref_t target);
void __kesl_release_out_list(void** list);

/*
 * Post layers. A layer is opened and closed around every send, so the two
 * common cases run inline: opening a layer that exists already (layers are
 * reused, never removed) and closing one with nothing queued. A post runs
 * inline too while its layer's ring has room. Every other case calls the
 * function of the same name, which does the whole job. Only the runtime
 * allocates this state; the inline paths change only what the functions
 * would have changed in the same way.
 */
typedef struct __kesl_pending_event_t {
  __kesl_ref_t event;  /* the queue owns one count */
  __kesl_ref_t target; /* the queue owns one count */
  __kesl_auto_proc_t proc;
} __kesl_pending_event_t;

/* The queue of one layer: a ring of `capacity` entries (0 or a power of
 * two), the oldest queued one at `head`, `length` of them waiting. */
typedef struct __kesl_post_queue_t {
  __kesl_pending_event_t* ring;
  __kesl_uint head;
  __kesl_uint capacity;
  __kesl_uint length;
} __kesl_post_queue_t;

/* queues[d] is the layer at depth d. queues[-1] exists as well, so that
 * queues[depth] designates a queue even when no layer is open: a ring of
 * capacity 1 that counts one entry and holds none, where a post finds it
 * full and a close finds it not empty, and both go to the function. */
typedef struct __kesl_post_layers_t {
  __kesl_int depth; /* the current layer; -1 when none is open */
  __kesl_int count; /* layers that exist */
  __kesl_post_queue_t* queues;
} __kesl_post_layers_t;
extern __kesl_post_layers_t __kesl_post_layers;

#define __kesl_add_post_layer()                                   \
  ((void)(__kesl_post_layers.depth + 1 < __kesl_post_layers.count \
              ? ++__kesl_post_layers.depth                        \
              : ((__kesl_add_post_layer)(), 0)))
#define __kesl_remove_post_layer()                                        \
  ((void)(__kesl_post_layers.queues[__kesl_post_layers.depth].length == 0 \
              ? --__kesl_post_layers.depth                                \
              : ((__kesl_remove_post_layer)(), 0)))

/* Appends the entry to the current layer's ring; a full ring and a post
 * without an open layer go to the function. */
static inline void __kesl_post_event_inline(__kesl_ref_t event, __kesl_ref_t target,
                                            __kesl_auto_proc_t proc) {
  __kesl_post_queue_t* queue = &__kesl_post_layers.queues[__kesl_post_layers.depth];
  __kesl_uint length = queue->length;
  if (length != queue->capacity) {
    __kesl_pending_event_t* entry = &queue->ring[(queue->head + length) & (queue->capacity - 1)];
    entry->event = event;
    entry->target = target;
    entry->proc = proc;
    queue->length = length + 1;
    return;
  }
  (__kesl_post_event)(event, target, proc);
}
#define __kesl_post_event(event, target, proc) __kesl_post_event_inline((event), (target), (proc))

/*
 * Inline bodies of the allocations and of the destruction for optimised
 * gcc and clang C: a pooled block whose site knows its place and whose class
 * has a free slot is made without a call, and a block with nothing to
 * release (a string, an event without reference fields) that reaches 0 is
 * given back to its class's free list without one. A string literal's
 * length is the size of its array, known to the compiler, so its copy has a
 * fixed length. Every other case calls the library's function, which does
 * the whole job, and C++, -O0 and tcc call the functions alone. Either way
 * the block, its header and the pool end the same.
 */
#if defined(__GNUC__) && defined(__OPTIMIZE__) && !defined(__cplusplus) && !defined(__TINYC__)
#define __KESL_INLINE_POOL 1
extern void* __kesl_ti_string[];

/* The free slot for a block of `bytes` made at the site; null to call the
 * library. `bytes` is a constant at every allocation of a fixed size, so
 * the class is found at compile time. The library sets a site's place and
 * size together, so a site whose size is `bytes` (never 0) knows its place. */
static __inline__ __attribute__((always_inline)) __kesl_int* __kesl_pool_take(
    __kesl_int bytes, __kesl_alloc_site_t* site) {
  if ((__kesl_uint)(bytes - 1) >= __KESL_POOL_LARGEST || site->size != bytes) return 0;
  __kesl_pool_class_t* cls =
      &__kesl_pool_classes[(__kesl_uint)(bytes - 1) / __KESL_POOL_CLASS_STEP];
  __kesl_pool_slot_t* slot = cls->free_slots;
  if (__builtin_expect(slot == 0, 0)) return 0;
  cls->free_slots = slot->next;
  slot->place = site->place;
  return (__kesl_int*)(slot + 1);
}

static __inline__ __attribute__((always_inline)) __kesl_int* __kesl_alloc_inline(
    __kesl_int size, void** type_info, __kesl_alloc_site_t* site) {
  __kesl_int* block = __kesl_pool_take(8 + size, site);
  if (__builtin_expect(block == 0, 0)) return __kesl_alloc_at(size, type_info, site);
  block[0] = 1;
  block[1] = (__kesl_int)(uintptr_t)type_info;
  return block;
}

/* A string of `length` units: the header words, the length word, the units,
 * the zero unit and 4 bytes more. */
static __inline__ __attribute__((always_inline)) __kesl_int* __kesl_alloc_string_inline(
    const __kesl_char* text, __kesl_int length, __kesl_alloc_site_t* site) {
  __kesl_int* block = __kesl_pool_take(18 + 2 * length, site);
  if (__builtin_expect(block == 0, 0)) return __kesl_alloc_string_n_at(text, length, site);
  block[0] = 1;
  block[1] = (__kesl_int)(uintptr_t)__kesl_ti_string;
  block[2] = length;
  memcpy(block + 3, text, sizeof(__kesl_char) * (unsigned)length);
  ((__kesl_char*)(block + 3))[length] = 0;
  return block;
}

/* Whether the destructor of a record does nothing: a string's, or one whose
 * code starts with a return. Optimised C compiles the destructor of a type
 * with nothing to release - an event or value type without reference
 * fields - to a lone `ret` (0xC3), whatever the type's name; any other
 * first byte, be it a destructor that releases, a profiling hook or a jump,
 * means the call is made. Read from the code itself, so the record needs no
 * mark of its own. Elsewhere than on x86, where a function's address need
 * not be that of its code, only strings skip the call. */
static __inline__ __attribute__((always_inline)) int __kesl_destructor_is_empty(void** record) {
#if defined(__i386__) || defined(__x86_64__)
  if (*(const unsigned char*)record[1] == 0xC3) return 1;
#endif
  return record == __kesl_ti_string;
}

/* A slot back onto its class's free list. */
static __inline__ __attribute__((always_inline)) void __kesl_pool_give_back(
    __kesl_pool_slot_t* slot, __kesl_uint chunk_class) {
  __kesl_pool_class_t* cls = &__kesl_pool_classes[chunk_class - 1];
  slot->place = 0;
  slot->next = cls->free_slots;
  cls->free_slots = slot;
}

/* The rest of a release that reaches 0: a block with a destructor that
 * releases runs it and goes back to its free list; past the deepest nesting,
 * or for a block of the record set or a slot found free, the library's
 * function does the whole job. A function of each file: its body inline in
 * every release made the loops around those releases keep fewer values in
 * registers (a quarter more instructions in the codegen benchmark's
 * `structs`, whose loop releases and frees nothing). */
static __attribute__((noinline, unused)) void __kesl_destroy_pooled(__kesl_int* block, void* ptr) {
  __kesl_uint chunk_class = __kesl_pool_chunk_class[(uintptr_t)block >> __KESL_POOL_CHUNK_BITS];
  __kesl_pool_slot_t* slot = (__kesl_pool_slot_t*)block - 1;
  if (__builtin_expect(chunk_class == 0 || slot->place == 0 ||
                           __kesl_release_state.depth >= __KESL_DEEPEST_RELEASE,
                       0)) {
    __kesl_destroy(block, ptr);
    return;
  }
  __kesl_ref_t pair = {block, ptr};
  ++__kesl_release_state.depth;
  ((__kesl_destructor_t)((void**)(uintptr_t)block[1])[1])(&pair);
  --__kesl_release_state.depth;
  __kesl_pool_give_back(slot, chunk_class);
  if (__builtin_expect(__kesl_release_state.waiting != 0 && __kesl_release_state.depth == 0, 0))
    __kesl_drain_releases();
}

/* A release that reaches 0. A live pooled block with nothing to release
 * goes straight back to its free list, inline: no destructor runs, so
 * neither the nesting depth nor the waiting blocks change. Everything else
 * calls the function above. */
static __inline__ __attribute__((always_inline)) void __kesl_destroy_inline(__kesl_int* block,
                                                                            void* ptr) {
  __kesl_uint chunk_class = __kesl_pool_chunk_class[(uintptr_t)block >> __KESL_POOL_CHUNK_BITS];
  __kesl_pool_slot_t* slot = (__kesl_pool_slot_t*)block - 1;
  if (__builtin_expect(chunk_class != 0 && slot->place != 0 &&
                           __kesl_destructor_is_empty((void**)(uintptr_t)block[1]),
                       1))
    __kesl_pool_give_back(slot, chunk_class);
  else
    __kesl_destroy_pooled(block, ptr);
}
#define __KESL_DESTROY(block, ptr) __kesl_destroy_inline((block), (ptr))

/* The length of a literal's array, when the argument is an array; the units
 * before the first zero otherwise. Generated code gives this form only
 * literals without a zero unit, whose array holds the units and the zero. */
#define __KESL_LITERAL_LENGTH(text)                                                             \
  __builtin_choose_expr(__builtin_types_compatible_p(__typeof__(text), __typeof__(&(text)[0])), \
                        __kesl_units_before_zero(text),                                         \
                        (__kesl_int)((sizeof(text) - sizeof(__kesl_char)) / sizeof(__kesl_char)))
static __inline__ __kesl_int __kesl_units_before_zero(const __kesl_char* text) {
  __kesl_int length = 0;
  while (text[length] != 0) ++length;
  return length;
}
#else
#define __KESL_DESTROY(block, ptr) __kesl_destroy((block), (ptr))
#endif

#if defined(__KESL_INLINE_POOL)
#define __KESL_AT_SITE(call)                                             \
  __extension__({                                                        \
    static __kesl_alloc_site_t __kesl_site = {__FILE__, __LINE__, 0, 0}; \
    call;                                                                \
  })
#define __kesl_alloc(size, type_info) \
  __KESL_AT_SITE(__kesl_alloc_inline((size), (type_info), &__kesl_site))
#define __kesl_alloc_array(count, element_size, type_info) \
  __KESL_AT_SITE(__kesl_alloc_array_at((count), (element_size), (type_info), &__kesl_site))
#define __kesl_alloc_string(text) \
  __KESL_AT_SITE(__kesl_alloc_string_inline((text), __KESL_LITERAL_LENGTH(text), &__kesl_site))
#define __kesl_alloc_string_n(text, length) \
  __KESL_AT_SITE(__kesl_alloc_string_inline((text), (length), &__kesl_site))
#elif defined(__GNUC__)
#define __KESL_AT_SITE(call)                                             \
  __extension__({                                                        \
    static __kesl_alloc_site_t __kesl_site = {__FILE__, __LINE__, 0, 0}; \
    call;                                                                \
  })
#define __kesl_alloc(size, type_info) \
  __KESL_AT_SITE(__kesl_alloc_at((size), (type_info), &__kesl_site))
#define __kesl_alloc_array(count, element_size, type_info) \
  __KESL_AT_SITE(__kesl_alloc_array_at((count), (element_size), (type_info), &__kesl_site))
#define __kesl_alloc_string(text) __KESL_AT_SITE(__kesl_alloc_string_at((text), &__kesl_site))
#define __kesl_alloc_string_n(text, length) \
  __KESL_AT_SITE(__kesl_alloc_string_n_at((text), (length), &__kesl_site))
#else
#define __kesl_alloc(size, type_info) __kesl_alloc((size), (type_info), __FILE__, __LINE__)
#define __kesl_alloc_array(count, element_size, type_info) \
  __kesl_alloc_array((count), (element_size), (type_info), __FILE__, __LINE__)
#define __kesl_alloc_string(text) __kesl_alloc_string((text), __FILE__, __LINE__)
#define __kesl_alloc_string_n(text, length) \
  __kesl_alloc_string_n((text), (length), __FILE__, __LINE__)
#endif
#define __kesl_free(block) __kesl_free((block), __FILE__, __LINE__)

/*
 * Reference counting. A count that reaches 0 hands the block and its `ptr`
 * to __kesl_destroy, which runs the destructor of the block's record with
 * the address of its own copy of the pair, then frees the block; the pair
 * itself is left as it is. Passing values, not the pair's address, lets a
 * reference local stay in registers across the release.
 */
#define __KESL_INC_REF(x)         \
  do {                            \
    if ((x).ref != 0) ++*(x).ref; \
  } while (0)

#define __KESL_DEC_REF(x)                                                   \
  do {                                                                      \
    __kesl_int* __kesl_dec_block = (x).ref;                                 \
    if (__kesl_dec_block != 0 && __KESL_UNLIKELY(--*__kesl_dec_block == 0)) \
      __KESL_DESTROY(__kesl_dec_block, (void*)(x).ptr);                     \
  } while (0)

/* Run-time checks; each reports the line of generated C that uses it. */
#define __KESL_ASSERT_NULL_PTR(x)                                                             \
  do {                                                                                        \
    if ((x).ptr == 0) __kesl_assert_failed("Dereferencing null pointer", __FILE__, __LINE__); \
  } while (0)

#define __KESL_ARRAY_LENGTH(a) ((a).ref[2])

/* i < 0 || i >= length in one unsigned compare: a negative index of at most
 * 32 bits turns into one above every length. Wider indices keep both tests
 * (sizeof is a constant, so only one form is compiled). */
#define __KESL_OUTSIDE(i, length)                                              \
  (sizeof(i) <= sizeof(__kesl_int) ? (__kesl_uint)(i) >= (__kesl_uint)(length) \
                                   : ((i) < 0 || (i) >= (length)))

#define __KESL_ASSERT_ARRAY_INDEX(a, i)                                                  \
  do {                                                                                   \
    __KESL_ASSERT_NULL_PTR(a);                                                           \
    if (__KESL_OUTSIDE((i), (a).ref[2]))                                                 \
      __kesl_index_failed("Array out of bounds", (__kesl_long)(i), (a).ref[2], __FILE__, \
                          __LINE__);                                                     \
  } while (0)

#define __KESL_ASSERT_STRING_INDEX(s, i)                                                   \
  do {                                                                                     \
    __KESL_ASSERT_NULL_PTR(s);                                                             \
    if (__KESL_OUTSIDE((i), *(__kesl_int*)(s).ptr))                                        \
      __kesl_index_failed("String out of bounds", (__kesl_long)(i), *(__kesl_int*)(s).ptr, \
                          __FILE__, __LINE__);                                             \
  } while (0)

/*
 * Integer division and remainder where C leaves them undefined: a zero
 * divisor fails for every type, and the most negative int or long divided
 * by -1, whose quotient does not fit, fails as an overflow; the remainder of
 * that division is 0. The checks are C, not processor traps, so every build
 * behaves the same whatever its compiler can prove about the operands, and
 * the report names the division's line. The small types divide in int,
 * where neither can overflow.
 */
#define __KESL_DIVISION_BY_ZERO "Integer division by zero"
#define __KESL_DIVISION_OVERFLOW "Integer overflow in division"

static inline __kesl_int __kesl_div_int(__kesl_int a, __kesl_int b, const char* file,
                                        __kesl_int line) {
  if (b == 0) __kesl_assert_failed(__KESL_DIVISION_BY_ZERO, file, line);
  if (b == -1 && a == INT32_MIN) __kesl_assert_failed(__KESL_DIVISION_OVERFLOW, file, line);
  return a / b;
}
static inline __kesl_int __kesl_rem_int(__kesl_int a, __kesl_int b, const char* file,
                                        __kesl_int line) {
  if (b == 0) __kesl_assert_failed(__KESL_DIVISION_BY_ZERO, file, line);
  return b == -1 ? 0 : a % b;
}
static inline __kesl_long __kesl_div_long(__kesl_long a, __kesl_long b, const char* file,
                                          __kesl_int line) {
  if (b == 0) __kesl_assert_failed(__KESL_DIVISION_BY_ZERO, file, line);
  if (b == -1 && a == INT64_MIN) __kesl_assert_failed(__KESL_DIVISION_OVERFLOW, file, line);
  return a / b;
}
static inline __kesl_long __kesl_rem_long(__kesl_long a, __kesl_long b, const char* file,
                                          __kesl_int line) {
  if (b == 0) __kesl_assert_failed(__KESL_DIVISION_BY_ZERO, file, line);
  return b == -1 ? 0 : a % b;
}
static inline __kesl_uint __kesl_div_uint(__kesl_uint a, __kesl_uint b, const char* file,
                                          __kesl_int line) {
  if (b == 0) __kesl_assert_failed(__KESL_DIVISION_BY_ZERO, file, line);
  return a / b;
}
static inline __kesl_uint __kesl_rem_uint(__kesl_uint a, __kesl_uint b, const char* file,
                                          __kesl_int line) {
  if (b == 0) __kesl_assert_failed(__KESL_DIVISION_BY_ZERO, file, line);
  return a % b;
}
static inline __kesl_ulong __kesl_div_ulong(__kesl_ulong a, __kesl_ulong b, const char* file,
                                            __kesl_int line) {
  if (b == 0) __kesl_assert_failed(__KESL_DIVISION_BY_ZERO, file, line);
  return a / b;
}
static inline __kesl_ulong __kesl_rem_ulong(__kesl_ulong a, __kesl_ulong b, const char* file,
                                            __kesl_int line) {
  if (b == 0) __kesl_assert_failed(__KESL_DIVISION_BY_ZERO, file, line);
  return a % b;
}
#define __KESL_DIV_INT(a, b) __kesl_div_int((a), (b), __FILE__, __LINE__)
#define __KESL_REM_INT(a, b) __kesl_rem_int((a), (b), __FILE__, __LINE__)
#define __KESL_DIV_LONG(a, b) __kesl_div_long((a), (b), __FILE__, __LINE__)
#define __KESL_REM_LONG(a, b) __kesl_rem_long((a), (b), __FILE__, __LINE__)
#define __KESL_DIV_UINT(a, b) __kesl_div_uint((a), (b), __FILE__, __LINE__)
#define __KESL_REM_UINT(a, b) __kesl_rem_uint((a), (b), __FILE__, __LINE__)
#define __KESL_DIV_ULONG(a, b) __kesl_div_ulong((a), (b), __FILE__, __LINE__)
#define __KESL_REM_ULONG(a, b) __kesl_rem_ulong((a), (b), __FILE__, __LINE__)

/* Array destruction: elements go from the last to the first, and the count
 * word ends at 0, so a half-destroyed array never shows a released element. */
#define __KESL_DESTR_ARRAY_REF(a)          \
  do {                                     \
    while ((a).ref[2] > 0) {               \
      --(a).ref[2];                        \
      __KESL_DEC_REF((a).ptr[(a).ref[2]]); \
    }                                      \
  } while (0)

#define __KESL_DESTR_ARRAY_VALUE(a, d) \
  do {                                 \
    while ((a).ref[2] > 0) {           \
      --(a).ref[2];                    \
      d(&(a).ptr[(a).ref[2]]);         \
    }                                  \
  } while (0)

/*
 * Relax words. 0 starts a body from its beginning, l > 0 resumes it at point
 * l. While the owning procedure runs, bit 31 is set, so entering it again
 * from further down the same call chain matches no case and fails.
 */
#define __KESL_RELAX_BUSY_BIT 0x80000000

#define __KESL_UNKNOWN_RELAX_CONTEXT() \
  __kesl_assert_failed("Invalid relax context", __FILE__, __LINE__)

/* For procedures whose __kesl_this points at the automaton structure. */
#define __KESL_RELAX_CASE_DEFAULT()                     \
  case 0:                                               \
    __kesl_this->__kesl_relax |= __KESL_RELAX_BUSY_BIT; \
    break
#define __KESL_RELAX_CASE_DEFAULT_S(n)                      \
  case 0:                                                   \
    __kesl_this->__kesl_relax_##n |= __KESL_RELAX_BUSY_BIT; \
    break
#define __KESL_RELAX_CASE(l, label)                     \
  case l:                                               \
    __kesl_this->__kesl_relax |= __KESL_RELAX_BUSY_BIT; \
    goto label
#define __KESL_RELAX_CASE_S(n, l, label) \
  case l: __kesl_this->__kesl_relax_##n |= __KESL_RELAX_BUSY_BIT; goto label

/* For procedures whose __kesl_this points at a reference pair. */
#define __KESL_RELAX_CASE_DEFAULT2()                         \
  case 0:                                                    \
    __kesl_this->ptr->__kesl_relax |= __KESL_RELAX_BUSY_BIT; \
    break
#define __KESL_RELAX_CASE_DEFAULT2_S(n)                          \
  case 0:                                                        \
    __kesl_this->ptr->__kesl_relax_##n |= __KESL_RELAX_BUSY_BIT; \
    break
#define __KESL_RELAX_CASE2(l, label)                         \
  case l:                                                    \
    __kesl_this->ptr->__kesl_relax |= __KESL_RELAX_BUSY_BIT; \
    goto label
#define __KESL_RELAX_CASE2_S(n, l, label) \
  case l: __kesl_this->ptr->__kesl_relax_##n |= __KESL_RELAX_BUSY_BIT; goto label

/*
 * The runtime module's square roots as inline bodies for gcc as well: a call
 * from a program's module then compiles to the square-root instruction, not
 * to a call into the library, whose functions of the same names serve every
 * other use (C++, -O0, tcc). gnu_inline bodies never emit a definition.
 */
#if defined(__GNUC__) && !defined(__cplusplus) && !defined(__TINYC__)
extern __inline__ __attribute__((gnu_inline)) __kesl_float __kesl__sqrt___float(
    __kesl_float value) {
  return __builtin_sqrtf(value);
}
extern __inline__ __attribute__((gnu_inline)) __kesl_double __kesl__sqrt___double(
    __kesl_double value) {
  return __builtin_sqrt(value);
}
#endif

#ifdef __cplusplus
}
#endif

#endif /* KESL_RUNTIME_H */
