/* case_main.c - the main function of the case programs: runs the case named
 * by the first program argument and returns its result. */
#include <stdio.h>
#include <string.h>

#include "program.h"

/* The case name is plain ASCII; anything else names no case. */
static int names_case(struct __kesl_ref_string s, const char* name)
{
	__kesl_int length = *(__kesl_int*)s.ptr;
	const __kesl_char* units = (const __kesl_char*)(s.ref + 3);
	if (length != (__kesl_int)strlen(name))
		return 0;
	for (__kesl_int i = 0; i < length; ++i) {
		if (units[i] != (unsigned char)name[i])
			return 0;
	}
	return 1;
}

__kesl_int __kesl__main___string_a(struct __kesl_array_string args)
{
	__kesl_int result = 99;
	const struct test_case* c = test_cases;
	if (args.ref[2] > 0) {
		while (c->name != 0 && !names_case(args.ptr[0], c->name))
			++c;
	}
	if (args.ref[2] > 0 && c->name != 0)
		result = c->run(args);
	else
		printf("no such case\n");
	__KESL_DEC_REF(args);
	return result;
}
