/* failure_cases.c - how a program ends on a fault: the report's Info names
 * the cause, the output printed before survives, and standard error names
 * the delivery that was running.
 *
 * The divide errors are raised by single instructions in each operand form
 * (register, memory through a base and an index, 8 and 16 bits), since the
 * report tells a zero divisor from an overflowing quotient by the operand. */
#include <limits.h>
#include <stdio.h>

#include "program.h"

/* Every case prints this first; it must reach the output file. */
static void announce(void)
{
	printf("printed before the fault\n");
}

static __kesl_int divide_register_by_zero(struct __kesl_array_string args)
{
	(void)args;
	announce();
	int quotient, dividend = 7, divisor = 0;
	__asm__ volatile("cltd\n\tidivl %%ecx" : "=a"(quotient) : "a"(dividend), "c"(divisor) : "edx");
	return quotient;
}

static __kesl_int divide_register_overflow(struct __kesl_array_string args)
{
	(void)args;
	announce();
	int quotient, dividend = INT_MIN, divisor = -1;
	__asm__ volatile("cltd\n\tidivl %%ecx" : "=a"(quotient) : "a"(dividend), "c"(divisor) : "edx");
	return quotient;
}

/* idivl 4(%ebx,%esi,4): base, scaled index and displacement. */
static __kesl_int divide_indexed_memory_overflow(struct __kesl_array_string args)
{
	(void)args;
	announce();
	static int table[4] = {5, 9, -1, 3};
	int quotient, dividend = INT_MIN, index = 1;
	__asm__ volatile("cltd\n\tidivl 4(%%ebx,%%esi,4)"
	                 : "=a"(quotient) : "a"(dividend), "b"(table), "S"(index) : "edx", "memory");
	return quotient;
}

static __kesl_int divide_indexed_memory_by_zero(struct __kesl_array_string args)
{
	(void)args;
	announce();
	static int table[4] = {5, -1, 0, 3};
	int quotient, dividend = INT_MIN, index = 1;
	__asm__ volatile("cltd\n\tidivl 4(%%ebx,%%esi,4)"
	                 : "=a"(quotient) : "a"(dividend), "b"(table), "S"(index) : "edx", "memory");
	return quotient;
}

/* divb %cl: the divisor is the low byte of ecx, whose other bytes are not zero. */
static __kesl_int divide_byte_by_zero(struct __kesl_array_string args)
{
	(void)args;
	announce();
	int result, dividend = 100, divisor = 0x1200;
	__asm__ volatile("divb %%cl" : "=a"(result) : "a"(dividend), "c"(divisor));
	return result;
}

/* idivw %cx: -32768 / -1 does not fit 16 bits. */
static __kesl_int divide_word_overflow(struct __kesl_array_string args)
{
	(void)args;
	announce();
	int result, dividend = 0x8000, divisor = 0xFFFF;
	__asm__ volatile("movw $0xFFFF, %%dx\n\tidivw %%cx" : "=a"(result) : "a"(dividend), "c"(divisor) : "edx");
	return result;
}

/* A 64-bit division goes through libgcc, which divides by the zero itself. */
static __kesl_int divide_long_by_zero(struct __kesl_array_string args)
{
	announce();
	volatile __kesl_long zero = args.ref[2] - 1;
	return (__kesl_int)(1234567890123LL / zero);
}

/* What gcc plants for a division by a constant zero. */
static __kesl_int planted_trap(struct __kesl_array_string args)
{
	(void)args;
	announce();
	__asm__ volatile("ud2");
	return 0;
}

static __kesl_int other_illegal_instruction(struct __kesl_array_string args)
{
	(void)args;
	announce();
	__asm__ volatile(".byte 0x0f, 0xff, 0xc0"); /* ud0 %eax, %eax */
	return 0;
}

static __kesl_int null_write(struct __kesl_array_string args)
{
	announce();
	volatile int* volatile nowhere = 0;
	*nowhere = (int)args.ref[2];
	return 0;
}

__attribute__((noinline)) static int descend(volatile int n)
{
	volatile char frame[256];
	frame[0] = (char)n;
	return n == 0 ? 0 : descend(n - 1) + frame[0];
}

static __kesl_int stack_overflow(struct __kesl_array_string args)
{
	(void)args;
	announce();
	return descend(100000000);
}

/* ---- Failures inside deliveries. ---- */

static void failing_handler(struct __kesl_ref_Actor* self)
{
	(void)self;
	__kesl_assert_failed("Dereferencing null pointer", "failure_cases.c", 1);
}

/* `send new Msg(2) to self;` from inside a drained post, then a fault. */
static void sending_handler(struct __kesl_ref_Actor* self)
{
	struct __kesl_ref_Msg m = new_msg(2);
	__kesl_add_post_layer();
	__KESL_DEC_REF(__kesl_cur_event);
	__kesl_cur_event = *(__kesl_ref_t*)&m;
	__KESL_INC_REF(__kesl_cur_event);
	failing_handler(self);
}

static void post_to(void (*handler)(struct __kesl_ref_Actor*))
{
	struct __kesl_ref_Actor target = new_actor(1, 0);
	struct __kesl_ref_Msg m = new_msg(1);
	__kesl_add_post_layer();
	__kesl_post_event(*(__kesl_ref_t*)&m, *(__kesl_ref_t*)&target, (__kesl_auto_proc_t)handler);
	__kesl_remove_post_layer();
}

static __kesl_int failure_in_post(struct __kesl_array_string args)
{
	(void)args;
	post_to(failing_handler);
	return 0;
}

static __kesl_int failure_in_send_inside_post(struct __kesl_array_string args)
{
	(void)args;
	post_to(sending_handler);
	return 0;
}

static __kesl_int failure_in_out_call(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_Actor owner = new_actor(0, 0);
	struct __kesl_ref_Actor subscriber = new_actor(1, 0);
	__kesl_add_out_list(&owner.ptr->__kesl_out_changed, *(__kesl_ref_t*)&subscriber,
	                    (__kesl_auto_proc_t)failing_handler, 0);
	struct __kesl_ref_Msg m = new_msg(3);
	__kesl_out_call(owner.ptr->__kesl_out_changed, *(__kesl_ref_t*)&m);
	return 0;
}

const struct test_case test_cases[] = {
	{"divide_register_by_zero", divide_register_by_zero},
	{"divide_register_overflow", divide_register_overflow},
	{"divide_indexed_memory_overflow", divide_indexed_memory_overflow},
	{"divide_indexed_memory_by_zero", divide_indexed_memory_by_zero},
	{"divide_byte_by_zero", divide_byte_by_zero},
	{"divide_word_overflow", divide_word_overflow},
	{"divide_long_by_zero", divide_long_by_zero},
	{"planted_trap", planted_trap},
	{"other_illegal_instruction", other_illegal_instruction},
	{"null_write", null_write},
	{"stack_overflow", stack_overflow},
	{"failure_in_post", failure_in_post},
	{"failure_in_send_inside_post", failure_in_send_inside_post},
	{"failure_in_out_call", failure_in_out_call},
	{0, 0},
};
