/*
 * Answers an editor's questions about a checked model: what an identifier on a line refers to,
 * where its declaration stands, what a module contains and what can be typed next. The main
 * evidence is the intermediate code: bodies_of gives each code list a span of source lines, and
 * instructions are matched to the request by line and by name text. resolve_name tries that code
 * first, then visible variables, members of the owning type, steps and global names, and packs the
 * hit into a SYMBOL_TARGET. completions builds on the same lookups, while the token functions work
 * on plain text, also without a model. Each query that takes a project holds a MODEL_NAMES while
 * it runs, since names are turned into text throughout.
 */
#include "lsp/code_navigation.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "semantic/compiler_context.h"
#include "frontend/scanner.h"
#include "frontend/tokens.h"
#include "semantic/descriptor.h"

namespace {

// A query reads a model with the names it was checked with: the model that answers may
// be older than the latest, whose pool is the active one.
class MODEL_NAMES {
 public:
  // Hold one for the whole query, before the first name is turned into text. completions calls
  // resolve_name while its own is alive, so two scopes on the same pool may be nested.
  explicit MODEL_NAMES(const CHECKED_PROJECT& project) {
    if (project.context) scope_.emplace(project.context->name_pool);
  }

 private:
  // Stays empty for a project without a context, which has no pool to activate.
  std::optional<NAME_POOL_SCOPE> scope_;
};

// Which of the identifiers `name` on its line a request is about, and how many there are.
struct NAME_ON_LINE {
  // -1 means the caller gave no position on the line; from_code then skips the matching by order.
  int occurrence = -1;
  int count = 0;
};

// One list of intermediate code and where it belongs.
struct BODY {
  const METHOD* method = nullptr;  // null for a field initialiser
  const TYPE* owner = nullptr;     // null for a global function
  const CODE* code = nullptr;
  // 1-based and inclusive at both ends.
  int first_line = 0, last_line = 0;
};

// Collects the linked list and reverses it, because the list leads from the last declaration back
// to the first. type_above relies on this order when two types share a line.
std::vector<const MODULE_MEMBER*> members_in_source_order(const MODULE& module) {
  std::vector<const MODULE_MEMBER*> members;
  for (const MODULE_MEMBER* m = module.members; m; m = m->next) members.push_back(m);
  std::reverse(members.begin(), members.end());
  return members;
}

void add_body(std::vector<BODY>& bodies, const METHOD* method, const TYPE* owner, const CODE& code,
              int declared_line) {
  BODY body{method, owner, &code, declared_line, declared_line};
  for (const INSTRUCTION& i : code) {
    if (i.line <= 0) continue;
    if (body.first_line <= 0 || i.line < body.first_line) body.first_line = i.line;
    body.last_line = std::max(body.last_line, i.line);
  }
  // A body with no positive line anywhere is dropped, as no cursor can be in it. One with a
  // declared line but empty code is kept, so that its parameters can still be found on that line.
  if (body.first_line > 0) bodies.push_back(body);
}

// A type adds only its field initialisers here; methods are taken from their own MEMBER_METHOD
// entries. A field with a line but no code still gives a body of one line.
std::vector<BODY> bodies_of(const MODULE& module) {
  std::vector<BODY> bodies;
  for (const MODULE_MEMBER* member : members_in_source_order(module)) {
    if (member->kind == MEMBER_METHOD) {
      const METHOD* m = member->method();
      add_body(bodies, m, m->kind == METHOD_FUNCTION ? nullptr : m->owner_type(), m->code, m->line);
    } else if (member->kind == MEMBER_TYPE) {
      for (const FIELD& field : member->type()->fields)
        add_body(bodies, nullptr, member->type(), field.code, field.line);
    }
  }
  return bodies;
}

// The narrowest body spanning `line`, or null.
const BODY* body_at(const std::vector<BODY>& bodies, int line) {
  const BODY* best = nullptr;
  for (const BODY& b : bodies)
    if (b.first_line <= line && line <= b.last_line &&
        (!best || b.last_line - b.first_line < best->last_line - best->first_line))
      best = &b;
  return best;
}

// The body spanning `line`, else the one that starts nearest above it: a line after the
// last statement of a body (before its closing brace) is in no body's span of lines.
const BODY* body_at_or_above(const std::vector<BODY>& bodies, int line) {
  if (const BODY* body = body_at(bodies, line)) return body;
  const BODY* best = nullptr;
  for (const BODY& b : bodies)
    if (b.first_line <= line && (!best || b.first_line > best->first_line)) best = &b;
  return best;
}

// The type declared in the module nearest above `line`.
const TYPE* type_above(const MODULE& module, int line) {
  // Goes by the line where a type starts, not where it ends. The >= lets the later of two types
  // declared on one line win. Null when no type starts at or above the line.
  const TYPE* best = nullptr;
  for (const MODULE_MEMBER* member : members_in_source_order(module))
    if (member->kind == MEMBER_TYPE && member->type()->line <= line &&
        (!best || member->type()->line >= best->line))
      best = member->type();
  return best;
}

// Gives an empty name for a null module, so a target for something without a module has no source
// to open.
std::string module_name(const MODULE* module) { return module ? module->display_name : ""; }

// Accepts null, which lets callers pass a descriptor's type without testing it first.
bool has_members(const TYPE* type) {
  return type && (type->kind == TYPE_STRUCT || type->kind == TYPE_AUTO || type->kind == TYPE_EVENT);
}

const char* type_keyword(const TYPE* type) {
  switch (type->kind) {
    case TYPE_STRUCT: return "struct";
    case TYPE_AUTO: return "auto";
    case TYPE_EVENT: return "event";
    default: return "";
  }
}

// The keyword is put before the name only for a type that belongs to a module; other types are
// described by their bare text. member_type is what lets completions list members after a ".".
SYMBOL_TARGET type_target(const TYPE* type) {
  SYMBOL_TARGET t;
  t.kind = type->kind == TYPE_EVENT ? SYMBOL_EVENT : SYMBOL_TYPE;
  t.module = module_name(type->module);
  t.line = type->line;
  t.name = type_text(type);
  t.description =
      type->module ? std::string(type_keyword(type)) + " " + type_text(type) : type_text(type);
  if (has_members(type)) t.member_type = type;
  return t;
}

// Shared by fields, parameters, locals and array lengths. The rank is kept beside the type because
// completions compares it with the number of indexes typed: for a value of rank 1, no index leads
// to "length" and one index to the members of the element type. A scalar without members leaves
// member_type unset, so nothing is offered after its ".".
SYMBOL_TARGET value_target(int kind, const std::string& module, int line, const std::string& name,
                           const TYPE_REF& type, std::string description) {
  SYMBOL_TARGET t;
  t.kind = kind;
  t.module = module;
  t.line = line;
  t.name = name;
  t.description = std::move(description);
  if (has_members(type.type()) || type.rank > 0) {
    t.member_type = type.type();
    t.member_rank = type.rank;
  }
  return t;
}

// A METHOD_AUTO falls under the default and is reported as a plain method. A constructor is given
// its type's text as name, the same text from_instruction compares with the source.
SYMBOL_TARGET method_target(const METHOD* m) {
  SYMBOL_TARGET t;
  switch (m->kind) {
    case METHOD_FUNCTION: t.kind = SYMBOL_FUNCTION; break;
    case METHOD_CONSTRUCTOR: t.kind = SYMBOL_CONSTRUCTOR; break;
    case METHOD_OUT_ACTION: t.kind = SYMBOL_OUT_LIST; break;
    default: t.kind = SYMBOL_METHOD;
  }
  t.module = module_name(m->module);
  t.line = m->line;
  t.name = name_text(m->name);
  t.description = method_text(*m);
  if (m->kind == METHOD_CONSTRUCTOR) t.name = type_text(m->owner_type());
  return t;
}

SYMBOL_TARGET field_target(const TYPE* owner, const FIELD& field) {
  return value_target(
      SYMBOL_FIELD, module_name(owner->module), field.line, name_text(field.name), field.type,
      descriptor_text(field.type) + " " + type_text(owner) + "." + name_text(field.name));
}

// The trailing blank is part of the text, so the result can be put straight before the type; any
// other mode adds nothing.
const char* mode_text(int mode) {
  return mode == PARAM_OUT ? "out " : mode == PARAM_INOUT ? "inout " : "";
}

// The caller must have checked `index` against the parameter count. The target carries the
// method's line, and declaration_offset then looks for the parameter's name on that line.
SYMBOL_TARGET parameter_target(const METHOD* m, size_t index) {
  const PARAM& p = m->params[index];
  return value_target(SYMBOL_PARAMETER, module_name(m->module), m->line, name_text(p.name), p.type,
                      mode_text(p.mode) + descriptor_text(p.type) + " " + name_text(p.name));
}

// A local declaration; one whose value lives across a relax is moved to the relax stack.
bool is_local(const INSTRUCTION& i) { return i.opcode == OP_LOCAL || i.opcode == OP_RELAX_LOCAL; }

SYMBOL_TARGET local_target(const std::string& module, const INSTRUCTION& local) {
  return value_target(SYMBOL_LOCAL, module, local.line, name_text(local.name), local.descriptor,
                      descriptor_text(local.descriptor) + " " + name_text(local.name));
}

SYMBOL_TARGET step_target(const TYPE* owner, const NODE* step) {
  SYMBOL_TARGET t;
  t.kind = SYMBOL_STEP;
  t.module = module_name(owner->module);
  t.line = step->line;
  t.name = name_text(step->name);
  t.description = "step " + type_text(owner) + "." + t.name;
  return t;
}

// A step declared in a body (a subauto's, or a function's with steps): such steps are
// found in the body's syntax tree, not in the type's list.
const NODE* step_in_tree(const NODE* tree, const std::string& name) {
  // Walks the tree with a stack of its own, so deep nesting costs no recursion. All siblings of a
  // chain are tested before any of their children, so with equal names a step in the outer chain
  // wins over one nested below it. A null tree simply gives null.
  std::vector<const NODE*> pending{tree};
  while (!pending.empty()) {
    const NODE* node = pending.back();
    pending.pop_back();
    for (; node; node = node->next) {
      bool step = node->kind == NODE_STEP || node->kind == NODE_LOOP || node->kind == NODE_FIXED;
      if (step && name_text(node->name) == name) return node;
      if (node->child) pending.push_back(node->child);
    }
  }
  return nullptr;
}

// A step declared in the body of `m` (a subauto, or a function or method with steps),
// named after the function or the type that owns the method.
std::optional<SYMBOL_TARGET> step_of_body(const METHOD* m, const std::string& name) {
  if (!m || !m->body) return std::nullopt;
  // The search starts below the body node, so the body itself, which may be a named subauto, is
  // not taken for one of its steps.
  const NODE* step = step_in_tree(m->body->child, name);
  if (!step) return std::nullopt;
  SYMBOL_TARGET t;
  t.kind = SYMBOL_STEP;
  t.module = module_name(m->module);
  t.line = step->line;
  t.name = name;
  std::string owner = m->kind == METHOD_FUNCTION ? name_text(m->name) : type_text(m->owner_type());
  t.description = "step " + owner + "." + name;
  return t;
}

// The step `name` of the body that holds the line, else of any of the type's subautos.
std::optional<SYMBOL_TARGET> step_in_bodies(const TYPE* type, const std::string& name,
                                            const METHOD* preferred) {
  // Two subautos may each have a step of the same name, so the body under the cursor is asked
  // before the others. Both `preferred` and `type` may be null.
  if (auto found = step_of_body(preferred, name)) return found;
  if (type)
    for (const SUBAUTO& subauto : type->subautos)
      if (auto found = step_of_body(subauto.method, name)) return found;
  return std::nullopt;
}

const FIELD* field_named(const TYPE* type, const std::string& name) {
  for (const FIELD& f : type->fields)
    if (name_text(f.name) == name) return &f;
  return nullptr;
}

// What one instruction on the cursor's line says about `name`.
std::optional<SYMBOL_TARGET> from_instruction(const BODY& body, const INSTRUCTION& i,
                                              const std::string& module, const std::string& name) {
  // Operands that refer to other values are indexes into this same list. They are cast to size_t
  // before the bounds check, so a negative operand turns into a huge index and fails the check
  // like one past the end.
  const CODE& code = *body.code;
  switch (i.opcode) {
    case OP_VARIABLE:
      if (name_text(i.name) != name || i.operands.empty()) break;
      if (i.method) {
        // With a method set, the operand counts that method's parameters; without one it is the
        // index of the instruction that declared the local. The declaration is what is returned,
        // so the target has its line and not the line of the use.
        size_t index = static_cast<size_t>(i.operands[0]);
        if (index < i.method->params.size()) return parameter_target(i.method, index);
      } else {
        size_t index = static_cast<size_t>(i.operands[0]);
        if (index < code.size() && is_local(code[index])) return local_target(module, code[index]);
      }
      break;
    case OP_LOCAL:
    case OP_RELAX_LOCAL:
      if (name_text(i.name) == name) return local_target(module, i);
      break;
    case OP_MEMBER: {
      if (name_text(i.name) != name || i.operands.empty()) break;
      // The member's owner is read from the descriptor of the object's instruction, so the field
      // is looked up in the type the checker found, whatever expression stands before the ".".
      size_t object = static_cast<size_t>(i.operands[0]);
      const TYPE* type = object < code.size() ? code[object].descriptor.type() : nullptr;
      if (has_members(type))
        if (const FIELD* f = field_named(type, name)) return field_target(type, *f);
      break;
    }
    case OP_ARRAY_LENGTH: {
      if (name != "length") break;  // the instruction names no member
      // Without an operand the index becomes code.size(), which the next test rejects.
      size_t array = i.operands.empty() ? code.size() : static_cast<size_t>(i.operands[0]);
      if (array >= code.size()) break;
      // The length is declared nowhere: an empty module and line -1 mark a target that can be
      // described but not opened.
      return value_target(SYMBOL_FIELD, "", -1, name, i.descriptor,
                          descriptor_text(i.descriptor) + " " +
                              descriptor_text(code[array].descriptor) + ".length");
    }
    case OP_CALL:
    case OP_METHOD_CALL:
    case OP_CONSTRUCT:
    case OP_OUT_CALL:
    case OP_NEW_OBJECT:
      // A constructor the compiler made has no line of its own: its type is the place.
      if (i.method && i.method->kind == METHOD_CONSTRUCTOR &&
          type_text(i.method->owner_type()) == name)
        return i.method->line > 0 ? method_target(i.method) : type_target(i.method->owner_type());
      if (i.method && name_text(i.method->name) == name) return method_target(i.method);
      break;
    case OP_SEND:
    case OP_POST:
      // A subauto as the destination (`post e to lamp.watcher;`).
      if (i.method && i.method->kind == METHOD_AUTO && name_text(i.method->name) == name)
        return method_target(i.method);
      break;
    case OP_SUBSCRIBE:
    case OP_SUBSCRIBE_QUEUED:
    case OP_UNSUBSCRIBE: {
      // The subscriber's handler when it is named: a subauto (`update += ball.part;`).
      if (i.method && i.method->kind == METHOD_AUTO && name_text(i.method->name) == name)
        return method_target(i.method);
      // `s.notes += l;`: the out list is named by the instruction, its owner by the first
      // operand (none for the automaton's own list), wherever the owner is declared.
      if (name_text(i.name) != name || i.operands.empty()) break;
      // The automaton's own list is a negative operand, not a missing one: -1 leads to body.owner,
      // while an empty operand list was rejected above.
      int owner = i.operands[0];
      const TYPE* type = owner >= 0 && static_cast<size_t>(owner) < code.size()
                             ? code[static_cast<size_t>(owner)].descriptor.type()
                             : body.owner;
      if (type)
        for (const METHOD* m : type->methods)
          if (m->kind == METHOD_OUT_ACTION && name_text(m->name) == name) return method_target(m);
      break;
    }
    default: break;
  }
  return std::nullopt;
}

// A type the instruction's value or declaration names.
const TYPE* named_type(const INSTRUCTION& i, const std::string& name) {
  // Only these categories are taken to name a type. A type without a module is refused too, since
  // it has no declaration to lead to.
  const TYPE_REF& d = i.descriptor;
  if (d.category != REF_TYPE && d.category != REF_VALUE && d.category != REF_VARIABLE)
    return nullptr;
  const TYPE* type = d.type();
  return type && type->module && type_text(type) == name ? type : nullptr;
}

// Member reads named alike on one line (`a.length + b[0].length`) are told apart by
// order: when the line holds as many identifiers `name` as the code reads members so
// named, the n-th identifier is the n-th read.
std::optional<SYMBOL_TARGET> nth_member_read(const BODY& body, int line, const std::string& module,
                                             const std::string& name, const NAME_ON_LINE& place) {
  std::vector<const INSTRUCTION*> reads;
  for (const INSTRUCTION& i : *body.code)
    if (i.line == line && ((i.opcode == OP_MEMBER && name_text(i.name) == name) ||
                           (i.opcode == OP_ARRAY_LENGTH && name == "length")))
      reads.push_back(&i);
  size_t n = static_cast<size_t>(place.occurrence);
  // For `a.length + b[0].length` there are two reads and two identifiers, so occurrence 1 gives
  // the read of `b[0]`. If a variable `length` stood on the line as well, the count would be 3
  // against 2 reads; the order then proves nothing and the caller goes on to the first match. A
  // single read needs no telling apart.
  if (reads.size() < 2 || reads.size() != static_cast<size_t>(place.count) || n >= reads.size())
    return std::nullopt;
  return from_instruction(body, *reads[n], module, name);
}

std::optional<SYMBOL_TARGET> from_code(const BODY& body, int line, const std::string& module,
                                       const std::string& name, const NAME_ON_LINE& place = {}) {
  // Goes from the most exact evidence to the least: the n-th member read, then any instruction on
  // the line that mentions the name.
  if (place.occurrence >= 0)
    if (auto found = nth_member_read(body, line, module, name, place)) return found;
  for (const INSTRUCTION& i : *body.code)
    if (i.line == line)
      if (auto found = from_instruction(body, i, module, name)) return found;
  // Types get a pass of their own after all instructions have failed, so a variable or member
  // spelled like a type is found before the type.
  for (const INSTRUCTION& i : *body.code)
    if (i.line == line)
      if (const TYPE* type = named_type(i, name)) return type_target(type);
  // A parameter that is only being declared has no instruction on that line, so the method's own
  // list is searched when the cursor is on its declaration.
  if (body.method && body.method->line == line)
    for (size_t p = 0; p < body.method->params.size(); ++p)
      if (name_text(body.method->params[p].name) == name) return parameter_target(body.method, p);
  return std::nullopt;
}

// How many identifiers `name` the checked text holds on its 1-based line.
int count_on_line(const CHECKED_PROJECT& project, const std::string& module, int line,
                  const std::string& name) {
  // An unknown module or a line outside the text gives 0, which never equals the two or more reads
  // nth_member_read asks for, so matching by order is switched off.
  auto text = project.texts.find(module);
  if (text == project.texts.end() || line <= 0 || line > text->second->line_count()) return 0;
  const TEXT_DOCUMENT& document = *text->second;
  size_t start = document.line_start(line - 1);
  int count = 0;
  // Counts tokens instead of searching the text, so `length` inside `lengths` or in a comment on
  // the line is not counted.
  for (const SCANNED_TOKEN& t :
       scan_tokens(document.text().substr(start, document.line_end(line - 1) - start)))
    count += t.kind == TOKEN_IDENTIFIER && t.text == name;
  return count;
}

// The line a send or post statement on `line` records: the compiler takes it once the
// statement is complete, at the token after its ";", which may be on a later line.
int line_after_statement(const CHECKED_PROJECT& project, const std::string& module, int line) {
  auto text = project.texts.find(module);
  if (text == project.texts.end() || line <= 0) return line;
  const TEXT_DOCUMENT& document = *text->second;
  size_t start = document.line_start(line - 1);
  bool ended = false;
  for (const SCANNED_TOKEN& t : scan_tokens(document.text())) {
    if (t.offset < start || t.kind == TOKEN_LINE_COMMENT || t.kind == TOKEN_BLOCK_COMMENT) continue;
    // Tested before `ended` is set, so the token returned is the one behind the ";" and not the
    // ";" itself. position_at counts lines from 0, hence the + 1.
    if (ended) return document.position_at(t.offset).line + 1;
    ended = t.kind == TOKEN_SEMICOLON;
  }
  return line;
}

std::optional<SYMBOL_TARGET> from_delivery(const BODY& body, int line, const std::string& module,
                                           const std::string& name) {
  // Only sends and posts are considered: other instructions on the later line may belong to the
  // next statement and would give a wrong answer for the name.
  for (const INSTRUCTION& i : *body.code)
    if (i.line == line && (i.opcode == OP_SEND || i.opcode == OP_POST))
      if (auto found = from_instruction(body, i, module, name)) return found;
  return std::nullopt;
}

std::optional<SYMBOL_TARGET> member_of(const TYPE* type, const std::string& name) {
  // Fields come before steps and steps before methods. Of several methods with one name the first
  // in the list is taken, because there are no arguments here to choose by. `type` must not be
  // null.
  if (const FIELD* f = field_named(type, name)) return field_target(type, *f);
  for (const NODE* step : type->steps)
    if (name_text(step->name) == name) return step_target(type, step);
  for (const METHOD* m : type->methods)
    if (name_text(m->name) == name) return method_target(m);
  return std::nullopt;
}

std::optional<SYMBOL_TARGET> global_named(const COMPILER_CONTEXT& context,
                                          const std::string& name) {
  const NAMESPACE* global = context.global_namespace;
  if (!global) return std::nullopt;
  for (const TYPE* type : global->types)
    if (type_text(type) == name) return type_target(type);
  for (const METHOD* m : global->functions)
    if (name_text(m->name) == name) return method_target(m);
  return std::nullopt;
}

void add_completion(std::vector<COMPLETION>& out, std::string label, int kind, std::string detail) {
  // Steps may be unnamed, and there is nothing to insert for them; dropping such labels here
  // spares each caller the test.
  if (label.empty() || label == "<empty>") return;
  out.push_back({std::move(label), kind, std::move(detail)});
}

// Constructors and subautos are left out of member completions.
bool user_visible(const METHOD* m) {
  return m->kind == METHOD_MEMBER || m->kind == METHOD_FUNCTION || m->kind == METHOD_OUT_ACTION;
}

// Methods that share a name each add an entry; completions removes the repeated labels at the end.
void add_members(std::vector<COMPLETION>& out, const TYPE* type) {
  for (const FIELD& f : type->fields)
    add_completion(out, name_text(f.name), SYMBOL_FIELD, descriptor_text(f.type));
  for (const METHOD* m : type->methods)
    if (user_visible(m))
      add_completion(out, name_text(m->name),
                     m->kind == METHOD_OUT_ACTION ? SYMBOL_OUT_LIST : SYMBOL_METHOD,
                     method_text(*m));
}

// A local declared at or before `line` of the body, or a parameter of its method, named
// `name`: the receiver of a "." typed on a line the last checked model does not hold yet
// (a new line, or one that does not parse while it is typed).
std::optional<SYMBOL_TARGET> visible_value(const BODY* body, int line, const std::string& module,
                                           const std::string& name) {
  if (!body) return std::nullopt;
  const INSTRUCTION* latest = nullptr;
  for (const INSTRUCTION& i : *body->code)
    if (is_local(i) && i.line <= line && name_text(i.name) == name) latest = &i;
  if (latest) return local_target(module, *latest);
  if (body->method)
    for (size_t p = 0; p < body->method->params.size(); ++p)
      if (name_text(body->method->params[p].name) == name) return parameter_target(body->method, p);
  return std::nullopt;
}

void add_scope(std::vector<COMPLETION>& out, const BODY* body, int line, const TYPE* owner) {
  // Both pointers may be null: there is no body outside code, and no owner in a module without
  // types above the line.
  if (body) {
    for (const INSTRUCTION& i : *body->code)
      if (is_local(i) && i.line <= line)
        add_completion(out, name_text(i.name), SYMBOL_LOCAL, descriptor_text(i.descriptor));
    if (body->method)
      for (const PARAM& p : body->method->params)
        add_completion(out, name_text(p.name), SYMBOL_PARAMETER, descriptor_text(p.type));
  }
  if (owner) {
    add_members(out, owner);
    for (const NODE* step : owner->steps)
      add_completion(out, name_text(step->name), SYMBOL_STEP, "step");
  }
}

}  // namespace

// Offsets count from the start of `text`; a caller that scans a single line must add that line's
// start. Comments come out as tokens too, so callers filter by kind.
std::vector<SCANNED_TOKEN> scan_tokens(const std::string& text) {
  std::istringstream in(text);
  SCANNER scanner(SOURCE_SCANNER_TABLES, in);
  std::vector<SCANNED_TOKEN> tokens;
  while (scanner.next_token() != SCANNER::END_OF_INPUT)
    tokens.push_back({scanner.kind(), scanner.text(), scanner.token_offset()});
  return tokens;
}

std::optional<SCANNED_TOKEN> identifier_at(const std::vector<SCANNED_TOKEN>& tokens,
                                           size_t offset) {
  // Needs the tokens in order of offset, as scan_tokens returns them, and takes the last one that
  // starts at or before the cursor. The end is inclusive: an identifier `foo` at offset 4 is found
  // from 4 to 7, so a cursor just behind it counts. If a "." starts at 7, however, offset 7
  // belongs to the "." and nothing is returned.
  auto after = std::upper_bound(tokens.begin(), tokens.end(), offset,
                                [](size_t at, const SCANNED_TOKEN& t) { return at < t.offset; });
  if (after == tokens.begin()) return std::nullopt;
  const SCANNED_TOKEN& t = *(after - 1);
  if (t.kind != TOKEN_IDENTIFIER || offset > t.offset + t.text.size()) return std::nullopt;
  return t;
}

std::string without_statement_at(const std::string& text, size_t cursor) {
  // Replaces the statement around the cursor with blanks so that the rest can be parsed while it
  // is half typed. The length and the line breaks stay the same, so offsets and lines in the
  // result are those of the original. In `{ a; b. }` with the cursor at 7, `from` is 4 and `to` is
  // 8, which leaves `{ a;` and `}` in place.
  cursor = std::min(cursor, text.size());
  size_t line_end = text.find('\n', cursor);
  if (line_end == std::string::npos) line_end = text.size();
  size_t from = 0, to = line_end;
  for (const SCANNED_TOKEN& t : scan_tokens(text)) {
    bool statement_end =
        t.kind == TOKEN_SEMICOLON || t.kind == TOKEN_LBRACE || t.kind == TOKEN_RBRACE;
    // The last ";" or brace that ends at or before the cursor marks the start, which may be on an
    // earlier line than the cursor.
    if (t.offset + t.text.size() <= cursor) {
      if (statement_end) from = t.offset + t.text.size();
    } else if (t.offset >= cursor && t.offset < line_end && t.kind != TOKEN_SEMICOLON &&
               statement_end) {
      // Stops before the first brace behind the cursor on its line, so the brace keeps its
      // partner. A ";" does not stop it: it ends the statement being blanked and goes with it.
      to = t.offset;
      break;
    } else if (t.offset >= line_end) {
      break;
    }
  }
  std::string blanked = text;
  for (size_t i = from; i < to; ++i)
    if (blanked[i] != '\n') blanked[i] = ' ';
  return blanked;
}

std::optional<SYMBOL_TARGET> resolve_name(const CHECKED_PROJECT& project, const std::string& module,
                                          int line, const std::string& name, int occurrence) {
  MODEL_NAMES names(project);
  const MODULE* m = project.module_named(module);
  if (!m || !project.context) return std::nullopt;
  std::vector<BODY> bodies = bodies_of(*m);
  const BODY* body = body_at(bodies, line);
  // The count is taken only when a position was given, since it means scanning the line again.
  NAME_ON_LINE place;
  if (occurrence >= 0) place = {occurrence, count_on_line(project, module, line, name)};
  if (body)
    if (auto found = from_code(*body, line, module, name, place)) return found;
  // Bodies can overlap, and body_at returned just the narrowest. The occurrence is not passed on,
  // because its count covers the whole line and not one body.
  for (const BODY& other : bodies)
    if (&other != body && other.first_line <= line && line <= other.last_line)
      if (auto found = from_code(other, line, module, name)) return found;
  if (int later = line_after_statement(project, module, line); later != line)
    for (const BODY& other : bodies)
      if (other.first_line <= later && later <= other.last_line)
        if (auto found = from_delivery(other, later, module, name)) return found;
  // A variable the line's code does not mention: the operand of sizeof or typeof is
  // checked without code. The local or parameter of that name visible there.
  if (auto found = visible_value(body, line, module, name)) return found;
  // A line in no body, or in a body without an owner, falls back on the nearest type above it.
  const TYPE* owner = body && body->owner ? body->owner : type_above(*m, line);
  if (owner)
    if (auto found = member_of(owner, name)) return found;
  if (auto found = step_in_bodies(owner, name, body ? body->method : nullptr)) return found;
  // Global names come last, so locals, members and steps of the same name hide them.
  return global_named(*project.context, name);
}

size_t declaration_offset(const CHECKED_PROJECT& project, const std::string& module, int line,
                          const std::string& name) {
  MODEL_NAMES names(project);
  auto text = project.texts.find(module);
  // Offset 0 stands for "no place": an unknown module, or a target without a line such as an
  // array's length.
  if (text == project.texts.end() || line <= 0) return 0;
  const TEXT_DOCUMENT& document = *text->second;
  size_t start = document.line_start(line - 1);
  std::string line_text = document.text().substr(start, document.line_end(line - 1) - start);
  for (const SCANNED_TOKEN& t : scan_tokens(line_text))
    if (t.kind == TOKEN_IDENTIFIER && t.text == name) return start + t.offset;
  // When the name is not on the recorded line, the start of the line is the answer. Otherwise a
  // line starting at 200 with the name 4 characters in gives 204.
  return start;
}

std::vector<OUTLINE_ENTRY> module_outline(const CHECKED_PROJECT& project,
                                          const std::string& module) {
  MODEL_NAMES names(project);
  std::vector<OUTLINE_ENTRY> outline;
  const MODULE* m = project.module_named(module);
  if (!m) return outline;
  for (const MODULE_MEMBER* member : members_in_source_order(*m)) {
    if (member->kind == MEMBER_TYPE) {
      const TYPE* type = member->type();
      OUTLINE_ENTRY entry{type_text(type),
                          type_keyword(type),
                          type->kind == TYPE_EVENT ? SYMBOL_EVENT : SYMBOL_TYPE,
                          type->line,
                          {}};
      for (const FIELD& f : type->fields)
        entry.children.push_back(
            {name_text(f.name), descriptor_text(f.type), SYMBOL_FIELD, f.line, {}});
      // An out list may be present as several methods of one name; only the first gets an entry.
      // Other methods of equal name are all listed.
      std::set<std::string> out_lists;
      for (const METHOD* method : type->methods) {
        if (method->kind == METHOD_OUT_ACTION && !out_lists.insert(name_text(method->name)).second)
          continue;
        // A method without a body is listed only if it is a member or an out action, which leaves
        // out a constructor that has no body. Autos are skipped here and added from `subautos`
        // below.
        bool written =
            method->body || method->kind == METHOD_MEMBER || method->kind == METHOD_OUT_ACTION;
        if (!written || method->kind == METHOD_AUTO) continue;
        SYMBOL_TARGET t = method_target(method);
        entry.children.push_back({t.name, t.description, t.kind, method->line, {}});
      }
      for (const NODE* step : type->steps) {
        std::string name = step->name == EMPTY_NAME ? "step" : name_text(step->name);
        entry.children.push_back({name, "step", SYMBOL_STEP, step->line, {}});
      }
      for (const SUBAUTO& subauto : type->subautos)
        entry.children.push_back(
            {name_text(subauto.method->name), "subauto", SYMBOL_STEP, subauto.method->line, {}});
      // Fields, methods, steps and subautos were appended group by group; sorting by line restores
      // source order, and being stable it keeps the group order for entries on one line.
      std::stable_sort(
          entry.children.begin(), entry.children.end(),
          [](const OUTLINE_ENTRY& a, const OUTLINE_ENTRY& b) { return a.line < b.line; });
      outline.push_back(std::move(entry));
    } else if (member->kind == MEMBER_METHOD && member->method()->kind == METHOD_FUNCTION) {
      const METHOD* f = member->method();
      outline.push_back({name_text(f->name), method_text(*f), SYMBOL_FUNCTION, f->line, {}});
    }
  }
  return outline;
}

std::vector<COMPLETION> completions(const CHECKED_PROJECT& project, const std::string& module,
                                    int line, const std::string* receiver, int indexes) {
  MODEL_NAMES names(project);
  std::vector<COMPLETION> out;
  const MODULE* m = project.module_named(module);
  if (!m || !project.context) return out;
  if (receiver) {
    // The line may be resolvable as the model knows it. If not, as for a line added since the
    // check, the receiver is sought among the variables of the body at or above the line.
    std::optional<SYMBOL_TARGET> target = resolve_name(project, module, line, *receiver);
    if (!target) {
      std::vector<BODY> bodies = bodies_of(*m);
      target = visible_value(body_at_or_above(bodies, line), line, module, *receiver);
    }
    // More indexes than the value has dimensions, such as `a[0][0].` on an array of rank 1, gives
    // no suggestions.
    if (!target || indexes > target->member_rank) return out;
    // While dimensions remain the value is still an array and has only a length: with rank 2 and
    // one index, "length" is offered; with two indexes, the element's members.
    if (target->member_rank > indexes)
      add_completion(out, "length", SYMBOL_FIELD, "int");
    else if (target->member_type)
      add_members(out, target->member_type);
  } else {
    std::vector<BODY> bodies = bodies_of(*m);
    const BODY* body = body_at(bodies, line);
    add_scope(out, body, line, body && body->owner ? body->owner : type_above(*m, line));
    if (const NAMESPACE* global = project.context->global_namespace) {
      for (const TYPE* type : global->types)
        add_completion(out, type_text(type), SYMBOL_TYPE, type_keyword(type));
      for (const METHOD* f : global->functions)
        add_completion(out, name_text(f->name), SYMBOL_FUNCTION, method_text(*f));
    }
  }
  std::stable_sort(out.begin(), out.end());
  // unique removes only neighbours, so it depends on the sort above to bring equal labels
  // together. One entry is left for each such run, which also merges overloads.
  out.erase(
      std::unique(out.begin(), out.end(),
                  [](const COMPLETION& a, const COMPLETION& b) { return a.label == b.label; }),
      out.end());
  return out;
}
