// Event instructions. Every reference handed to the runtime is incremented first: the
// runtime takes over one count of each reference argument.
#include "backend/emit_events.h"

#include "backend/c_naming.h"

namespace {

// C has no cast from one struct type to another, so the pair is reread through a pointer. The text
// must therefore name something with an address, not the result of a call.
std::string as_untyped(const std::string& pair) { return "*(__kesl_ref_t*)&" + pair; }

}  // namespace

// The current event is owned by whoever installed it; an event the running automaton
// did not take over is given back before the send installs its own.
void write_send(C_GENERATOR& g, const FUNCTION_STATE& s, int index) {
  const INSTRUCTION& ins = instruction_at(s, index);
  const std::string& event = operand_text(s, index, 0);
  const std::string& target = operand_text(s, index, 1);
  // The method already runs on `this`, and a target that is not a reference has no pair to test.
  if (is_reference(instruction_at(s, ins.operands[1]).descriptor) &&
      instruction_at(s, ins.operands[1]).opcode != OP_THIS)
    g.line("__KESL_ASSERT_NULL_PTR(" + target + ");");
  g.line("__kesl_add_post_layer();");
  g.line("__KESL_DEC_REF(__kesl_cur_event);");
  g.line("__kesl_cur_event = " + as_untyped(event) + ";");
  // The count keeps the event alive during the call and is given back through __kesl_cur_event,
  // whatever the call left there.
  g.line("__KESL_INC_REF(__kesl_cur_event);");
  g.line(function_c_name(ins.method) + "(&" + target + ");");
  g.line("__KESL_DEC_REF(__kesl_cur_event);");
  // Cleared so that later event tests, which look at ref, see no event: after a send the sender no
  // longer has a current one.
  g.line("__kesl_cur_event.ptr = __kesl_cur_event.ref = 0;");
  g.line("__kesl_remove_post_layer();");
}

// Unlike a send, this leaves the current event alone and passes the method on as a procedure
// pointer instead of calling it.
void write_post(C_GENERATOR& g, const FUNCTION_STATE& s, int index) {
  const INSTRUCTION& ins = instruction_at(s, index);
  const std::string& event = operand_text(s, index, 0);
  const std::string& target = operand_text(s, index, 1);
  if (instruction_at(s, ins.operands[1]).opcode != OP_THIS)
    g.line("__KESL_ASSERT_NULL_PTR(" + target + ");");
  g.line("__KESL_INC_REF(" + event + ");");
  g.line("__KESL_INC_REF(" + target + ");");
  g.line("__kesl_post_event(" + as_untyped(event) + ", " + as_untyped(target) +
         ", (__kesl_auto_proc_t)" + function_c_name(ins.method) + ");");
}

void write_out_call(C_GENERATOR& g, const FUNCTION_STATE& s, int index) {
  const INSTRUCTION& ins = instruction_at(s, index);
  const std::string& event = operand_text(s, index, 0);
  // One count is taken however many subscribers the list has.
  g.line("__KESL_INC_REF(" + event + ");");
  g.line("__kesl_out_call(" + this_prefix(s.owner) + "__kesl_out_" + name_text(ins.name) + ", " +
         as_untyped(event) + ");");
}

void write_subscription(C_GENERATOR& g, const FUNCTION_STATE& s, int index) {
  const INSTRUCTION& ins = instruction_at(s, index);
  const INSTRUCTION& owner = instruction_at(s, ins.operands[0]);
  const std::string& x = operand_text(s, index, 0);
  const std::string& y = operand_text(s, index, 1);
  std::string list = "__kesl_out_" + name_text(ins.name);
  std::string field;
  // The list is reached in three ways. For the name text hit, a reference h gives
  // h.ptr->__kesl_out_hit and a struct value v gives v.__kesl_out_hit.
  if (owner.opcode == OP_THIS) {
    field = this_prefix(owner.descriptor.type()) + list;
  } else if (is_reference(owner.descriptor)) {
    g.line("__KESL_ASSERT_NULL_PTR(" + x + ");");
    field = x + ".ptr->" + list;
  } else {
    field = x + "." + list;
  }
  // A null subscriber would be run on no object by the next out call.
  if (ins.opcode != OP_UNSUBSCRIBE && instruction_at(s, ins.operands[1]).opcode != OP_THIS)
    g.line("__KESL_ASSERT_NULL_PTR(" + y + ");");
  // Unsubscribing needs the count too, since the remove call is also handed the subscriber.
  g.line("__KESL_INC_REF(" + y + ");");
  if (ins.opcode == OP_UNSUBSCRIBE) {
    // The list goes by address here and when adding, while an out call passes only its value.
    g.line("__kesl_remove_out_list(&" + field + ", " + as_untyped(y) + ");");
  } else {
    std::string queued = ins.opcode == OP_SUBSCRIBE_QUEUED ? "1" : "0";
    g.line("__kesl_add_out_list(&" + field + ", " + as_untyped(y) + ", (__kesl_auto_proc_t)" +
           function_c_name(ins.method) + ", " + queued + ");");
  }
}

// Writes just the condition, so the very next statement written becomes its body and nothing may
// come between. Without a specific event type, any current event matches. Otherwise ref is tested
// first, because the id is read through it.
void write_on_event(C_GENERATOR& g, const FUNCTION_STATE& s, int index) {
  const TYPE* event = instruction_at(s, index).descriptor.type();
  if (!event || event->kind == TYPE_NULL)
    g.line("if (__kesl_cur_event.ref != 0)");
  else
    g.line("if (__kesl_cur_event.ref != 0 && ((int*)__kesl_cur_event.ref[1])[2] == " +
           std::to_string(event->event_id) + ")");
}
