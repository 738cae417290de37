/* string_cases.c - string blocks: sizes as the leak report shows them,
 * length words, terminators, and release through the string record. */
#include <stdio.h>

#include "program.h"

static void show(const char* what, struct __kesl_ref_string s)
{
	__kesl_int length = *(__kesl_int*)s.ptr;
	printf("%s: length %d, count %d, unit after the text: %d\n", what, length, *s.ref,
	       ((__kesl_char *)(s.ref+3))[length]);
}

/* Each size case leaks its one string so that the report shows its size. */
static __kesl_int hello_size(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_string s;
#line 12 "strings.kesl.c"
	STRING_LITERAL(s, L"Hello world!");
	show("Hello world!", s);
	return 0;
}

static __kesl_int empty_literal_size(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_string s;
#line 13 "strings.kesl.c"
	STRING_LITERAL(s, L"");
	show("empty literal", s);
	return 0;
}

static __kesl_int new_string_size(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_string s;
	s.ref = __kesl__string___new();
	s.ptr = (void*)(s.ref + 2);
	printf("new string: length %d, count %d, record %s\n", *(__kesl_int*)s.ptr, *s.ref,
	       (const char*)((void**)s.ref[1])[0]);
	return 0;
}

/* Code units are copied as they are, surrogate pairs included. */
static __kesl_int literal_units(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_string s;
	STRING_LITERAL(s, L"a\u00e9\u20ac\U0001F600");
	__kesl_int length = *(__kesl_int*)s.ptr;
	printf("length %d:", length);
	for (__kesl_int i = 0; i < length; ++i)
		printf(" %04x", ((__kesl_char *)(s.ref+3))[i]);
	printf("\n");
	__KESL_DEC_REF(s);
	return 0;
}

/* A literal holding zero units keeps them all: its length is given, and a
 * zero unit still follows the text. The leaked block shows the size. */
static __kesl_int literal_with_zero_units(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_string s;
#line 14 "strings.kesl.c"
	s.ref = __kesl_alloc_string_n(L"a\000b\000", 4);
	s.ptr = (void*)(s.ref + 2);
	show("a, zero, b, zero", s);
	for (__kesl_int i = 0; i < 4; ++i)
		printf(" %04x", ((__kesl_char *)(s.ref+3))[i]);
	printf("\n");
	return 0;
}

/* A string released through its record: the destructor does nothing and
 * the block is freed, so nothing is left for the leak report. */
static __kesl_int release_through_record(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_string s, t;
	STRING_LITERAL(s, L"temporary");
	t = s;
	__KESL_INC_REF(t);
	__KESL_DEC_REF(s);
	printf("after one release: count %d, text still readable: %c\n", *t.ref, ((__kesl_char *)(t.ref+3))[0]);
	__KESL_DEC_REF(t);
	printf("released\n");
	return 0;
}

const struct test_case test_cases[] = {
	{"hello_size", hello_size},
	{"empty_literal_size", empty_literal_size},
	{"new_string_size", new_string_size},
	{"literal_units", literal_units},
	{"literal_with_zero_units", literal_with_zero_units},
	{"release_through_record", release_through_record},
	{0, 0},
};
