/*
 * Provides the numeric helpers and the multi-value print functions that are built on simpler ones.
 * The three-value max functions call the two-value ones, and the print and println variants print
 * one value and a space, then pass the rest to a variant with fewer arguments. Parameter types are
 * part of each C name, which keeps overloads apart. A function that receives a string reference
 * owns it, so callers raise the count before passing one they also keep.
 */
#include <kesl_runtime.h>
__kesl_double __kesl__max___double___double(__kesl_double a, __kesl_double b);
__kesl_float __kesl__max___float___float(__kesl_float a, __kesl_float b);
__kesl_int __kesl__max___int___int(__kesl_int a, __kesl_int b);
void __kesl__print___float(__kesl_float x);
struct __kesl_ref_string {
	__kesl_int* ref;
	struct string* ptr;
};
struct string {
	__kesl_int length;
};
void __kesl__string___destr_string(struct __kesl_ref_string* __kesl_this);
extern void * __kesl_ti_string[];
void __kesl__print___string(struct __kesl_ref_string x);
void __kesl__print___float___float(__kesl_float x, __kesl_float y);
void __kesl__println___float___float(__kesl_float x, __kesl_float y);
void __kesl__println___float(__kesl_float x);
void __kesl__debug__break();
__kesl_double __kesl__sqrt___double(__kesl_double x);
__kesl_float __kesl__sqrt___float(__kesl_float x);
__kesl_float __kesl__random();
__kesl_double __kesl__time__precise();
__kesl_int __kesl__time__ms();
__kesl_int __kesl__ref__count___string(struct __kesl_ref_string x);
void __kesl__println___string(struct __kesl_ref_string x);
void __kesl__println___char(__kesl_char x);
void __kesl__print___char(__kesl_char x);
void __kesl__println___double(__kesl_double x);
void __kesl__print___double(__kesl_double x);
void __kesl__println___int(__kesl_int x);
void __kesl__print___int(__kesl_int x);
struct __kesl_ref_string __kesl__read__line();
__kesl_int __kesl__read__int();
/* Keeps a positive value and negates the rest, so -2.5 gives 2.5. */
__kesl_double __kesl__abs___double(__kesl_double a)
{
	__kesl_double __kesl_tmp_0;
	__kesl_double __kesl_tmp_1;
	if ((a > 0.0)) {
		__kesl_tmp_0 = a;
	} else {
		__kesl_tmp_0 = (- a);
	}
	__kesl_tmp_1 = __kesl_tmp_0;
	return __kesl_tmp_1;
}
/* Same selection as the double version, with a float constant so that the comparison stays in
   float. */
__kesl_float __kesl__abs___float(__kesl_float a)
{
	__kesl_float __kesl_tmp_2;
	__kesl_float __kesl_tmp_3;
	if ((a > 0.0f)) {
		__kesl_tmp_2 = a;
	} else {
		__kesl_tmp_2 = (- a);
	}
	__kesl_tmp_3 = __kesl_tmp_2;
	return __kesl_tmp_3;
}
/* Tests the other way round from the floating-point versions: -3 is negated to 3, 0 stays 0 and 7
   is returned as it is. */
__kesl_int __kesl__abs___int(__kesl_int a)
{
	__kesl_int __kesl_tmp_4;
	__kesl_int __kesl_tmp_5;
	if ((a <= 0)) {
		__kesl_tmp_4 = (- a);
	} else {
		__kesl_tmp_4 = a;
	}
	__kesl_tmp_5 = __kesl_tmp_4;
	return __kesl_tmp_5;
}
/* Computes max(a, max(b, c)), so the rules of the two-value version for equal and NaN operands
   apply at both steps. */
__kesl_double __kesl__max___double___double___double(__kesl_double a, __kesl_double b, __kesl_double c)
{
	__kesl_double __kesl_tmp_6;
	__kesl_double __kesl_tmp_7;
	__kesl_double __kesl_tmp_8;
	__kesl_double __kesl_tmp_9;
	__kesl_double __kesl_tmp_10;
	__kesl_tmp_6 = b;
	__kesl_tmp_7 = c;
	__kesl_tmp_8 = a;
	__kesl_tmp_9 = __kesl__max___double___double(__kesl_tmp_6, __kesl_tmp_7);
	__kesl_tmp_10 = __kesl__max___double___double(__kesl_tmp_8, __kesl_tmp_9);
	return __kesl_tmp_10;
}
/* Nests the two-value float version in the same order, with b and c compared first. */
__kesl_float __kesl__max___float___float___float(__kesl_float a, __kesl_float b, __kesl_float c)
{
	__kesl_float __kesl_tmp_11;
	__kesl_float __kesl_tmp_12;
	__kesl_float __kesl_tmp_13;
	__kesl_float __kesl_tmp_14;
	__kesl_float __kesl_tmp_15;
	__kesl_tmp_11 = b;
	__kesl_tmp_12 = c;
	__kesl_tmp_13 = a;
	__kesl_tmp_14 = __kesl__max___float___float(__kesl_tmp_11, __kesl_tmp_12);
	__kesl_tmp_15 = __kesl__max___float___float(__kesl_tmp_13, __kesl_tmp_14);
	return __kesl_tmp_15;
}
/* For 1, 5, 3 the inner call gives max(5, 3) = 5 and the outer one max(1, 5) = 5. */
__kesl_int __kesl__max___int___int___int(__kesl_int a, __kesl_int b, __kesl_int c)
{
	__kesl_int __kesl_tmp_16;
	__kesl_int __kesl_tmp_17;
	__kesl_int __kesl_tmp_18;
	__kesl_int __kesl_tmp_19;
	__kesl_int __kesl_tmp_20;
	__kesl_tmp_16 = b;
	__kesl_tmp_17 = c;
	__kesl_tmp_18 = a;
	__kesl_tmp_19 = __kesl__max___int___int(__kesl_tmp_16, __kesl_tmp_17);
	__kesl_tmp_20 = __kesl__max___int___int(__kesl_tmp_18, __kesl_tmp_19);
	return __kesl_tmp_20;
}
/* Returns b only if a < b holds. Equal operands give a, and so does a NaN on either side, because
   the comparison is then false. */
__kesl_double __kesl__max___double___double(__kesl_double a, __kesl_double b)
{
	__kesl_double __kesl_tmp_21;
	__kesl_double __kesl_tmp_22;
	if ((a < b)) {
		__kesl_tmp_21 = b;
	} else {
		__kesl_tmp_21 = a;
	}
	__kesl_tmp_22 = __kesl_tmp_21;
	return __kesl_tmp_22;
}
/* Follows the double version, including a as the result when the comparison is false. */
__kesl_float __kesl__max___float___float(__kesl_float a, __kesl_float b)
{
	__kesl_float __kesl_tmp_23;
	__kesl_float __kesl_tmp_24;
	if ((a < b)) {
		__kesl_tmp_23 = b;
	} else {
		__kesl_tmp_23 = a;
	}
	__kesl_tmp_24 = __kesl_tmp_23;
	return __kesl_tmp_24;
}
/* For 4 and 9 the test holds and b, 9, is returned; for 9 and 4 it fails and a is returned. */
__kesl_int __kesl__max___int___int(__kesl_int a, __kesl_int b)
{
	__kesl_int __kesl_tmp_25;
	__kesl_int __kesl_tmp_26;
	if ((a < b)) {
		__kesl_tmp_25 = b;
	} else {
		__kesl_tmp_25 = a;
	}
	__kesl_tmp_26 = __kesl_tmp_25;
	return __kesl_tmp_26;
}
/* Returns a only if a < b holds. Equal operands or a NaN on either side give b, whereas the max
   functions give a. */
__kesl_double __kesl__min___double___double(__kesl_double a, __kesl_double b)
{
	__kesl_double __kesl_tmp_27;
	__kesl_double __kesl_tmp_28;
	if ((a < b)) {
		__kesl_tmp_27 = a;
	} else {
		__kesl_tmp_27 = b;
	}
	__kesl_tmp_28 = __kesl_tmp_27;
	return __kesl_tmp_28;
}
/* Follows the double version, including b as the result when the comparison is false. */
__kesl_float __kesl__min___float___float(__kesl_float a, __kesl_float b)
{
	__kesl_float __kesl_tmp_29;
	__kesl_float __kesl_tmp_30;
	if ((a < b)) {
		__kesl_tmp_29 = a;
	} else {
		__kesl_tmp_29 = b;
	}
	__kesl_tmp_30 = __kesl_tmp_29;
	return __kesl_tmp_30;
}
/* The demo's main uses this to cap i / 3 at 2: for i = 11 it compares 3 with 2 and gets 2. */
__kesl_int __kesl__min___int___int(__kesl_int a, __kesl_int b)
{
	__kesl_int __kesl_tmp_31;
	__kesl_int __kesl_tmp_32;
	if ((a < b)) {
		__kesl_tmp_31 = a;
	} else {
		__kesl_tmp_31 = b;
	}
	__kesl_tmp_32 = __kesl_tmp_31;
	return __kesl_tmp_32;
}
/* Prints x and a space itself and leaves y and z to the two-value version, which adds the second
   space. For 1, 2, 3 the separators fall between the values, with none at the end. */
void __kesl__print___float___float___float(__kesl_float x, __kesl_float y, __kesl_float z)
{
	__kesl_float __kesl_tmp_33;
	struct __kesl_ref_string __kesl_tmp_34;
	struct __kesl_ref_string __kesl_tmp_35;
	__kesl_float __kesl_tmp_36;
	__kesl_tmp_33 = x;
	__kesl__print___float(__kesl_tmp_33);
	__kesl_tmp_34.ref = __kesl_alloc_string(L" ");
	__kesl_tmp_34.ptr = (void*)(__kesl_tmp_34.ref+2);
	/* The new string has one count for the temporary. A second is raised for the argument, which
	   the callee releases, and the temporary's own is dropped after the call. */
	__kesl_tmp_35 = __kesl_tmp_34;
	__KESL_INC_REF(__kesl_tmp_35);
	__kesl__print___string(__kesl_tmp_35);
	__KESL_DEC_REF(__kesl_tmp_34);
	__kesl_tmp_33 = y;
	__kesl_tmp_36 = z;
	__kesl__print___float___float(__kesl_tmp_33, __kesl_tmp_36);
}
/* Ends the chain of print calls: x, a space, then y through the one-value version. */
void __kesl__print___float___float(__kesl_float x, __kesl_float y)
{
	__kesl_float __kesl_tmp_37;
	struct __kesl_ref_string __kesl_tmp_38;
	struct __kesl_ref_string __kesl_tmp_39;
	__kesl_tmp_37 = x;
	__kesl__print___float(__kesl_tmp_37);
	__kesl_tmp_38.ref = __kesl_alloc_string(L" ");
	__kesl_tmp_38.ptr = (void*)(__kesl_tmp_38.ref+2);
	__kesl_tmp_39 = __kesl_tmp_38;
	__KESL_INC_REF(__kesl_tmp_39);
	__kesl__print___string(__kesl_tmp_39);
	__KESL_DEC_REF(__kesl_tmp_38);
	__kesl_tmp_37 = y;
	__kesl__print___float(__kesl_tmp_37);
}
/* Uses print for x, so the line is not ended early, and hands y and z to the two-value println. */
void __kesl__println___float___float___float(__kesl_float x, __kesl_float y, __kesl_float z)
{
	__kesl_float __kesl_tmp_40;
	struct __kesl_ref_string __kesl_tmp_41;
	struct __kesl_ref_string __kesl_tmp_42;
	__kesl_float __kesl_tmp_43;
	__kesl_tmp_40 = x;
	__kesl__print___float(__kesl_tmp_40);
	__kesl_tmp_41.ref = __kesl_alloc_string(L" ");
	__kesl_tmp_41.ptr = (void*)(__kesl_tmp_41.ref+2);
	__kesl_tmp_42 = __kesl_tmp_41;
	__KESL_INC_REF(__kesl_tmp_42);
	__kesl__print___string(__kesl_tmp_42);
	__KESL_DEC_REF(__kesl_tmp_41);
	__kesl_tmp_40 = y;
	__kesl_tmp_43 = z;
	__kesl__println___float___float(__kesl_tmp_40, __kesl_tmp_43);
}
/* Only the last value goes through println; the first value and the space use print. */
void __kesl__println___float___float(__kesl_float x, __kesl_float y)
{
	__kesl_float __kesl_tmp_44;
	struct __kesl_ref_string __kesl_tmp_45;
	struct __kesl_ref_string __kesl_tmp_46;
	__kesl_tmp_44 = x;
	__kesl__print___float(__kesl_tmp_44);
	__kesl_tmp_45.ref = __kesl_alloc_string(L" ");
	__kesl_tmp_45.ptr = (void*)(__kesl_tmp_45.ref+2);
	__kesl_tmp_46 = __kesl_tmp_45;
	__KESL_INC_REF(__kesl_tmp_46);
	__kesl__print___string(__kesl_tmp_46);
	__KESL_DEC_REF(__kesl_tmp_45);
	__kesl_tmp_44 = y;
	__kesl__println___float(__kesl_tmp_44);
}
/* Prints label directly before x with no space between them, then separates the three values with
   single spaces. Takes over the caller's reference to label and releases it at the end. */
void __kesl__println___string___float___float___float(struct __kesl_ref_string label, __kesl_float x, __kesl_float y, __kesl_float z)
{
	struct __kesl_ref_string __kesl_tmp_47;
	__kesl_float __kesl_tmp_48;
	struct __kesl_ref_string __kesl_tmp_49;
	__kesl_tmp_47 = label;
	/* print consumes one count, so one is added here to keep label valid until its own release
	   below. */
	__KESL_INC_REF(__kesl_tmp_47);
	__kesl__print___string(__kesl_tmp_47);
	__kesl_tmp_48 = x;
	__kesl__print___float(__kesl_tmp_48);
	/* The temporary can be overwritten without a release, because the count raised for it above
	   went to print. */
	__kesl_tmp_47.ref = __kesl_alloc_string(L" ");
	__kesl_tmp_47.ptr = (void*)(__kesl_tmp_47.ref+2);
	__kesl_tmp_49 = __kesl_tmp_47;
	__KESL_INC_REF(__kesl_tmp_49);
	__kesl__print___string(__kesl_tmp_49);
	__KESL_DEC_REF(__kesl_tmp_47);
	__kesl_tmp_48 = y;
	__kesl__print___float(__kesl_tmp_48);
	/* Reused for a second separator; the first one was already released through this temporary. */
	__kesl_tmp_47.ref = __kesl_alloc_string(L" ");
	__kesl_tmp_47.ptr = (void*)(__kesl_tmp_47.ref+2);
	__kesl_tmp_49 = __kesl_tmp_47;
	__KESL_INC_REF(__kesl_tmp_49);
	__kesl__print___string(__kesl_tmp_49);
	__KESL_DEC_REF(__kesl_tmp_47);
	__kesl_tmp_48 = z;
	__kesl__println___float(__kesl_tmp_48);
	__KESL_DEC_REF(label);
}
/* Same ownership of label as in the three-value version, with one separator between x and y. */
void __kesl__println___string___float___float(struct __kesl_ref_string label, __kesl_float x, __kesl_float y)
{
	struct __kesl_ref_string __kesl_tmp_50;
	__kesl_float __kesl_tmp_51;
	struct __kesl_ref_string __kesl_tmp_52;
	__kesl_tmp_50 = label;
	__KESL_INC_REF(__kesl_tmp_50);
	__kesl__print___string(__kesl_tmp_50);
	__kesl_tmp_51 = x;
	__kesl__print___float(__kesl_tmp_51);
	__kesl_tmp_50.ref = __kesl_alloc_string(L" ");
	__kesl_tmp_50.ptr = (void*)(__kesl_tmp_50.ref+2);
	__kesl_tmp_52 = __kesl_tmp_50;
	__KESL_INC_REF(__kesl_tmp_52);
	__kesl__print___string(__kesl_tmp_52);
	__KESL_DEC_REF(__kesl_tmp_50);
	__kesl_tmp_51 = y;
	__kesl__println___float(__kesl_tmp_51);
	__KESL_DEC_REF(label);
}
/* No separator is needed: label is printed directly before x, and println handles x as the last
   value. */
void __kesl__println___string___float(struct __kesl_ref_string label, __kesl_float x)
{
	struct __kesl_ref_string __kesl_tmp_53;
	__kesl_float __kesl_tmp_54;
	__kesl_tmp_53 = label;
	__KESL_INC_REF(__kesl_tmp_53);
	__kesl__print___string(__kesl_tmp_53);
	__kesl_tmp_54 = x;
	__kesl__println___float(__kesl_tmp_54);
	/* Drops the reference received from the caller; the one given to print was a separate count. */
	__KESL_DEC_REF(label);
}
