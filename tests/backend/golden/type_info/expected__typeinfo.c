/*
 * Defines one record per type for the runtime: the type's name, its destructor and, for some
 * types, a number. Records for objects point at destructors declared here, while those for arrays
 * point at small functions defined beside them, whose body depends on what an element is. Plain
 * types come first, then arrays by rising rank.
 */
#include <kesl_runtime.h>
/* The tag must be known before the prototype; first named inside a parameter list, it would be a
   separate type local to that list. */
struct __kesl_ref_EngMouse;
void __kesl__EngMouse___destr_EngMouse(struct __kesl_ref_EngMouse* __kesl_this);
/* The third entry is the event id; records such as Ticker's end after the destructor. */
void * __kesl_ti_EngMouse[] = {
	"EngMouse",
	__kesl__EngMouse___destr_EngMouse,
	(void *)2,
};
struct __kesl_ref_First;
void __kesl__First___destr_First(struct __kesl_ref_First* __kesl_this);
void * __kesl_ti_First[] = {
	"First",
	__kesl__First___destr_First,
	(void *)0,
};
struct __kesl_ref_Second;
void __kesl__Second___destr_Second(struct __kesl_ref_Second* __kesl_this);
void * __kesl_ti_Second[] = {
	"Second",
	__kesl__Second___destr_Second,
	(void *)1,
};
struct __kesl_ref_Ticker;
void __kesl__Ticker___destr_Ticker(struct __kesl_ref_Ticker* __kesl_this);
void * __kesl_ti_Ticker[] = {
	"Ticker",
	__kesl__Ticker___destr_Ticker,
};
struct __kesl_ref_string;
void __kesl__string___destr_string(struct __kesl_ref_string* __kesl_this);
void * __kesl_ti_string[] = {
	"string",
	__kesl__string___destr_string,
};
struct __kesl_array_Owned {
	__kesl_int* ref;
	struct Owned* ptr;
};
struct __kesl_ref_string {
	__kesl_int* ref;
	struct string* ptr;
};
struct Owned {
	struct __kesl_ref_string s;
};
void __kesl__Owned___destr_Owned(struct Owned* __kesl_this);
struct string {
	__kesl_int length;
};
extern void * __kesl_ti_string[];
extern void * __kesl_ti_Owned_a[];
/* Elements are structs stored inline, so the destructor of Owned is handed to the macro to release
   the string in them. */
void __kesl_arr_destr_Owned_a(struct __kesl_array_Owned * __kesl_this)
{
	__KESL_DESTR_ARRAY_VALUE((*__kesl_this), __kesl__Owned___destr_Owned);
}
void * __kesl_ti_Owned_a[] = {
	"Owned[]",
	__kesl_arr_destr_Owned_a,
};
struct __kesl_array_Plain {
	__kesl_int* ref;
	struct Plain* ptr;
};
struct Plain {
	__kesl_int a;
};
extern void * __kesl_ti_Plain_a[];
/* Plain holds just an int, so there is nothing to release, yet the record still needs a function. */
void __kesl_arr_destr_Plain_a(struct __kesl_array_Plain * __kesl_this)
{
}
void * __kesl_ti_Plain_a[] = {
	"Plain[]",
	__kesl_arr_destr_Plain_a,
};
struct __kesl_array_string {
	__kesl_int* ref;
	struct __kesl_ref_string* ptr;
};
extern void * __kesl_ti_string_a[];
void __kesl_arr_destr_string_a(struct __kesl_array_string * __kesl_this)
{
	__KESL_DESTR_ARRAY_REF((*__kesl_this));
}
void * __kesl_ti_string_a[] = {
	"string[]",
	__kesl_arr_destr_string_a,
};
struct __kesl_array_Owned_a {
	__kesl_int* ref;
	struct __kesl_array_Owned* ptr;
};
extern void * __kesl_ti_Owned_a2[];
/* An element here is itself an array handle, so it is released like a string reference. */
void __kesl_arr_destr_Owned_a2(struct __kesl_array_Owned_a * __kesl_this)
{
	__KESL_DESTR_ARRAY_REF((*__kesl_this));
}
void * __kesl_ti_Owned_a2[] = {
	"Owned[][]",
	__kesl_arr_destr_Owned_a2,
};
