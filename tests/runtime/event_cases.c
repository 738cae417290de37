/* event_cases.c - post layers, send, out lists and the out call, driven the
 * way generated code drives them. Handlers print what they receive, so each
 * case's expected output is the order of deliveries and releases. */
#include <stdio.h>

#include "program.h"

/* ---- The statements of generated code, one helper each. ---- */

/* `on Msg m { ... }`: takes the current event over, or null without one. */
static struct __kesl_ref_Msg take_msg(void)
{
	struct __kesl_ref_Msg m = {0, 0};
	if (__kesl_cur_event.ref != 0 && ((int*)__kesl_cur_event.ref[1])[2] == MSG_EVENT_ID) {
		m = (*(struct __kesl_ref_Msg*)&__kesl_cur_event);
		__KESL_INC_REF(m);
		__KESL_DEC_REF((*(struct __kesl_ref_Msg*)&__kesl_cur_event));
		(*(struct __kesl_ref_Msg*)&__kesl_cur_event).ptr = 0;
		(*(struct __kesl_ref_Msg*)&__kesl_cur_event).ref = 0;
	}
	return m;
}

/* `send new Msg(value) to target;` */
static void send_msg(__kesl_int value, struct __kesl_ref_Actor* target, void (*handler)(struct __kesl_ref_Actor*))
{
	struct __kesl_ref_Msg __kesl_tmp_1 = new_msg(value);
	__kesl_add_post_layer();
	__kesl_cur_event = *(__kesl_ref_t*)&__kesl_tmp_1;
	__KESL_INC_REF(__kesl_cur_event);
	handler(target);
	__KESL_DEC_REF(__kesl_cur_event);
	__kesl_cur_event.ptr = __kesl_cur_event.ref = 0;
	__kesl_remove_post_layer();
	__KESL_DEC_REF(__kesl_tmp_1);
}

/* `post new Msg(value) to target;` */
static void post_msg(__kesl_int value, struct __kesl_ref_Actor target, void (*handler)(struct __kesl_ref_Actor*))
{
	struct __kesl_ref_Msg __kesl_tmp_1 = new_msg(value);
	__KESL_INC_REF(__kesl_tmp_1);
	__KESL_INC_REF(target);
	__kesl_post_event(*(__kesl_ref_t*)&__kesl_tmp_1, *(__kesl_ref_t*)&target, (__kesl_auto_proc_t)handler);
	__KESL_DEC_REF(__kesl_tmp_1);
}

/* The same post through the function, as code compiled without the inline
 * path of kesl_runtime.h makes it. */
static void post_msg_through_function(__kesl_int value, struct __kesl_ref_Actor target,
                                      void (*handler)(struct __kesl_ref_Actor*))
{
	struct __kesl_ref_Msg __kesl_tmp_1 = new_msg(value);
	__KESL_INC_REF(__kesl_tmp_1);
	__KESL_INC_REF(target);
	(__kesl_post_event)(*(__kesl_ref_t*)&__kesl_tmp_1, *(__kesl_ref_t*)&target, (__kesl_auto_proc_t)handler);
	__KESL_DEC_REF(__kesl_tmp_1);
}

/* `changed(value);` inside a method of owner: the out call. */
static void out_call_msg(struct __kesl_ref_Actor owner, __kesl_int value)
{
	struct __kesl_ref_Msg __kesl_tmp_1 = new_msg(value);
	__KESL_INC_REF(__kesl_tmp_1);
	__kesl_out_call(owner.ptr->__kesl_out_changed, *(__kesl_ref_t*)&__kesl_tmp_1);
	__KESL_DEC_REF(__kesl_tmp_1);
}

/* `owner.changed += subscriber;` (queued 0) or `+= post subscriber;` (1) */
static void subscribe(struct __kesl_ref_Actor owner, struct __kesl_ref_Actor subscriber,
                      void (*handler)(struct __kesl_ref_Actor*), __kesl_int queued)
{
	__KESL_INC_REF(subscriber);
	__kesl_add_out_list(&owner.ptr->__kesl_out_changed, *(__kesl_ref_t*)&subscriber,
	                    (__kesl_auto_proc_t)handler, queued);
}

/* `owner.changed -= subscriber;` */
static void unsubscribe(struct __kesl_ref_Actor owner, struct __kesl_ref_Actor subscriber)
{
	__KESL_INC_REF(subscriber);
	__kesl_remove_out_list(&owner.ptr->__kesl_out_changed, *(__kesl_ref_t*)&subscriber);
}

/* ---- Handlers. ---- */

static void report(const char* who, struct __kesl_ref_Actor* self, struct __kesl_ref_Msg m)
{
	if (m.ref != 0)
		printf("%s: Actor %d got Msg %d\n", who, self->ptr->id, m.ptr->value);
	else
		printf("%s: Actor %d got no Msg\n", who, self->ptr->id);
}

static void logger(struct __kesl_ref_Actor* __kesl_this)
{
	struct __kesl_ref_Msg m = take_msg();
	report("logger", __kesl_this, m);
	__KESL_DEC_REF(m);
}

static void second_logger(struct __kesl_ref_Actor* __kesl_this)
{
	struct __kesl_ref_Msg m = take_msg();
	report("second", __kesl_this, m);
	__KESL_DEC_REF(m);
}

/* ---- Post layers. ---- */

/* Posts D when it receives A. */
static void poster(struct __kesl_ref_Actor* __kesl_this)
{
	struct __kesl_ref_Msg m = take_msg();
	report("poster", __kesl_this, m);
	if (m.ptr->value == 1) {
		printf("poster posts Msg 4\n");
		post_msg(4, *__kesl_this, poster);
	}
	__KESL_DEC_REF(m);
}

static __kesl_int post_order(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_Actor x = new_actor(1, 0);
	__kesl_add_post_layer();
	post_msg(1, x, poster);
	post_msg(2, x, poster);
	post_msg(3, x, poster);
	printf("three posted, nothing delivered yet\n");
	__kesl_remove_post_layer();
	printf("layer closed\n");
	__KESL_DEC_REF(x);
	return 0;
}

static struct __kesl_ref_Actor second_actor;

static void post_then_return(struct __kesl_ref_Actor* __kesl_this)
{
	struct __kesl_ref_Msg m = take_msg();
	report("sender's target", __kesl_this, m);
	post_msg(2, second_actor, logger);
	printf("posted Msg 2, handler returns\n");
	__KESL_DEC_REF(m);
}

static __kesl_int post_in_send(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_Actor x = new_actor(1, 0);
	second_actor = new_actor(2, 0);
	send_msg(1, &x, post_then_return);
	printf("statement after the send\n");
	__KESL_DEC_REF(second_actor);
	__KESL_DEC_REF(x);
	return 0;
}

/* The functions behind the inline layer and post macros do the whole job by
 * themselves, for callers that do not go through kesl_runtime.h's macros:
 * an inner layer drains on its own close, the outer one after it, and a
 * layer opened again through the function is the same reused queue. */
static __kesl_int layers_through_functions(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_Actor x = new_actor(1, 0);
	for (int pass = 1; pass <= 2; ++pass) {
		printf("pass %d\n", pass);
		(__kesl_add_post_layer)();
		post_msg_through_function(10 * pass + 1, x, logger);
		(__kesl_add_post_layer)();
		post_msg(10 * pass + 2, x, logger);
		(__kesl_remove_post_layer)();
		printf("inner layer closed\n");
		(__kesl_remove_post_layer)();
		printf("outer layer closed\n");
	}
	__KESL_DEC_REF(x);
	return 0;
}

static __kesl_int post_without_layer(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_Actor x = new_actor(1, 0);
	post_msg(1, x, logger);
	printf("not reached\n");
	return 0;
}

/* While entry 1 is delivered, its handler posts into the same queue and
 * sends through nested layers deeper than any opened before; the entry's
 * target pair (the handler's __kesl_this) must stay where it is. */
enum { FLOOD = 200, DEPTH = 8 };
static int flood_received, flood_in_order = 1;

static void nested_sender(struct __kesl_ref_Actor* __kesl_this)
{
	struct __kesl_ref_Msg m = take_msg();
	if (m.ptr->value < DEPTH)
		send_msg(m.ptr->value + 1, __kesl_this, nested_sender);
	else
		printf("nested sends reached depth %d\n", m.ptr->value);
	__KESL_DEC_REF(m);
}

static void flooder(struct __kesl_ref_Actor* __kesl_this)
{
	struct __kesl_ref_Msg m = take_msg();
	if (m.ptr->value == 0) {
		for (int i = 1; i <= FLOOD; ++i)
			post_msg(i, *__kesl_this, flooder);
		struct __kesl_ref_Actor helper = new_actor(9, 0);
		send_msg(1, &helper, nested_sender);
		__KESL_DEC_REF(helper);
		printf("after posting and sending, this is still Actor %d\n", __kesl_this->ptr->id);
	} else {
		++flood_received;
		if (m.ptr->value != flood_received)
			flood_in_order = 0;
	}
	__KESL_DEC_REF(m);
}

static void silent_destr_msgs(void);
/* A layer's queue reused while it wraps around and grows: each delivery
 * posts more into the layer being drained, so the oldest entry moves round
 * the queue, and now and then a burst fills it while its entries wrap.
 * Posts carry their posting number; deliveries must come in that order.
 * The second pass reuses the layer, grown and with its start moved on. */
enum { WRAP_POSTS = 600 };
static int wrap_posted, wrap_delivered, wrap_in_order = 1;

static void wrapper(struct __kesl_ref_Actor* __kesl_this)
{
	struct __kesl_ref_Msg m = take_msg();
	if (m.ptr->value != ++wrap_delivered)
		wrap_in_order = 0;
	int more = wrap_delivered % 37 == 0 ? 25 : 1;
	for (int i = 0; i < more && wrap_posted < WRAP_POSTS; ++i)
		post_msg(++wrap_posted, *__kesl_this, wrapper);
	__KESL_DEC_REF(m);
}

static __kesl_int queue_wraps_and_grows(struct __kesl_array_string args)
{
	(void)args;
	silent_destr_msgs();
	struct __kesl_ref_Actor x = new_actor(1, 0);
	for (int pass = 1; pass <= 2; ++pass) {
		wrap_posted = wrap_delivered = 0;
		__kesl_add_post_layer();
		for (int i = 0; i < 12; ++i)
			post_msg(++wrap_posted, x, wrapper);
		__kesl_remove_post_layer();
		printf("pass %d: delivered %d of %d posts, in posting order: %d\n", pass, wrap_delivered, wrap_posted,
		       wrap_in_order);
	}
	__KESL_DEC_REF(x);
	return 0;
}


static __kesl_int drain_keeps_addresses(struct __kesl_array_string args)
{
	(void)args;
	silent_destr_msgs();
	struct __kesl_ref_Actor x = new_actor(1, 0);
	__kesl_add_post_layer();
	post_msg(0, x, flooder);
	__kesl_remove_post_layer();
	printf("delivered %d posts, in posting order: %d\n", flood_received, flood_in_order);
	__KESL_DEC_REF(x);
	return 0;
}

/* ---- Out lists. ---- */

static __kesl_int subscribe_once(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_Actor owner = new_actor(0, 0);
	struct __kesl_ref_Actor x = new_actor(1, 0);
	struct __kesl_ref_Actor y = new_actor(2, 0);
	subscribe(owner, x, logger, 0);
	subscribe(owner, x, second_logger, 1);
	subscribe(owner, y, second_logger, 0);
	printf("Actor 1 count: %d (its variable and the list)\n", *x.ref);
	out_call_msg(owner, 1);
	printf("out call returned\n");
	__KESL_DEC_REF(owner);
	printf("Actor 1 count after the list went: %d\n", *x.ref);
	__KESL_DEC_REF(x);
	__KESL_DEC_REF(y);
	return 0;
}

/* Subscribers with behaviours, for unsubscribing during a call. */
enum { JUST_LOG, DROP_SELF, DROP_SELF_THEN_NEXT, DROP_NEXT_THEN_SELF, DROP_NEXT };
static struct __kesl_ref_Actor list_owner;
static struct __kesl_ref_Actor next_subscriber;

static void subscriber(struct __kesl_ref_Actor* __kesl_this)
{
	struct __kesl_ref_Msg m = take_msg();
	report("subscriber", __kesl_this, m);
	switch (__kesl_this->ptr->behaviour) {
	case DROP_SELF:
		unsubscribe(list_owner, *__kesl_this);
		break;
	case DROP_SELF_THEN_NEXT:
		unsubscribe(list_owner, *__kesl_this);
		unsubscribe(list_owner, next_subscriber);
		break;
	case DROP_NEXT_THEN_SELF:
		unsubscribe(list_owner, next_subscriber);
		unsubscribe(list_owner, *__kesl_this);
		break;
	case DROP_NEXT:
		unsubscribe(list_owner, next_subscriber);
		break;
	}
	__KESL_DEC_REF(m);
}

/* Three subscribers 1, 2, 3; the first behaves as told, the second is the
 * one it may drop. Two out calls show who is still subscribed. */
static void run_unsubscribe_case(__kesl_int first_behaviour)
{
	list_owner = new_actor(0, 0);
	struct __kesl_ref_Actor a = new_actor(1, first_behaviour);
	next_subscriber = new_actor(2, JUST_LOG);
	struct __kesl_ref_Actor c = new_actor(3, JUST_LOG);
	subscribe(list_owner, a, subscriber, 0);
	subscribe(list_owner, next_subscriber, subscriber, 0);
	subscribe(list_owner, c, subscriber, 0);
	out_call_msg(list_owner, 1);
	out_call_msg(list_owner, 2);
	printf("counts: Actor 1 %d, Actor 2 %d, Actor 3 %d\n", *a.ref, *next_subscriber.ref, *c.ref);
	__KESL_DEC_REF(a);
	__KESL_DEC_REF(next_subscriber);
	__KESL_DEC_REF(c);
	__KESL_DEC_REF(list_owner);
}

static __kesl_int unsubscribe_self(struct __kesl_array_string args)
{
	(void)args;
	run_unsubscribe_case(DROP_SELF);
	return 0;
}

static __kesl_int unsubscribe_self_then_next(struct __kesl_array_string args)
{
	(void)args;
	run_unsubscribe_case(DROP_SELF_THEN_NEXT);
	return 0;
}

static __kesl_int unsubscribe_next_then_self(struct __kesl_array_string args)
{
	(void)args;
	run_unsubscribe_case(DROP_NEXT_THEN_SELF);
	return 0;
}

static __kesl_int unsubscribe_next(struct __kesl_array_string args)
{
	(void)args;
	run_unsubscribe_case(DROP_NEXT);
	return 0;
}

static __kesl_int unsubscribe_absent(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_Actor owner = new_actor(0, 0);
	struct __kesl_ref_Actor x = new_actor(1, 0);
	struct __kesl_ref_Actor stranger = new_actor(2, 0);
	subscribe(owner, x, logger, 0);
	unsubscribe(owner, stranger);
	printf("stranger count: %d\n", *stranger.ref);
	out_call_msg(owner, 1);
	__KESL_DEC_REF(stranger);
	__KESL_DEC_REF(x);
	__KESL_DEC_REF(owner);
	return 0;
}

static __kesl_int queued_subscription(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_Actor owner = new_actor(0, 0);
	struct __kesl_ref_Actor x = new_actor(1, 0);
	struct __kesl_ref_Actor y = new_actor(2, 0);
	subscribe(owner, x, logger, 1);
	subscribe(owner, y, second_logger, 0);
	__kesl_add_post_layer();
	out_call_msg(owner, 1);
	printf("out call returned\n");
	__kesl_remove_post_layer();
	printf("layer closed\n");
	__KESL_DEC_REF(x);
	__KESL_DEC_REF(y);
	__KESL_DEC_REF(owner);
	return 0;
}

static __kesl_int empty_out_call(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_Actor owner = new_actor(0, 0);
	struct __kesl_ref_Msg m = new_msg(1);
	__KESL_INC_REF(m);
	__kesl_out_call(owner.ptr->__kesl_out_changed, *(__kesl_ref_t*)&m);
	printf("count after the out call: %d\n", *m.ref);
	__KESL_DEC_REF(m);
	__KESL_DEC_REF(owner);
	return 0;
}

/* The owner runs with an event it does not take over (no matching `on`)
 * and publishes another one to a synchronous subscriber. */
static struct __kesl_ref_Msg offered;

static void publishes_without_taking(struct __kesl_ref_Actor* __kesl_this)
{
	printf("owner runs with Msg %d, count %d\n", ((struct Msg*)__kesl_cur_event.ptr)->value, *offered.ref);
	out_call_msg(*__kesl_this, 2);
	printf("after the out call the offered Msg has count %d, current event null: %d\n",
	       *offered.ref, __kesl_cur_event.ref == 0);
}

static __kesl_int out_call_releases_untaken_event(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_Actor owner = new_actor(0, 0);
	struct __kesl_ref_Actor x = new_actor(1, 0);
	subscribe(owner, x, logger, 0);
	offered = new_msg(1);
	__kesl_add_post_layer();
	__kesl_cur_event = *(__kesl_ref_t*)&offered;
	__KESL_INC_REF(__kesl_cur_event);
	publishes_without_taking(&owner);
	__KESL_DEC_REF(__kesl_cur_event);
	__kesl_cur_event.ptr = __kesl_cur_event.ref = 0;
	__kesl_remove_post_layer();
	printf("send done\n");
	__KESL_DEC_REF(offered);
	__KESL_DEC_REF(x);
	__KESL_DEC_REF(owner);
	return 0;
}

/* The list holds the last count of Actor 1: releasing the list (from the
 * owner's destructor) destroys it. */
static __kesl_int release_out_list(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_Actor owner = new_actor(0, 0);
	struct __kesl_ref_Actor x = new_actor(1, 0);
	struct __kesl_ref_Actor y = new_actor(2, 0);
	subscribe(owner, x, logger, 0);
	subscribe(owner, y, logger, 1);
	__KESL_DEC_REF(x);
	__KESL_DEC_REF(owner);
	printf("Actor 2 count: %d\n", *y.ref);
	__KESL_DEC_REF(y);
	return 0;
}

/* Msg destructors print; the flood case would print hundreds of lines. */
static void quiet_msg_destr(struct __kesl_ref_Msg* __kesl_this) { (void)__kesl_this; }
static void silent_destr_msgs(void) { __kesl_ti_Msg[1] = (void*)quiet_msg_destr; }

const struct test_case test_cases[] = {
	{"post_order", post_order},
	{"post_in_send", post_in_send},
	{"post_without_layer", post_without_layer},
	{"layers_through_functions", layers_through_functions},
	{"drain_keeps_addresses", drain_keeps_addresses},
	{"queue_wraps_and_grows", queue_wraps_and_grows},
	{"subscribe_once", subscribe_once},
	{"unsubscribe_self", unsubscribe_self},
	{"unsubscribe_self_then_next", unsubscribe_self_then_next},
	{"unsubscribe_next_then_self", unsubscribe_next_then_self},
	{"unsubscribe_next", unsubscribe_next},
	{"unsubscribe_absent", unsubscribe_absent},
	{"queued_subscription", queued_subscription},
	{"empty_out_call", empty_out_call},
	{"out_call_releases_untaken_event", out_call_releases_untaken_event},
	{"release_out_list", release_out_list},
	{0, 0},
};
