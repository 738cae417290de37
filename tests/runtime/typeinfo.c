/* typeinfo.c - the type-information records of the test programs, written
 * as the back end writes _typeinfo.c: rank-0 records first, then each array
 * type with its destructor. */
#include "program.h"

void * __kesl_ti_string[] = {
	"string",
	__kesl__string___destr_string,
};
void * __kesl_ti_Probe[] = {
	"Probe",
	__kesl__Probe___destr_Probe,
};
void * __kesl_ti_Msg[] = {
	"Msg",
	__kesl__Msg___destr_Msg,
	(void *)7,
};
void * __kesl_ti_Actor[] = {
	"Actor",
	__kesl__Actor___destr_Actor,
};

void __kesl_arr_destr_string_a(struct __kesl_array_string * __kesl_this)
{
	__KESL_DESTR_ARRAY_REF((*__kesl_this));
}
void * __kesl_ti_string_a[] = {
	"string[]",
	__kesl_arr_destr_string_a,
};

void __kesl_arr_destr_Probe_a(struct __kesl_array_Probe * __kesl_this)
{
	__KESL_DESTR_ARRAY_REF((*__kesl_this));
}
void * __kesl_ti_Probe_a[] = {
	"Probe[]",
	__kesl_arr_destr_Probe_a,
};

void __kesl_arr_destr_Vec_a(struct __kesl_array_Vec * __kesl_this)
{
	__KESL_DESTR_ARRAY_VALUE((*__kesl_this), __kesl__Vec___destr_Vec);
}
void * __kesl_ti_Vec_a[] = {
	"Vec[]",
	__kesl_arr_destr_Vec_a,
};
