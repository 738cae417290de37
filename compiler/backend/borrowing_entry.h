// Borrowing entry points, for the fast code of `codegen = fast;`. A method that gives
// back no count while it runs cannot end the life of anything its reference arguments
// point at: whatever held an argument when the call began still holds it when the call
// returns. Such a method gets a second, file-local C function that takes those arguments
// without a count of their own, so calls from the same module skip the count taken
// before the call and given back at its end. The function under the method's own C name
// keeps the counted convention for every other caller (function pointers, native code,
// other modules): it calls the borrowing entry and then gives the counts back.
#pragma once

#include <string>

#include "backend/c_generator.h"
#include "semantic/model.h"

// Whether `method` has a borrowing entry in the file `generator` writes: fast code, the
// method's body is written into this file, it borrows a parameter and releases nothing.
bool has_borrowing_entry(C_GENERATOR& generator, const METHOD* method);

// Whether the call at `index` of `code` goes to its callee's borrowing entry: the callee
// has one and computing the call's operands releases nothing, so what the arguments were
// read from still holds them when the callee starts.
bool calls_borrowing_entry(C_GENERATOR& generator, const CODE& code, int index);

// The static prototype of the method's borrowing entry, once per file.
void declare_borrowing_entry(C_GENERATOR& generator, const METHOD* method);

// The C name of the borrowing entry: the method's C name behind a prefix no other
// generated name begins with.
std::string borrowing_entry_name(const METHOD* method);

// The head and the end of the borrowing entry's definition, around the method's code.
// An auto's or event's method works on a copy of the pair `this` points at: nothing the
// method runs stores a reference, so that pair keeps its value, and a local copy lets the
// C compiler keep it in registers across the stores of the body.
void open_borrowing_entry(C_GENERATOR& generator, const METHOD* method);
void close_borrowing_entry(C_GENERATOR& generator, const METHOD* method);

// The counted entry under the method's own name: calls the borrowing entry, gives back
// the counts of the borrowed parameters and returns the result.
void write_counted_entry(C_GENERATOR& generator, const METHOD* method);
