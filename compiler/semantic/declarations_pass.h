// What the declaration files share: the pass-2 state of one module and the steps of
// declaring functions, members and completing a type.
#pragma once

#include <string>

#include "semantic/compiler_context.h"
#include "semantic/declarations.h"
#include "semantic/descriptor.h"
#include "semantic/evaluate.h"
#include "semantic/lookup.h"

struct PASS2 {
  COMPILER_CONTEXT& compiler;
  MODULE& module;
  CHECK_CONTEXT context;  // module, no type, the global namespace as qualifier
  int errors = 0;         // of this module's pass so far: after the first, nothing is entered
};

// Declares one function, method, constructor or operator (not yet entered in a list).
int declare_function(PASS2& pass, NODE* declaration, METHOD_KIND kind, void* owner,
                     METHOD** declared);
// KSL1040 / KSL1041 / KSL1052 for an operator declared in `type`; sets the assignment slot.
int check_operator(PASS2& pass, TYPE* type, METHOD* op);

// The members of one type and its completion.
int declare_type_members(PASS2& pass, TYPE* type, NODE* declaration);
int complete_type(PASS2& pass, TYPE* type);  // KSL1042 only
// Out actions of `owner`'s list `list` for every constructor of the completed `event`.
void create_out_actions(TYPE* owner, NODE* list, TYPE* event);

// A name the type already uses for a field, a method or an out list (KSL1016 with its
// note); `what` is the text shown for it. False when the name is free.
// With `with_namespace`, the global functions and types count too (a subauto's name is
// looked up like a field's, in the type and then in the namespace).
bool member_name_taken(PASS2& pass, TYPE* type, NAME_ID name, std::string* what,
                       DECLARATION_LOCATION* where, bool with_namespace = false);

// Completed types have their special members: a struct its default constructor, any
// other declared type its destructor. Built-ins count as completed.
bool is_completed(const TYPE* type);
