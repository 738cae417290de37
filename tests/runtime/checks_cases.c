/* checks_cases.c - the run-time checks of generated code and the relax
 * macros of automata. Every failing case ends the program with the
 * assertion report naming the line of the check; the line directive in
 * front of each check stands for the generated file and line. */
#include <stdio.h>

#include "program.h"

/* Each case puts a reference, an index or a relax word into a known state and runs the check or
   procedure under test on it. The program's main finds the case by name in the table at the end,
   and releases the arguments itself. A check that fails ends the program there, so the statements
   after it run only if it lets the value through. The relax cases call one procedure repeatedly,
   and the word kept in the object decides where each call continues. */
static __kesl_int null_member(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_Probe p = {0, 0};
#line 101 "checks.kesl.c"
	__KESL_ASSERT_NULL_PTR(p);
	printf("not reached\n");
	return 0;
}

/* An array of 3 Probe references, all null. */
static struct __kesl_array_Probe three_element_array(void)
{
	/* The elements start three words into the block, and each takes 8 bytes. Zeroing all 24 bytes
	   makes every pair null, so no element holds a stray pointer. */
	struct __kesl_array_Probe a;
	a.ref = __kesl_alloc_array(3, 8, __kesl_ti_Probe_a);
	a.ptr = (void*)(a.ref + 3);
	memset(a.ptr, 0, 8 * 3);
	return a;
}

static __kesl_int array_index_in_range(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_array_Probe a = three_element_array();
	/* Both ends of the valid range, 0 and length - 1 = 2, must pass. */
	__kesl_int first = 0, last = 2;
	__KESL_ASSERT_ARRAY_INDEX(a, first);
	__KESL_ASSERT_ARRAY_INDEX(a, last);
	printf("indices 0 and 2 of 3 pass\n");
	__KESL_DEC_REF(a);
	return 0;
}

static __kesl_int array_index_at_length(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_array_Probe a = three_element_array();
	/* The first index past the end. Keep the directive directly in front of the check: it numbers
	   the very next line, so a line added between them would change the reported number. */
	__kesl_int i = 3;
#line 202 "checks.kesl.c"
	__KESL_ASSERT_ARRAY_INDEX(a, i);
	return 0;
}

static __kesl_int array_index_negative(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_array_Probe a = three_element_array();
	/* Needs a lower bound too: in a signed comparison -1 < 3 holds, so testing against the length
	   alone would let it pass. */
	__kesl_int i = -1;
#line 203 "checks.kesl.c"
	__KESL_ASSERT_ARRAY_INDEX(a, i);
	return 0;
}

static __kesl_int array_index_null(struct __kesl_array_string args)
{
	(void)args;
	/* A null array has no length word to read, so even index 0 must be refused. */
	struct __kesl_array_Probe a = {0, 0};
	__kesl_int i = 0;
#line 204 "checks.kesl.c"
	__KESL_ASSERT_ARRAY_INDEX(a, i);
	return 0;
}

static struct __kesl_ref_string hello(void)
{
	struct __kesl_ref_string s;
	STRING_LITERAL(s, L"Hello");
	return s;
}

static __kesl_int string_index_in_range(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_string s = hello();
	__kesl_int first = 0, last = 4;
	__KESL_ASSERT_STRING_INDEX(s, first);
	__KESL_ASSERT_STRING_INDEX(s, last);
	/* The units begin three words after ref, as array elements do; this prints H and o. */
	printf("units 0 and 4 of 5: %c %c\n", ((__kesl_char *)(s.ref+3))[first], ((__kesl_char *)(s.ref+3))[last]);
	__KESL_DEC_REF(s);
	return 0;
}

static __kesl_int string_index_at_length(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_string s = hello();
	/* Equal to the length, where a C string would keep its terminator; that position is not a unit
	   of the string. */
	__kesl_int i = 5;
#line 302 "checks.kesl.c"
	__KESL_ASSERT_STRING_INDEX(s, i);
	return 0;
}

static __kesl_int string_index_negative(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_string s = hello();
	__kesl_int i = -1;
#line 303 "checks.kesl.c"
	__KESL_ASSERT_STRING_INDEX(s, i);
	return 0;
}

static __kesl_int string_index_null(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_string s = {0, 0};
	__kesl_int i = 0;
#line 304 "checks.kesl.c"
	__KESL_ASSERT_STRING_INDEX(s, i);
	return 0;
}

/* ---- Relax macros: an automaton held by reference (the "2" forms). ----
 * Body:  print "start"; relax; print "resumed at 1"; relax; print "resumed
 * at 2"; end. Each run also shows that the busy bit is set while it runs. */
static void stepper(struct __kesl_ref_Actor* __kesl_this)
{
	{
		/* Word 0 starts the body, while 1 and 2 jump to the labels. The case macros set the busy
		   bit on entry, which the printed lines make visible. */
		switch (__kesl_this->ptr->__kesl_relax) {
			__KESL_RELAX_CASE_DEFAULT2();
			__KESL_RELAX_CASE2(1, __kesl_label_1);
			__KESL_RELAX_CASE2(2, __kesl_label_2);
			default: __KESL_UNKNOWN_RELAX_CONTEXT(); return ;
		}
		printf("start, busy %d\n", (__kesl_this->ptr->__kesl_relax & __KESL_RELAX_BUSY_BIT) != 0);
		/* Storing the bare number names the next resume point and clears the busy bit in one step.
		   It has to happen before the return, or the next call would find a busy word. */
		__kesl_this->ptr->__kesl_relax = 1;
		return ;
	__kesl_label_1:
		/* While the procedure runs, the word holds the point together with the busy bit, so the
		   bit is masked off to print 1. */
		printf("resumed at %d, busy %d\n", (__kesl_int)(__kesl_this->ptr->__kesl_relax & ~__KESL_RELAX_BUSY_BIT),
		       (__kesl_this->ptr->__kesl_relax & __KESL_RELAX_BUSY_BIT) != 0);
		__kesl_this->ptr->__kesl_relax = 2;
		return ;
	__kesl_label_2:
		printf("resumed at %d\n", (__kesl_int)(__kesl_this->ptr->__kesl_relax & ~__KESL_RELAX_BUSY_BIT));
		/* Back to 0 at the end, so a further call starts the body again. */
		__kesl_this->ptr->__kesl_relax = 0;
	}
}

static __kesl_int relax_by_reference(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_Actor a = new_actor(1, 0);
	/* The words after the runs are 1, 2, 0 and 1: the third run finishes the body and the fourth
	   starts it over. */
	for (int run = 0; run < 4; ++run) {
		stepper(&a);
		printf("word after run %d: %d\n", run + 1, a.ptr->__kesl_relax);
	}
	__KESL_DEC_REF(a);
	return 0;
}

/* ---- The forms for an automaton held by value, and the subauto forms. */
struct Walker {
	__kesl_int __kesl_relax;
	/* A separate word for the subauto, so it can pause and resume without disturbing the point of
	   the main body. */
	__kesl_int __kesl_relax_3;
	__kesl_int steps;
};

static void walker_body(struct Walker* __kesl_this)
{
	{
		switch (__kesl_this->__kesl_relax) {
			__KESL_RELAX_CASE_DEFAULT();
			__KESL_RELAX_CASE(1, __kesl_label_1);
#line 402 "checks.kesl.c"
			default: __KESL_UNKNOWN_RELAX_CONTEXT(); return ;
		}
		/* Printed raw in hexadecimal so that the busy bit shows beside the point number. */
		printf("body start, word %#x\n", (unsigned)__kesl_this->__kesl_relax);
		__kesl_this->__kesl_relax = 1;
		return ;
	__kesl_label_1:
		printf("body resumed, word %#x\n", (unsigned)__kesl_this->__kesl_relax);
		__kesl_this->__kesl_relax = 0;
	}
}

static void walker_subauto_3(struct Walker* __kesl_this)
{
	{
		switch (__kesl_this->__kesl_relax_3) {
			__KESL_RELAX_CASE_DEFAULT_S(3);
			__KESL_RELAX_CASE_S(3, 1, __kesl_label_4);
			default: __KESL_UNKNOWN_RELAX_CONTEXT(); return ;
		}
		printf("subauto start, word %#x\n", (unsigned)__kesl_this->__kesl_relax_3);
		__kesl_this->__kesl_relax_3 = 1;
		return ;
	__kesl_label_4:
		printf("subauto resumed, word %#x\n", (unsigned)__kesl_this->__kesl_relax_3);
		__kesl_this->__kesl_relax_3 = 0;
	}
}

struct __kesl_ref_Walker {
	__kesl_int* ref;
	struct Walker* ptr;
};

static void walker_subauto_3_by_reference(struct __kesl_ref_Walker* __kesl_this)
{
	switch (__kesl_this->ptr->__kesl_relax_3) {
		__KESL_RELAX_CASE_DEFAULT2_S(3);
		__KESL_RELAX_CASE2_S(3, 1, __kesl_label_5);
		default: __KESL_UNKNOWN_RELAX_CONTEXT(); return ;
	}
	printf("by reference subauto start, word %#x\n", (unsigned)__kesl_this->ptr->__kesl_relax_3);
	__kesl_this->ptr->__kesl_relax_3 = 1;
	return ;
__kesl_label_5:
	printf("by reference subauto resumed\n");
	__kesl_this->ptr->__kesl_relax_3 = 0;
}

static __kesl_int relax_by_value(struct __kesl_array_string args)
{
	(void)args;
	struct Walker w = {0, 0, 0};
	/* Each procedure is called twice: the first call stops at point 1, the second resumes there
	   and stores 0. Both words therefore print as 0. */
	walker_body(&w);
	walker_body(&w);
	walker_subauto_3(&w);
	walker_subauto_3(&w);
	printf("words after: %d %d\n", w.__kesl_relax, w.__kesl_relax_3);
	/* The walker lives on the stack without a counted block, so ref is null and the pair must not
	   be released. */
	struct __kesl_ref_Walker r = {0, &w};
	walker_subauto_3_by_reference(&r);
	walker_subauto_3_by_reference(&r);
	return 0;
}

/* A procedure that runs itself again while it is running. */
static void reentrant(struct __kesl_ref_Actor* __kesl_this)
{
	/* Only word 0 has a case here. The nested call finds the word busy, falls to the default and
	   ends the program before the outer call can clear it. */
	switch (__kesl_this->ptr->__kesl_relax) {
		__KESL_RELAX_CASE_DEFAULT2();
#line 401 "checks.kesl.c"
		default: __KESL_UNKNOWN_RELAX_CONTEXT(); return ;
	}
	printf("running\n");
	if (__kesl_this->ptr->behaviour == 0)
		reentrant(__kesl_this);
	__kesl_this->ptr->__kesl_relax = 0;
}

static __kesl_int relax_reentry(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_Actor a = new_actor(1, 0);
	reentrant(&a);
	printf("not reached\n");
	return 0;
}

/* A word holding a point the procedure does not have. */
static __kesl_int relax_unknown_point(struct __kesl_array_string args)
{
	(void)args;
	/* Point 5 matches neither the start nor point 1 of walker_body, so its default branch reports
	   it. */
	struct Walker w = {5, 0, 0};
	walker_body(&w);
	return 0;
}

/* The search in main stops at the null name, so that entry must stay last; a new case goes before
   it. */
const struct test_case test_cases[] = {
	{"null_member", null_member},
	{"array_index_in_range", array_index_in_range},
	{"array_index_at_length", array_index_at_length},
	{"array_index_negative", array_index_negative},
	{"array_index_null", array_index_null},
	{"string_index_in_range", string_index_in_range},
	{"string_index_at_length", string_index_at_length},
	{"string_index_negative", string_index_negative},
	{"string_index_null", string_index_null},
	{"relax_by_reference", relax_by_reference},
	{"relax_by_value", relax_by_value},
	{"relax_reentry", relax_reentry},
	{"relax_unknown_point", relax_unknown_point},
	{0, 0},
};
