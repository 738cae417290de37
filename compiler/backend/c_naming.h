// C spelling of language entities: the C type of every value, the identifier form of a
// type (its key), and the C name of every method. Pure functions of the model; the
// generated-C writers and the type-information file use nothing else to name things.
#pragma once

#include <string>
#include <string_view>

#include "semantic/descriptor.h"
#include "semantic/model.h"

// Doubles every underscore, so that the "_" and "___" separators of generated names
// can never be produced by a user name.
std::string escape_name(std::string_view name);
std::string escape_name(NAME_ID name);

// is_reference (a value held through a reference pair) and is_struct_value come from
// semantic/descriptor.h, shared with the checker.
// The TYPE_REF of a type at rank 0 / at the given rank, category REF_TYPE, not by reference.
TYPE_REF type_ref_of(TYPE* type, int rank = 0, bool by_reference = false);
// Category REF_TYPE, by-reference flag cleared: the key under which a type is declared.
TYPE_REF declaration_key(const TYPE_REF& type);

// The identifier form: "int", "int_a", "int_a3", "int_r", "int_ra", "null".
std::string type_key(const TYPE_REF& type);
// The C type a value is declared in ("struct __kesl_ref_string", "__kesl_float*").
std::string c_type_text(const TYPE_REF& type);
// The tag of a reference type's pair structure: "__kesl_ref_Ball", "__kesl_array_int".
std::string pair_tag(const TYPE_REF& type);
// A field, parameter or local name as a C identifier: written as declared, except the
// words C reserves, which become "__kesl_kw_" + name (`int union;` must still compile).
std::string c_identifier(NAME_ID name);
// The tag of a type's data structure: its escaped name, C's reserved words prefixed.
std::string data_tag(const TYPE* type);
// The C identifier of a method ("__kesl__Ball___move___float").
std::string function_c_name(const METHOD* method);

// The id of the subauto whose body is `method`, or -1 (the automaton body, or no subauto).
int subauto_id(const METHOD* method);
const SUBAUTO* find_subauto(const METHOD* method);

// Size of a value in the packed target layout: 8 for a reference pair.
int value_size(const TYPE_REF& type);

// Display name of the type-information record: "string[]", "int[][]".
std::string record_display_name(const TYPE_REF& type);
