// The type-information file: one record per reference type the module files declared
// (name, destructor, event id) and the destructors of array types.
#pragma once

#include "backend/c_generator.h"

// Writes the whole file text for the generator's type set into the generator's stream.
void write_type_info_text(C_GENERATOR& generator, const TYPE_KEY_SET& types);
