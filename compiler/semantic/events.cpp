// Event statements: on / otherwise blocks, send and post, and the subscriptions to out
// lists (+=, += send, += post, -=).
#include "semantic/statement_support.h"

namespace {

bool is_static(const METHOD* method) { return method && (method->flags & MOD_STATIC); }

// `on` and `otherwise` react to the event the current object is being run with: they
// need an object of a struct or auto type.
bool may_handle_events(const CHECK_CONTEXT& context) {
  const METHOD* method = context.method;
  if (!method || method->kind == METHOD_FUNCTION || is_static(method)) return false;
  int kind = method->owner_type() ? method->owner_type()->kind : 0;
  return kind == TYPE_STRUCT || kind == TYPE_AUTO;
}

int check_body_statements(CHECK_CONTEXT& context, NODE* body) {
  if (!body) return 0;
  if (body->kind == NODE_BLOCK) return check_statements(context, body->child);
  return evaluate(context, body);
}

// The event variable of the block: a local "event" initialised from the current event,
// which is then cleared so that the first matching block consumes the event.
int emit_event_prologue(CHECK_CONTEXT& context, TYPE* event, int line) {
  COMPILER_CONTEXT& compiler = compiler_of(context);
  const TYPE_REF value = type_ref(event, REF_VALUE);
  emit(context, instruction(OP_ON_EVENT, line, type_ref(event)));
  emit_op(context, OP_BLOCK_OPEN, line);
  int current = emit(context, instruction(OP_CURRENT_EVENT, line, value));
  int variable =
      emit(context, instruction(OP_LOCAL, line, type_ref(event), {current}, compiler.names.event));
  TYPE_REF null_value = type_ref(compiler.builtin[BUILTIN_NULL], REF_VALUE);
  int null = emit(context, instruction(OP_LITERAL, line, null_value, {}, compiler.names.null_));
  int cleared = emit(context, instruction(OP_CURRENT_EVENT, line, value));
  emit(context, instruction(OP_ASSIGN, line, value, {cleared, null}));
  return variable;
}

}  // namespace

int check_on(CHECK_CONTEXT& context, NODE* node) {
  const bool otherwise = node->kind == NODE_OTHERWISE;
  if (!may_handle_events(context))
    return report_error(context, DIAG_KSL1033, node->line,
                        {{"name", otherwise ? "otherwise" : "on"}});
  TYPE* event = compiler_of(context).builtin[BUILTIN_NULL];
  NODE* body = node->child;
  if (!otherwise) {
    NODE* type_node = item_part(node->child);
    body = item_part(node->child ? node->child->next : nullptr);
    if (int errors = evaluate_type_part(context, type_node, false)) return errors;
    if (context.result.category != REF_TYPE || !is_scalar_of_kind(context.result, TYPE_EVENT))
      return report_error(context, DIAG_KSL1063, type_node->line,
                          {{"name", descriptor_text(context.result)}});
    event = context.result.type();
  }
  int variable = emit_event_prologue(context, event, node->line);
  TYPE* saved_type = context.event_type;
  int saved_variable = context.event_variable;
  context.event_type = event;
  context.event_variable = variable;
  int errors = 0;
  {
    LOCAL_SCOPE scope(context);
    errors = check_body_statements(context, body);
  }
  context.event_type = saved_type;
  context.event_variable = saved_variable;
  if (errors == 0) {
    emit_op(context, OP_BLOCK_CLOSE, node->line);
    emit_op(context, OP_ELSE, node->line);
    emit_op(context, OP_BLOCK_OPEN, node->line);
    emit_op(context, OP_BLOCK_CLOSE, node->line);
  }
  return errors;
}

namespace {

// The name a send or post wrote for its event.
std::string written_name(NODE* type_node, const TYPE_REF& outcome) {
  if (type_node->kind == NODE_NAME || type_node->kind == NODE_MEMBER)
    return name_text(type_node->name);
  return descriptor_text(outcome);
}

// `E(args)` of send and post: a new event object.
int check_event_part(CHECK_CONTEXT& context, NODE* part, int* event_index) {
  NODE* type_item = part->child;
  NODE* type_node = item_part(type_item);
  NODE* arguments = item_part(type_item ? type_item->next : nullptr);
  if (!type_node) return 0;
  if (int errors = evaluate_type_part(context, type_node, false)) return errors;
  const TYPE_REF outcome = context.result;
  if (outcome.category != REF_TYPE || !is_scalar_of_kind(outcome, TYPE_EVENT))
    return report_error(context, DIAG_KSL1058, type_node->line,
                        {{"name", written_name(type_node, outcome)}});
  INSTRUCTION creation =
      instruction(OP_NEW_OBJECT, type_node->line, type_ref(outcome.type(), REF_VALUE));
  if (int errors = find_constructor(context, outcome.type(), arguments, type_node->line,
                                    &creation.method, creation.operands))
    return errors;
  *event_index = emit(context, creation);
  return 0;
}

// Without an event part the event being handled is passed on: only inside an `on`.
int check_passed_on_event(CHECK_CONTEXT& context, NODE* node, const char* keyword,
                          int* event_index) {
  TYPE* event = context.event_type;
  if (!event || event->kind != TYPE_EVENT)
    return report_error(context, DIAG_KSL1033, node->line, {{"name", keyword}});
  *event_index =
      emit(context, instruction(OP_VARIABLE, node->line, type_ref(event, REF_VALUE),
                                {context.event_variable}, compiler_of(context).names.event));
  return 0;
}

struct DELIVERY {
  int object = -1;  // the destination object's value
  METHOD* handler = nullptr;
};

// An automaton method reached by its plain name runs on the current object, which a
// static method does not have.
int implicit_object(CHECK_CONTEXT& context, METHOD* method, int line, int* object) {
  if (is_static(context.method))
    return report_error(context, DIAG_KSL1050, line, {{"name", method_text(*method)}});
  *object = emit_this(context, method->owner_type(), line);
  return 0;
}

// `to X`: an automaton method (its owner is the destination type) or an object whose
// type has an automaton body. Queued delivery needs a reference, so post goes to auto
// objects only; send may also run a struct value's automaton.
int check_destination(CHECK_CONTEXT& context, NODE* destination, bool post, DELIVERY* delivery) {
  if (int errors = evaluate(context, destination)) return errors;
  const TYPE_REF outcome = context.result;
  METHOD* method = named_method(outcome);
  TYPE* type = nullptr;
  int rank = 0;
  if (method && method->kind == METHOD_AUTO) {
    delivery->handler = method;
    type = method->owner_type();
    if (outcome.category == REF_FUNCTION) {
      if (int errors = implicit_object(context, method, destination->line, &delivery->object))
        return errors;
    } else {
      delivery->object = last_value(context);
    }
  } else {
    if (!is_value(outcome))
      return report_error(context, DIAG_KSL1022, destination->line,
                          {{"name", descriptor_text(outcome)}});
    type = outcome.type();
    if (!type || !type->automaton)
      return report_error(context, DIAG_KSL1060, destination->line,
                          {{"name", descriptor_text(outcome)}});
    delivery->handler = type->automaton;
    delivery->object = last_value(context);
    rank = outcome.rank;
  }
  bool deliverable = rank == 0 && (type->kind == TYPE_AUTO || (!post && type->kind == TYPE_STRUCT));
  if (!deliverable)
    return report_error(context, DIAG_KSL1059, destination->line,
                        {{"name", descriptor_text(outcome)}});
  return 0;
}

// No destination: post goes to the current object; send to itself would re-enter the
// running automaton.
int check_self_delivery(CHECK_CONTEXT& context, bool post, int line, DELIVERY* delivery) {
  if (!post) return report_error(context, DIAG_KSL1061, line, {{"name", ""}});
  if (is_static(context.method)) return report_error(context, DIAG_KSL1062, line, {{"name", ""}});
  TYPE* self = context.method->owner_type();
  // A struct's storage is not a reference that a queued delivery could hold.
  if (self->kind != TYPE_AUTO)
    return report_error(context, DIAG_KSL1059, line, {{"name", descriptor_text(type_ref(self))}});
  delivery->object = emit_this(context, self, line);
  delivery->handler = self->automaton;
  return 0;
}

}  // namespace

int check_send_or_post(CHECK_CONTEXT& context, NODE* node) {
  const bool post = node->kind == NODE_POST;
  const char* keyword = post ? "post" : "send";
  if (post && !(context.method && context.method->kind == METHOD_AUTO))
    return report_error(context, DIAG_KSL1033, node->line, {{"name", "post"}});
  NODE* event_part = item_part(node->child);
  NODE* destination = item_part(node->child ? node->child->next : nullptr);
  int event = -1;
  int errors = event_part ? check_event_part(context, event_part, &event)
                          : check_passed_on_event(context, node, keyword, &event);
  DELIVERY delivery;
  const int event_line = event_part ? event_part->line : node->line;
  errors += destination ? check_destination(context, destination, post, &delivery)
                        : check_self_delivery(context, post, event_line, &delivery);
  if (errors) return errors;
  emit(context, instruction(post ? OP_POST : OP_SEND, code_line_of(node), {},
                            {event, delivery.object}, EMPTY_NAME, delivery.handler));
  return 0;
}

namespace {

// The left side of += and -=: an out list, by plain name (of the current object) or
// through an object.
int check_out_list(CHECK_CONTEXT& context, NODE* list, METHOD** action, int* owner) {
  if (int errors = evaluate(context, list)) return errors;
  const TYPE_REF outcome = context.result;
  METHOD* method = named_method(outcome);
  if (!method || method->kind != METHOD_OUT_ACTION)
    return report_error(context, DIAG_KSL1066, list->line, {{"name", descriptor_text(outcome)}});
  *action = method;
  if (outcome.category == REF_FUNCTION) return implicit_object(context, method, list->line, owner);
  *owner = last_value(context);
  return 0;
}

// The right side: an automaton method of an auto object, or an auto object whose
// automaton body handles the events. Subscribers are held by reference, so only auto
// objects qualify.
int check_subscriber(CHECK_CONTEXT& context, NODE* value, NODE* list, bool remove,
                     DELIVERY* subscriber) {
  if (int errors = evaluate(context, value)) return errors;
  const TYPE_REF outcome = context.result;
  METHOD* method = named_method(outcome);
  if (!remove && method && method->kind == METHOD_AUTO) {
    if (method->owner_type()->kind != TYPE_AUTO)
      return report_error(context, DIAG_KSL1067, value->line, {{"name", descriptor_text(outcome)}});
    subscriber->handler = method;
    if (outcome.category == REF_FUNCTION)
      return implicit_object(context, method, value->line, &subscriber->object);
    subscriber->object = last_value(context);
    return 0;
  }
  if (!is_value(outcome))
    return report_error(context, DIAG_KSL1022, value->line, {{"name", descriptor_text(outcome)}});
  if (!is_scalar_of_kind(outcome, TYPE_AUTO))
    return report_error(context, DIAG_KSL1067, value->line, {{"name", descriptor_text(outcome)}});
  if (!outcome.type()->automaton)
    return report_error(context, DIAG_KSL1060, list->line, {{"name", descriptor_text(outcome)}});
  subscriber->handler = outcome.type()->automaton;
  subscriber->object = last_value(context);
  return 0;
}

OPCODE subscription_opcode(NODE_KIND kind) {
  if (kind == NODE_SUBSCRIBE_POST) return OP_SUBSCRIBE_QUEUED;
  if (kind == NODE_UNSUBSCRIBE) return OP_UNSUBSCRIBE;
  return OP_SUBSCRIBE;
}

}  // namespace

int check_subscription(CHECK_CONTEXT& context, NODE* node) {
  NODE* list = node->child;
  NODE* value = list ? list->next : nullptr;
  if (!list || !value) return 0;
  METHOD* action = nullptr;
  int owner = -1;
  if (int errors = check_out_list(context, list, &action, &owner)) return errors;
  DELIVERY subscriber;
  if (int errors =
          check_subscriber(context, value, list, node->kind == NODE_UNSUBSCRIBE, &subscriber))
    return errors;
  emit(context, instruction(subscription_opcode(node->kind), list->line, {},
                            {owner, subscriber.object}, action->name, subscriber.handler));
  return 0;
}
