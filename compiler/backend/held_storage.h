// Held storage. A member access through a reference and an element access copy the pair
// of the object or array they reach into a temporary, without a count, and the C names
// the field or element through it. When the storage is written or handed on by address
// after more of the statement has run, that rest may let go of the object: `v[1] =
// f(v)` where f replaces the array, `h.b.x = g(h)` where g sets `h = ...` elsewhere,
// `w.g.s.bump(w)` where bump sets `w.g = null`. The store, or the method running on the
// struct, would then reach a freed block. Such a temporary takes a count for the length
// of its statement.
#pragma once

#include <vector>

#include "backend/release_analysis.h"
#include "semantic/model.h"

// For each instruction of `code`: true for the member and element accesses whose object
// temporary holds a count until the statement ends. Without `analysis`, every call is
// taken to release.
std::vector<bool> held_storage(const CODE& code, RELEASE_ANALYSIS* analysis);
