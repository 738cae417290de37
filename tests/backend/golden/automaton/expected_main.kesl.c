/*
 * Two resumable objects live here, a reference-counted Ticker and a plain struct Walker, each
 * moved forward by calls to its auto function. A call picks up where the last one stopped: an
 * integer in the object says where, 0 for the beginning and 1 for the stored resume point. The
 * main auto function first runs a second, separately tracked one, so one call moves both. Walker
 * keeps a string between calls, and its copy, assignment and destructor functions read the same
 * integers to learn whether there is a string to count or release.
 */
#include <kesl_runtime.h>
struct __kesl_ref_Ticker {
	__kesl_int* ref;
	struct Ticker* ptr;
};
struct Ticker {
	__kesl_int __kesl_relax;
	__kesl_int __kesl_relax_1;
	__kesl_int count;
};
void __kesl__Ticker___destr_Ticker(struct __kesl_ref_Ticker* __kesl_this);
extern void * __kesl_ti_Ticker[];
void __kesl__Ticker___auto(struct __kesl_ref_Ticker* __kesl_this);
void __kesl__Ticker___auto_1(struct __kesl_ref_Ticker* __kesl_this);
struct Walker {
	__kesl_int __kesl_relax;
	__kesl_int __kesl_relax_0;
	/* Raw storage for a string pair that must outlive a call. It holds a counted reference only
	   while __kesl_relax_0 is 1; in state 0 its contents must not be read or released. */
	__kesl_byte __kesl_stack_0[8];
	__kesl_int steps;
};
void __kesl__Walker___destr_Walker(struct Walker* __kesl_this);
void __kesl__Walker___auto(struct Walker* __kesl_this);
void __kesl__Walker___auto_0(struct Walker* __kesl_this);
struct __kesl_ref_string {
	__kesl_int* ref;
	struct string* ptr;
};
struct string {
	__kesl_int length;
};
void __kesl__string___destr_string(struct __kesl_ref_string* __kesl_this);
extern void * __kesl_ti_string[];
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
/* Runs auto_1 first, then its own endless loop, one pass per call. States 0 and 1 both lead to the
   same label, so three calls on a new Ticker leave count at 3 and the state at 1. */
void __kesl__Ticker___auto(struct __kesl_ref_Ticker* __kesl_this)
{
	/* With an event current, the nested part runs in a post layer of its own and the saved pair is
	   put back afterwards, so the code below sees the same event whatever the nested part did to
	   it. */
	if (__kesl_cur_event.ref != 0) {
		__kesl_ref_t __kesl_tmp_event = __kesl_cur_event;
		__kesl_add_post_layer();
		/* Pairs with the release after the call, which would otherwise use up the count belonging
		   to the saved copy. */
		__KESL_INC_REF(__kesl_cur_event);
		__kesl__Ticker___auto_1(__kesl_this);
		__KESL_DEC_REF(__kesl_cur_event);
		__kesl_cur_event.ptr = __kesl_cur_event.ref = 0;
		__kesl_remove_post_layer();
		__kesl_cur_event = __kesl_tmp_event;
	} else {
		__kesl__Ticker___auto_1(__kesl_this);
	}
	switch (__kesl_this->ptr->__kesl_relax) {
		__KESL_RELAX_CASE_DEFAULT2();
		__KESL_RELAX_CASE2(1, __kesl_label_0);
		default: __KESL_UNKNOWN_RELAX_CONTEXT(); return ;
	}
	{
__kesl_label_0: ;
		{
			struct __kesl_ref_Ticker __kesl_tmp_1;
			__kesl_tmp_1 = (*__kesl_this);
			__KESL_ASSERT_NULL_PTR(__kesl_tmp_1);
			__kesl_tmp_1.ptr->count++;
			__kesl_this->ptr->__kesl_relax = 1;
			return ;
		}
		goto __kesl_label_0;
	}
	__kesl_this->ptr->__kesl_relax = 0;
}
/* Alternates between two states: the first call stops at once and leaves 1, the next jumps to the
   label, falls out of the block and stores 0, and the third starts over. */
void __kesl__Ticker___auto_1(struct __kesl_ref_Ticker* __kesl_this)
{
	switch (__kesl_this->ptr->__kesl_relax_1) {
		__KESL_RELAX_CASE_DEFAULT2_S(1);
		__KESL_RELAX_CASE2_S(1, 1, __kesl_label_1);
		default: __KESL_UNKNOWN_RELAX_CONTEXT(); return ;
	}
	{
		{
			__kesl_this->ptr->__kesl_relax_1 = 1;
			return ;
__kesl_label_1: ;
		}
	}
	__kesl_this->ptr->__kesl_relax_1 = 0;
}
void __kesl__Walker___auto(struct Walker* __kesl_this)
{
	if (__kesl_cur_event.ref != 0) {
		__kesl_ref_t __kesl_tmp_event = __kesl_cur_event;
		__kesl_add_post_layer();
		__KESL_INC_REF(__kesl_cur_event);
		__kesl__Walker___auto_0(__kesl_this);
		__KESL_DEC_REF(__kesl_cur_event);
		__kesl_cur_event.ptr = __kesl_cur_event.ref = 0;
		__kesl_remove_post_layer();
		__kesl_cur_event = __kesl_tmp_event;
	} else {
		__kesl__Walker___auto_0(__kesl_this);
	}
	switch (__kesl_this->__kesl_relax) {
		__KESL_RELAX_CASE_DEFAULT();
		__KESL_RELAX_CASE(1, __kesl_label_2);
		default: __KESL_UNKNOWN_RELAX_CONTEXT(); return ;
	}
	{
		{
			__kesl_this->__kesl_relax = 1;
			return ;
__kesl_label_2: ;
		}
	}
	__kesl_this->__kesl_relax = 0;
}
/* One round takes two calls: the first stores a string and stops, the second adds one to steps and
   gives the string back. Four calls on a new Walker leave steps at 2. */
void __kesl__Walker___auto_0(struct Walker* __kesl_this)
{
	switch (__kesl_this->__kesl_relax_0) {
		__KESL_RELAX_CASE_DEFAULT_S(0);
		__KESL_RELAX_CASE_S(0, 1, __kesl_label_3);
		default: __KESL_UNKNOWN_RELAX_CONTEXT(); return ;
	}
	{
		{
			struct __kesl_ref_string __kesl_tmp_2;
			__kesl_tmp_2.ref = __kesl_alloc_string(L"x");
			__kesl_tmp_2.ptr = (void*)(__kesl_tmp_2.ref+2);
			(*(struct __kesl_ref_string*)(__kesl_this->__kesl_stack_0+0)) = __kesl_tmp_2;
			/* The slot takes its count before the temporary gives up its own, so the string
			   changes hands without being freed. */
			__KESL_INC_REF((*(struct __kesl_ref_string*)(__kesl_this->__kesl_stack_0+0)));
			__KESL_DEC_REF(__kesl_tmp_2);
			__kesl_this->__kesl_relax_0 = 1;
			return ;
__kesl_label_3: ;
			(*__kesl_this).steps++;
			/* Must come before the state returns to 0, because the destructor and the copy
			   functions ignore the slot from then on. */
			__KESL_DEC_REF((*(struct __kesl_ref_string*)(__kesl_this->__kesl_stack_0+0)));
		}
	}
	__kesl_this->__kesl_relax_0 = 0;
}
void __kesl__Ticker___Ticker(struct __kesl_ref_Ticker* __kesl_this)
{
	__kesl_this->ptr->__kesl_relax = 0;
	__kesl_this->ptr->__kesl_relax_1 = 0;
	__kesl_this->ptr->count = 0;
}
void __kesl__Ticker___destr_Ticker(struct __kesl_ref_Ticker* __kesl_this)
{
	switch (__kesl_this->ptr->__kesl_relax) {
		case 1:
			break;
		default: if (__kesl_this->ptr->__kesl_relax != 0) __KESL_UNKNOWN_RELAX_CONTEXT(); break;
	}
	switch (__kesl_this->ptr->__kesl_relax_1) {
		case 1:
			break;
		default: if (__kesl_this->ptr->__kesl_relax_1 != 0) __KESL_UNKNOWN_RELAX_CONTEXT(); break;
	}
}
/* The copy resumes at the same point as the source. The busy bit is masked off, so a copy does not
   start out marked busy. */
void __kesl__Walker___Walker___Walker_r(struct Walker* __kesl_this, struct Walker* __kesl_src)
{
	__kesl_this->steps = __kesl_src->steps;
	__kesl_this->__kesl_relax = __kesl_src->__kesl_relax & ~__KESL_RELAX_BUSY_BIT;
	switch (__kesl_this->__kesl_relax) {
		case 1:
			break;
		default: if (__kesl_this->__kesl_relax != 0) __KESL_UNKNOWN_RELAX_CONTEXT(); break;
	}
	__kesl_this->__kesl_relax_0 = __kesl_src->__kesl_relax_0 & ~__KESL_RELAX_BUSY_BIT;
	switch (__kesl_this->__kesl_relax_0) {
		case 1:
			(*(struct __kesl_ref_string*)(__kesl_this->__kesl_stack_0+0)) = (*(struct __kesl_ref_string*)(__kesl_src->__kesl_stack_0+0));
			/* Two Walkers now point at one string, so it needs a second count; each destructor in
			   state 1 releases one. */
			__KESL_INC_REF((*(struct __kesl_ref_string*)(__kesl_this->__kesl_stack_0+0)));
			break;
		default: if (__kesl_this->__kesl_relax_0 != 0) __KESL_UNKNOWN_RELAX_CONTEXT(); break;
	}
}
void __kesl__Walker___Walker(struct Walker* __kesl_this)
{
	__kesl_this->__kesl_relax = 0;
	__kesl_this->__kesl_relax_0 = 0;
	__kesl_this->steps = 0;
}
void __kesl__Walker___destr_Walker(struct Walker* __kesl_this)
{
	switch (__kesl_this->__kesl_relax) {
		case 1:
			break;
		default: if (__kesl_this->__kesl_relax != 0) __KESL_UNKNOWN_RELAX_CONTEXT(); break;
	}
	switch (__kesl_this->__kesl_relax_0) {
		case 1:
			__KESL_DEC_REF((*(struct __kesl_ref_string*)(__kesl_this->__kesl_stack_0+0)));
			break;
		default: if (__kesl_this->__kesl_relax_0 != 0) __KESL_UNKNOWN_RELAX_CONTEXT(); break;
	}
}
/* Assignment must also deal with what the target already holds. When the states differ, the slot
   is released according to the old state and filled according to the new one: going from 1 to 0
   only releases, from 0 to 1 only copies and counts. */
void __kesl__Walker___op_asgn___Walker_r(struct Walker* __kesl_this, struct Walker* __kesl_src)
{
	__kesl_this->steps = __kesl_src->steps;
	if (__kesl_this->__kesl_relax != (__kesl_src->__kesl_relax & ~__KESL_RELAX_BUSY_BIT)) {
		switch (__kesl_this->__kesl_relax) {
			case 1:
				break;
			default: if (__kesl_this->__kesl_relax != 0) __KESL_UNKNOWN_RELAX_CONTEXT(); break;
		}
		__kesl_this->__kesl_relax = __kesl_src->__kesl_relax & ~__KESL_RELAX_BUSY_BIT;
		switch (__kesl_this->__kesl_relax) {
			case 1:
				break;
			default: if (__kesl_this->__kesl_relax != 0) __KESL_UNKNOWN_RELAX_CONTEXT(); break;
		}
	} else {
		__kesl_this->__kesl_relax = __kesl_src->__kesl_relax & ~__KESL_RELAX_BUSY_BIT;
		switch (__kesl_this->__kesl_relax) {
			case 1:
				break;
			default: if (__kesl_this->__kesl_relax != 0) __KESL_UNKNOWN_RELAX_CONTEXT(); break;
		}
	}
	if (__kesl_this->__kesl_relax_0 != (__kesl_src->__kesl_relax_0 & ~__KESL_RELAX_BUSY_BIT)) {
		switch (__kesl_this->__kesl_relax_0) {
			case 1:
				__KESL_DEC_REF((*(struct __kesl_ref_string*)(__kesl_this->__kesl_stack_0+0)));
				break;
			default: if (__kesl_this->__kesl_relax_0 != 0) __KESL_UNKNOWN_RELAX_CONTEXT(); break;
		}
		__kesl_this->__kesl_relax_0 = __kesl_src->__kesl_relax_0 & ~__KESL_RELAX_BUSY_BIT;
		switch (__kesl_this->__kesl_relax_0) {
			case 1:
				(*(struct __kesl_ref_string*)(__kesl_this->__kesl_stack_0+0)) = (*(struct __kesl_ref_string*)(__kesl_src->__kesl_stack_0+0));
				__KESL_INC_REF((*(struct __kesl_ref_string*)(__kesl_this->__kesl_stack_0+0)));
				break;
			default: if (__kesl_this->__kesl_relax_0 != 0) __KESL_UNKNOWN_RELAX_CONTEXT(); break;
		}
	} else {
		__kesl_this->__kesl_relax_0 = __kesl_src->__kesl_relax_0 & ~__KESL_RELAX_BUSY_BIT;
		switch (__kesl_this->__kesl_relax_0) {
			case 1:
				/* The source is counted before the target is released. In the other order,
				   assigning a Walker to itself could free the string while it is still needed. */
				__KESL_INC_REF((*(struct __kesl_ref_string*)(__kesl_src->__kesl_stack_0+0)));
				__KESL_DEC_REF((*(struct __kesl_ref_string*)(__kesl_this->__kesl_stack_0+0)));
				(*(struct __kesl_ref_string*)(__kesl_this->__kesl_stack_0+0)) = (*(struct __kesl_ref_string*)(__kesl_src->__kesl_stack_0+0));
				break;
			default: if (__kesl_this->__kesl_relax_0 != 0) __KESL_UNKNOWN_RELAX_CONTEXT(); break;
		}
	}
}
