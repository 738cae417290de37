/*
 * Builds, copies and tears down counted objects that contain plain values. A counted object is
 * reached through a ref/ptr pair, while Held sits by value inside its owner and is managed by
 * calls on its address. Constructing Named calls __kesl__make, copies the returned Held into the
 * member and destroys the temporary, so the text reference moves along with no net change in its
 * count.
 */
#include <kesl_runtime.h>
struct __kesl_ref_string {
	__kesl_int* ref;
	struct string* ptr;
};
struct Plain {
	__kesl_int a;
	__kesl_int b;
};
struct Held {
	struct __kesl_ref_string text;
	struct Plain p;
};
void __kesl__Held___destr_Held(struct Held* __kesl_this);
struct string {
	__kesl_int length;
};
void __kesl__string___destr_string(struct __kesl_ref_string* __kesl_this);
extern void * __kesl_ti_string[];
void __kesl__Held___Held(struct Held* __kesl_this);
void __kesl__Held___Held___Held_r(struct Held* __kesl_this, struct Held* __kesl_src);
struct __kesl_ref_Named {
	__kesl_int* ref;
	struct Named* ptr;
};
struct Named {
	void * __kesl_out_a;
	void * __kesl_out_b;
	struct __kesl_ref_string name;
	struct Held held;
};
void __kesl__Named___destr_Named(struct __kesl_ref_Named* __kesl_this);
extern void * __kesl_ti_Named[];
void __kesl__Named___auto(struct __kesl_ref_Named* __kesl_this);
void __kesl__Held___op_asgn___Held_r(struct Held* __kesl_this, struct Held* __kesl_src);
struct Held __kesl__make();
struct __kesl_ref_Ev {
	__kesl_int* ref;
	struct Ev* ptr;
};
struct Ev {
	struct __kesl_ref_string x;
	__kesl_int y;
};
void __kesl__Ev___destr_Ev(struct __kesl_ref_Ev* __kesl_this);
extern void * __kesl_ti_Ev[];
void __kesl__Plain___Plain(struct Plain* __kesl_this);
struct __kesl_array_string {
	__kesl_int* ref;
	struct __kesl_ref_string* ptr;
};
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
	/* The copy takes its own reference to text before h gives up its one, so the returned value
	   carries a reference that the caller must release. */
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
	struct Held __kesl_tmp_2;
	__kesl_this->ptr->__kesl_out_a = 0;
	__kesl_this->ptr->__kesl_out_b = 0;
	__kesl_this->ptr->name.ptr = 0;
	__kesl_this->ptr->name.ref = 0;
	__kesl_tmp_2 = __kesl__make();
	/* Copy construction is used here, not __kesl__Held___op_asgn___Held_r, because held has no
	   value yet and assignment would first release whatever its text contained. */
	__kesl__Held___Held___Held_r(&__kesl_this->ptr->held, &__kesl_tmp_2);
	__kesl__Held___destr_Held(&__kesl_tmp_2);
}
void __kesl__Named___destr_Named(struct __kesl_ref_Named* __kesl_this)
{
	__kesl_release_out_list(&__kesl_this->ptr->__kesl_out_a);
	__kesl_release_out_list(&__kesl_this->ptr->__kesl_out_b);
	__KESL_DEC_REF(__kesl_this->ptr->name);
	__kesl__Held___destr_Held(&__kesl_this->ptr->held);
}
/* x arrives owned: storing it adds one and dropping the parameter removes one, so the reference
   ends up in the field with the count unchanged. */
void __kesl__Ev___Ev___string___int(struct __kesl_ref_Ev* __kesl_this, struct __kesl_ref_string x, __kesl_int y)
{
	__kesl_this->ptr->y = y;
	__kesl_this->ptr->x = x;
	__KESL_INC_REF(__kesl_this->ptr->x);
	__KESL_DEC_REF(x);
}
void __kesl__Ev___destr_Ev(struct __kesl_ref_Ev* __kesl_this)
{
	__KESL_DEC_REF(__kesl_this->ptr->x);
}
void __kesl__Held___Held___Held_r(struct Held* __kesl_this, struct Held* __kesl_src)
{
	__kesl_this->p = __kesl_src->p;
	__kesl_this->text = __kesl_src->text;
	__KESL_INC_REF(__kesl_this->text);
}
void __kesl__Held___Held(struct Held* __kesl_this)
{
	__kesl_this->text.ptr = 0;
	__kesl_this->text.ref = 0;
	__kesl__Plain___Plain(&__kesl_this->p);
}
void __kesl__Held___destr_Held(struct Held* __kesl_this)
{
	__KESL_DEC_REF(__kesl_this->text);
}
void __kesl__Held___op_asgn___Held_r(struct Held* __kesl_this, struct Held* __kesl_src)
{
	__kesl_this->p = __kesl_src->p;
	/* Counting the source up before releasing the target keeps self-assignment valid: a single
	   reference goes 1, 2, 1 and never reaches 0. */
	__KESL_INC_REF(__kesl_src->text);
	__KESL_DEC_REF(__kesl_this->text);
	__kesl_this->text = __kesl_src->text;
}
void __kesl__Plain___Plain(struct Plain* __kesl_this)
{
	__kesl_this->a = 0;
	__kesl_this->b = 0;
}
