/*
 * Defines the runtime type tables for two classes, strings and string arrays: each table starts
 * with the type's name and its destructor, and Ev alone has a third entry, here zero.
 */
#include <kesl_runtime.h>
struct __kesl_ref_Ev;
void __kesl__Ev___destr_Ev(struct __kesl_ref_Ev* __kesl_this);
void * __kesl_ti_Ev[] = {
	"Ev",
	__kesl__Ev___destr_Ev,
	(void *)0,
};
struct __kesl_ref_Named;
void __kesl__Named___destr_Named(struct __kesl_ref_Named* __kesl_this);
void * __kesl_ti_Named[] = {
	"Named",
	__kesl__Named___destr_Named,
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
/* Arrays need their own destructor because the elements are counted handles too. */
void __kesl_arr_destr_string_a(struct __kesl_array_string * __kesl_this)
{
	__KESL_DESTR_ARRAY_REF((*__kesl_this));
}
void * __kesl_ti_string_a[] = {
	"string[]",
	__kesl_arr_destr_string_a,
};
