/* args_program.c - a program that prints the argument array its main
 * receives. Linked once as a console program and once for the window
 * subsystem, which always passes an empty array. */
#include <stdio.h>

#include "program.h"

__kesl_int __kesl__main___string_a(struct __kesl_array_string args)
{
	printf("record %s, count held by main and the entry: %d\n", (const char*)((void**)args.ref[1])[0], *args.ref);
	printf("%d arguments\n", __KESL_ARRAY_LENGTH(args));
	for (__kesl_int i = 0; i < __KESL_ARRAY_LENGTH(args); ++i) {
		struct __kesl_ref_string arg = args.ptr[i];
		printf("%d units: [", *(__kesl_int*)arg.ptr);
		__KESL_INC_REF(arg);
		__kesl__print___string(arg);
		printf("]\n");
	}
	__KESL_DEC_REF(args);
	return 0;
}
