// Counted receivers. A method of an auto or event gets the address of the pair that
// designates its object as `this`. When that pair is a field or an array element, the
// method may itself change it (`h.ball.grow(h)` where grow sets `h.ball = null`): its
// own `this` would then read the new value, and the object it runs on could be freed
// under it. Such a call copies the receiver into a temporary that takes a count for the
// length of the statement and passes the temporary's address instead.
#pragma once

#include "backend/c_generator.h"
#include "semantic/model.h"

// Whether the method call at `index` of `code` passes its receiver through a counted
// temporary: the receiver is an auto or event read from a field or an array element,
// through a by-reference parameter, or from a variable that the same call can also reach
// through a by-reference parameter, and the callee (following every call it makes) can
// release a reference.
bool counts_receiver(C_GENERATOR& generator, const CODE& code, int index);
