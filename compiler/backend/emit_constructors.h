// Constructors, destructors and assignment of struct, auto and event types, written from
// what the module's preparation pass stored.
#pragma once

#include "backend/c_generator.h"
#include "backend/prepared_module.h"

void write_type_members(C_GENERATOR& generator, const PREPARED_MODULE& prepared, const TYPE* type);
