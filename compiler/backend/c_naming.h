// C spelling of language entities: the C type of every value, the identifier form of a
// type (its key), and the C name of every method. Pure functions of the model; the
// generated-C writers and the type-information file use nothing else to name things.
#pragma once

#include <string>
#include <string_view>

#include "semantic/descriptor.h"
#include "semantic/model.h"

// Doubles every underscore, so that the "_" and "___" separators of generated names
// can never be produced by a user name, and writes each byte a C identifier cannot hold
// (a backquote, 0x7F, bytes that are not UTF-8, characters outside the extended ranges)
// as "_0x" and two hex digits.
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
// words C reserves, which become "__kesl_kw_" + name (`int union;` must still compile),
// and the names that cannot stand as they are -- reserved identifiers ("__x", "_X"),
// macros the generated C sees (NULL, linux, INT32_MAX), names holding characters no C
// identifier holds -- which become "__kesl_id_" + escape_name(name). Distinct names
// keep distinct C names: an unescaped name never begins with "__".
std::string c_identifier(NAME_ID name);
// The tag of a type's data structure: its escaped name, prefixed as c_identifier does.
std::string data_tag(const TYPE* type);
// The member holding an out list: "__kesl_out_" + name, or "__kesl_outx_" + its escaped
// form for a name holding characters no C identifier holds.
std::string out_list_member(NAME_ID name);
// The C identifier of a method ("__kesl__Ball___move___float").
std::string function_c_name(const METHOD* method);

// The id of the subauto whose body is `method`, or -1 (the automaton body, or no subauto).
int subauto_id(const METHOD* method);
const SUBAUTO* find_subauto(const METHOD* method);

// Size of a value in the packed target layout: 8 for a reference pair.
int value_size(const TYPE_REF& type);

// Display name of the type-information record: "string[]", "int[][]".
std::string record_display_name(const TYPE_REF& type);
