/*
 * Passes event objects between a Hub and a Sink by queued posts, an outgoing list and a direct
 * call. Each object keeps a state number that its auto function switches on, so the function can
 * return to wait and be entered again later. The event being handled is not a parameter but sits
 * in the global __kesl_cur_event, which a sender fills before the call and a receiver empties when
 * it takes the event. Calls into the runtime are preceded by an extra count on the handles they
 * are given, and the sender then drops its own event reference.
 */
#include <kesl_runtime.h>
struct __kesl_ref_Hub {
	__kesl_int* ref;
	struct Hub* ptr;
};
struct __kesl_ref_Sink {
	__kesl_int* ref;
	struct Sink* ptr;
};
struct Hub {
	/* Position in the auto function: 0 after construction, 1 once it has run its block and
	   returned to wait. */
	__kesl_int __kesl_relax;
	void * __kesl_out_list;
	struct __kesl_ref_Sink s;
};
void __kesl__Hub___destr_Hub(struct __kesl_ref_Hub* __kesl_this);
struct Sink {
	__kesl_int __kesl_relax;
};
void __kesl__Sink___destr_Sink(struct __kesl_ref_Sink* __kesl_this);
extern void * __kesl_ti_Sink[];
extern void * __kesl_ti_Hub[];
void __kesl__Hub___auto(struct __kesl_ref_Hub* __kesl_this);
struct __kesl_ref_E1 {
	__kesl_int* ref;
	struct E1* ptr;
};
struct E1 {
	__kesl_int n;
};
void __kesl__E1___destr_E1(struct __kesl_ref_E1* __kesl_this);
extern void * __kesl_ti_E1[];
void __kesl__E1___E1___int(struct __kesl_ref_E1* __kesl_this, __kesl_int n);
void __kesl__Sink___auto(struct __kesl_ref_Sink* __kesl_this);
struct __kesl_ref_E2 {
	__kesl_int* ref;
	struct E2* ptr;
};
struct E2 {
	/* E2 carries no data; the filler member keeps the struct from being empty and matches the 4
	   bytes allocated for it. */
	__kesl_int __kesl_dummy_0;
};
void __kesl__E2___destr_E2(struct __kesl_ref_E2* __kesl_this);
extern void * __kesl_ti_E2[];
void __kesl__E2___E2(struct __kesl_ref_E2* __kesl_this);
struct __kesl_array_string {
	__kesl_int* ref;
	struct __kesl_ref_string* ptr;
};
struct __kesl_ref_string {
	__kesl_int* ref;
	struct string* ptr;
};
struct string {
	__kesl_int length;
};
void __kesl__string___destr_string(struct __kesl_ref_string* __kesl_this);
extern void * __kesl_ti_string[];
extern void * __kesl_ti_string_a[];
__kesl_int __kesl__main___string_a(struct __kesl_array_string args)
{
	__kesl_int __kesl_tmp_0;
	__kesl_tmp_0 = 0;
	__KESL_DEC_REF(args);
	return __kesl_tmp_0;
	__KESL_DEC_REF(args);
}
/* Sends an E1 holding 4 to s and an E2 to the Hub itself, then waits. State 1 is paired with the
   label at the top of the block, so being entered again repeats both posts. */
void __kesl__Hub___auto(struct __kesl_ref_Hub* __kesl_this)
{
	switch (__kesl_this->ptr->__kesl_relax) {
		__KESL_RELAX_CASE_DEFAULT2();
		__KESL_RELAX_CASE2(1, __kesl_label_0);
		default: __KESL_UNKNOWN_RELAX_CONTEXT(); return ;
	}
	{
__kesl_label_0: ;
		{
			__kesl_int __kesl_tmp_1;
			struct __kesl_ref_E1 __kesl_tmp_2;
			struct __kesl_ref_Hub __kesl_tmp_3;
			struct __kesl_ref_E2 __kesl_tmp_4;
			__kesl_tmp_1 = 4;
			__kesl_tmp_2.ref = __kesl_alloc(4, __kesl_ti_E1);
			__kesl_tmp_2.ptr = (void*)(__kesl_tmp_2.ref+2);
			__kesl__E1___E1___int(&__kesl_tmp_2, __kesl_tmp_1);
			__kesl_tmp_3 = (*__kesl_this);
			__KESL_ASSERT_NULL_PTR(__kesl_tmp_3);
			/* s starts out null, so it must have been assigned before this function runs. */
			__KESL_ASSERT_NULL_PTR(__kesl_tmp_3.ptr->s);
			/* One count for the event and one for the target go with the post, which may outlive
			   this call. The later release drops only the local event reference. */
			__KESL_INC_REF(__kesl_tmp_2);
			__KESL_INC_REF(__kesl_tmp_3.ptr->s);
			__kesl_post_event(*(__kesl_ref_t*)&__kesl_tmp_2, *(__kesl_ref_t*)&__kesl_tmp_3.ptr->s, (__kesl_auto_proc_t)__kesl__Sink___auto);
			__KESL_DEC_REF(__kesl_tmp_2);
			__kesl_tmp_4.ref = __kesl_alloc(4, __kesl_ti_E2);
			__kesl_tmp_4.ptr = (void*)(__kesl_tmp_4.ref+2);
			__kesl__E2___E2(&__kesl_tmp_4);
			__KESL_INC_REF(__kesl_tmp_4);
			__KESL_INC_REF((*__kesl_this));
			/* The target is this same Hub, with its own auto function as the handler to run. */
			__kesl_post_event(*(__kesl_ref_t*)&__kesl_tmp_4, *(__kesl_ref_t*)&(*__kesl_this), (__kesl_auto_proc_t)__kesl__Hub___auto);
			__KESL_DEC_REF(__kesl_tmp_4);
			/* The state must be stored before returning, as it is all that tells the next entry
			   where to go on. */
			__kesl_this->ptr->__kesl_relax = 1;
			return ;
		}
	}
	__kesl_this->ptr->__kesl_relax = 0;
}
/* Requires a non-null other and takes over the caller's reference to it, which is released at the
   end. */
void __kesl__Hub___go___Sink(struct __kesl_ref_Hub* __kesl_this, struct __kesl_ref_Sink other)
{
	__kesl_int __kesl_tmp_5;
	struct __kesl_ref_E1 __kesl_tmp_6;
	struct __kesl_ref_E2 __kesl_tmp_7;
	__KESL_ASSERT_NULL_PTR(other);
	/* Each list call gets a reference of its own, the removal included, so other stays usable here
	   throughout. */
	__KESL_INC_REF(other);
	__kesl_add_out_list(&__kesl_this->ptr->__kesl_out_list, *(__kesl_ref_t*)&other, (__kesl_auto_proc_t)__kesl__Sink___auto, 0);
	__KESL_ASSERT_NULL_PTR(other);
	__KESL_INC_REF(other);
	__kesl_add_out_list(&__kesl_this->ptr->__kesl_out_list, *(__kesl_ref_t*)&other, (__kesl_auto_proc_t)__kesl__Sink___auto, 1);
	__KESL_ASSERT_NULL_PTR(other);
	__KESL_INC_REF(other);
	__kesl_add_out_list(&__kesl_this->ptr->__kesl_out_list, *(__kesl_ref_t*)&other, (__kesl_auto_proc_t)__kesl__Sink___auto, 0);
	__KESL_INC_REF(other);
	__kesl_remove_out_list(&__kesl_this->ptr->__kesl_out_list, *(__kesl_ref_t*)&other);
	__kesl_tmp_5 = 3;
	__kesl_tmp_6.ref = __kesl_alloc(4, __kesl_ti_E1);
	__kesl_tmp_6.ptr = (void*)(__kesl_tmp_6.ref+2);
	__kesl__E1___E1___int(&__kesl_tmp_6, __kesl_tmp_5);
	/* The call through the list is given one reference to the E1, and the local one is dropped
	   afterwards. */
	__KESL_INC_REF(__kesl_tmp_6);
	__kesl_out_call(__kesl_this->ptr->__kesl_out_list, *(__kesl_ref_t*)&__kesl_tmp_6);
	__KESL_DEC_REF(__kesl_tmp_6);
	__kesl_tmp_7.ref = __kesl_alloc(4, __kesl_ti_E2);
	__kesl_tmp_7.ptr = (void*)(__kesl_tmp_7.ref+2);
	__kesl__E2___E2(&__kesl_tmp_7);
	__KESL_ASSERT_NULL_PTR(other);
	/* Direct delivery: open a layer, put the E2 in the global with its own count, run the Sink,
	   clear the global, then close the layer. The Sink reads the event from the global, so it has
	   to be in place before the call. */
	__kesl_add_post_layer();
	__KESL_DEC_REF(__kesl_cur_event);
	__kesl_cur_event = *(__kesl_ref_t*)&__kesl_tmp_7;
	__KESL_INC_REF(__kesl_cur_event);
	__kesl__Sink___auto(&other);
	/* If the Sink took the event, the global is already null and this release has nothing to drop. */
	__KESL_DEC_REF(__kesl_cur_event);
	/* Cleared so that no later code picks up a reference that has just been given back. */
	__kesl_cur_event.ptr = __kesl_cur_event.ref = 0;
	__kesl_remove_post_layer();
	__KESL_DEC_REF(__kesl_tmp_7);
	__KESL_DEC_REF(other);
}
void __kesl__Sink___auto(struct __kesl_ref_Sink* __kesl_this)
{
	switch (__kesl_this->ptr->__kesl_relax) {
		__KESL_RELAX_CASE_DEFAULT2();
		__KESL_RELAX_CASE2(1, __kesl_label_1);
		default: __KESL_UNKNOWN_RELAX_CONTEXT(); return ;
	}
	{
__kesl_label_1: ;
		{
			/* The second header integer points to the event's type table, whose entry at index 2
			   is compared with 0. The null test must come first, because the header is read
			   through ref. */
			if (__kesl_cur_event.ref != 0 && ((int*)__kesl_cur_event.ref[1])[2] == 0)
			{
				struct __kesl_ref_E1 event;
				event = (*(struct __kesl_ref_E1*)&__kesl_cur_event);
				/* Taking the event adds a count for the local and removes the global's, so the
				   total stays the same and ownership moves. Nulling the global marks the event as
				   taken. */
				__KESL_INC_REF(event);
				__KESL_DEC_REF((*(struct __kesl_ref_E1*)&__kesl_cur_event));
				(*(struct __kesl_ref_E1*)&__kesl_cur_event).ptr = 0;
				(*(struct __kesl_ref_E1*)&__kesl_cur_event).ref = 0;
				__kesl_add_post_layer();
				__KESL_DEC_REF(__kesl_cur_event);
				__kesl_cur_event = *(__kesl_ref_t*)&event;
				__KESL_INC_REF(__kesl_cur_event);
				__kesl__Sink___auto(&(*__kesl_this));
				__KESL_DEC_REF(__kesl_cur_event);
				__kesl_cur_event.ptr = __kesl_cur_event.ref = 0;
				__kesl_remove_post_layer();
				__KESL_DEC_REF(event);
			}
			else
			{
			}
			/* No type number is tested here, so whatever event is still present is taken and
			   released at once. */
			if (__kesl_cur_event.ref != 0)
			{
				__kesl_ref_t event;
				event = (*(__kesl_ref_t*)&__kesl_cur_event);
				__KESL_INC_REF(event);
				__KESL_DEC_REF((*(__kesl_ref_t*)&__kesl_cur_event));
				(*(__kesl_ref_t*)&__kesl_cur_event).ptr = 0;
				(*(__kesl_ref_t*)&__kesl_cur_event).ref = 0;
				__KESL_DEC_REF(event);
			}
			else
			{
			}
			__kesl_this->ptr->__kesl_relax = 1;
			return ;
		}
	}
	__kesl_this->ptr->__kesl_relax = 0;
}
/* Starts with state 0, an empty outgoing list and no Sink. */
void __kesl__Hub___Hub(struct __kesl_ref_Hub* __kesl_this)
{
	__kesl_this->ptr->__kesl_relax = 0;
	__kesl_this->ptr->__kesl_out_list = 0;
	__kesl_this->ptr->s.ptr = 0;
	__kesl_this->ptr->s.ref = 0;
}
void __kesl__Hub___destr_Hub(struct __kesl_ref_Hub* __kesl_this)
{
	__kesl_release_out_list(&__kesl_this->ptr->__kesl_out_list);
	__KESL_DEC_REF(__kesl_this->ptr->s);
	/* Only states 0 and 1 are valid. The block's locals are not alive while waiting in state 1, so
	   that case has nothing to release. */
	switch (__kesl_this->ptr->__kesl_relax) {
		case 1:
			break;
		default: if (__kesl_this->ptr->__kesl_relax != 0) __KESL_UNKNOWN_RELAX_CONTEXT(); break;
	}
}
void __kesl__Sink___Sink(struct __kesl_ref_Sink* __kesl_this)
{
	__kesl_this->ptr->__kesl_relax = 0;
}
void __kesl__Sink___destr_Sink(struct __kesl_ref_Sink* __kesl_this)
{
	switch (__kesl_this->ptr->__kesl_relax) {
		case 1:
			break;
		default: if (__kesl_this->ptr->__kesl_relax != 0) __KESL_UNKNOWN_RELAX_CONTEXT(); break;
	}
}
void __kesl__E2___E2(struct __kesl_ref_E2* __kesl_this)
{
}
void __kesl__E2___destr_E2(struct __kesl_ref_E2* __kesl_this)
{
}
void __kesl__E1___E1___int(struct __kesl_ref_E1* __kesl_this, __kesl_int n)
{
	__kesl_this->ptr->n = n;
}
void __kesl__E1___destr_E1(struct __kesl_ref_E1* __kesl_this)
{
}
