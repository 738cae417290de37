/*
 * Writes C source text that describes each reference type in the set as an array of untyped
 * pointers. A plain type's record points to the destructor it already has, which only needs a
 * prototype, while an array type's destructor is generated here. In both cases the destructor is
 * declared or defined before the record, because the record's initialiser names it.
 */
#include "backend/type_info_writer.h"

#include "backend/c_naming.h"

namespace {

void write_record(C_GENERATOR& g, const TYPE_REF& key, const std::string& destructor) {
  g.column0("void * __kesl_ti_" + type_key(key) + "[] = {");
  g.column0("\t\"" + record_display_name(key) + "\",");
  g.column0("\t" + destructor + ",");
  // Only the event type itself carries the third entry; an array of events has rank above 0 and
  // gets two.
  if (key.rank == 0 && key.type()->kind == TYPE_EVENT)
    g.column0("\t(void *)" + std::to_string(key.type()->event_id) + ",");
  g.column0("};");
}

void write_array_destructor(C_GENERATOR& g, const TYPE_REF& key, const std::string& name) {
  // An array's elements have one rank less: a key of rank 2 holds elements of rank 1, and rank 1
  // holds the plain type.
  TYPE_REF element = type_ref_of(key.type(), key.rank - 1);
  g.column0("void " + name + "(" + c_type_text(key) + " * __kesl_this)");
  g.column0("{");
  if (is_reference(element)) {
    g.column0("\t__KESL_DESTR_ARRAY_REF((*__kesl_this));");
  } else if (is_struct_value(element) && element.type()->destructor) {
    g.column0("\t__KESL_DESTR_ARRAY_VALUE((*__kesl_this), " +
              function_c_name(element.type()->destructor) + ");");
  }
  // Scalar elements and structs without destructor hold nothing: the runtime frees the block.
  g.column0("}");
}

}  // namespace

void write_type_info_text(C_GENERATOR& g, const TYPE_KEY_SET& types) {
  g.column0("#include <kesl_runtime.h>");
  for (const TYPE_REF& key : types) {
    const TYPE* t = key.type();
    if (t->kind == TYPE_NULL) continue;
    // Value types and static types get no record of their own, but arrays of them pass this test
    // because it looks at rank 0 only.
    if (key.rank == 0 && (!is_reference(key) || (t->flags & MOD_STATIC))) continue;
    if (key.rank == 0) {
      // The pair tag is made known at file scope, or the prototype would declare a tag
      // local to its parameter list.
      g.column0("struct " + pair_tag(key) + ";");
      g.emit.declared_functions.insert(t->destructor);
      g.column0(g.prototype(t->destructor) + ";");
      write_record(g, key, function_c_name(t->destructor));
    } else {
      g.declare_type(key);
      std::string destructor = "__kesl_arr_destr_" + type_key(key);
      write_array_destructor(g, key, destructor);
      write_record(g, key, destructor);
    }
  }
}
