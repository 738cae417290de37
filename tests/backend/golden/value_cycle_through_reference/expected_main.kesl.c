/*
 * Shows a cycle of types that is broken by a reference: Named contains Held, Held contains Plain,
 * and Plain refers back to Named. Construction, copying, assignment and destruction of the outer
 * values pass inward step by step until they reach Plain, where the reference count is actually
 * changed.
 */
#include <kesl_runtime.h>
/* Holds just a pointer to Named, which C accepts while that struct is still incomplete. This lets
   Plain, Held and Named be defined in that order, each with a known size. */
struct __kesl_ref_Named {
	__kesl_int* ref;
	struct Named* ptr;
};
struct Plain {
	struct __kesl_ref_Named named;
};
void __kesl__Plain___destr_Plain(struct Plain* __kesl_this);
struct Held {
	struct Plain plain;
};
void __kesl__Held___destr_Held(struct Held* __kesl_this);
struct Named {
	struct Held held;
};
void __kesl__Named___destr_Named(struct __kesl_ref_Named* __kesl_this);
extern void * __kesl_ti_Named[];
void __kesl__Held___Held(struct Held* __kesl_this);
void __kesl__Held___Held___Held_r(struct Held* __kesl_this, struct Held* __kesl_src);
void __kesl__Named___auto(struct __kesl_ref_Named* __kesl_this);
void __kesl__Held___op_asgn___Held_r(struct Held* __kesl_this, struct Held* __kesl_src);
void __kesl__Plain___Plain(struct Plain* __kesl_this);
void __kesl__Plain___Plain___Plain_r(struct Plain* __kesl_this, struct Plain* __kesl_src);
void __kesl__Plain___op_asgn___Plain_r(struct Plain* __kesl_this, struct Plain* __kesl_src);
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
void __kesl__string___destr_string(struct __kesl_ref_string* __kesl_this);
extern void * __kesl_ti_string[];
extern void * __kesl_ti_string_a[];
__kesl_int __kesl__main___string_a(struct __kesl_array_string args)
{
	__kesl_int __kesl_tmp_0;
	__kesl_tmp_0 = 0;
	__KESL_DEC_REF(args);
	return __kesl_tmp_0;
	__KESL_DEC_REF(args);
}
struct Held __kesl__make()
{
	struct Held h;
	struct Held __kesl_tmp_1;
	__kesl__Held___Held(&h);
	/* The result is copied out before h is destroyed, so it has its own count on whatever h refers
	   to. __kesl_tmp_1 is still unconstructed, hence the copy constructor and not the assignment,
	   which would release garbage. The caller takes over that count. */
	__kesl__Held___Held___Held_r(&__kesl_tmp_1, &h);
	__kesl__Held___destr_Held(&h);
	return __kesl_tmp_1;
	__kesl__Held___destr_Held(&h);
}
void __kesl__Named___auto(struct __kesl_ref_Named* __kesl_this)
{
}
void __kesl__Named___Named(struct __kesl_ref_Named* __kesl_this)
{
	__kesl__Held___Held(&__kesl_this->ptr->held);
}
/* Runs on the object's contents: the release travels through Held to Plain and may there drop the
   last count on another Named. */
void __kesl__Named___destr_Named(struct __kesl_ref_Named* __kesl_this)
{
	__kesl__Held___destr_Held(&__kesl_this->ptr->held);
}
void __kesl__Held___Held___Held_r(struct Held* __kesl_this, struct Held* __kesl_src)
{
	__kesl__Plain___Plain___Plain_r(&__kesl_this->plain, &__kesl_src->plain);
}
void __kesl__Held___Held(struct Held* __kesl_this)
{
	__kesl__Plain___Plain(&__kesl_this->plain);
}
void __kesl__Held___destr_Held(struct Held* __kesl_this)
{
	__kesl__Plain___destr_Plain(&__kesl_this->plain);
}
void __kesl__Held___op_asgn___Held_r(struct Held* __kesl_this, struct Held* __kesl_src)
{
	__kesl__Plain___op_asgn___Plain_r(&__kesl_this->plain, &__kesl_src->plain);
}
/* Both copies now refer to the same Named; the object itself is not duplicated. */
void __kesl__Plain___Plain___Plain_r(struct Plain* __kesl_this, struct Plain* __kesl_src)
{
	__kesl_this->named = __kesl_src->named;
	__KESL_INC_REF(__kesl_this->named);
}
void __kesl__Plain___Plain(struct Plain* __kesl_this)
{
	__kesl_this->named.ptr = 0;
	__kesl_this->named.ref = 0;
}
void __kesl__Plain___destr_Plain(struct Plain* __kesl_this)
{
	__KESL_DEC_REF(__kesl_this->named);
}
void __kesl__Plain___op_asgn___Plain_r(struct Plain* __kesl_this, struct Plain* __kesl_src)
{
	/* Must precede the release: if both sides share a Named with a single count, releasing first
	   would destroy it before it is stored again. */
	__KESL_INC_REF(__kesl_src->named);
	__KESL_DEC_REF(__kesl_this->named);
	__kesl_this->named = __kesl_src->named;
}
