/*
 * Defines one runtime type table per type, holding its name and destructor; the demo code passes
 * these tables to its allocations.
 */
#include <kesl_runtime.h>
struct __kesl_ref_Demo;
void __kesl__Demo___destr_Demo(struct __kesl_ref_Demo* __kesl_this);
void * __kesl_ti_Demo[] = {
	"Demo",
	__kesl__Demo___destr_Demo,
};
struct __kesl_ref_Msg;
void __kesl__Msg___destr_Msg(struct __kesl_ref_Msg* __kesl_this);
/* The extra third slot is the number the automata compare with 0 to recognise a Msg event. */
void * __kesl_ti_Msg[] = {
	"Msg",
	__kesl__Msg___destr_Msg,
	(void *)0,
};
struct __kesl_ref_string;
void __kesl__string___destr_string(struct __kesl_ref_string* __kesl_this);
void * __kesl_ti_string[] = {
	"string",
	__kesl__string___destr_string,
};
struct __kesl_array_string {
	__kesl_int* ref;
	struct __kesl_ref_string* ptr;
};
struct __kesl_ref_string {
	__kesl_int* ref;
	struct string* ptr;
};
struct string {
	__kesl_int length;
};
extern void * __kesl_ti_string[];
extern void * __kesl_ti_string_a[];
/* The macro receives the array reference itself, not a pointer to it. */
void __kesl_arr_destr_string_a(struct __kesl_array_string * __kesl_this)
{
	__KESL_DESTR_ARRAY_REF((*__kesl_this));
}
void * __kesl_ti_string_a[] = {
	"string[]",
	__kesl_arr_destr_string_a,
};
