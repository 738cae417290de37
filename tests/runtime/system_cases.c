/* system_cases.c - console services, time, random, math, and main's result
 * as the exit status. */
#include <stdio.h>
#include <time.h>

#include "program.h"

/* STRING_LITERAL expands to statements, so this wraps it into an expression that can stand as an
   argument. The caller receives the new block's single count and must pass it on or drop it. The
   text has to end with a zero unit, as no length is given. */
static struct __kesl_ref_string literal(const __kesl_char* text)
{
	struct __kesl_ref_string s;
	STRING_LITERAL(s, text);
	return s;
}

/* The print calls leave the line open and the next println closes it, so 42 and -7 come out
   together as 42-7. */
static __kesl_int print_values(struct __kesl_array_string args)
{
	(void)args;
	__kesl__print___int(42);
	__kesl__println___int(-7);
	__kesl__print___float(1.5f);
	__kesl__println___float(-0.25f);
	__kesl__print___double(2.25);
	__kesl__println___double(1e6);
	__kesl__print___char(L'A');
	__kesl__print___char(L'\u00e9');
	__kesl__print___char(L'\u20ac');
	__kesl__println___char(L'!');
	__kesl__println___string(literal(L"Gr\u00fc\u00dfe, \u4e16\u754c \U0001F600"));
	__kesl__print___string(literal(L"no line feed|"));
	__kesl__println___string(literal(L""));
	/* A null string has no block at all, unlike the empty literal above, which has a block of
	   length 0. */
	struct __kesl_ref_string none = {0, 0};
	__kesl__print___string(none);
	__kesl__println___string(none);
	/* half a surrogate pair is no character */
	__kesl__println___char(0xD83D);
	return 0;
}

/* A printed string is released by the service. */
static __kesl_int print_releases(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_string s = literal(L"kept");
	/* The extra count keeps the block alive through the first println: 1 + 1 - 1 leaves 1, so the
	   count can still be read. The second println drops that one, and s must not be used
	   afterwards. */
	__KESL_INC_REF(s);
	__kesl__println___string(s);
	printf("count after println: %d\n", *s.ref);
	__kesl__println___string(s);
	printf("second println done\n");
	return 0;
}

static __kesl_int print_long(struct __kesl_array_string args)
{
	(void)args;
	enum { DIGITS = 5000, EUROS = 2000 };
	/* Static storage starts out zeroed, so the unit after the last digit already ends the text. */
	static __kesl_char text[DIGITS + 1];
	for (int i = 0; i < DIGITS; ++i)
		text[i] = (__kesl_char)(L'0' + i % 10);
	__kesl__println___string(literal(text));
	for (int i = 0; i < EUROS; ++i)
		text[i] = 0x20AC;
	/* The second text is shorter than the first; without this zero the digits left from position
	   2000 on would follow it. */
	text[EUROS] = 0;
	__kesl__println___string(literal(text));
	return 0;
}

/* All reads draw on the same input, so their order is part of the case: three integers, then what
   remains of that line, then one more integer. */
static __kesl_int read_ints(struct __kesl_array_string args)
{
	(void)args;
	for (int i = 0; i < 3; ++i)
		printf("read_int: %d\n", __kesl__read__int());
	__kesl__print___string(literal(L"rest of the line: ["));
	__kesl__print___string(__kesl__read__line());
	printf("]\n");
	printf("read_int at the end: %d\n", __kesl__read__int());
	return 0;
}

static __kesl_int read_lines(struct __kesl_array_string args)
{
	(void)args;
	for (int i = 0; i < 6; ++i) {
		struct __kesl_ref_string line = __kesl__read__line();
		__kesl_int length = *(__kesl_int*)line.ptr;
		if (length > 80) {
			/* The units start at ref + 3, one word after the length that ptr addresses. A length
			   above 80 also keeps the index length - 1 valid. */
			printf("line of %d units, first %c, last %c\n", length, ((__kesl_char *)(line.ref+3))[0],
			       ((__kesl_char *)(line.ref+3))[length - 1]);
			/* This path never hands the line to the print service, so it has to drop the count
			   itself. */
			__KESL_DEC_REF(line);
			continue;
		}
		printf("%d units: [", length);
		__kesl__print___string(line);
		printf("]\n");
	}
	return 0;
}

static __kesl_int ref_count(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_string s = literal(L"counted");
	/* Each call uses up one count, so one is added before passing s: 1 + 1 - 1 leaves 1 for the
	   variable. */
	__KESL_INC_REF(s);
	printf("held by one variable: %d\n", __kesl__ref__count___string(s));
	struct __kesl_ref_string t = s;
	__KESL_INC_REF(t);
	/* This count pays for the argument, while the one before it belongs to t: 3 before the call, 2
	   after it. */
	__KESL_INC_REF(s);
	printf("held by two variables: %d\n", __kesl__ref__count___string(s));
	struct __kesl_ref_string none = {0, 0};
	printf("null: %d\n", __kesl__ref__count___string(none));
	__KESL_DEC_REF(t);
	/* the argument carries the last count: the block goes */
	printf("last count passed: %d\n", __kesl__ref__count___string(s));
	return 0;
}

static __kesl_int random_range(struct __kesl_array_string args)
{
	(void)args;
	enum { DRAWS = 100000 };
	int in_range = 1, above_half = 0;
	double sum = 0;
	for (int i = 0; i < DRAWS; ++i) {
		__kesl_float r = __kesl__random();
		/* The negated form also catches a NaN, which fails both comparisons. */
		if (!(r >= 0.0f && r <= 1.0f))
			in_range = 0;
		above_half += r > 0.5f;
		sum += r;
	}
	double mean = sum / DRAWS;
	printf("all in 0..1: %d\n", in_range);
	printf("mean near 0.5: %d\n", mean > 0.48 && mean < 0.52);
	/* The bounds are 48000 and 52000. For even draws the standard deviation of this count is about
	   158, so chance alone practically never crosses them. */
	printf("about half above 0.5: %d\n", above_half > DRAWS * 48 / 100 && above_half < DRAWS * 52 / 100);
	return 0;
}

static __kesl_int square_roots(struct __kesl_array_string args)
{
	(void)args;
	__kesl__println___float(__kesl__sqrt___float(2.0f));
	__kesl__println___double(__kesl__sqrt___double(2.0));
	__kesl__println___double(__kesl__sqrt___double(16.0));
	return 0;
}

static __kesl_int clocks(struct __kesl_array_string args)
{
	(void)args;
	__kesl_int ms0 = __kesl__time__ms();
	__kesl_double precise0 = __kesl__time__precise();
	struct timespec pause = {0, 30 * 1000 * 1000};
	nanosleep(&pause, 0);
	/* Both clocks are read in the same order before and after the pause, so each interval covers
	   the whole pause. */
	__kesl_int ms = __kesl__time__ms() - ms0;
	__kesl_double precise = __kesl__time__precise() - precise0;
	printf("milliseconds advanced by the pause: %d\n", ms >= 29 && ms < 1000);
	printf("precise clock advanced by the pause: %d\n", precise >= 29.0 && precise < 1000.0);
	/* One clock counts whole milliseconds and the two are not read at the same instant, hence the
	   tolerance of 2. */
	printf("clocks agree: %d\n", precise - ms > -2.0 && precise - ms < 2.0);
	printf("precise clock has sub-millisecond steps: %d\n", precise != (double)(long long)precise);
	return 0;
}

static __kesl_int debug_break(struct __kesl_array_string args)
{
	(void)args;
	printf("before the break\n");
	__kesl__debug__break();
	printf("after the break\n");
	return 0;
}

static __kesl_int main_result(struct __kesl_array_string args)
{
	(void)args;
	return 3;
}

/* There is no return of its own here, so the case relies on the assertion call to end the program. */
static __kesl_int assertion_status(struct __kesl_array_string args)
{
	(void)args;
	printf("program output\n");
	__kesl_assert_failed("custom message", "unit.kesl.c", 17);
}

/* The table is declared without a length, so the row of zeros marks its end and new cases go
   before it. */
const struct test_case test_cases[] = {
	{"print_values", print_values},
	{"print_releases", print_releases},
	{"print_long", print_long},
	{"read_ints", read_ints},
	{"read_lines", read_lines},
	{"ref_count", ref_count},
	{"random_range", random_range},
	{"square_roots", square_roots},
	{"clocks", clocks},
	{"debug_break", debug_break},
	{"main_result", main_result},
	{"assertion_status", assertion_status},
	{0, 0},
};
