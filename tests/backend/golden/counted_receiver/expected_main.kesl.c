/*
 * Shows when a method's receiver needs a counted copy of its own in a reference-counted object
 * model. The entry function fills a Holder with a ball and a one-element array of spares, then
 * calls methods on receivers taken from the field, the array and a local variable. Methods get the
 * address of a handle and do not release it, while a Holder passed by value is released by the
 * callee. What decides the matter is whether the callee can overwrite the place the receiver came
 * from, as __kesl__Ball___dropped___Holder does with the holder's ball.
 */
#include <kesl_runtime.h>
struct __kesl_ref_Holder {
	__kesl_int* ref;
	struct Holder* ptr;
};
struct __kesl_ref_Ball {
	__kesl_int* ref;
	struct Ball* ptr;
};
/* The elements are themselves counted handles of 8 bytes each, not balls stored inline. */
struct __kesl_array_Ball {
	__kesl_int* ref;
	struct __kesl_ref_Ball* ptr;
};
struct Holder {
	struct __kesl_ref_Ball ball;
	struct __kesl_array_Ball spares;
};
void __kesl__Holder___destr_Holder(struct __kesl_ref_Holder* __kesl_this);
struct Ball {
	__kesl_int size;
};
void __kesl__Ball___destr_Ball(struct __kesl_ref_Ball* __kesl_this);
extern void * __kesl_ti_Ball_a[];
extern void * __kesl_ti_Ball[];
extern void * __kesl_ti_Holder[];
void __kesl__Holder___Holder(struct __kesl_ref_Holder* __kesl_this);
void __kesl__Ball___Ball(struct __kesl_ref_Ball* __kesl_this);
__kesl_int __kesl__Ball___twice(struct __kesl_ref_Ball* __kesl_this);
__kesl_int __kesl__Ball___dropped___Holder(struct __kesl_ref_Ball* __kesl_this, struct __kesl_ref_Holder h);
void __kesl__Holder___auto(struct __kesl_ref_Holder* __kesl_this);
void __kesl__Ball___auto(struct __kesl_ref_Ball* __kesl_this);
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
	struct __kesl_ref_Holder h;
	__kesl_int total;
	struct __kesl_ref_Ball b;
	struct __kesl_ref_Holder __kesl_tmp_0;
	struct __kesl_ref_Ball __kesl_tmp_1;
	struct __kesl_ref_Ball* __kesl_tmp_2;
	struct __kesl_ref_Ball __kesl_tmp_3;
	__kesl_int __kesl_tmp_4;
	struct __kesl_array_Ball __kesl_tmp_5;
	struct __kesl_array_Ball* __kesl_tmp_6;
	struct __kesl_array_Ball __kesl_tmp_7;
	struct __kesl_ref_Holder __kesl_tmp_8;
	__kesl_int __kesl_tmp_9;
	struct __kesl_ref_Holder __kesl_tmp_10;
	struct __kesl_ref_Holder __kesl_tmp_11;
	/* 16 bytes cover two handles of two 4-byte pointers each. */
	__kesl_tmp_0.ref = __kesl_alloc(16, __kesl_ti_Holder);
	__kesl_tmp_0.ptr = (void*)(__kesl_tmp_0.ref+2);
	__kesl__Holder___Holder(&__kesl_tmp_0);
	h = __kesl_tmp_0;
	__KESL_INC_REF(h);
	__KESL_DEC_REF(__kesl_tmp_0);
	__kesl_tmp_0 = h;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_0);
	__kesl_tmp_1.ref = __kesl_alloc(4, __kesl_ti_Ball);
	__kesl_tmp_1.ptr = (void*)(__kesl_tmp_1.ref+2);
	__kesl__Ball___Ball(&__kesl_tmp_1);
	__kesl_tmp_2 = &__kesl_tmp_0.ptr->ball;
	__kesl_tmp_3 = __kesl_tmp_1;
	/* Count the new ball, release the old handle, then store. The old handle is still null from
	   the constructor. The ball's count goes from 1 at allocation to 2 here, and back to 1 once
	   the temporary is released. */
	__KESL_INC_REF(__kesl_tmp_3);
	__KESL_DEC_REF((*__kesl_tmp_2));
	(*__kesl_tmp_2) = __kesl_tmp_3;
	__KESL_DEC_REF(__kesl_tmp_1);
	__kesl_tmp_0 = h;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_0);
	__kesl_tmp_4 = 1;
	/* The check precedes the size arithmetic. At the limit, 8 * 268435454 plus three 4-byte ints
	   is 2147483644, which still fits a signed 32-bit int; one more element would not. */
	if (__kesl_tmp_4 < 0 || __kesl_tmp_4 > 268435454) __kesl_assert_failed(__kesl_tmp_4 < 0 ? "Array out of bounds" : "Out of memory", __FILE__, __LINE__);
	__kesl_tmp_5.ref = __kesl_alloc_array(__kesl_tmp_4, 8, __kesl_ti_Ball_a);
	/* An array's payload starts three ints into the block, one further than an object's. */
	__kesl_tmp_5.ptr = (void*)(__kesl_tmp_5.ref+3);
	/* Zeroed slots are null handles, so the first store into a slot releases null and not stray
	   bits. */
	memset(__kesl_tmp_5.ptr, 0, 8*__kesl_tmp_4);
	__kesl_tmp_6 = &__kesl_tmp_0.ptr->spares;
	__kesl_tmp_7 = __kesl_tmp_5;
	__KESL_INC_REF(__kesl_tmp_7);
	__KESL_DEC_REF((*__kesl_tmp_6));
	(*__kesl_tmp_6) = __kesl_tmp_7;
	__KESL_DEC_REF(__kesl_tmp_5);
	__kesl_tmp_0 = h;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_0);
	/* Left uncounted, since nothing between here and the store replaces h's array. */
	__kesl_tmp_5 = __kesl_tmp_0.ptr->spares;
	__kesl_tmp_4 = 0;
	__KESL_ASSERT_ARRAY_INDEX(__kesl_tmp_5, __kesl_tmp_4);
	__kesl_tmp_1.ref = __kesl_alloc(4, __kesl_ti_Ball);
	__kesl_tmp_1.ptr = (void*)(__kesl_tmp_1.ref+2);
	__kesl__Ball___Ball(&__kesl_tmp_1);
	__kesl_tmp_2 = &__kesl_tmp_5.ptr[__kesl_tmp_4];
	__kesl_tmp_3 = __kesl_tmp_1;
	__KESL_INC_REF(__kesl_tmp_3);
	__KESL_DEC_REF((*__kesl_tmp_2));
	(*__kesl_tmp_2) = __kesl_tmp_3;
	__KESL_DEC_REF(__kesl_tmp_1);
	__kesl_tmp_0 = h;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_0);
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_0.ptr->ball);
	__kesl_tmp_8 = h;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_8);
	__kesl_tmp_7 = __kesl_tmp_8.ptr->spares;
	__kesl_tmp_4 = 0;
	__KESL_ASSERT_ARRAY_INDEX(__kesl_tmp_7, __kesl_tmp_4);
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_7.ptr[__kesl_tmp_4]);
	/* Both receivers are passed in place, as the address of the field and of the array slot. twice
	   changes no handle, so neither needs a count and the order of the calls does not matter. Both
	   sizes are 0, so total starts at 0. */
	total = (__kesl__Ball___twice(&__kesl_tmp_0.ptr->ball) + __kesl__Ball___twice(&__kesl_tmp_7.ptr[__kesl_tmp_4]));
	__kesl_tmp_0 = h;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_0);
	__kesl_tmp_5 = __kesl_tmp_0.ptr->spares;
	__kesl_tmp_4 = 0;
	__KESL_ASSERT_ARRAY_INDEX(__kesl_tmp_5, __kesl_tmp_4);
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_5.ptr[__kesl_tmp_4]);
	__kesl_tmp_1 = __kesl_tmp_5.ptr[__kesl_tmp_4];
	/* The callee is also given the holder that owns this slot, so the receiver is a separate copy
	   with its own count. */
	__KESL_INC_REF(__kesl_tmp_1);
	__kesl_tmp_8 = h;
	__KESL_INC_REF(__kesl_tmp_8);
	__kesl_tmp_9 = __kesl__Ball___dropped___Holder(&__kesl_tmp_1, __kesl_tmp_8);
	__kesl_tmp_10 = h;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_10);
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_10.ptr->ball);
	__kesl_tmp_3 = __kesl_tmp_10.ptr->ball;
	/* The callee nulls this very field. A receiver pointing at it would have its handle wiped, and
	   without the extra count the ball itself could be freed. */
	__KESL_INC_REF(__kesl_tmp_3);
	__kesl_tmp_11 = h;
	__KESL_INC_REF(__kesl_tmp_11);
	total = ((total + __kesl_tmp_9) + __kesl__Ball___dropped___Holder(&__kesl_tmp_3, __kesl_tmp_11));
	/* The copies made for receivers are released here, after the calls, because the callee
	   releases only its Holder argument. */
	__KESL_DEC_REF(__kesl_tmp_1);
	__KESL_DEC_REF(__kesl_tmp_3);
	__kesl_tmp_1.ref = __kesl_alloc(4, __kesl_ti_Ball);
	__kesl_tmp_1.ptr = (void*)(__kesl_tmp_1.ref+2);
	__kesl__Ball___Ball(&__kesl_tmp_1);
	b = __kesl_tmp_1;
	__KESL_INC_REF(b);
	__KESL_DEC_REF(__kesl_tmp_1);
	__KESL_ASSERT_NULL_PTR(b);
	__kesl_tmp_0 = h;
	__KESL_INC_REF(__kesl_tmp_0);
	/* b already owns a count and h has no path to it, so its address can go in directly. */
	__kesl_tmp_4 = __kesl__Ball___dropped___Holder(&b, __kesl_tmp_0);
	__KESL_ASSERT_NULL_PTR(b);
	total = ((total + __kesl_tmp_4) + __kesl__Ball___twice(&b));
	__kesl_tmp_9 = total;
	__KESL_DEC_REF(b);
	__KESL_DEC_REF(h);
	__KESL_DEC_REF(args);
	return __kesl_tmp_9;
	__KESL_DEC_REF(b);
	__KESL_DEC_REF(h);
	__KESL_DEC_REF(args);
}
void __kesl__Holder___auto(struct __kesl_ref_Holder* __kesl_this)
{
}
void __kesl__Ball___auto(struct __kesl_ref_Ball* __kesl_this)
{
}
__kesl_int __kesl__Ball___twice(struct __kesl_ref_Ball* __kesl_this)
{
	struct __kesl_ref_Ball __kesl_tmp_12;
	__kesl_int __kesl_tmp_13;
	__kesl_tmp_12 = (*__kesl_this);
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_12);
	__kesl_tmp_13 = (__kesl_tmp_12.ptr->size * 2);
	return __kesl_tmp_13;
}
/* Releases and nulls h's ball first, and only then reads the receiver. The caller must therefore
   keep the receiver's handle and count somewhere other than that field. */
__kesl_int __kesl__Ball___dropped___Holder(struct __kesl_ref_Ball* __kesl_this, struct __kesl_ref_Holder h)
{
	struct __kesl_ref_Holder __kesl_tmp_14;
	struct __kesl_ref_Ball __kesl_tmp_15;
	__kesl_int __kesl_tmp_16;
	__kesl_tmp_14 = h;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_14);
	__KESL_DEC_REF(__kesl_tmp_14.ptr->ball);
	__kesl_tmp_14.ptr->ball.ptr = 0;
	__kesl_tmp_14.ptr->ball.ref = 0;
	__kesl_tmp_15 = (*__kesl_this);
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_15);
	__kesl_tmp_16 = __kesl_tmp_15.ptr->size;
	__KESL_DEC_REF(h);
	return __kesl_tmp_16;
	__KESL_DEC_REF(h);
}
void __kesl__Holder___Holder(struct __kesl_ref_Holder* __kesl_this)
{
	/* Both handles start as null because later stores release the previous value first. */
	__kesl_this->ptr->ball.ptr = 0;
	__kesl_this->ptr->ball.ref = 0;
	__kesl_this->ptr->spares.ptr = 0;
	__kesl_this->ptr->spares.ref = 0;
}
void __kesl__Holder___destr_Holder(struct __kesl_ref_Holder* __kesl_this)
{
	/* Either field may be null by now, so this relies on the release macro accepting a null ref. */
	__KESL_DEC_REF(__kesl_this->ptr->ball);
	__KESL_DEC_REF(__kesl_this->ptr->spares);
}
void __kesl__Ball___Ball(struct __kesl_ref_Ball* __kesl_this)
{
	__kesl_this->ptr->size = 0;
}
void __kesl__Ball___destr_Ball(struct __kesl_ref_Ball* __kesl_this)
{
}
