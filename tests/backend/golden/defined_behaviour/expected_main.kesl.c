/*
 * Collects small functions whose results would rest on unspecified or undefined C behaviour if
 * written directly. Side effects are put in sequence through temporaries, risky divisions go
 * through macros, narrow arithmetic is cast back at each step, and an array being written stays
 * alive while the right-hand side replaces it. Handles passed by value are released by the
 * function that receives them; those passed by address stay with the caller. The entry function
 * calls none of this and returns 0.
 */
#include <kesl_runtime.h>
struct __kesl_array_int {
	__kesl_int* ref;
	__kesl_int* ptr;
};
extern void * __kesl_ti_int_a[];
__kesl_int __kesl__replace___int_ra(struct __kesl_array_int* a);
struct __kesl_ref_Holder {
	__kesl_int* ref;
	struct Holder* ptr;
};
struct Holder {
	__kesl_int n;
	/* Owned array, null until drop installs one. */
	struct __kesl_array_int cells;
};
void __kesl__Holder___destr_Holder(struct __kesl_ref_Holder* __kesl_this);
extern void * __kesl_ti_Holder[];
__kesl_int __kesl__drop___Holder(struct __kesl_ref_Holder h);
__kesl_int __kesl__shown___int(__kesl_int x);
__kesl_int __kesl__bump___Holder(struct __kesl_ref_Holder h);
__kesl_int __kesl__square___int(__kesl_int x);
void __kesl__Holder___auto(struct __kesl_ref_Holder* __kesl_this);
void __kesl__note___int(__kesl_int x);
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
void __kesl__held___int_a___Holder(struct __kesl_array_int v, struct __kesl_ref_Holder h)
{
	struct __kesl_array_int __kesl_tmp_1;
	__kesl_int __kesl_tmp_2;
	struct __kesl_ref_Holder __kesl_tmp_3;
	struct __kesl_ref_Holder __kesl_tmp_4;
	__kesl_tmp_1 = v;
	/* The call below releases v's old array and points v at a new one. This extra count keeps the
	   old block valid, and the store lands there, because the target and its index check were
	   settled before the call. */
	__KESL_INC_REF(__kesl_tmp_1);
	__kesl_tmp_2 = 0;
	__KESL_ASSERT_ARRAY_INDEX(__kesl_tmp_1, __kesl_tmp_2);
	__kesl_tmp_1.ptr[__kesl_tmp_2] = __kesl__replace___int_ra(&v);
	__KESL_DEC_REF(__kesl_tmp_1);
	__kesl_tmp_3 = h;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_3);
	__kesl_tmp_1 = __kesl_tmp_3.ptr->cells;
	/* The same situation through an object: drop swaps h's array while the one read here is the
	   target. */
	__KESL_INC_REF(__kesl_tmp_1);
	__kesl_tmp_2 = 0;
	__KESL_ASSERT_ARRAY_INDEX(__kesl_tmp_1, __kesl_tmp_2);
	__kesl_tmp_4 = h;
	__KESL_INC_REF(__kesl_tmp_4);
	__kesl_tmp_1.ptr[__kesl_tmp_2] = __kesl__drop___Holder(__kesl_tmp_4);
	__KESL_DEC_REF(__kesl_tmp_1);
	__kesl_tmp_3 = h;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_3);
	__kesl_tmp_1 = __kesl_tmp_3.ptr->cells;
	/* A constant on the right cannot replace the array, so no count is taken. Index 1 is in range
	   because drop has just installed two elements. */
	__kesl_tmp_2 = 1;
	__KESL_ASSERT_ARRAY_INDEX(__kesl_tmp_1, __kesl_tmp_2);
	__kesl_tmp_1.ptr[__kesl_tmp_2] = 2;
	__KESL_DEC_REF(h);
	__KESL_DEC_REF(v);
}
__kesl_int __kesl__ordered___Holder(struct __kesl_ref_Holder h)
{
	__kesl_int i;
	__kesl_int k;
	__kesl_int __kesl_tmp_5;
	__kesl_int __kesl_tmp_6;
	__kesl_int __kesl_tmp_7;
	__kesl_int __kesl_tmp_8;
	__kesl_int __kesl_tmp_9;
	struct __kesl_ref_Holder __kesl_tmp_10;
	struct __kesl_ref_Holder __kesl_tmp_11;
	i = 0;
	__kesl_tmp_5 = 1;
	__kesl_tmp_6 = __kesl__shown___int(__kesl_tmp_5);
	__kesl_tmp_7 = 2;
	__kesl_tmp_8 = __kesl__shown___int(__kesl_tmp_7);
	/* The old value of i is taken in a statement of its own, so the read below sees 1. Mixing i++
	   and i in one expression is undefined in C. Here k = ((1 - 2) + 0) + 1 = 0. */
	__kesl_tmp_9 = i++;
	k = (((__kesl_tmp_6 - __kesl_tmp_8) + __kesl_tmp_9) + i);
	__kesl_tmp_10 = h;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_10);
	/* n is read before bump raises it. With n = 5 the next sum is 0 + 5 + 6 = 11. */
	__kesl_tmp_5 = __kesl_tmp_10.ptr->n;
	__kesl_tmp_11 = h;
	__KESL_INC_REF(__kesl_tmp_11);
	k = ((k + __kesl_tmp_5) + __kesl__bump___Holder(__kesl_tmp_11));
	__kesl_tmp_6 = 2;
	__kesl_tmp_7 = 3;
	/* square has no side effects, so both calls can share an expression: 11 + 4 + 9 = 24. */
	__kesl_tmp_8 = ((k + __kesl__square___int(__kesl_tmp_6)) + __kesl__square___int(__kesl_tmp_7));
	__KESL_DEC_REF(h);
	return __kesl_tmp_8;
	__KESL_DEC_REF(h);
}
__kesl_int __kesl__small___short___byte___char(__kesl_short s, __kesl_byte b, __kesl_char c)
{
	__kesl_short t;
	__kesl_byte n;
	__kesl_int __kesl_tmp_12;
	/* C computes in int, so each step is cut back to short. With 16 bits, s = 200 squares to
	   40000, which narrows to -25536, and 200 + 25536 = 25736. */
	t = ((__kesl_short)(s - ((__kesl_short)(s * s))));
	n = ((__kesl_byte)(- b));
	__kesl_tmp_12 = ((((__kesl_int)t + (__kesl_int)n) + (__kesl_int)((__kesl_char)(c - L'a'))) + (__kesl_int)((__kesl_short)(__KESL_DIV_INT(s, s))));
	return __kesl_tmp_12;
}
__kesl_int __kesl__early___bool(__kesl_bool stop)
{
	__kesl_int __kesl_tmp_14;
	if(stop)
	{
		__kesl_int __kesl_tmp_13;
		__kesl_tmp_13 = 0;
		return __kesl_tmp_13;
	}
	__kesl_tmp_14 = 1;
	return __kesl_tmp_14;
}
__kesl_int __kesl__divisions___int___int___long___uint(__kesl_int a, __kesl_int b, __kesl_long c, __kesl_uint d)
{
	__kesl_int q;
	__kesl_long r;
	__kesl_uint u;
	__kesl_int __kesl_tmp_15;
	/* Macros serve the divisors known only at run time, since dividing by zero is undefined in C.
	   For a = 17 and b = 5, q is 3 + 2 = 5. */
	__kesl_tmp_15 = (__KESL_DIV_INT(a, b));
	q = (__kesl_tmp_15 + (__KESL_REM_INT(a, b)));
	/* The constants 7 and -3 can neither be zero nor overflow, so plain operators suffice.
	   Dividing the lowest int by -1 does overflow, hence the macro. Continuing with a = 17: 5 + 2
	   + 2 - 17 = -8. */
	q = (((q + (a / 7)) + (a % (- 3))) + (__KESL_DIV_INT(a, (- 1))));
	r = ((c / (__kesl_long)2) + (__KESL_REM_LONG(c, c)));
	/* As unsigned, -1 becomes the largest value, so the second quotient is 0 unless d equals it. */
	u = ((__KESL_DIV_UINT(d, d)) + (d / (__kesl_uint)(- 1)));
	__kesl_tmp_15 = ((q + (__kesl_int)r) + (__kesl_int)u);
	return __kesl_tmp_15;
}
__kesl_int __kesl__drop___Holder(struct __kesl_ref_Holder h)
{
	struct __kesl_ref_Holder __kesl_tmp_16;
	__kesl_int __kesl_tmp_17;
	struct __kesl_array_int __kesl_tmp_18;
	struct __kesl_array_int* __kesl_tmp_19;
	struct __kesl_array_int __kesl_tmp_20;
	__kesl_tmp_16 = h;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_16);
	__kesl_tmp_17 = 2;
	/* At the limit, 4 * 536870908 plus three 4-byte ints is 2147483644, the last size that fits a
	   signed 32-bit int. */
	if (__kesl_tmp_17 < 0 || __kesl_tmp_17 > 536870908) __kesl_assert_failed(__kesl_tmp_17 < 0 ? "Array out of bounds" : "Out of memory", __FILE__, __LINE__);
	__kesl_tmp_18.ref = __kesl_alloc_array(__kesl_tmp_17, 4, __kesl_ti_int_a);
	__kesl_tmp_18.ptr = (void*)(__kesl_tmp_18.ref+3);
	memset(__kesl_tmp_18.ptr, 0, 4*__kesl_tmp_17);
	__kesl_tmp_19 = &__kesl_tmp_16.ptr->cells;
	__kesl_tmp_20 = __kesl_tmp_18;
	/* The new array is counted before the old one is released. Anyone still writing to the old
	   array needs a count of their own. */
	__KESL_INC_REF(__kesl_tmp_20);
	__KESL_DEC_REF((*__kesl_tmp_19));
	(*__kesl_tmp_19) = __kesl_tmp_20;
	__KESL_DEC_REF(__kesl_tmp_18);
	__kesl_tmp_17 = 0;
	__KESL_DEC_REF(h);
	return __kesl_tmp_17;
	__KESL_DEC_REF(h);
}
__kesl_int __kesl__bump___Holder(struct __kesl_ref_Holder h)
{
	struct __kesl_ref_Holder __kesl_tmp_21;
	struct __kesl_ref_Holder __kesl_tmp_22;
	__kesl_int __kesl_tmp_23;
	__kesl_tmp_21 = h;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_21);
	__kesl_tmp_22 = h;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_22);
	/* Changes the object the caller also sees, so an earlier value of n has to be saved before the
	   call. */
	__kesl_tmp_21.ptr->n = (__kesl_tmp_22.ptr->n + 1);
	__kesl_tmp_21 = h;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_21);
	__kesl_tmp_23 = __kesl_tmp_21.ptr->n;
	__KESL_DEC_REF(h);
	return __kesl_tmp_23;
	__KESL_DEC_REF(h);
}
void __kesl__Holder___auto(struct __kesl_ref_Holder* __kesl_this)
{
}
__kesl_int __kesl__replace___int_ra(struct __kesl_array_int* a)
{
	__kesl_int __kesl_tmp_24;
	struct __kesl_array_int __kesl_tmp_25;
	struct __kesl_array_int* __kesl_tmp_26;
	struct __kesl_array_int __kesl_tmp_27;
	__kesl_tmp_24 = 2;
	if (__kesl_tmp_24 < 0 || __kesl_tmp_24 > 536870908) __kesl_assert_failed(__kesl_tmp_24 < 0 ? "Array out of bounds" : "Out of memory", __FILE__, __LINE__);
	__kesl_tmp_25.ref = __kesl_alloc_array(__kesl_tmp_24, 4, __kesl_ti_int_a);
	__kesl_tmp_25.ptr = (void*)(__kesl_tmp_25.ref+3);
	memset(__kesl_tmp_25.ptr, 0, 4*__kesl_tmp_24);
	/* a is the caller's own variable, so the store redirects the caller's handle. a itself is not
	   released here. */
	__kesl_tmp_26 = &(*a);
	__kesl_tmp_27 = __kesl_tmp_25;
	__KESL_INC_REF(__kesl_tmp_27);
	__KESL_DEC_REF((*__kesl_tmp_26));
	(*__kesl_tmp_26) = __kesl_tmp_27;
	__KESL_DEC_REF(__kesl_tmp_25);
	__kesl_tmp_24 = 1;
	return __kesl_tmp_24;
}
__kesl_int __kesl__square___int(__kesl_int x)
{
	__kesl_int __kesl_tmp_28;
	__kesl_tmp_28 = (x * x);
	return __kesl_tmp_28;
}
__kesl_int __kesl__shown___int(__kesl_int x)
{
	__kesl_int __kesl_tmp_29;
	__kesl_tmp_29 = x;
	/* note runs before the value is returned, so the order in which callers evaluate shown is the
	   order of the notes. */
	__kesl__note___int(__kesl_tmp_29);
	__kesl_tmp_29 = x;
	return __kesl_tmp_29;
}
void __kesl__Holder___Holder(struct __kesl_ref_Holder* __kesl_this)
{
	__kesl_this->ptr->n = 0;
	/* A null start lets drop release the previous array on its first store. */
	__kesl_this->ptr->cells.ptr = 0;
	__kesl_this->ptr->cells.ref = 0;
}
void __kesl__Holder___destr_Holder(struct __kesl_ref_Holder* __kesl_this)
{
	__KESL_DEC_REF(__kesl_this->ptr->cells);
}
