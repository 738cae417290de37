/*
 * Works on Balls linked through next, with locals that hold a field's value in one of two ways:
 * with a count of their own, or borrowed from the object that owns the field. A function that
 * takes a reference pair by value releases it before returning, so callers add a count for the
 * argument first; __kesl_borrowing__kesl__size__of___Ball is the exception. A returned reference
 * carries one count that the caller must release. Results are copied to a temporary before the
 * releases, because these may destroy the object they were read from.
 */
#include <kesl_runtime.h>
/* ref points to the start of the allocation and ptr to the object, two __kesl_int further on. A
   null reference has both set to 0, so the two are written together. */
struct __kesl_ref_Ball {
	__kesl_int* ref;
	struct Ball* ptr;
};
struct __kesl_ref_string {
	__kesl_int* ref;
	struct string* ptr;
};
/* With 4-byte integers and pointers the fields take 4 + 8 + 8 = 20 bytes, the size given to
   __kesl_alloc; a change of fields must change that number too. */
struct Ball {
	__kesl_int size;
	struct __kesl_ref_Ball next;
	struct __kesl_ref_string name;
};
void __kesl__Ball___destr_Ball(struct __kesl_ref_Ball* __kesl_this);
struct string {
	__kesl_int length;
};
void __kesl__string___destr_string(struct __kesl_ref_string* __kesl_this);
extern void * __kesl_ti_string[];
extern void * __kesl_ti_Ball[];
void __kesl__Ball___Ball(struct __kesl_ref_Ball* __kesl_this);
struct __kesl_ref_Ball __kesl__make();
void __kesl__keep___Ball___Ball(struct __kesl_ref_Ball a, struct __kesl_ref_Ball b);
void __kesl__unlink___Ball(struct __kesl_ref_Ball b);
__kesl_int __kesl__size__of___Ball(struct __kesl_ref_Ball b);
static __kesl_int __kesl_borrowing__kesl__size__of___Ball(struct __kesl_ref_Ball b);
struct Pair {
	__kesl_int a;
	__kesl_int b;
};
void __kesl__Pair___Pair___int___int(struct Pair* __kesl_this, __kesl_int x, __kesl_int y);
struct __kesl_array_Ball {
	__kesl_int* ref;
	struct __kesl_ref_Ball* ptr;
};
extern void * __kesl_ti_Ball_a[];
__kesl_float __kesl__sqrt___float(__kesl_float x);
struct Pair __kesl__sum___Pair___Pair(struct Pair p, struct Pair q);
void __kesl__Ball___auto(struct __kesl_ref_Ball* __kesl_this);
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
__kesl_int __kesl__fresh___Ball(struct __kesl_ref_Ball a)
{
	struct __kesl_ref_Ball b;
	struct __kesl_ref_Ball c;
	struct __kesl_ref_Ball __kesl_tmp_1;
	struct __kesl_ref_Ball __kesl_tmp_2;
	__kesl_int __kesl_tmp_3;
	__kesl_tmp_1 = a;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_1);
	b = __kesl_tmp_1.ptr->next;
	/* b keeps its own count across the constructor call that comes before its last use. */
	__KESL_INC_REF(b);
	/* A new Ball is built in three steps: allocate, point ptr past the two header integers, then
	   run the constructor, which needs ptr to reach the fields. */
	__kesl_tmp_1.ref = __kesl_alloc(20, __kesl_ti_Ball);
	__kesl_tmp_1.ptr = (void*)(__kesl_tmp_1.ref+2);
	__kesl__Ball___Ball(&__kesl_tmp_1);
	c = __kesl_tmp_1;
	/* c takes its count before the temporary gives up its own, so the new Ball stays alive in
	   between. */
	__KESL_INC_REF(c);
	__KESL_DEC_REF(__kesl_tmp_1);
	__kesl_tmp_1 = b;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_1);
	__kesl_tmp_2 = c;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_2);
	__kesl_tmp_3 = (__kesl_tmp_1.ptr->size + __kesl_tmp_2.ptr->size);
	__KESL_DEC_REF(c);
	__KESL_DEC_REF(b);
	__KESL_DEC_REF(a);
	return __kesl_tmp_3;
	__KESL_DEC_REF(c);
	__KESL_DEC_REF(b);
	__KESL_DEC_REF(a);
}
__kesl_int __kesl__made()
{
	struct __kesl_ref_Ball b;
	struct __kesl_ref_Ball __kesl_tmp_4;
	__kesl_int __kesl_tmp_5;
	/* __kesl__make hands over one count. b adds a second and the temporary drops the first,
	   leaving b as the holder. */
	__kesl_tmp_4 = __kesl__make();
	b = __kesl_tmp_4;
	__KESL_INC_REF(b);
	__KESL_DEC_REF(__kesl_tmp_4);
	__kesl_tmp_4 = b;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_4);
	__kesl_tmp_5 = __kesl_tmp_4.ptr->size;
	__KESL_DEC_REF(b);
	return __kesl_tmp_5;
	__KESL_DEC_REF(b);
}
__kesl_int __kesl__looped___Ball(struct __kesl_ref_Ball a)
{
	__kesl_int total;
	struct __kesl_ref_Ball b;
	struct __kesl_ref_Ball __kesl_tmp_6;
	__kesl_int __kesl_tmp_7;
	total = 0;
	__kesl_tmp_6 = a;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_6);
	b = __kesl_tmp_6.ptr->next;
	/* The first pass clears a.next, yet the second still reads b, so b needs this count. With a
	   size of 5, total goes 0, 5, 10. */
	__KESL_INC_REF(b);
	{
		__kesl_int k;
		k = 0;
__kesl_label_0: ;
		if((k < 2))
		{
			__kesl_tmp_6 = b;
			__KESL_ASSERT_NULL_PTR(__kesl_tmp_6);
			total = (total + __kesl_tmp_6.ptr->size);
			__kesl_tmp_6 = a;
			__KESL_ASSERT_NULL_PTR(__kesl_tmp_6);
			/* The field's count is given back while ref is still there to find it; only then are
			   both halves cleared. */
			__KESL_DEC_REF(__kesl_tmp_6.ptr->next);
			__kesl_tmp_6.ptr->next.ptr = 0;
			__kesl_tmp_6.ptr->next.ref = 0;
		}
		else
		goto __kesl_label_1;
		{
			k++;
		}
		goto __kesl_label_0;
__kesl_label_1: ;
	}
	__kesl_tmp_7 = total;
	__KESL_DEC_REF(b);
	__KESL_DEC_REF(a);
	return __kesl_tmp_7;
	__KESL_DEC_REF(b);
	__KESL_DEC_REF(a);
}
void __kesl__handed___Ball(struct __kesl_ref_Ball a)
{
	struct __kesl_ref_Ball b;
	struct __kesl_ref_Ball __kesl_tmp_8;
	struct __kesl_ref_Ball __kesl_tmp_9;
	__kesl_tmp_8 = a;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_8);
	/* b is borrowed: no count is taken here and none released at the end. It is used only to fill
	   the argument below, while a still holds the Ball. */
	b = __kesl_tmp_8.ptr->next;
	__kesl_tmp_8 = a;
	/* __kesl__keep___Ball___Ball releases both its parameters, so each argument gets a count of
	   its own and a stays valid for the release below. */
	__KESL_INC_REF(__kesl_tmp_8);
	__kesl_tmp_9 = b;
	__KESL_INC_REF(__kesl_tmp_9);
	__kesl__keep___Ball___Ball(__kesl_tmp_8, __kesl_tmp_9);
	__KESL_DEC_REF(a);
}
void __kesl__keep___Ball___Ball(struct __kesl_ref_Ball a, struct __kesl_ref_Ball b)
{
	struct __kesl_ref_Ball __kesl_tmp_10;
	struct __kesl_ref_Ball* __kesl_tmp_11;
	struct __kesl_ref_Ball __kesl_tmp_12;
	__kesl_tmp_10 = a;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_10);
	__kesl_tmp_11 = &__kesl_tmp_10.ptr->next;
	__kesl_tmp_12 = b;
	/* The new value is counted before the old one is released, since both can be the same Ball, as
	   when called from __kesl__handed___Ball. If only the field held it at first, its count goes
	   1, 2 for the argument, 3 here, 2 after the old value's release and 1 after b's. */
	__KESL_INC_REF(__kesl_tmp_12);
	__KESL_DEC_REF((*__kesl_tmp_11));
	(*__kesl_tmp_11) = __kesl_tmp_12;
	__KESL_DEC_REF(b);
	__KESL_DEC_REF(a);
}
__kesl_int __kesl__called___Ball(struct __kesl_ref_Ball a)
{
	struct __kesl_ref_Ball b;
	struct __kesl_ref_Ball __kesl_tmp_13;
	__kesl_int __kesl_tmp_14;
	__kesl_tmp_13 = a;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_13);
	b = __kesl_tmp_13.ptr->next;
	/* The call below clears a.next, which may hold the only other count, so b needs its own for
	   size to be readable afterwards. */
	__KESL_INC_REF(b);
	__kesl_tmp_13 = a;
	__KESL_INC_REF(__kesl_tmp_13);
	__kesl__unlink___Ball(__kesl_tmp_13);
	__kesl_tmp_13 = b;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_13);
	__kesl_tmp_14 = __kesl_tmp_13.ptr->size;
	__KESL_DEC_REF(b);
	__KESL_DEC_REF(a);
	return __kesl_tmp_14;
	__KESL_DEC_REF(b);
	__KESL_DEC_REF(a);
}
__kesl_int __kesl__replaced___Ball(struct __kesl_ref_Ball a)
{
	struct __kesl_ref_Ball b;
	struct __kesl_ref_Ball __kesl_tmp_15;
	__kesl_int __kesl_tmp_16;
	__kesl_tmp_15 = a;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_15);
	b = __kesl_tmp_15.ptr->next;
	/* As the field is cleared right here in the body, this count is what keeps b's Ball alive
	   until its size is read. */
	__KESL_INC_REF(b);
	__kesl_tmp_15 = a;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_15);
	__KESL_DEC_REF(__kesl_tmp_15.ptr->next);
	__kesl_tmp_15.ptr->next.ptr = 0;
	__kesl_tmp_15.ptr->next.ref = 0;
	__kesl_tmp_15 = b;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_15);
	__kesl_tmp_16 = __kesl_tmp_15.ptr->size;
	__KESL_DEC_REF(b);
	__KESL_DEC_REF(a);
	return __kesl_tmp_16;
	__KESL_DEC_REF(b);
	__KESL_DEC_REF(a);
}
__kesl_int __kesl__text___Ball(struct __kesl_ref_Ball a)
{
	struct __kesl_ref_string s;
	struct __kesl_ref_Ball __kesl_tmp_17;
	struct __kesl_ref_string __kesl_tmp_18;
	__kesl_int __kesl_tmp_19;
	__kesl_tmp_17 = a;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_17);
	s = __kesl_tmp_17.ptr->name;
	/* s holds the string by itself, and its length is copied out before s and then a are released. */
	__KESL_INC_REF(s);
	__kesl_tmp_18 = s;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_18);
	__kesl_tmp_19 = __kesl_tmp_18.ptr->length;
	__KESL_DEC_REF(s);
	__KESL_DEC_REF(a);
	return __kesl_tmp_19;
	__KESL_DEC_REF(s);
	__KESL_DEC_REF(a);
}
struct __kesl_ref_Ball __kesl__returned___Ball(struct __kesl_ref_Ball a)
{
	struct __kesl_ref_Ball b;
	struct __kesl_ref_Ball __kesl_tmp_20;
	__kesl_tmp_20 = a;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_20);
	b = __kesl_tmp_20.ptr->next;
	__kesl_tmp_20 = b;
	/* The borrowed b becomes a counted result before a is released. In the other order, dropping
	   the last count on a could destroy the Ball being returned. */
	__KESL_INC_REF(__kesl_tmp_20);
	__KESL_DEC_REF(a);
	return __kesl_tmp_20;
	__KESL_DEC_REF(a);
}
__kesl_int __kesl__passed___Ball(struct __kesl_ref_Ball a)
{
	struct __kesl_ref_Ball b;
	struct __kesl_ref_Ball __kesl_tmp_21;
	__kesl_int __kesl_tmp_22;
	__kesl_tmp_21 = a;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_21);
	b = __kesl_tmp_21.ptr->next;
	__kesl_tmp_21 = b;
	/* No count is added for this argument, because the borrowing form does not release it. a keeps
	   the Ball alive and is released only after the call. */
	__kesl_tmp_22 = __kesl_borrowing__kesl__size__of___Ball(__kesl_tmp_21);
	__KESL_DEC_REF(a);
	return __kesl_tmp_22;
	__KESL_DEC_REF(a);
}
/* Adds up one Pair per ball, its size and the whole part of __kesl__sqrt___float's result. For
   sizes 4 and 9 with results 2.0 and 3.0, p goes (0,0), (4,2), (13,5) and the function returns 18.
   An empty array returns 0. */
__kesl_int __kesl__quiet___Ball_a(struct __kesl_array_Ball balls)
{
	struct Pair p;
	__kesl_int __kesl_tmp_23;
	__kesl_int __kesl_tmp_24;
	struct Pair __kesl_tmp_25;
	__kesl_tmp_23 = 0;
	__kesl_tmp_24 = 0;
	__kesl__Pair___Pair___int___int(&__kesl_tmp_25, __kesl_tmp_23, __kesl_tmp_24);
	p = __kesl_tmp_25;
	{
		__kesl_int k;
		struct __kesl_array_Ball __kesl_tmp_26;
		__kesl_bool __kesl_tmp_27;
		k = 0;
__kesl_label_2: ;
		__kesl_tmp_26 = balls;
		__KESL_ASSERT_NULL_PTR(__kesl_tmp_26);
		/* The length is read again on every pass, after the null check on the array. */
		__kesl_tmp_27 = (k < __KESL_ARRAY_LENGTH(__kesl_tmp_26));
		if(__kesl_tmp_27)
		{
			struct __kesl_ref_Ball b;
			struct __kesl_ref_Ball __kesl_tmp_28;
			__kesl_float __kesl_tmp_29;
			__kesl_float __kesl_tmp_30;
			struct __kesl_ref_Ball __kesl_tmp_31;
			struct Pair __kesl_tmp_32;
			struct Pair __kesl_tmp_33;
			struct Pair __kesl_tmp_34;
			__kesl_tmp_26 = balls;
			__kesl_tmp_23 = k;
			__KESL_ASSERT_ARRAY_INDEX(__kesl_tmp_26, __kesl_tmp_23);
			/* The element is borrowed from the array, which balls holds until after the loop. */
			b = __kesl_tmp_26.ptr[__kesl_tmp_23];
			__kesl_tmp_28 = b;
			__KESL_ASSERT_NULL_PTR(__kesl_tmp_28);
			__kesl_tmp_29 = (__kesl_float)__kesl_tmp_28.ptr->size;
			__kesl_tmp_30 = __kesl__sqrt___float(__kesl_tmp_29);
			__kesl_tmp_31 = b;
			__KESL_ASSERT_NULL_PTR(__kesl_tmp_31);
			__kesl_tmp_24 = __kesl_tmp_31.ptr->size;
			/* The cast drops the fraction, so 3.7 becomes 3. This temporary held the index until
			   the element was read and is free for reuse by now. */
			__kesl_tmp_23 = (__kesl_int)__kesl_tmp_30;
			__kesl__Pair___Pair___int___int(&__kesl_tmp_25, __kesl_tmp_24, __kesl_tmp_23);
			__kesl_tmp_32 = p;
			__kesl_tmp_33 = __kesl_tmp_25;
			__kesl_tmp_34 = __kesl__sum___Pair___Pair(__kesl_tmp_32, __kesl_tmp_33);
			p = __kesl_tmp_34;
		}
		else
		goto __kesl_label_3;
		{
			k++;
		}
		goto __kesl_label_2;
__kesl_label_3: ;
	}
	__kesl_tmp_24 = (p.a + p.b);
	__KESL_DEC_REF(balls);
	return __kesl_tmp_24;
	__KESL_DEC_REF(balls);
}
struct __kesl_ref_Ball __kesl__make()
{
	struct __kesl_ref_Ball __kesl_tmp_35;
	struct __kesl_ref_Ball __kesl_tmp_36;
	__kesl_tmp_35.ref = __kesl_alloc(20, __kesl_ti_Ball);
	__kesl_tmp_35.ptr = (void*)(__kesl_tmp_35.ref+2);
	__kesl__Ball___Ball(&__kesl_tmp_35);
	__kesl_tmp_36 = __kesl_tmp_35;
	/* The result takes its count before the building temporary drops its own, so exactly one count
	   goes to the caller. */
	__KESL_INC_REF(__kesl_tmp_36);
	__KESL_DEC_REF(__kesl_tmp_35);
	return __kesl_tmp_36;
}
/* Clears next in the shared object, so the caller sees the change, then releases the count that
   came with the argument. */
void __kesl__unlink___Ball(struct __kesl_ref_Ball b)
{
	struct __kesl_ref_Ball __kesl_tmp_37;
	__kesl_tmp_37 = b;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_37);
	__KESL_DEC_REF(__kesl_tmp_37.ptr->next);
	__kesl_tmp_37.ptr->next.ptr = 0;
	__kesl_tmp_37.ptr->next.ref = 0;
	__KESL_DEC_REF(b);
}
static __kesl_int __kesl_borrowing__kesl__size__of___Ball(struct __kesl_ref_Ball b)
{
	struct __kesl_ref_Ball __kesl_tmp_38;
	__kesl_int __kesl_tmp_39;
	__kesl_tmp_38 = b;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_38);
	__kesl_tmp_39 = __kesl_tmp_38.ptr->size;
	return __kesl_tmp_39;
}
/* The counted form of the call: it lets the borrowing form read the size and only then releases b,
   which must stay alive during the read. */
__kesl_int __kesl__size__of___Ball(struct __kesl_ref_Ball b)
{
	__kesl_int __kesl_tmp_44 = __kesl_borrowing__kesl__size__of___Ball(b);
	__KESL_DEC_REF(b);
	return __kesl_tmp_44;
}
struct Pair __kesl__sum___Pair___Pair(struct Pair p, struct Pair q)
{
	__kesl_int __kesl_tmp_40;
	__kesl_int __kesl_tmp_41;
	struct Pair __kesl_tmp_42;
	struct Pair __kesl_tmp_43;
	/* Pairs are plain values without counts: (1,2) and (3,4) give (4,6). */
	__kesl_tmp_40 = (p.a + q.a);
	__kesl_tmp_41 = (p.b + q.b);
	__kesl__Pair___Pair___int___int(&__kesl_tmp_42, __kesl_tmp_40, __kesl_tmp_41);
	__kesl_tmp_43 = __kesl_tmp_42;
	return __kesl_tmp_43;
}
void __kesl__Ball___auto(struct __kesl_ref_Ball* __kesl_this)
{
}
void __kesl__Pair___Pair(struct Pair* __kesl_this)
{
	__kesl_this->a = 0;
	__kesl_this->b = 0;
}
void __kesl__Pair___Pair___int___int(struct Pair* __kesl_this, __kesl_int x, __kesl_int y)
{
	/* Both fields get their defaults first, then the constructor's own block overwrites them with
	   x and y. */
	__kesl_this->a = 0;
	__kesl_this->b = 0;
	{
		(*__kesl_this).a = x;
		(*__kesl_this).b = y;
	}
}
void __kesl__Ball___Ball(struct __kesl_ref_Ball* __kesl_this)
{
	/* Every field needs a defined value here, since a later store to next releases whatever
	   reference it finds there. */
	__kesl_this->ptr->size = 0;
	__kesl_this->ptr->next.ptr = 0;
	__kesl_this->ptr->next.ref = 0;
	__kesl_this->ptr->name.ptr = 0;
	__kesl_this->ptr->name.ref = 0;
}
void __kesl__Ball___destr_Ball(struct __kesl_ref_Ball* __kesl_this)
{
	/* Gives back the counts held by the two reference fields; size holds none. */
	__KESL_DEC_REF(__kesl_this->ptr->next);
	__KESL_DEC_REF(__kesl_this->ptr->name);
}
