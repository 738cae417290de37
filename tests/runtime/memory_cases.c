/* memory_cases.c - reference counting, destructors, array destruction, the
 * tracked allocator and its leak report. */
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include "program.h"

static __kesl_int refcount(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_Probe none = {0, 0};
	__KESL_INC_REF(none);
	__KESL_DEC_REF(none);
	printf("null pair untouched: %d\n", none.ref == 0 && none.ptr == 0);

	struct __kesl_ref_Probe p = new_probe(1);
	printf("after alloc: %d\n", *p.ref);
	struct __kesl_ref_Probe q = p;
	__KESL_INC_REF(q);
	printf("after copy: %d\n", *p.ref);
	__KESL_DEC_REF(q);
	printf("after one release: %d\n", *p.ref);
	__KESL_DEC_REF(p);
	printf("after last release\n");
	return 0;
}

/* The destructor must receive a pair equal to the one being released. */
static struct __kesl_ref_Probe* expected_pair;
static int pair_checks;

static void check_pair_destr(struct __kesl_ref_Probe* __kesl_this)
{
	++pair_checks;
	printf("destructor got the released pair: %d\n", __kesl_this->ref == expected_pair->ref && __kesl_this->ptr == expected_pair->ptr);
}

static __kesl_int destructor_pair(struct __kesl_array_string args)
{
	(void)args;
	void * ti_checked[] = {"Checked", check_pair_destr};
	struct __kesl_ref_Probe holder[2];
	holder[1].ref = __kesl_alloc(sizeof(struct Probe), ti_checked);
	holder[1].ptr = (void*)(holder[1].ref + 2);
	expected_pair = &holder[1];
	__KESL_DEC_REF(holder[1]);
	printf("destructor calls: %d, pair left as it was: %d\n", pair_checks, holder[1].ref != 0);
	return 0;
}

/* Element destructors see the array's count word already lowered. */
static struct __kesl_array_Probe watched;

static void watched_destr(struct __kesl_ref_Probe* __kesl_this)
{
	printf("destroyed Probe %d, array count word %d\n", __kesl_this->ptr->id, watched.ref[2]);
}

static __kesl_int destr_array_ref(struct __kesl_array_string args)
{
	(void)args;
	void * ti_watched[] = {"Watched", watched_destr};
	__kesl_int n = 4;
	watched.ref = __kesl_alloc_array(n, 8, __kesl_ti_Probe_a);
	watched.ptr = (void*)(watched.ref + 3);
	memset(watched.ptr, 0, 8 * n);
	for (__kesl_int i = 0; i < 3; ++i) {
		watched.ptr[i].ref = __kesl_alloc(sizeof(struct Probe), ti_watched);
		watched.ptr[i].ptr = (void*)(watched.ptr[i].ref + 2);
		watched.ptr[i].ptr->id = i + 1;
	}
	/* element 3 stays null; element 1 (id 2) is also held here */
	struct __kesl_ref_Probe kept = watched.ptr[1];
	__KESL_INC_REF(kept);

	__KESL_DESTR_ARRAY_REF(watched);
	printf("count word after: %d, kept Probe count %d\n", watched.ref[2], *kept.ref);
	__KESL_DEC_REF(kept);
	__kesl_free(watched.ref);
	return 0;
}

/* An array released through its record: the generated array destructor. */
static __kesl_int array_through_record(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_array_Probe a;
	a.ref = __kesl_alloc_array(2, 8, __kesl_ti_Probe_a);
	a.ptr = (void*)(a.ref + 3);
	a.ptr[0] = new_probe(10);
	a.ptr[1] = new_probe(11);
	printf("length %d\n", __KESL_ARRAY_LENGTH(a));
	__KESL_DEC_REF(a);

	struct __kesl_array_Vec v;
	v.ref = __kesl_alloc_array(3, sizeof(struct Vec), __kesl_ti_Vec_a);
	v.ptr = (void*)(v.ref + 3);
	for (__kesl_int i = 0; i < 3; ++i)
		v.ptr[i].x = 100 + i;
	__KESL_DEC_REF(v);
	return 0;
}

static __kesl_int double_free(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_Probe p = new_probe(1);
	__kesl_free(p.ref);
	printf("first release done\n");
	__kesl_free(p.ref);
	printf("second release returned\n");
	return 0;
}

static __kesl_int foreign_free(struct __kesl_array_string args)
{
	(void)args;
	static __kesl_int not_a_block[4];
	__kesl_free(not_a_block);
	printf("foreign release returned\n");
	return 0;
}

/* Many blocks of many sizes, released in a scrambled order: every release
 * must find its record, and exactly the survivors are reported. */
static __kesl_int churn(struct __kesl_array_string args)
{
	(void)args;
	enum { BLOCKS = 30000, SURVIVOR_EVERY = 1500 };
	static __kesl_int* blocks[BLOCKS];
	for (__kesl_int i = 0; i < BLOCKS; ++i) {
		__kesl_int size = i % SURVIVOR_EVERY == 0 ? 40 : i % 61;
		blocks[i] = __kesl_alloc(size, __kesl_ti_Probe);
	}
	/* 7919 is prime and coprime to BLOCKS: a permutation of all indices */
	for (__kesl_int k = 0; k < BLOCKS; ++k) {
		__kesl_int i = (__kesl_int)(((long long)k * 7919) % BLOCKS);
		if (i % SURVIVOR_EVERY != 0)
			__kesl_free(blocks[i]);
	}
	for (__kesl_int i = 0; i < BLOCKS; i += 2 * SURVIVOR_EVERY)
		__kesl_free(blocks[i]);
	printf("survivors left: %d\n", BLOCKS / SURVIVOR_EVERY / 2);
	return 0;
}

/* Enough live blocks of enough different sizes that the record table and
 * the table of places grow several times while full of records, up to a
 * table in large pages: every record must survive each move, so every
 * release finds its block and the report shows exactly the survivors with
 * their own size and place. */
static __kesl_int many_live_blocks(struct __kesl_array_string args)
{
	(void)args;
	enum { BLOCKS = 200000, SURVIVOR_EVERY = 40000 };
	static __kesl_int* blocks[BLOCKS];
	for (__kesl_int i = 0; i < BLOCKS; ++i) {
		if (i % SURVIVOR_EVERY == 0)
			blocks[i] = (__kesl_alloc)(100, __kesl_ti_Probe, "grow.kesl.c", 1);
		else
			blocks[i] = (__kesl_alloc)(i % 300, __kesl_ti_Probe, "grow.kesl.c", 2 + i % 7);
	}
	/* 7919 is prime and coprime to BLOCKS: a permutation of all indices */
	for (__kesl_int k = 0; k < BLOCKS; ++k) {
		__kesl_int i = (__kesl_int)(((long long)k * 7919) % BLOCKS);
		if (i % SURVIVOR_EVERY != 0)
			__kesl_free(blocks[i]);
	}
	printf("survivors left: %d\n", BLOCKS / SURVIVOR_EVERY);
	return 0;
}

/* A released block's address stays known as released while blocks come
 * and go at ever new addresses, and the record table is rebuilt again and
 * again on the way: releasing it a second time afterwards still fails. */
static __kesl_int double_free_after_churn(struct __kesl_array_string args)
{
	(void)args;
	enum { LIVE = 500, STEPS = 300000 };
	static __kesl_int* live[LIVE];
	struct __kesl_ref_Probe p = new_probe(1);
	__kesl_free(p.ref);
	for (__kesl_int i = 0; i < STEPS; ++i) {
		if (live[i % LIVE] != 0)
			__kesl_free(live[i % LIVE]);
		/* sizes from many size classes, so malloc keeps handing out new addresses */
		live[i % LIVE] = __kesl_alloc((i * 7) % 4000, __kesl_ti_Probe);
	}
	for (__kesl_int i = 0; i < LIVE; ++i)
		__kesl_free(live[i]);
	printf("churn done, no leaks\n");
	__kesl_free(p.ref);
	printf("second release returned\n");
	return 0;
}

/* A block that left the heap behind the runtime's back (a foreign release)
 * and whose address malloc hands out again: the runtime finds a record for
 * the address it was just given. */
/* A block too large for the pool, so malloc's own block is released behind
 * the runtime's back and handed out again while its record still exists. */
static __kesl_int duplicate_record(struct __kesl_array_string args)
{
	(void)args;
	__kesl_int* block = __kesl_alloc(400, __kesl_ti_Probe);
	free(block);
	printf("released behind the runtime's back\n");
	__kesl_int* again = __kesl_alloc(400, __kesl_ti_Probe);
	printf("allocated again at %s address\n", again == block ? "the same" : "another");
	return 0;
}

/* An address inside a live small block is no block: its release fails
 * like a foreign one and leaves the block itself alone. */
static __kesl_int inner_free(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_Probe p = new_probe(1);
	__kesl_free(p.ref + 2);
	printf("inner release returned\n");
	return 0;
}

/* Links of a chain: an auto { Link next; } whose destructor reports how
 * deeply destructions are nested when it starts and when it ends. */
struct Link {
	__kesl_int id;
	struct __kesl_ref_Link {
		__kesl_int* ref;
		struct Link* ptr;
	} next;
};
static int link_nesting, link_deepest, links_destroyed, link_trace;

static void link_destr(struct __kesl_ref_Link* __kesl_this)
{
	if (++link_nesting > link_deepest)
		link_deepest = link_nesting;
	if (link_trace)
		printf("enter %d\n", __kesl_this->ptr->id);
	__KESL_DEC_REF(__kesl_this->ptr->next);
	if (link_trace)
		printf("leave %d\n", __kesl_this->ptr->id);
	++links_destroyed;
	--link_nesting;
}

static void* ti_link[] = {"Link", link_destr};

/* A chain of `length` links, 1 at the head; the caller holds the head. */
static struct __kesl_ref_Link make_chain(__kesl_int length)
{
	struct __kesl_ref_Link head = {0, 0};
	for (__kesl_int id = length; id >= 1; --id) {
		struct __kesl_ref_Link link;
		link.ref = __kesl_alloc(sizeof(struct Link), ti_link);
		link.ptr = (void*)(link.ref + 2);
		link.ptr->id = id;
		link.ptr->next = head; /* the new link takes over the count */
		head = link;
	}
	return head;
}

/* A short chain is destroyed by plain nesting: each link's destructor runs
 * inside the one of the link before it. */
static __kesl_int short_chain(struct __kesl_array_string args)
{
	(void)args;
	link_trace = 1;
	struct __kesl_ref_Link head = make_chain(3);
	__KESL_DEC_REF(head);
	printf("destroyed %d, deepest nesting %d\n", links_destroyed, link_deepest);
	return 0;
}

/* A chain far longer than the nesting the runtime allows: every link is
 * destroyed and freed, the nesting stays bounded, and nothing leaks. */
static __kesl_int long_chain(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_Link head = make_chain(200000);
	__KESL_DEC_REF(head);
	printf("destroyed %d, nesting bounded: %d\n", links_destroyed, link_deepest <= 1024);
	/* and the runtime nests again from the start afterwards */
	link_deepest = 0;
	head = make_chain(5);
	__KESL_DEC_REF(head);
	printf("destroyed %d, deepest nesting %d\n", links_destroyed, link_deepest);
	return 0;
}

static __kesl_int no_leaks(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_Probe p = new_probe(5);
	__KESL_DEC_REF(p);
	printf("last line of the program\n");
	return 0;
}

/* Blocks handed out again in scrambled order: the report must still list
 * them by address (the test runner checks that the addresses ascend). */
static __kesl_int leak_order(struct __kesl_array_string args)
{
	(void)args;
	enum { BLOCKS = 64 };
	struct __kesl_ref_Probe p[BLOCKS];
	for (__kesl_int i = 0; i < BLOCKS; ++i)
		p[i] = new_probe(i);
	for (__kesl_int k = 0; k < BLOCKS; ++k)
		__kesl_free(p[(k * 37) % BLOCKS].ref);
	for (__kesl_int i = 0; i < BLOCKS; ++i)
		(__kesl_alloc)(16, __kesl_ti_Probe, "order.kesl.c", 7);
	return 0;
}

static __kesl_int leak_one_object(struct __kesl_array_string args);

/* The system allocator refusing a block ends the program with "Out of memory"
 * at the allocating place, apart from the runtime's own "Internal error".
 * The address space is capped a little above what the process holds, so the
 * request fails without any memory being touched. */
static __kesl_int out_of_memory(struct __kesl_array_string args)
{
	(void)args;
	long pages = 0;
	FILE* statm = fopen("/proc/self/statm", "r");
	if (statm == 0 || fscanf(statm, "%ld", &pages) != 1) {
		printf("no /proc/self/statm\n");
		return 1;
	}
	fclose(statm);
	struct rlimit cap;
	cap.rlim_cur = cap.rlim_max = (rlim_t)pages * 4096 + 64u * 1024 * 1024;
	if (setrlimit(RLIMIT_AS, &cap) != 0) {
		printf("setrlimit failed\n");
		return 1;
	}
	printf("address space capped\n");
	struct __kesl_array_Vec big;
	big.ref = __kesl_alloc_array(100000000, sizeof(struct Vec), __kesl_ti_Vec_a);
	printf("allocation returned %d\n", big.ref != 0);
	return 0;
}

const struct test_case test_cases[] = {
	{"refcount", refcount},
	{"destructor_pair", destructor_pair},
	{"destr_array_ref", destr_array_ref},
	{"array_through_record", array_through_record},
	{"double_free", double_free},
	{"foreign_free", foreign_free},
	{"out_of_memory", out_of_memory},
	{"churn", churn},
	{"many_live_blocks", many_live_blocks},
	{"double_free_after_churn", double_free_after_churn},
	{"duplicate_record", duplicate_record},
	{"inner_free", inner_free},
	{"short_chain", short_chain},
	{"long_chain", long_chain},
	{"no_leaks", no_leaks},
	{"leak_order", leak_order},
	{"leak_one_object", leak_one_object},
	{0, 0},
};

/* Last in the file: the line directive renumbers everything after it. A
 * 149-byte automaton allocated at line 195 of a generated file, still held
 * twice when the program ends. */
static __kesl_int leak_one_object(struct __kesl_array_string args)
{
	(void)args;
	struct __kesl_ref_Probe big;
#line 195 "game.kesl.c"
	big.ref = __kesl_alloc(149, __kesl_ti_Probe);
	++*big.ref;
	return 0;
}
