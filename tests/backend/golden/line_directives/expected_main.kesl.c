/*
 * Builds a two-node linked list, counts its nodes and stores the count in an integer array, with
 * lifetimes kept by explicit reference counts. A reference is a ref/ptr pair; copying one into a
 * variable or field that will own it goes with __KESL_INC_REF, and giving it up with
 * __KESL_DEC_REF. Main allocates each node before running its constructor, then hands the list to
 * the counting function, which releases its own argument. The #line directives map the statements
 * back to main.kesl.
 */
#include <kesl_runtime.h>
/* ref addresses the start of the allocation and ptr the object two __kesl_int words further on. A
   null reference has both members 0. */
struct __kesl_ref_Node {
	__kesl_int* ref;
	struct Node* ptr;
};
struct __kesl_ref_string {
	__kesl_int* ref;
	struct string* ptr;
};
struct Node {
	struct __kesl_ref_Node next;
	struct __kesl_ref_string name;
};
void __kesl__Node___destr_Node(struct __kesl_ref_Node* __kesl_this);
struct string {
	__kesl_int length;
};
void __kesl__string___destr_string(struct __kesl_ref_string* __kesl_this);
extern void * __kesl_ti_string[];
extern void * __kesl_ti_Node[];
void __kesl__Node___Node(struct __kesl_ref_Node* __kesl_this);
/* Arrays keep three words in front of their elements, so ptr is ref+3 here, not ref+2. */
struct __kesl_array_int {
	__kesl_int* ref;
	__kesl_int* ptr;
};
extern void * __kesl_ti_int_a[];
__kesl_int __kesl__count___Node(struct __kesl_ref_Node first);
void __kesl__Node___auto(struct __kesl_ref_Node* __kesl_this);
struct __kesl_array_string {
	__kesl_int* ref;
	struct __kesl_ref_string* ptr;
};
extern void * __kesl_ti_string_a[];
#line 20 "main.kesl"
__kesl_int __kesl__main___string_a(struct __kesl_array_string args)
#line 20 "main.kesl"
{
#line 20 "main.kesl"
	struct __kesl_ref_Node a;
#line 20 "main.kesl"
	struct __kesl_array_int values;
#line 20 "main.kesl"
	struct __kesl_ref_Node __kesl_tmp_0;
#line 20 "main.kesl"
	struct __kesl_ref_Node __kesl_tmp_1;
#line 20 "main.kesl"
	struct __kesl_ref_Node* __kesl_tmp_2;
#line 20 "main.kesl"
	struct __kesl_ref_Node __kesl_tmp_3;
#line 20 "main.kesl"
	__kesl_int __kesl_tmp_4;
#line 20 "main.kesl"
	struct __kesl_array_int __kesl_tmp_5;
	__kesl_tmp_0.ref = __kesl_alloc(16, __kesl_ti_Node);
#line 21 "main.kesl"
	__kesl_tmp_0.ptr = (void*)(__kesl_tmp_0.ref+2);
#line 21 "main.kesl"
	__kesl__Node___Node(&__kesl_tmp_0);
#line 21 "main.kesl"
	a = __kesl_tmp_0;
#line 21 "main.kesl"
	__KESL_INC_REF(a);
#line 21 "main.kesl"
	__KESL_DEC_REF(__kesl_tmp_0);
	/* A borrowed copy: no count is taken, because a keeps the node alive while the temporary is in
	   use. */
	__kesl_tmp_0 = a;
#line 22 "main.kesl"
	__KESL_ASSERT_NULL_PTR(__kesl_tmp_0);
#line 22 "main.kesl"
	__kesl_tmp_1.ref = __kesl_alloc(16, __kesl_ti_Node);
#line 22 "main.kesl"
	__kesl_tmp_1.ptr = (void*)(__kesl_tmp_1.ref+2);
#line 22 "main.kesl"
	__kesl__Node___Node(&__kesl_tmp_1);
#line 22 "main.kesl"
	__kesl_tmp_2 = &__kesl_tmp_0.ptr->next;
#line 22 "main.kesl"
	__kesl_tmp_3 = __kesl_tmp_1;
#line 22 "main.kesl"
	/* The new value is counted before the old one is released, so assigning a field to itself
	   cannot drop the last reference in between. */
	__KESL_INC_REF(__kesl_tmp_3);
#line 22 "main.kesl"
	__KESL_DEC_REF((*__kesl_tmp_2));
#line 22 "main.kesl"
	(*__kesl_tmp_2) = __kesl_tmp_3;
#line 22 "main.kesl"
	__KESL_DEC_REF(__kesl_tmp_1);
	__kesl_tmp_4 = 2;
#line 23 "main.kesl"
	/* The upper limit keeps the byte count within a signed 32-bit integer: 4*536870908 plus three
	   4-byte header words is 2147483644, while one more element would give 2147483648. */
	if (__kesl_tmp_4 < 0 || __kesl_tmp_4 > 536870908) __kesl_assert_failed(__kesl_tmp_4 < 0 ? "Array out of bounds" : "Out of memory", __FILE__, __LINE__);
#line 23 "main.kesl"
	__kesl_tmp_5.ref = __kesl_alloc_array(__kesl_tmp_4, 4, __kesl_ti_int_a);
#line 23 "main.kesl"
	__kesl_tmp_5.ptr = (void*)(__kesl_tmp_5.ref+3);
#line 23 "main.kesl"
	memset(__kesl_tmp_5.ptr, 0, 4*__kesl_tmp_4);
#line 23 "main.kesl"
	values = __kesl_tmp_5;
#line 23 "main.kesl"
	__KESL_INC_REF(values);
#line 23 "main.kesl"
	__KESL_DEC_REF(__kesl_tmp_5);
	__kesl_tmp_5 = values;
#line 24 "main.kesl"
	__kesl_tmp_4 = 1;
#line 24 "main.kesl"
	__KESL_ASSERT_ARRAY_INDEX(__kesl_tmp_5, __kesl_tmp_4);
#line 24 "main.kesl"
	__kesl_tmp_0 = a;
#line 24 "main.kesl"
	/* The callee releases its parameter, so the argument needs a count of its own; without it a
	   would lose its reference during the call. */
	__KESL_INC_REF(__kesl_tmp_0);
#line 24 "main.kesl"
	/* The list is a, then the second node, then null, so values[1] becomes 2. */
	__kesl_tmp_5.ptr[__kesl_tmp_4] = __kesl__count___Node(__kesl_tmp_0);
	__KESL_DEC_REF(a);
#line 25 "main.kesl"
	/* Clearing a after its release keeps the release at the function's end from giving up the same
	   reference twice. */
	a.ptr = 0;
#line 25 "main.kesl"
	a.ref = 0;
	__kesl_tmp_4 = 0;
#line 26 "main.kesl"
	__KESL_DEC_REF(values);
#line 26 "main.kesl"
	__KESL_DEC_REF(a);
#line 26 "main.kesl"
	__KESL_DEC_REF(args);
#line 26 "main.kesl"
	return __kesl_tmp_4;
#line 26 "main.kesl"
	__KESL_DEC_REF(values);
#line 26 "main.kesl"
	__KESL_DEC_REF(a);
#line 26 "main.kesl"
	__KESL_DEC_REF(args);
#line 26 "main.kesl"
}
#line 10 "main.kesl"
__kesl_int __kesl__count___Node(struct __kesl_ref_Node first)
#line 10 "main.kesl"
{
#line 10 "main.kesl"
	__kesl_int n;
#line 10 "main.kesl"
	struct __kesl_ref_Node at;
#line 10 "main.kesl"
	__kesl_int __kesl_tmp_9;
	n = 0;
	/* The cursor takes its own count, since the loop releases whatever at holds on each step while
	   first stays untouched until the end. */
	at = first;
#line 12 "main.kesl"
	__KESL_INC_REF(at);
#line 17 "main.kesl"
__kesl_label_0: ;
#line 17 "main.kesl"
	if((at.ref != 0))
#line 17 "main.kesl"
	{
#line 17 "main.kesl"
		struct __kesl_ref_Node __kesl_tmp_6;
#line 17 "main.kesl"
		struct __kesl_ref_Node* __kesl_tmp_7;
#line 17 "main.kesl"
		struct __kesl_ref_Node __kesl_tmp_8;
#line 14 "main.kesl"
		n++;
		__kesl_tmp_6 = at;
#line 15 "main.kesl"
		__KESL_ASSERT_NULL_PTR(__kesl_tmp_6);
#line 15 "main.kesl"
		__kesl_tmp_7 = &at;
#line 15 "main.kesl"
		__kesl_tmp_8 = __kesl_tmp_6.ptr->next;
#line 15 "main.kesl"
		/* Count the next node before releasing the current one: if that release destroys the
		   current node, its next field goes with it. */
		__KESL_INC_REF(__kesl_tmp_8);
#line 15 "main.kesl"
		__KESL_DEC_REF((*__kesl_tmp_7));
#line 15 "main.kesl"
		(*__kesl_tmp_7) = __kesl_tmp_8;
#line 17 "main.kesl"
		goto __kesl_label_0;
#line 17 "main.kesl"
	}
#line 17 "main.kesl"
	else
#line 17 "main.kesl"
	{
#line 17 "main.kesl"
	}
#line 17 "main.kesl"
	__kesl_tmp_9 = n;
#line 17 "main.kesl"
	__KESL_DEC_REF(at);
#line 17 "main.kesl"
	__KESL_DEC_REF(first);
#line 17 "main.kesl"
	return __kesl_tmp_9;
#line 17 "main.kesl"
	__KESL_DEC_REF(at);
#line 17 "main.kesl"
	__KESL_DEC_REF(first);
#line 17 "main.kesl"
}
#line 5 "main.kesl"
void __kesl__Node___auto(struct __kesl_ref_Node* __kesl_this)
#line 5 "main.kesl"
{
#line 5 "main.kesl"
}
#line 5 "main.kesl"
void __kesl__Node___Node(struct __kesl_ref_Node* __kesl_this)
#line 5 "main.kesl"
{
#line 5 "main.kesl"
	struct __kesl_ref_string __kesl_tmp_10;
#line 5 "main.kesl"
	/* The fields get their first values here, so nothing old is released, unlike the assignment to
	   next in main. */
	__kesl_this->ptr->next.ptr = 0;
#line 5 "main.kesl"
	__kesl_this->ptr->next.ref = 0;
#line 7 "main.kesl"
	__kesl_tmp_10.ref = __kesl_alloc_string(L"node");
#line 7 "main.kesl"
	__kesl_tmp_10.ptr = (void*)(__kesl_tmp_10.ref+2);
#line 7 "main.kesl"
	__kesl_this->ptr->name = __kesl_tmp_10;
#line 7 "main.kesl"
	__KESL_INC_REF(__kesl_this->ptr->name);
#line 7 "main.kesl"
	__KESL_DEC_REF(__kesl_tmp_10);
#line 5 "main.kesl"
}
#line 5 "main.kesl"
/* Gives up the references held in the two fields; the node's own memory is not freed here. */
void __kesl__Node___destr_Node(struct __kesl_ref_Node* __kesl_this)
#line 5 "main.kesl"
{
#line 5 "main.kesl"
	__KESL_DEC_REF(__kesl_this->ptr->next);
#line 5 "main.kesl"
	__KESL_DEC_REF(__kesl_this->ptr->name);
#line 5 "main.kesl"
}
