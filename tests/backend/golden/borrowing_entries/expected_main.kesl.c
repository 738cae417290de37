/*
 * Exercises a reference-counted object model in plain C, centred on two ways of passing an object
 * to a function. An ordinary entry owns the references it is given by value and releases them
 * before returning, so its caller adds a count first. A static __kesl_borrowing entry leaves some
 * or all of those counts alone, and the ordinary entry of the same name wraps it and releases the
 * rest. The entry function builds two balls and a scale, sums results from both kinds of call,
 * links one ball to the other, and releases what it still holds before returning.
 */
#include <kesl_runtime.h>
/* A counted handle: ref addresses the start of the allocated block and ptr the payload inside it.
   The two are set, copied and nulled together. */
struct __kesl_ref_Ball {
	__kesl_int* ref;
	struct Ball* ptr;
};
struct Ball {
	__kesl_int size;
	/* Owned link. keep takes its count; clear, a later keep or the destructor gives it back. Null
	   means there is no next ball. */
	struct __kesl_ref_Ball next;
};
void __kesl__Ball___destr_Ball(struct __kesl_ref_Ball* __kesl_this);
extern void * __kesl_ti_Ball[];
void __kesl__Ball___Ball(struct __kesl_ref_Ball* __kesl_this);
struct __kesl_ref_Scale {
	__kesl_int* ref;
	struct Scale* ptr;
};
struct Scale {
	__kesl_int bias;
};
void __kesl__Scale___destr_Scale(struct __kesl_ref_Scale* __kesl_this);
extern void * __kesl_ti_Scale[];
void __kesl__Scale___Scale(struct __kesl_ref_Scale* __kesl_this);
__kesl_int __kesl__size__of___Ball(struct __kesl_ref_Ball b);
/* Reads b without touching its count, so the caller must hold a reference for the whole call. */
static __kesl_int __kesl_borrowing__kesl__size__of___Ball(struct __kesl_ref_Ball b);
__kesl_int __kesl__Scale___weigh___Ball(struct __kesl_ref_Scale* __kesl_this, struct __kesl_ref_Ball b);
static __kesl_int __kesl_borrowing__kesl__Scale___weigh___Ball(struct __kesl_ref_Scale* __kesl_this, struct __kesl_ref_Ball b);
struct __kesl_ref_string {
	__kesl_int* ref;
	struct string* ptr;
};
struct string {
	__kesl_int length;
};
void __kesl__string___destr_string(struct __kesl_ref_string* __kesl_this);
extern void * __kesl_ti_string[];
__kesl_int __kesl__labelled___string___Ball(struct __kesl_ref_string label, struct __kesl_ref_Ball b);
/* Mixed contract: label is released inside, while b is only borrowed. A caller adds a count for
   label but not for b. */
static __kesl_int __kesl_borrowing__kesl__labelled___string___Ball(struct __kesl_ref_string label, struct __kesl_ref_Ball b);
__kesl_int __kesl__clear__then__read___Ball___Ball(struct __kesl_ref_Ball a, struct __kesl_ref_Ball b);
__kesl_bool __kesl__heavier___Ball___Ball(struct __kesl_ref_Ball a, struct __kesl_ref_Ball b);
static __kesl_bool __kesl_borrowing__kesl__heavier___Ball___Ball(struct __kesl_ref_Ball a, struct __kesl_ref_Ball b);
void __kesl__keep___Ball___Ball(struct __kesl_ref_Ball a, struct __kesl_ref_Ball b);
void __kesl__drop___Ball(struct __kesl_ref_Ball b);
__kesl_int __kesl__count__down___Ball___int(struct __kesl_ref_Ball b, __kesl_int n);
void __kesl__Scale___auto(struct __kesl_ref_Scale* __kesl_this);
void __kesl__clear___Ball(struct __kesl_ref_Ball a);
void __kesl__Ball___auto(struct __kesl_ref_Ball* __kesl_this);
struct __kesl_array_string {
	__kesl_int* ref;
	struct __kesl_ref_string* ptr;
};
extern void * __kesl_ti_string_a[];
/* Takes over the reference in args. Taking the string's length as 1 and the constructors' zeros,
   total is 0 + 0 + 1 + 0 = 1, the comparison 0 > 0 adds nothing, and the result is 1 + 0 = 1. */
__kesl_int __kesl__main___string_a(struct __kesl_array_string args)
{
	struct __kesl_ref_Ball a;
	struct __kesl_ref_Ball b;
	struct __kesl_ref_Scale s;
	__kesl_int total;
	struct __kesl_ref_Ball __kesl_tmp_0;
	struct __kesl_ref_Scale __kesl_tmp_1;
	__kesl_int __kesl_tmp_2;
	struct __kesl_ref_Ball __kesl_tmp_3;
	__kesl_int __kesl_tmp_4;
	struct __kesl_ref_string __kesl_tmp_5;
	struct __kesl_ref_string __kesl_tmp_6;
	struct __kesl_ref_Ball __kesl_tmp_7;
	__kesl_int __kesl_tmp_8;
	struct __kesl_ref_Ball __kesl_tmp_9;
	struct __kesl_ref_Ball __kesl_tmp_10;
	__kesl_bool __kesl_tmp_11;
	/* 12 bytes hold an int and a handle of two 4-byte pointers. The payload starts two ints after
	   ref. */
	__kesl_tmp_0.ref = __kesl_alloc(12, __kesl_ti_Ball);
	__kesl_tmp_0.ptr = (void*)(__kesl_tmp_0.ref+2);
	__kesl__Ball___Ball(&__kesl_tmp_0);
	a = __kesl_tmp_0;
	/* The temporary holds the reference that came with the allocation. Counting the variable
	   before releasing the temporary keeps the count off zero: 1, 2, 1. */
	__KESL_INC_REF(a);
	__KESL_DEC_REF(__kesl_tmp_0);
	__kesl_tmp_0.ref = __kesl_alloc(12, __kesl_ti_Ball);
	__kesl_tmp_0.ptr = (void*)(__kesl_tmp_0.ref+2);
	__kesl__Ball___Ball(&__kesl_tmp_0);
	b = __kesl_tmp_0;
	__KESL_INC_REF(b);
	__KESL_DEC_REF(__kesl_tmp_0);
	__kesl_tmp_1.ref = __kesl_alloc(4, __kesl_ti_Scale);
	__kesl_tmp_1.ptr = (void*)(__kesl_tmp_1.ref+2);
	__kesl__Scale___Scale(&__kesl_tmp_1);
	s = __kesl_tmp_1;
	__KESL_INC_REF(s);
	__KESL_DEC_REF(__kesl_tmp_1);
	/* No count is added, because the local a keeps the ball alive while a borrowing entry reads
	   it. */
	__kesl_tmp_0 = a;
	__kesl_tmp_2 = __kesl_borrowing__kesl__size__of___Ball(__kesl_tmp_0);
	__KESL_ASSERT_NULL_PTR(s);
	__kesl_tmp_3 = b;
	__kesl_tmp_4 = __kesl_borrowing__kesl__Scale___weigh___Ball(&s, __kesl_tmp_3);
	__kesl_tmp_5.ref = __kesl_alloc_string_n(L"x", 1);
	__kesl_tmp_5.ptr = (void*)(__kesl_tmp_5.ref+2);
	__kesl_tmp_6 = __kesl_tmp_5;
	/* The callee releases label, so it gets a count of its own, while b goes in uncounted. The
	   creation reference stays in __kesl_tmp_5 until the sum is done. */
	__KESL_INC_REF(__kesl_tmp_6);
	__kesl_tmp_7 = b;
	__kesl_tmp_8 = __kesl_borrowing__kesl__labelled___string___Ball(__kesl_tmp_6, __kesl_tmp_7);
	__kesl_tmp_9 = a;
	/* Both arguments are counted here because this callee releases them itself. */
	__KESL_INC_REF(__kesl_tmp_9);
	__kesl_tmp_10 = b;
	__KESL_INC_REF(__kesl_tmp_10);
	/* C does not fix the order in which the operands of + are evaluated, so the earlier calls were
	   stored one by one and a single call remains in the expression. */
	total = (((__kesl_tmp_2 + __kesl_tmp_4) + __kesl_tmp_8) + __kesl__clear__then__read___Ball___Ball(__kesl_tmp_9, __kesl_tmp_10));
	__KESL_DEC_REF(__kesl_tmp_5);
	__kesl_tmp_0 = a;
	__kesl_tmp_3 = b;
	__kesl_tmp_11 = __kesl_borrowing__kesl__heavier___Ball___Ball(__kesl_tmp_0, __kesl_tmp_3);
	if(__kesl_tmp_11)
	{
		total = (total + 1);
	}
	__kesl_tmp_7 = a;
	__KESL_INC_REF(__kesl_tmp_7);
	__kesl_tmp_9 = b;
	__KESL_INC_REF(__kesl_tmp_9);
	__kesl__keep___Ball___Ball(__kesl_tmp_7, __kesl_tmp_9);
	__kesl_tmp_10 = b;
	__KESL_INC_REF(__kesl_tmp_10);
	__kesl__drop___Ball(__kesl_tmp_10);
	__kesl_tmp_0 = a;
	__KESL_INC_REF(__kesl_tmp_0);
	__kesl_tmp_2 = 2;
	/* The recursion reads a's ball, so its result is saved before the locals are released, in
	   reverse order of declaration. */
	__kesl_tmp_4 = (total + __kesl__count__down___Ball___int(__kesl_tmp_0, __kesl_tmp_2));
	__KESL_DEC_REF(s);
	__KESL_DEC_REF(b);
	__KESL_DEC_REF(a);
	__KESL_DEC_REF(args);
	return __kesl_tmp_4;
	__KESL_DEC_REF(s);
	__KESL_DEC_REF(b);
	__KESL_DEC_REF(a);
	__KESL_DEC_REF(args);
}
void __kesl__Scale___auto(struct __kesl_ref_Scale* __kesl_this)
{
}
static __kesl_int __kesl_borrowing__kesl__Scale___weigh___Ball(struct __kesl_ref_Scale* __kesl_this_at, struct __kesl_ref_Ball b)
{
	/* A local copy of the receiver's handle is used from here on. It adds no count, so the
	   caller's reference must last for the whole call. */
	struct __kesl_ref_Scale __kesl_this_pair = *__kesl_this_at;
	struct __kesl_ref_Scale* const __kesl_this = &__kesl_this_pair;
	{
		struct __kesl_ref_Ball __kesl_tmp_12;
		struct __kesl_ref_Scale __kesl_tmp_13;
		__kesl_int __kesl_tmp_14;
		__kesl_tmp_12 = b;
		__KESL_ASSERT_NULL_PTR(__kesl_tmp_12);
		__kesl_tmp_13 = (*__kesl_this);
		__KESL_ASSERT_NULL_PTR(__kesl_tmp_13);
		/* A size of 5 and a bias of 2 give 7. */
		__kesl_tmp_14 = (__kesl_tmp_12.ptr->size + __kesl_tmp_13.ptr->bias);
		return __kesl_tmp_14;
	}
}
__kesl_int __kesl__Scale___weigh___Ball(struct __kesl_ref_Scale* __kesl_this, struct __kesl_ref_Ball b)
{
	__kesl_int __kesl_tmp_37 = __kesl_borrowing__kesl__Scale___weigh___Ball(__kesl_this, b);
	/* Only b is released. The receiver came by address and still belongs to the caller. */
	__KESL_DEC_REF(b);
	return __kesl_tmp_37;
}
__kesl_int __kesl__unused___Ball(struct __kesl_ref_Ball b)
{
	struct __kesl_ref_Ball __kesl_tmp_15;
	__kesl_int __kesl_tmp_16;
	__kesl_tmp_15 = b;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_15);
	/* The size is copied out first, because the release that follows may free the ball. */
	__kesl_tmp_16 = __kesl_tmp_15.ptr->size;
	__KESL_DEC_REF(b);
	return __kesl_tmp_16;
	__KESL_DEC_REF(b);
}
/* Each level owns one reference to b and adds another for the level below, which releases it. From
   n = 2 the calls run with 2, 1 and 0, and the last one reads the size that the others pass back. */
__kesl_int __kesl__count__down___Ball___int(struct __kesl_ref_Ball b, __kesl_int n)
{
	struct __kesl_ref_Ball __kesl_tmp_19;
	__kesl_int __kesl_tmp_20;
	__kesl_int __kesl_tmp_21;
	if((n == 0))
	{
		struct __kesl_ref_Ball __kesl_tmp_17;
		__kesl_int __kesl_tmp_18;
		__kesl_tmp_17 = b;
		__KESL_ASSERT_NULL_PTR(__kesl_tmp_17);
		__kesl_tmp_18 = __kesl_tmp_17.ptr->size;
		__KESL_DEC_REF(b);
		return __kesl_tmp_18;
	}
	__kesl_tmp_19 = b;
	__KESL_INC_REF(__kesl_tmp_19);
	__kesl_tmp_20 = (n - 1);
	__kesl_tmp_21 = __kesl__count__down___Ball___int(__kesl_tmp_19, __kesl_tmp_20);
	__KESL_DEC_REF(b);
	return __kesl_tmp_21;
	__KESL_DEC_REF(b);
}
__kesl_int __kesl__clear__then__read___Ball___Ball(struct __kesl_ref_Ball a, struct __kesl_ref_Ball b)
{
	struct __kesl_ref_Ball __kesl_tmp_22;
	__kesl_int __kesl_tmp_23;
	__kesl_tmp_22 = a;
	__KESL_INC_REF(__kesl_tmp_22);
	__kesl__clear___Ball(__kesl_tmp_22);
	/* b may be the very ball that a's next referred to, in which case the clear has just given up
	   one of its references. The count b holds itself, released only after the read, keeps the
	   size readable. */
	__kesl_tmp_22 = b;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_22);
	__kesl_tmp_23 = __kesl_tmp_22.ptr->size;
	__KESL_DEC_REF(b);
	__KESL_DEC_REF(a);
	return __kesl_tmp_23;
	__KESL_DEC_REF(b);
	__KESL_DEC_REF(a);
}
void __kesl__clear___Ball(struct __kesl_ref_Ball a)
{
	struct __kesl_ref_Ball __kesl_tmp_24;
	__kesl_tmp_24 = a;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_24);
	/* The release needs the old ref, so it comes before the nulling. next may already be null, as
	   it is after construction, so the macro has to accept a null ref. */
	__KESL_DEC_REF(__kesl_tmp_24.ptr->next);
	__kesl_tmp_24.ptr->next.ptr = 0;
	__kesl_tmp_24.ptr->next.ref = 0;
	__KESL_DEC_REF(a);
}
void __kesl__drop___Ball(struct __kesl_ref_Ball b)
{
	__KESL_DEC_REF(b);
	/* Nulling the handle makes the closing release act on null instead of giving up the same
	   reference twice. */
	b.ptr = 0;
	b.ref = 0;
	__KESL_DEC_REF(b);
}
void __kesl__keep___Ball___Ball(struct __kesl_ref_Ball a, struct __kesl_ref_Ball b)
{
	struct __kesl_ref_Ball __kesl_tmp_25;
	struct __kesl_ref_Ball* __kesl_tmp_26;
	struct __kesl_ref_Ball __kesl_tmp_27;
	__kesl_tmp_25 = a;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_25);
	__kesl_tmp_26 = &__kesl_tmp_25.ptr->next;
	__kesl_tmp_27 = b;
	/* The new target is counted before the old one is released, so storing the ball that next
	   already holds cannot bring its count to zero midway. */
	__KESL_INC_REF(__kesl_tmp_27);
	__KESL_DEC_REF((*__kesl_tmp_26));
	(*__kesl_tmp_26) = __kesl_tmp_27;
	__KESL_DEC_REF(b);
	__KESL_DEC_REF(a);
}
static __kesl_int __kesl_borrowing__kesl__labelled___string___Ball(struct __kesl_ref_string label, struct __kesl_ref_Ball b)
{
	struct __kesl_ref_string __kesl_tmp_28;
	struct __kesl_ref_Ball __kesl_tmp_29;
	__kesl_int __kesl_tmp_30;
	__kesl_tmp_28 = label;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_28);
	__kesl_tmp_29 = b;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_29);
	__kesl_tmp_30 = (__kesl_tmp_28.ptr->length + __kesl_tmp_29.ptr->size);
	/* label's count ends here, which is why the wrapper releases b alone. */
	__KESL_DEC_REF(label);
	return __kesl_tmp_30;
	__KESL_DEC_REF(label);
}
__kesl_int __kesl__labelled___string___Ball(struct __kesl_ref_string label, struct __kesl_ref_Ball b)
{
	__kesl_int __kesl_tmp_38 = __kesl_borrowing__kesl__labelled___string___Ball(label, b);
	__KESL_DEC_REF(b);
	return __kesl_tmp_38;
}
/* Hands its borrowed arguments straight to another borrowing entry, so no count changes. The
   comparison is strict: sizes 3 and 2 give true, 2 and 2 give false. */
static __kesl_bool __kesl_borrowing__kesl__heavier___Ball___Ball(struct __kesl_ref_Ball a, struct __kesl_ref_Ball b)
{
	struct __kesl_ref_Ball __kesl_tmp_31;
	__kesl_int __kesl_tmp_32;
	struct __kesl_ref_Ball __kesl_tmp_33;
	__kesl_bool __kesl_tmp_34;
	__kesl_tmp_31 = a;
	__kesl_tmp_32 = __kesl_borrowing__kesl__size__of___Ball(__kesl_tmp_31);
	__kesl_tmp_33 = b;
	__kesl_tmp_34 = (__kesl_tmp_32 > __kesl_borrowing__kesl__size__of___Ball(__kesl_tmp_33));
	return __kesl_tmp_34;
}
__kesl_bool __kesl__heavier___Ball___Ball(struct __kesl_ref_Ball a, struct __kesl_ref_Ball b)
{
	/* The comparison must finish before the releases, since either one may free a ball it reads. */
	__kesl_bool __kesl_tmp_39 = __kesl_borrowing__kesl__heavier___Ball___Ball(a, b);
	__KESL_DEC_REF(b);
	__KESL_DEC_REF(a);
	return __kesl_tmp_39;
}
static __kesl_int __kesl_borrowing__kesl__size__of___Ball(struct __kesl_ref_Ball b)
{
	struct __kesl_ref_Ball __kesl_tmp_35;
	__kesl_int __kesl_tmp_36;
	__kesl_tmp_35 = b;
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_35);
	__kesl_tmp_36 = __kesl_tmp_35.ptr->size;
	return __kesl_tmp_36;
}
__kesl_int __kesl__size__of___Ball(struct __kesl_ref_Ball b)
{
	__kesl_int __kesl_tmp_40 = __kesl_borrowing__kesl__size__of___Ball(b);
	__KESL_DEC_REF(b);
	return __kesl_tmp_40;
}
void __kesl__Ball___auto(struct __kesl_ref_Ball* __kesl_this)
{
}
void __kesl__Scale___Scale(struct __kesl_ref_Scale* __kesl_this)
{
	__kesl_this->ptr->bias = 0;
}
void __kesl__Scale___destr_Scale(struct __kesl_ref_Scale* __kesl_this)
{
}
void __kesl__Ball___Ball(struct __kesl_ref_Ball* __kesl_this)
{
	__kesl_this->ptr->size = 0;
	/* next must be null from the start, because keep, clear and the destructor release whatever it
	   holds. */
	__kesl_this->ptr->next.ptr = 0;
	__kesl_this->ptr->next.ref = 0;
}
void __kesl__Ball___destr_Ball(struct __kesl_ref_Ball* __kesl_this)
{
	/* Balances the count that keep took when it stored the link. */
	__KESL_DEC_REF(__kesl_this->ptr->next);
}
