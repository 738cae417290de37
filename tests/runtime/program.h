/*
 * program.h - what the compiler's back end would have written at the top of
 * a module file for the types these test programs use: the data structures,
 * the pair structures and the extern record declarations. The records
 * themselves are in typeinfo.c, as in a generated _typeinfo.c.
 *
 * Types:
 *   string, string[]   built in
 *   Probe              auto { int id; }, destructor prints its id
 *   Probe[]            array of references
 *   Vec                struct { int x; }, destructor prints x
 *   Vec[]              array of structures with a destructor
 *   Msg                event { int value; }, event identifier 7
 *   Actor              auto with a relax word and an out list `changed`
 */
#ifndef RUNTIME_TEST_PROGRAM_H
#define RUNTIME_TEST_PROGRAM_H

#include <kesl_runtime.h>

/* Pair tags are made known at file scope before prototypes name them. */
struct __kesl_ref_string;
struct __kesl_array_string;
struct __kesl_ref_Probe;
struct __kesl_array_Probe;
struct __kesl_array_Vec;
struct __kesl_ref_Msg;
struct __kesl_ref_Actor;

struct string {
	__kesl_int length;
};
void __kesl__string___destr_string(struct __kesl_ref_string* __kesl_this);
void* __kesl__string___new();
struct __kesl_ref_string {
	__kesl_int* ref;
	struct string* ptr;
};
extern void * __kesl_ti_string[];

struct __kesl_array_string {
	__kesl_int* ref;
	struct __kesl_ref_string* ptr;
};
extern void * __kesl_ti_string_a[];

struct Probe {
	__kesl_int id;
};
void __kesl__Probe___destr_Probe(struct __kesl_ref_Probe* __kesl_this);
struct __kesl_ref_Probe {
	__kesl_int* ref;
	struct Probe* ptr;
};
extern void * __kesl_ti_Probe[];

struct __kesl_array_Probe {
	__kesl_int* ref;
	struct __kesl_ref_Probe* ptr;
};
extern void * __kesl_ti_Probe_a[];

struct Vec {
	__kesl_int x;
};
void __kesl__Vec___destr_Vec(struct Vec* __kesl_this);
struct __kesl_array_Vec {
	__kesl_int* ref;
	struct Vec* ptr;
};
extern void * __kesl_ti_Vec_a[];

struct Msg {
	__kesl_int value;
};
void __kesl__Msg___destr_Msg(struct __kesl_ref_Msg* __kesl_this);
struct __kesl_ref_Msg {
	__kesl_int* ref;
	struct Msg* ptr;
};
extern void * __kesl_ti_Msg[];
#define MSG_EVENT_ID 7

struct Actor {
	__kesl_int __kesl_relax;
	void * __kesl_out_changed;
	__kesl_int id;
	__kesl_int behaviour;
};
void __kesl__Actor___destr_Actor(struct __kesl_ref_Actor* __kesl_this);
struct __kesl_ref_Actor {
	__kesl_int* ref;
	struct Actor* ptr;
};
extern void * __kesl_ti_Actor[];

/* Runtime services, declared as the runtime language module's C file does. */
__kesl_int __kesl__read__int();
struct __kesl_ref_string __kesl__read__line();
void __kesl__print___int(__kesl_int value);
void __kesl__println___int(__kesl_int value);
void __kesl__print___float(__kesl_float value);
void __kesl__println___float(__kesl_float value);
void __kesl__print___double(__kesl_double value);
void __kesl__println___double(__kesl_double value);
void __kesl__print___char(__kesl_char value);
void __kesl__println___char(__kesl_char value);
void __kesl__print___string(struct __kesl_ref_string value);
void __kesl__println___string(struct __kesl_ref_string value);
__kesl_int __kesl__ref__count___string(struct __kesl_ref_string value);
__kesl_int __kesl__time__ms();
__kesl_double __kesl__time__precise();
__kesl_float __kesl__random();
__kesl_float __kesl__sqrt___float(__kesl_float value);
__kesl_double __kesl__sqrt___double(__kesl_double value);
void __kesl__debug__break();

/* ---- Helpers of the test programs (not generated code). ---- */

/* A new object as OP_NEW_OBJECT writes it, with the constructor inlined. */
struct __kesl_ref_Probe new_probe(__kesl_int id);
struct __kesl_ref_Msg new_msg(__kesl_int value);
struct __kesl_ref_Actor new_actor(__kesl_int id, __kesl_int behaviour);

/* A string literal as OP_LITERAL writes it. */
#define STRING_LITERAL(pair, text) \
	do { (pair).ref = __kesl_alloc_string(text); (pair).ptr = (void*)((pair).ref + 2); } while (0)

/* Each program is a table of cases; the first program argument names the
 * case to run, the case's result is main's result. */
struct test_case {
	const char* name;
	__kesl_int (*run)(struct __kesl_array_string args);
};
extern const struct test_case test_cases[];

#endif
