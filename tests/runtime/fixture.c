/* fixture.c - destructors and constructors of the test types. */
#include <stdio.h>

#include "program.h"

void __kesl__Probe___destr_Probe(struct __kesl_ref_Probe* __kesl_this)
{
	printf("destroyed Probe %d\n", __kesl_this->ptr->id);
}

/* Vec elements lie inline in their array, so this gets the element's own address, not a ref/ptr
   pair. */
void __kesl__Vec___destr_Vec(struct Vec* __kesl_this)
{
	printf("destroyed Vec %d\n", __kesl_this->x);
}

void __kesl__Msg___destr_Msg(struct __kesl_ref_Msg* __kesl_this)
{
	printf("destroyed Msg %d\n", __kesl_this->ptr->value);
}

void __kesl__Actor___destr_Actor(struct __kesl_ref_Actor* __kesl_this)
{
	/* Runs before the print: a subscriber whose last count the list holds reports its destruction
	   ahead of its owner. */
	__kesl_release_out_list(&__kesl_this->ptr->__kesl_out_changed);
	printf("destroyed Actor %d\n", __kesl_this->ptr->id);
}

struct __kesl_ref_Probe new_probe(__kesl_int id)
{
	struct __kesl_ref_Probe p;
	p.ref = __kesl_alloc(sizeof(struct Probe), __kesl_ti_Probe);
	/* The object starts after two header words, the count at ref[0] and the type record at ref[1]. */
	p.ptr = (void*)(p.ref + 2);
	p.ptr->id = id;
	return p;
}

struct __kesl_ref_Msg new_msg(__kesl_int value)
{
	struct __kesl_ref_Msg m;
	m.ref = __kesl_alloc(sizeof(struct Msg), __kesl_ti_Msg);
	m.ptr = (void*)(m.ref + 2);
	m.ptr->value = value;
	return m;
}

struct __kesl_ref_Actor new_actor(__kesl_int id, __kesl_int behaviour)
{
	struct __kesl_ref_Actor a;
	a.ref = __kesl_alloc(sizeof(struct Actor), __kesl_ti_Actor);
	a.ptr = (void*)(a.ref + 2);
	a.ptr->__kesl_relax = 0;
	/* Null is the empty list; the destructor passes this field on even if nobody subscribed. */
	a.ptr->__kesl_out_changed = 0;
	a.ptr->id = id;
	a.ptr->behaviour = behaviour;
	return a;
}
