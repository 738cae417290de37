/*
 * Runs a small automaton demo: main creates a Demo, connects its output list back to one of its
 * own subautomata and sends it twelve Msg events, one per character of a string. Each automaton
 * function is a resumable state machine: it takes a pending Msg from __kesl_cur_event, or else may
 * print one character, store its resume state in the object and return. __kesl__Demo___auto runs
 * auto_0 and auto_1 before its own body, and the three share the done flag. The constructor must
 * run before them and the destructor, since all of these branch on the state fields.
 */
#include <kesl_runtime.h>
/* A counted reference is a pair: ref points to the block's header words, ptr to the object behind
   them. Both must be copied or cleared together. */
struct __kesl_ref_Demo {
	__kesl_int* ref;
	struct Demo* ptr;
};
struct Demo {
	/* Resume state of the main body: 0 when it is not suspended, 1 when it stopped inside its
	   printing loop. The fields ending in _0 and _1 do the same for the two subautomata, so each
	   can be suspended independently. */
	__kesl_int __kesl_relax;
	/* Holds the locals that must survive a return: a string reference in bytes 0 to 7 and the int
	   index in bytes 8 to 11, with four-byte pointers and ints. */
	__kesl_byte __kesl_stack[12];
	__kesl_int __kesl_relax_0;
	__kesl_byte __kesl_stack_0[12];
	__kesl_int __kesl_relax_1;
	__kesl_byte __kesl_stack_1[12];
	/* Receivers of outgoing messages: main registers auto_1 here and auto_0 sends through it. */
	void * __kesl_out_messages;
	/* Set when a subautomaton finishes its "Hello " loop; until then the main body does not start
	   its "world!" loop. */
	__kesl_bool done;
};
void __kesl__Demo___destr_Demo(struct __kesl_ref_Demo* __kesl_this);
extern void * __kesl_ti_Demo[];
void __kesl__Demo___Demo(struct __kesl_ref_Demo* __kesl_this);
void __kesl__Demo___auto_1(struct __kesl_ref_Demo* __kesl_this);
struct __kesl_ref_string {
	__kesl_int* ref;
	struct string* ptr;
};
/* Only the length is declared. The characters follow it, so they are reached at ref+3: two header
   words, then the length. */
struct string {
	__kesl_int length;
};
void __kesl__string___destr_string(struct __kesl_ref_string* __kesl_this);
extern void * __kesl_ti_string[];
__kesl_int __kesl__min___int___int(__kesl_int a, __kesl_int b);
struct __kesl_ref_Msg {
	__kesl_int* ref;
	struct Msg* ptr;
};
struct Msg {
	__kesl_char c;
	__kesl_int n;
};
void __kesl__Msg___destr_Msg(struct __kesl_ref_Msg* __kesl_this);
extern void * __kesl_ti_Msg[];
void __kesl__Msg___Msg___char___int(struct __kesl_ref_Msg* __kesl_this, __kesl_char c, __kesl_int n);
void __kesl__Demo___auto_0(struct __kesl_ref_Demo* __kesl_this);
void __kesl__Demo___auto(struct __kesl_ref_Demo* __kesl_this);
void __kesl__print___string(struct __kesl_ref_string x);
void __kesl__print___char(__kesl_char x);
struct __kesl_array_string {
	__kesl_int* ref;
	struct __kesl_ref_string* ptr;
};
extern void * __kesl_ti_string_a[];
/* Owns the reference passed in args, so it releases it before returning, together with its locals
   s and d. */
__kesl_int __kesl__main___string_a(struct __kesl_array_string args)
{
	struct __kesl_ref_Demo d;
	struct __kesl_ref_string s;
	struct __kesl_ref_Demo __kesl_tmp_0;
	struct __kesl_ref_string __kesl_tmp_1;
	__kesl_int __kesl_tmp_8;
	/* 53 bytes is three times 4 + 12 for the state and stack pairs, plus 4 for the list pointer
	   and 1 for done. */
	__kesl_tmp_0.ref = __kesl_alloc(53, __kesl_ti_Demo);
	__kesl_tmp_0.ptr = (void*)(__kesl_tmp_0.ref+2);
	__kesl__Demo___Demo(&__kesl_tmp_0);
	d = __kesl_tmp_0;
	/* The count rises for d before it falls for the temporary; in the other order the object could
	   reach zero while d still points to it. */
	__KESL_INC_REF(d);
	__KESL_DEC_REF(__kesl_tmp_0);
	__KESL_ASSERT_NULL_PTR(d);
	__KESL_INC_REF(d);
	/* Connects d to itself: messages sent out by auto_0 are directed to auto_1 of the same object. */
	__kesl_add_out_list(&d.ptr->__kesl_out_messages, *(__kesl_ref_t*)&d, (__kesl_auto_proc_t)__kesl__Demo___auto_1, 0);
	__kesl_tmp_1.ref = __kesl_alloc_string(L"Hello world!");
	__kesl_tmp_1.ptr = (void*)(__kesl_tmp_1.ref+2);
	s = __kesl_tmp_1;
	__KESL_INC_REF(s);
	__KESL_DEC_REF(__kesl_tmp_1);
	{
		__kesl_int i;
		i = 0;
__kesl_label_0: ;
		if((i < 12))
		{
			__kesl_int __kesl_tmp_2;
			__kesl_int __kesl_tmp_3;
			__kesl_int __kesl_tmp_4;
			__kesl_char __kesl_tmp_5;
			__kesl_int __kesl_tmp_6;
			struct __kesl_ref_Msg __kesl_tmp_7;
			/* i / 3 capped at 2 becomes the message's n: i from 0 to 2 gives 0 ("Hel"), 3 to 5
			   gives 1 ("lo "), and 6 to 11 gives 2 ("world!"). */
			__kesl_tmp_2 = (i / 3);
			__kesl_tmp_3 = 2;
			/* A plain copy without a count change is enough, because s keeps the string alive
			   throughout the loop. */
			__kesl_tmp_1 = s;
			__kesl_tmp_4 = i;
			__KESL_ASSERT_STRING_INDEX(__kesl_tmp_1, __kesl_tmp_4);
			__kesl_tmp_5 = ((__kesl_char *)(__kesl_tmp_1.ref+3))[__kesl_tmp_4];
			__kesl_tmp_6 = __kesl__min___int___int(__kesl_tmp_2, __kesl_tmp_3);
			/* 6 bytes is a two-byte character plus a four-byte int. */
			__kesl_tmp_7.ref = __kesl_alloc(6, __kesl_ti_Msg);
			__kesl_tmp_7.ptr = (void*)(__kesl_tmp_7.ref+2);
			__kesl__Msg___Msg___char___int(&__kesl_tmp_7, __kesl_tmp_5, __kesl_tmp_6);
			__KESL_ASSERT_NULL_PTR(d);
			/* The new Msg becomes the current event with a count of its own, auto_0 runs on it
			   directly, and whatever is left in the global is released and cleared. The temporary
			   keeps its count until the end, so the object outlives the handler. As auto_0 prints
			   only for n equal to 1, just the characters l, o and space have a visible effect. */
			__kesl_add_post_layer();
			__KESL_DEC_REF(__kesl_cur_event);
			__kesl_cur_event = *(__kesl_ref_t*)&__kesl_tmp_7;
			__KESL_INC_REF(__kesl_cur_event);
			__kesl__Demo___auto_0(&d);
			__KESL_DEC_REF(__kesl_cur_event);
			__kesl_cur_event.ptr = __kesl_cur_event.ref = 0;
			__kesl_remove_post_layer();
			__KESL_DEC_REF(__kesl_tmp_7);
		}
		else
		goto __kesl_label_1;
		{
			i++;
		}
		goto __kesl_label_0;
__kesl_label_1: ;
	}
	__KESL_ASSERT_NULL_PTR(d);
	__KESL_INC_REF(d);
	/* Has to come before d is released, because the list head lies inside the object. */
	__kesl_remove_out_list(&d.ptr->__kesl_out_messages, *(__kesl_ref_t*)&d);
	__kesl_tmp_8 = 0;
	__KESL_DEC_REF(s);
	__KESL_DEC_REF(d);
	__KESL_DEC_REF(args);
	return __kesl_tmp_8;
	__KESL_DEC_REF(s);
	__KESL_DEC_REF(d);
	__KESL_DEC_REF(args);
}
/* Gives both subautomata their turn, then runs its own body. Without an event, one call advances
   each of the three by at most one character. */
void __kesl__Demo___auto(struct __kesl_ref_Demo* __kesl_this)
{
	if (__kesl_cur_event.ref != 0) {
		/* A handler clears the global when it takes the event, so a copy is kept here and the
		   event is put back, with a fresh count, for the next subautomaton. */
		__kesl_ref_t __kesl_tmp_event = __kesl_cur_event;
		__kesl_add_post_layer();
		__KESL_INC_REF(__kesl_cur_event);
		__kesl__Demo___auto_0(__kesl_this);
		__KESL_DEC_REF(__kesl_cur_event);
		__kesl_cur_event.ptr = __kesl_cur_event.ref = 0;
		__kesl_remove_post_layer();
		__kesl_add_post_layer();
		__kesl_cur_event = __kesl_tmp_event;
		__KESL_INC_REF(__kesl_cur_event);
		__kesl__Demo___auto_1(__kesl_this);
		__KESL_DEC_REF(__kesl_cur_event);
		__kesl_cur_event.ptr = __kesl_cur_event.ref = 0;
		__kesl_remove_post_layer();
		/* No count is raised here: this restores the reference the global held on entry, which the
		   body below can now take itself. */
		__kesl_cur_event = __kesl_tmp_event;
	} else {
		__kesl__Demo___auto_0(__kesl_this);
		__kesl__Demo___auto_1(__kesl_this);
	}
	/* State 1 is paired with the label inside the printing loop, so that resuming there does not
	   allocate the string or reset the index again. */
	switch (__kesl_this->ptr->__kesl_relax) {
		__KESL_RELAX_CASE_DEFAULT2();
		__KESL_RELAX_CASE2(1, __kesl_label_3);
		default: __KESL_UNKNOWN_RELAX_CONTEXT(); return ;
	}
	{
		{
			struct __kesl_ref_Demo __kesl_tmp_14;
			__kesl_bool __kesl_tmp_15;
			/* Header word 1 is the type table, whose slot 2 holds 0 for Msg. The null test must
			   come first, since the header is read through ref. */
			if (__kesl_cur_event.ref != 0 && ((int*)__kesl_cur_event.ref[1])[2] == 0)
			{
				struct __kesl_ref_Msg event;
				struct __kesl_ref_Msg __kesl_tmp_9;
				__kesl_bool __kesl_tmp_10;
				/* Moves the event out of the global: the local gets its own count, the global's
				   count is dropped and the global is nulled, so the caller's later release finds
				   no event to release twice. */
				event = (*(struct __kesl_ref_Msg*)&__kesl_cur_event);
				__KESL_INC_REF(event);
				__KESL_DEC_REF((*(struct __kesl_ref_Msg*)&__kesl_cur_event));
				(*(struct __kesl_ref_Msg*)&__kesl_cur_event).ptr = 0;
				(*(struct __kesl_ref_Msg*)&__kesl_cur_event).ref = 0;
				__kesl_tmp_9 = event;
				__KESL_ASSERT_NULL_PTR(__kesl_tmp_9);
				__kesl_tmp_10 = (__kesl_tmp_9.ptr->n == 0);
				if(__kesl_tmp_10)
				{
					struct __kesl_ref_string __kesl_tmp_11;
					struct __kesl_ref_string __kesl_tmp_12;
					__kesl_char __kesl_tmp_13;
					__kesl_tmp_11.ref = __kesl_alloc_string(L" 0:");
					__kesl_tmp_11.ptr = (void*)(__kesl_tmp_11.ref+2);
					__kesl_tmp_12 = __kesl_tmp_11;
					__KESL_INC_REF(__kesl_tmp_12);
					__kesl__print___string(__kesl_tmp_12);
					__KESL_DEC_REF(__kesl_tmp_11);
					__kesl_tmp_9 = event;
					__KESL_ASSERT_NULL_PTR(__kesl_tmp_9);
					__kesl_tmp_13 = __kesl_tmp_9.ptr->c;
					__kesl__print___char(__kesl_tmp_13);
				}
				__KESL_DEC_REF(event);
				/* A taken event ends the body, whatever its n was, so the same call does not go on
				   to the printing loop. */
				goto __kesl_label_4;
				__KESL_DEC_REF(event);
			}
			else
			{
			}
			__kesl_tmp_14 = (*__kesl_this);
			__KESL_ASSERT_NULL_PTR(__kesl_tmp_14);
			__kesl_tmp_15 = __kesl_tmp_14.ptr->done;
			if(__kesl_tmp_15)
			{
				struct __kesl_ref_string __kesl_tmp_16;
				__kesl_tmp_16.ref = __kesl_alloc_string(L"world!");
				__kesl_tmp_16.ptr = (void*)(__kesl_tmp_16.ref+2);
				(*(struct __kesl_ref_string*)(__kesl_this->ptr->__kesl_stack+0)) = __kesl_tmp_16;
				__KESL_INC_REF((*(struct __kesl_ref_string*)(__kesl_this->ptr->__kesl_stack+0)));
				__KESL_DEC_REF(__kesl_tmp_16);
				(*(__kesl_int*)(__kesl_this->ptr->__kesl_stack+8)) = 0;
__kesl_label_2: ;
				/* Reloaded on each pass, because this C local does not keep its value across a
				   return and resume. */
				__kesl_tmp_16 = (*(struct __kesl_ref_string*)(__kesl_this->ptr->__kesl_stack+0));
				__KESL_ASSERT_NULL_PTR(__kesl_tmp_16);
				__kesl_tmp_15 = ((*(__kesl_int*)(__kesl_this->ptr->__kesl_stack+8)) < __kesl_tmp_16.ptr->length);
				if(__kesl_tmp_15)
				{
					__kesl_int __kesl_tmp_17;
					__kesl_char __kesl_tmp_18;
					__kesl_tmp_16 = (*(struct __kesl_ref_string*)(__kesl_this->ptr->__kesl_stack+0));
					__kesl_tmp_17 = (*(__kesl_int*)(__kesl_this->ptr->__kesl_stack+8));
					__KESL_ASSERT_STRING_INDEX(__kesl_tmp_16, __kesl_tmp_17);
					__kesl_tmp_18 = ((__kesl_char *)(__kesl_tmp_16.ref+3))[__kesl_tmp_17];
					__kesl__print___char(__kesl_tmp_18);
					(*(__kesl_int*)(__kesl_this->ptr->__kesl_stack+8))++;
					/* The index has already moved on, so the resumed loop continues with the next
					   character. For "world!" six calls print, and the seventh finds 6 < 6 false
					   and leaves the loop. */
					__kesl_this->ptr->__kesl_relax = 1;
					return ;
__kesl_label_3: ;
					goto __kesl_label_2;
				}
				else
				{
				}
				/* The stack slot owns nothing after this; the state becomes 0 below, so the
				   destructor will not release the string again. */
				__KESL_DEC_REF((*(struct __kesl_ref_string*)(__kesl_this->ptr->__kesl_stack+0)));
			}
		}
__kesl_label_4: ;
	}
	__kesl_this->ptr->__kesl_relax = 0;
}
/* Works like the main body but keeps its state in the _1 fields, reacts to messages with n equal
   to 2 and otherwise prints "Hello ". It is reached both from __kesl__Demo___auto and through the
   output list that main fills. */
void __kesl__Demo___auto_1(struct __kesl_ref_Demo* __kesl_this)
{
	switch (__kesl_this->ptr->__kesl_relax_1) {
		__KESL_RELAX_CASE_DEFAULT2_S(1);
		__KESL_RELAX_CASE2_S(1, 1, __kesl_label_6);
		default: __KESL_UNKNOWN_RELAX_CONTEXT(); return ;
	}
	{
		{
			struct __kesl_ref_Demo __kesl_tmp_24;
			__kesl_bool __kesl_tmp_25;
			if (__kesl_cur_event.ref != 0 && ((int*)__kesl_cur_event.ref[1])[2] == 0)
			{
				struct __kesl_ref_Msg event;
				struct __kesl_ref_Msg __kesl_tmp_19;
				__kesl_bool __kesl_tmp_20;
				event = (*(struct __kesl_ref_Msg*)&__kesl_cur_event);
				__KESL_INC_REF(event);
				__KESL_DEC_REF((*(struct __kesl_ref_Msg*)&__kesl_cur_event));
				(*(struct __kesl_ref_Msg*)&__kesl_cur_event).ptr = 0;
				(*(struct __kesl_ref_Msg*)&__kesl_cur_event).ref = 0;
				__kesl_tmp_19 = event;
				__KESL_ASSERT_NULL_PTR(__kesl_tmp_19);
				__kesl_tmp_20 = (__kesl_tmp_19.ptr->n == 2);
				/* A Msg with another n is still consumed; it just prints nothing. */
				if(__kesl_tmp_20)
				{
					struct __kesl_ref_string __kesl_tmp_21;
					struct __kesl_ref_string __kesl_tmp_22;
					__kesl_char __kesl_tmp_23;
					__kesl_tmp_21.ref = __kesl_alloc_string(L" 2:");
					__kesl_tmp_21.ptr = (void*)(__kesl_tmp_21.ref+2);
					__kesl_tmp_22 = __kesl_tmp_21;
					__KESL_INC_REF(__kesl_tmp_22);
					__kesl__print___string(__kesl_tmp_22);
					__KESL_DEC_REF(__kesl_tmp_21);
					__kesl_tmp_19 = event;
					__KESL_ASSERT_NULL_PTR(__kesl_tmp_19);
					__kesl_tmp_23 = __kesl_tmp_19.ptr->c;
					__kesl__print___char(__kesl_tmp_23);
				}
				__KESL_DEC_REF(event);
				goto __kesl_label_7;
				__KESL_DEC_REF(event);
			}
			else
			{
			}
			__kesl_tmp_24 = (*__kesl_this);
			__KESL_ASSERT_NULL_PTR(__kesl_tmp_24);
			__kesl_tmp_25 = (! __kesl_tmp_24.ptr->done);
			if(__kesl_tmp_25)
			{
				struct __kesl_ref_string __kesl_tmp_26;
				__kesl_tmp_26.ref = __kesl_alloc_string(L"Hello ");
				__kesl_tmp_26.ptr = (void*)(__kesl_tmp_26.ref+2);
				(*(struct __kesl_ref_string*)(__kesl_this->ptr->__kesl_stack_1+0)) = __kesl_tmp_26;
				__KESL_INC_REF((*(struct __kesl_ref_string*)(__kesl_this->ptr->__kesl_stack_1+0)));
				__KESL_DEC_REF(__kesl_tmp_26);
				(*(__kesl_int*)(__kesl_this->ptr->__kesl_stack_1+8)) = 0;
__kesl_label_5: ;
				__kesl_tmp_26 = (*(struct __kesl_ref_string*)(__kesl_this->ptr->__kesl_stack_1+0));
				__KESL_ASSERT_NULL_PTR(__kesl_tmp_26);
				__kesl_tmp_25 = ((*(__kesl_int*)(__kesl_this->ptr->__kesl_stack_1+8)) < __kesl_tmp_26.ptr->length);
				if(__kesl_tmp_25)
				{
					__kesl_int __kesl_tmp_27;
					__kesl_char __kesl_tmp_28;
					__kesl_tmp_26 = (*(struct __kesl_ref_string*)(__kesl_this->ptr->__kesl_stack_1+0));
					__kesl_tmp_27 = (*(__kesl_int*)(__kesl_this->ptr->__kesl_stack_1+8));
					__KESL_ASSERT_STRING_INDEX(__kesl_tmp_26, __kesl_tmp_27);
					__kesl_tmp_28 = ((__kesl_char *)(__kesl_tmp_26.ref+3))[__kesl_tmp_27];
					__kesl__print___char(__kesl_tmp_28);
					(*(__kesl_int*)(__kesl_this->ptr->__kesl_stack_1+8))++;
					__kesl_this->ptr->__kesl_relax_1 = 1;
					return ;
__kesl_label_6: ;
					goto __kesl_label_5;
				}
				else
				{
				}
				__kesl_tmp_24 = (*__kesl_this);
				__KESL_ASSERT_NULL_PTR(__kesl_tmp_24);
				/* Stops either subautomaton from starting "Hello " again and lets the main body
				   begin "world!". A subautomaton already suspended still finishes its text, since
				   its loop does not test done. */
				__kesl_tmp_24.ptr->done = 1;
				__KESL_DEC_REF((*(struct __kesl_ref_string*)(__kesl_this->ptr->__kesl_stack_1+0)));
			}
__kesl_label_7: ;
		}
	}
	__kesl_this->ptr->__kesl_relax_1 = 0;
}
/* Reacts to messages with n equal to 1 by printing the character and passing it on as a new
   message with n equal to 2. Its "Hello " loop matches the one in auto_1 but uses the _0 fields. */
void __kesl__Demo___auto_0(struct __kesl_ref_Demo* __kesl_this)
{
	switch (__kesl_this->ptr->__kesl_relax_0) {
		__KESL_RELAX_CASE_DEFAULT2_S(0);
		__KESL_RELAX_CASE2_S(0, 1, __kesl_label_9);
		default: __KESL_UNKNOWN_RELAX_CONTEXT(); return ;
	}
	{
		{
			struct __kesl_ref_Demo __kesl_tmp_36;
			__kesl_bool __kesl_tmp_37;
			if (__kesl_cur_event.ref != 0 && ((int*)__kesl_cur_event.ref[1])[2] == 0)
			{
				struct __kesl_ref_Msg event;
				struct __kesl_ref_Msg __kesl_tmp_29;
				__kesl_bool __kesl_tmp_30;
				event = (*(struct __kesl_ref_Msg*)&__kesl_cur_event);
				__KESL_INC_REF(event);
				__KESL_DEC_REF((*(struct __kesl_ref_Msg*)&__kesl_cur_event));
				(*(struct __kesl_ref_Msg*)&__kesl_cur_event).ptr = 0;
				(*(struct __kesl_ref_Msg*)&__kesl_cur_event).ref = 0;
				__kesl_tmp_29 = event;
				__KESL_ASSERT_NULL_PTR(__kesl_tmp_29);
				__kesl_tmp_30 = (__kesl_tmp_29.ptr->n == 1);
				if(__kesl_tmp_30)
				{
					struct __kesl_ref_string __kesl_tmp_31;
					struct __kesl_ref_string __kesl_tmp_32;
					__kesl_char __kesl_tmp_33;
					__kesl_int __kesl_tmp_34;
					struct __kesl_ref_Msg __kesl_tmp_35;
					__kesl_tmp_31.ref = __kesl_alloc_string(L" 1:");
					__kesl_tmp_31.ptr = (void*)(__kesl_tmp_31.ref+2);
					__kesl_tmp_32 = __kesl_tmp_31;
					__KESL_INC_REF(__kesl_tmp_32);
					__kesl__print___string(__kesl_tmp_32);
					__KESL_DEC_REF(__kesl_tmp_31);
					__kesl_tmp_29 = event;
					__KESL_ASSERT_NULL_PTR(__kesl_tmp_29);
					__kesl_tmp_33 = __kesl_tmp_29.ptr->c;
					__kesl__print___char(__kesl_tmp_33);
					__kesl_tmp_29 = event;
					__KESL_ASSERT_NULL_PTR(__kesl_tmp_29);
					/* Changes the object that all holders of this event share. When
					   __kesl__Demo___auto delivers the same Msg to auto_1 next, that one finds 2
					   and prints as well. */
					__kesl_tmp_29.ptr->n = 2;
					__kesl_tmp_29 = event;
					__KESL_ASSERT_NULL_PTR(__kesl_tmp_29);
					__kesl_tmp_33 = __kesl_tmp_29.ptr->c;
					__kesl_tmp_34 = 2;
					__kesl_tmp_35.ref = __kesl_alloc(6, __kesl_ti_Msg);
					__kesl_tmp_35.ptr = (void*)(__kesl_tmp_35.ref+2);
					__kesl__Msg___Msg___char___int(&__kesl_tmp_35, __kesl_tmp_33, __kesl_tmp_34);
					/* This count goes with the reference passed by value; the temporary's own
					   count is dropped after the call. */
					__KESL_INC_REF(__kesl_tmp_35);
					__kesl_out_call(__kesl_this->ptr->__kesl_out_messages, *(__kesl_ref_t*)&__kesl_tmp_35);
					__KESL_DEC_REF(__kesl_tmp_35);
				}
				__KESL_DEC_REF(event);
				goto __kesl_label_10;
				__KESL_DEC_REF(event);
			}
			else
			{
			}
			__kesl_tmp_36 = (*__kesl_this);
			__KESL_ASSERT_NULL_PTR(__kesl_tmp_36);
			__kesl_tmp_37 = (! __kesl_tmp_36.ptr->done);
			if(__kesl_tmp_37)
			{
				struct __kesl_ref_string __kesl_tmp_38;
				__kesl_tmp_38.ref = __kesl_alloc_string(L"Hello ");
				__kesl_tmp_38.ptr = (void*)(__kesl_tmp_38.ref+2);
				(*(struct __kesl_ref_string*)(__kesl_this->ptr->__kesl_stack_0+0)) = __kesl_tmp_38;
				__KESL_INC_REF((*(struct __kesl_ref_string*)(__kesl_this->ptr->__kesl_stack_0+0)));
				__KESL_DEC_REF(__kesl_tmp_38);
				(*(__kesl_int*)(__kesl_this->ptr->__kesl_stack_0+8)) = 0;
__kesl_label_8: ;
				__kesl_tmp_38 = (*(struct __kesl_ref_string*)(__kesl_this->ptr->__kesl_stack_0+0));
				__KESL_ASSERT_NULL_PTR(__kesl_tmp_38);
				__kesl_tmp_37 = ((*(__kesl_int*)(__kesl_this->ptr->__kesl_stack_0+8)) < __kesl_tmp_38.ptr->length);
				if(__kesl_tmp_37)
				{
					__kesl_int __kesl_tmp_39;
					__kesl_char __kesl_tmp_40;
					__kesl_tmp_38 = (*(struct __kesl_ref_string*)(__kesl_this->ptr->__kesl_stack_0+0));
					__kesl_tmp_39 = (*(__kesl_int*)(__kesl_this->ptr->__kesl_stack_0+8));
					__KESL_ASSERT_STRING_INDEX(__kesl_tmp_38, __kesl_tmp_39);
					__kesl_tmp_40 = ((__kesl_char *)(__kesl_tmp_38.ref+3))[__kesl_tmp_39];
					__kesl__print___char(__kesl_tmp_40);
					(*(__kesl_int*)(__kesl_this->ptr->__kesl_stack_0+8))++;
					__kesl_this->ptr->__kesl_relax_0 = 1;
					return ;
__kesl_label_9: ;
					goto __kesl_label_8;
				}
				else
				{
				}
				__kesl_tmp_36 = (*__kesl_this);
				__KESL_ASSERT_NULL_PTR(__kesl_tmp_36);
				__kesl_tmp_36.ptr->done = 1;
				__KESL_DEC_REF((*(struct __kesl_ref_string*)(__kesl_this->ptr->__kesl_stack_0+0)));
			}
__kesl_label_10: ;
		}
	}
	__kesl_this->ptr->__kesl_relax_0 = 0;
}
void __kesl__Demo___Demo(struct __kesl_ref_Demo* __kesl_this)
{
	/* The stacks are left unset, because state 0 means they hold nothing that may be read or
	   released. */
	__kesl_this->ptr->__kesl_relax = 0;
	__kesl_this->ptr->__kesl_relax_0 = 0;
	__kesl_this->ptr->__kesl_relax_1 = 0;
	__kesl_this->ptr->__kesl_out_messages = 0;
	__kesl_this->ptr->done = 0;
}
/* Releases what the object still owns: the output list, then the string of each automaton that was
   suspended when the object died. */
void __kesl__Demo___destr_Demo(struct __kesl_ref_Demo* __kesl_this)
{
	__kesl_release_out_list(&__kesl_this->ptr->__kesl_out_messages);
	/* Only state 1 has a live string in the stack; in state 0 the bytes may be stale and must not
	   be released. */
	switch (__kesl_this->ptr->__kesl_relax) {
		case 1:
			__KESL_DEC_REF((*(struct __kesl_ref_string*)(__kesl_this->ptr->__kesl_stack+0)));
			break;
		default: if (__kesl_this->ptr->__kesl_relax != 0) __KESL_UNKNOWN_RELAX_CONTEXT(); break;
	}
	switch (__kesl_this->ptr->__kesl_relax_0) {
		case 1:
			__KESL_DEC_REF((*(struct __kesl_ref_string*)(__kesl_this->ptr->__kesl_stack_0+0)));
			break;
		default: if (__kesl_this->ptr->__kesl_relax_0 != 0) __KESL_UNKNOWN_RELAX_CONTEXT(); break;
	}
	switch (__kesl_this->ptr->__kesl_relax_1) {
		case 1:
			__KESL_DEC_REF((*(struct __kesl_ref_string*)(__kesl_this->ptr->__kesl_stack_1+0)));
			break;
		default: if (__kesl_this->ptr->__kesl_relax_1 != 0) __KESL_UNKNOWN_RELAX_CONTEXT(); break;
	}
}
void __kesl__Msg___Msg___char___int(struct __kesl_ref_Msg* __kesl_this, __kesl_char c, __kesl_int n)
{
	__kesl_this->ptr->n = n;
	__kesl_this->ptr->c = c;
}
/* A character and an int hold no counted references, so there is nothing to release; the type
   table still needs the function's address. */
void __kesl__Msg___destr_Msg(struct __kesl_ref_Msg* __kesl_this)
{
}
