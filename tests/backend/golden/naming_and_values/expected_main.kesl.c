/*
 * Builds arrays, heap objects and struct values and keeps their reference counts right. An array
 * or object is handled as a pair: ref points at its header, ptr at the data behind it. Storing
 * into a variable or slot counts the new value and releases the old one, while a temporary used
 * just for indexing borrows without counting. Functions release the handles they receive as
 * parameters, and constructors null the handles inside a value so that a later release finds a
 * defined state.
 */
#include <kesl_runtime.h>
struct __kesl_array_int_a {
	__kesl_int* ref;
	struct __kesl_array_int* ptr;
};
struct __kesl_array_int {
	__kesl_int* ref;
	__kesl_int* ptr;
};
extern void * __kesl_ti_int_a[];
extern void * __kesl_ti_int_a2[];
struct __kesl_array_Game__Ball {
	__kesl_int* ref;
	struct __kesl_ref_Game__Ball* ptr;
};
struct __kesl_ref_Game__Ball {
	__kesl_int* ref;
	struct Game__Ball* ptr;
};
struct Game__Ball {
	__kesl_int x;
	struct __kesl_ref_Game__Ball link;
};
void __kesl__Game__Ball___destr_Game__Ball(struct __kesl_ref_Game__Ball* __kesl_this);
extern void * __kesl_ti_Game__Ball[];
extern void * __kesl_ti_Game__Ball_a[];
/* Held is a struct, so elements lie inline and need constructing one by one, unlike the handles in
   an array of Game__Ball. */
struct __kesl_array_Held {
	__kesl_int* ref;
	struct Held* ptr;
};
struct __kesl_ref_string {
	__kesl_int* ref;
	struct string* ptr;
};
struct Held {
	struct __kesl_ref_string text;
};
void __kesl__Held___destr_Held(struct Held* __kesl_this);
struct string {
	__kesl_int length;
};
void __kesl__string___destr_string(struct __kesl_ref_string* __kesl_this);
extern void * __kesl_ti_string[];
extern void * __kesl_ti_Held_a[];
void __kesl__Held___Held(struct Held* __kesl_this);
void __kesl__g___int(__kesl_int x);
void __kesl__g___float(__kesl_float x);
void __kesl__bump___int_r(__kesl_int* x);
void __kesl__Game__Ball___Game__Ball(struct __kesl_ref_Game__Ball* __kesl_this);
void __kesl__Game__Ball___auto(struct __kesl_ref_Game__Ball* __kesl_this);
struct Void__Too {
	__kesl_int __kesl_dummy_0;
};
struct Empty {
	__kesl_int __kesl_dummy_1;
};
/* Underscores in a type name are doubled, giving my__vec for my_vec, while the field a_b keeps its
   single one. */
struct my__vec {
	__kesl_int a_b;
};
struct __kesl_array_string {
	__kesl_int* ref;
	struct __kesl_ref_string* ptr;
};
extern void * __kesl_ti_string_a[];
__kesl_int __kesl__main___string_a(struct __kesl_array_string args)
{
	struct __kesl_array_int_a grid;
	__kesl_int n;
	struct __kesl_array_Game__Ball balls;
	struct __kesl_array_Held held;
	__kesl_int i;
	__kesl_char c;
	__kesl_int __kesl_tmp_0;
	struct __kesl_array_int_a __kesl_tmp_1;
	struct __kesl_array_Game__Ball __kesl_tmp_2;
	struct __kesl_array_Held __kesl_tmp_3;
	__kesl_int __kesl_tmp_4;
	struct __kesl_array_int __kesl_tmp_5;
	struct __kesl_array_int* __kesl_tmp_6;
	struct __kesl_array_int __kesl_tmp_7;
	__kesl_float __kesl_tmp_8;
	struct __kesl_ref_Game__Ball __kesl_tmp_9;
	struct __kesl_ref_Game__Ball* __kesl_tmp_10;
	struct __kesl_ref_Game__Ball __kesl_tmp_11;
	__kesl_tmp_0 = 2;
	/* Checked before any size is computed. At 8 bytes an element, 268435454 gives 2147483632
	   bytes, which together with the three-int header (12 bytes) still fits a signed 32-bit size;
	   one more element would not. */
	if (__kesl_tmp_0 < 0 || __kesl_tmp_0 > 268435454) __kesl_assert_failed(__kesl_tmp_0 < 0 ? "Array out of bounds" : "Out of memory", __FILE__, __LINE__);
	__kesl_tmp_1.ref = __kesl_alloc_array(__kesl_tmp_0, 8, __kesl_ti_int_a2);
	__kesl_tmp_1.ptr = (void*)(__kesl_tmp_1.ref+3);
	memset(__kesl_tmp_1.ptr, 0, 8*__kesl_tmp_0);
	grid = __kesl_tmp_1;
	/* The variable takes its own count before the temporary gives up the one it holds, so the
	   array stays alive and grid ends as its owner. */
	__KESL_INC_REF(grid);
	__KESL_DEC_REF(__kesl_tmp_1);
	n = 3;
	__kesl_tmp_0 = n;
	if (__kesl_tmp_0 < 0 || __kesl_tmp_0 > 268435454) __kesl_assert_failed(__kesl_tmp_0 < 0 ? "Array out of bounds" : "Out of memory", __FILE__, __LINE__);
	__kesl_tmp_2.ref = __kesl_alloc_array(__kesl_tmp_0, 8, __kesl_ti_Game__Ball_a);
	__kesl_tmp_2.ptr = (void*)(__kesl_tmp_2.ref+3);
	memset(__kesl_tmp_2.ptr, 0, 8*__kesl_tmp_0);
	balls = __kesl_tmp_2;
	__KESL_INC_REF(balls);
	__KESL_DEC_REF(__kesl_tmp_2);
	__kesl_tmp_0 = n;
	if (__kesl_tmp_0 < 0 || __kesl_tmp_0 > 268435454) __kesl_assert_failed(__kesl_tmp_0 < 0 ? "Array out of bounds" : "Out of memory", __FILE__, __LINE__);
	__kesl_tmp_3.ref = __kesl_alloc_array(__kesl_tmp_0, 8, __kesl_ti_Held_a);
	__kesl_tmp_3.ptr = (void*)(__kesl_tmp_3.ref+3);
	/* Constructs from the last element to the first: with n = 3 the indexes are 2, 1, 0. The loop
	   uses up __kesl_tmp_0, which ends at -1 and no longer holds the count. */
	while (--__kesl_tmp_0 >= 0) {
	__kesl__Held___Held(&__kesl_tmp_3.ptr[__kesl_tmp_0]);
	}
	held = __kesl_tmp_3;
	__KESL_INC_REF(held);
	__KESL_DEC_REF(__kesl_tmp_3);
	i = 0;
	i++;
	/* A borrowed copy: no count is taken, so it must not be released; grid keeps the array alive. */
	__kesl_tmp_1 = grid;
	__kesl_tmp_0 = 0;
	__KESL_ASSERT_ARRAY_INDEX(__kesl_tmp_1, __kesl_tmp_0);
	__kesl_tmp_4 = 1;
	if (__kesl_tmp_4 < 0 || __kesl_tmp_4 > 536870908) __kesl_assert_failed(__kesl_tmp_4 < 0 ? "Array out of bounds" : "Out of memory", __FILE__, __LINE__);
	__kesl_tmp_5.ref = __kesl_alloc_array(__kesl_tmp_4, 4, __kesl_ti_int_a);
	__kesl_tmp_5.ptr = (void*)(__kesl_tmp_5.ref+3);
	memset(__kesl_tmp_5.ptr, 0, 4*__kesl_tmp_4);
	__kesl_tmp_6 = &__kesl_tmp_1.ptr[__kesl_tmp_0];
	__kesl_tmp_7 = __kesl_tmp_5;
	/* Counting the new array before releasing the slot's old value matters if both are the same.
	   The slot is still zero from the memset, so __KESL_DEC_REF has to accept a null handle. */
	__KESL_INC_REF(__kesl_tmp_7);
	__KESL_DEC_REF((*__kesl_tmp_6));
	(*__kesl_tmp_6) = __kesl_tmp_7;
	__KESL_DEC_REF(__kesl_tmp_5);
	__kesl_tmp_1 = grid;
	__kesl_tmp_0 = 0;
	__KESL_ASSERT_ARRAY_INDEX(__kesl_tmp_1, __kesl_tmp_0);
	__kesl_tmp_5 = __kesl_tmp_1.ptr[__kesl_tmp_0];
	__kesl_tmp_4 = i++;
	__KESL_ASSERT_ARRAY_INDEX(__kesl_tmp_5, __kesl_tmp_4);
	__kesl_tmp_5.ptr[__kesl_tmp_4] = 1;
	if(1)
	{
		__kesl_tmp_0 = i;
		__kesl__g___int(__kesl_tmp_0);
	}
	c = L'a';
	__kesl_tmp_8 = 1.5f;
	__kesl__g___float(__kesl_tmp_8);
	/* Passed by address, so n itself goes from 3 to 4; the arrays already sized with it keep three
	   elements. */
	__kesl__bump___int_r(&n);
	__kesl_tmp_2 = balls;
	__kesl_tmp_4 = 0;
	__KESL_ASSERT_ARRAY_INDEX(__kesl_tmp_2, __kesl_tmp_4);
	/* 12 bytes hold x (4) and the link handle (8). An object's data starts two ints after ref, an
	   array's three. */
	__kesl_tmp_9.ref = __kesl_alloc(12, __kesl_ti_Game__Ball);
	__kesl_tmp_9.ptr = (void*)(__kesl_tmp_9.ref+2);
	__kesl__Game__Ball___Game__Ball(&__kesl_tmp_9);
	__kesl_tmp_10 = &__kesl_tmp_2.ptr[__kesl_tmp_4];
	__kesl_tmp_11 = __kesl_tmp_9;
	__KESL_INC_REF(__kesl_tmp_11);
	__KESL_DEC_REF((*__kesl_tmp_10));
	(*__kesl_tmp_10) = __kesl_tmp_11;
	__KESL_DEC_REF(__kesl_tmp_9);
	__kesl_tmp_2 = balls;
	__kesl_tmp_0 = 0;
	__KESL_ASSERT_ARRAY_INDEX(__kesl_tmp_2, __kesl_tmp_0);
	__kesl_tmp_9 = __kesl_tmp_2.ptr[__kesl_tmp_0];
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_9);
	__kesl_tmp_11 = __kesl_tmp_9.ptr->link;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_11);
	i = __kesl_tmp_11.ptr->x;
	/* The result is stored before the releases, so computing it cannot touch a released object.
	   args goes too, because the callee owns its parameters. */
	__kesl_tmp_4 = 0;
	__KESL_DEC_REF(held);
	__KESL_DEC_REF(balls);
	__KESL_DEC_REF(grid);
	__KESL_DEC_REF(args);
	return __kesl_tmp_4;
	__KESL_DEC_REF(held);
	__KESL_DEC_REF(balls);
	__KESL_DEC_REF(grid);
	__KESL_DEC_REF(args);
}
void __kesl__assign___string___string(struct __kesl_ref_string s, struct __kesl_ref_string t)
{
	struct __kesl_ref_string* __kesl_tmp_12;
	struct __kesl_ref_string __kesl_tmp_13;
	__kesl_tmp_12 = &s;
	__kesl_tmp_13 = t;
	__KESL_INC_REF(__kesl_tmp_13);
	__KESL_DEC_REF((*__kesl_tmp_12));
	(*__kesl_tmp_12) = __kesl_tmp_13;
	__KESL_DEC_REF(s);
	/* Cleared after the release, so that the closing release of s meets a null handle and does not
	   drop the same count twice. */
	s.ptr = 0;
	s.ref = 0;
	__KESL_DEC_REF(t);
	__KESL_DEC_REF(s);
}
void __kesl__do__it___my__vec___Empty___Void__Too(struct my__vec v, struct Empty e, struct Void__Too w)
{
}
void __kesl__bump___int_r(__kesl_int* x)
{
	(*x)++;
}
void __kesl__g___float(__kesl_float x)
{
}
void __kesl__g___int(__kesl_int x)
{
}
void __kesl__f___string(struct __kesl_ref_string s)
{
	struct __kesl_ref_string t;
	t = s;
	/* t needs a count of its own, since both t and s are released below. */
	__KESL_INC_REF(t);
	__KESL_DEC_REF(t);
	__KESL_DEC_REF(s);
}
void __kesl__Game__Ball___auto(struct __kesl_ref_Game__Ball* __kesl_this)
{
}
/* The target is taken as raw memory, so its old text is overwritten without a release. */
void __kesl__Held___Held___Held_r(struct Held* __kesl_this, struct Held* __kesl_src)
{
	__kesl_this->text = __kesl_src->text;
	__KESL_INC_REF(__kesl_this->text);
}
void __kesl__Held___Held(struct Held* __kesl_this)
{
	__kesl_this->text.ptr = 0;
	__kesl_this->text.ref = 0;
}
void __kesl__Held___destr_Held(struct Held* __kesl_this)
{
	__KESL_DEC_REF(__kesl_this->text);
}
/* Counts the source first: when both sides are one object holding the last count, it goes 1, 2, 1
   and never reaches zero. */
void __kesl__Held___op_asgn___Held_r(struct Held* __kesl_this, struct Held* __kesl_src)
{
	__KESL_INC_REF(__kesl_src->text);
	__KESL_DEC_REF(__kesl_this->text);
	__kesl_this->text = __kesl_src->text;
}
void __kesl__Game__Ball___Game__Ball(struct __kesl_ref_Game__Ball* __kesl_this)
{
	__kesl_this->ptr->x = 0;
	__kesl_this->ptr->link.ptr = 0;
	__kesl_this->ptr->link.ref = 0;
}
void __kesl__Game__Ball___destr_Game__Ball(struct __kesl_ref_Game__Ball* __kesl_this)
{
	__KESL_DEC_REF(__kesl_this->ptr->link);
}
void __kesl__Void__Too___Void__Too(struct Void__Too* __kesl_this)
{
}
void __kesl__Empty___Empty(struct Empty* __kesl_this)
{
}
void __kesl__my__vec___my__vec(struct my__vec* __kesl_this)
{
	__kesl_this->a_b = 0;
}
