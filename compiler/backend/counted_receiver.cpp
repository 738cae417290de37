#include "backend/counted_receiver.h"

#include "backend/backend_state.h"
#include "semantic/descriptor.h"

namespace {

bool object_reference(const TYPE_REF& type) {
  if (!is_reference(type) || type.rank != 0 || !type.type()) return false;
  return type.type()->kind == TYPE_AUTO || type.type()->kind == TYPE_EVENT;
}

bool has_reference_parameter(const METHOD* method) {
  for (const PARAM& p : method->params)
    if (p.type.by_reference) return true;
  return false;
}

// Storage the callee can change while it runs: fields and elements through any path it
// reaches, a by-reference parameter as whatever it refers to (a field, perhaps), another
// variable only through a by-reference parameter of the same call.
bool changeable_storage(const INSTRUCTION& receiver, const METHOD* callee) {
  switch (receiver.opcode) {
    case OP_MEMBER:
    case OP_ARRAY_INDEX: return true;
    case OP_VARIABLE: return receiver.descriptor.by_reference || has_reference_parameter(callee);
    default: return false;
  }
}

}  // namespace

bool counts_receiver(C_GENERATOR& generator, const CODE& code, int index) {
  const INSTRUCTION& call = code[index];
  if (call.opcode != OP_METHOD_CALL || !call.method || call.operands.empty()) return false;
  const INSTRUCTION& receiver = code[call.operands[0]];
  if (!object_reference(receiver.descriptor) || !changeable_storage(receiver, call.method))
    return false;
  // A callee that releases nothing stores no reference anywhere, so the pair stays.
  return !generator.releases || !generator.releases->releases_nothing(call.method);
}
