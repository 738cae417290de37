#include "frontend/tree_builder.h"

#include "frontend/scanner.h"
#include "semantic/arena.h"
#include "semantic/model.h"

TREE_BUILDER::TREE_BUILDER(PARSE_STATE& state, const SCANNER& scanner, SIMPLE_ERROR_POLICY& policy,
                           MODULE& module)
    : state_(state),
      scanner_(scanner),
      policy_(policy),
      module_(module),
      loop_name_(intern("loop")),
      fixed_name_(intern("fixed")),
      subauto_name_(intern("subauto")) {}

void TREE_BUILDER::run_action(int action) {
  switch (action) {
#define KESL_ACTION_CASE(name) \
  case KESL_ACTION_##name: name(); break;
    KESL_PARSE_ACTIONS(KESL_ACTION_CASE)
#undef KESL_ACTION_CASE
  }
}

int TREE_BUILDER::current_line() const { return scanner_.line() + 1; }

NODE* TREE_BUILDER::make(NODE_KIND kind, NAME_ID name, int line, NODE* child) {
  if (!building()) return nullptr;
  NODE* node = arena_new<NODE>(module_.node_arena);
  node->kind = kind;
  node->name = name;
  node->line = line;
  node->child = child;
  return node;
}

NODE* TREE_BUILDER::make_statement(NODE_KIND kind, NODE* child) {
  NODE* node = make_here(kind, child);
  if (node) node->code_line = scanner_.previous_token_line() + 1;
  return node;
}

NODE* TREE_BUILDER::chain(std::initializer_list<NODE*> parts) {
  if (!building()) return nullptr;
  NODE* previous = nullptr;
  for (NODE* part : parts) {
    if (previous) previous->next = part;
    previous = part;
  }
  return *parts.begin();
}

// A block whose only statement is a block is that block; anything else (a single other
// statement, several, or none) gets a block of its own.
NODE* TREE_BUILDER::make_block(NODE* statements) {
  if (!building()) return nullptr;
  if (statements && statements->kind == NODE_BLOCK && !statements->next) return statements;
  return make(NODE_BLOCK, EMPTY_NAME, -1, statements);
}

void TREE_BUILDER::report_once(int diagnostic_index) {
  if (!(state_.status & PARSE_REPORTED)) {
    policy_.report(diagnostic_index);
    state_.status |= PARSE_REPORTED;
  }
}

// Every token with text: {name id, line}.
void TREE_BUILDER::push_token() {
  state_.stacks.push_name(intern(scanner_.text()), current_line());
}

// module -> declarations
void TREE_BUILDER::store_root() {
  NODE* declarations = pop_node();
  if (building()) root_ = declarations;
  push(declarations);
}

// Empty lists and absent optional parts; the empty statement and top-level ";".
void TREE_BUILDER::null_value() { push(nullptr); }

// list -> list element, list -> list "," element
void TREE_BUILDER::link_list() {
  NODE* element = pop_node();
  NODE* list = pop_node();
  if (!building() || !element) {
    push(building() ? list : nullptr);
    return;
  }
  element->next = list;
  push(element);
}

// declaration -> error "}" | error ";"; member and statement -> error ";"
// The token after the error has been reached: a recovery in progress is complete; without
// an earlier report this is the first error seen here.
void TREE_BUILDER::error_resumes() {
  if (state_.status & PARSE_REPORTED) {
    state_.status &= ~(PARSE_REPORTED | PARSE_STOP);
  } else {
    policy_.report(DIAG_KSL1001);
    state_.status |= PARSE_REPORTED;
  }
  push(nullptr);
}

// --- Declarations -------------------------------------------------------------------

// [modifiers head ";"] or [modifiers head block]: item(modifiers), item(signature) and
// for a definition item(body).
void TREE_BUILDER::declaration(NODE_KIND kind, bool has_body) {
  NODE* body = has_body ? pop_node() : nullptr;
  NODE* signature = pop_node();
  NODE* modifiers = pop_node();
  NODE* parts = has_body ? chain({item(modifiers), item(signature), item(body)})
                         : chain({item(modifiers), item(signature)});
  push(make_here(kind, parts));
}

// declaration -> modifiers function-head ";"
void TREE_BUILDER::function_prototype() { declaration(NODE_FUNCTION_DECL, false); }
// declaration -> modifiers function-head block
void TREE_BUILDER::function_definition() { declaration(NODE_FUNCTION_DECL, true); }
// member -> modifiers function-head block
void TREE_BUILDER::method_definition() { declaration(NODE_METHOD_DECL, true); }
// member -> modifiers function-head ";"
void TREE_BUILDER::method_prototype() { declaration(NODE_METHOD_DECL, false); }
// member -> modifiers constructor-head block
void TREE_BUILDER::constructor_definition() { declaration(NODE_CONSTRUCTOR_DECL, true); }
// member -> modifiers constructor-head ";"
void TREE_BUILDER::constructor_prototype() { declaration(NODE_CONSTRUCTOR_DECL, false); }
// member -> modifiers operator-head block
void TREE_BUILDER::operator_definition() { declaration(NODE_OPERATOR_DECL, true); }
// member -> modifiers operator-head ";"
void TREE_BUILDER::operator_prototype() { declaration(NODE_OPERATOR_DECL, false); }

// modifiers KEYWORD identifier members-or-body: named after the type, item(modifiers),
// item(members).
void TREE_BUILDER::type_declaration(NODE_KIND kind) {
  NODE* members = pop_node();
  PARSE_VALUE name = pop();
  NODE* modifiers = pop_node();
  push(make_named(kind, name, chain({item(modifiers), item(members)})));
}

// declaration -> modifiers "struct" identifier "{" members "}"
void TREE_BUILDER::struct_declaration() { type_declaration(NODE_STRUCT); }
// declaration -> modifiers "auto" identifier "{" members "}"
void TREE_BUILDER::auto_declaration() { type_declaration(NODE_AUTO); }
// declaration -> modifiers "event" identifier event-body
void TREE_BUILDER::event_declaration() { type_declaration(NODE_EVENT_DECL); }

void TREE_BUILDER::modifier(NODE_KIND kind, const char* keyword) {
  push(make(kind, intern(keyword), current_line()));
}
// modifier -> "public"
void TREE_BUILDER::public_modifier() { modifier(NODE_PUBLIC, "public"); }
// modifier -> "private"
void TREE_BUILDER::private_modifier() { modifier(NODE_PRIVATE, "private"); }
// modifier -> "protected"
void TREE_BUILDER::protected_modifier() { modifier(NODE_PROTECTED, "protected"); }
// modifier -> "static"
void TREE_BUILDER::static_modifier() { modifier(NODE_STATIC, "static"); }
// modifier -> "extern"
void TREE_BUILDER::extern_modifier() { modifier(NODE_EXTERN, "extern"); }

// function-head -> type identifier "(" parameters ")"
void TREE_BUILDER::function_signature() {
  NODE* parameters = pop_node();
  PARSE_VALUE name = pop();
  NODE* result = pop_node();
  push(make_named(NODE_SIGNATURE, name, chain({result, parameters})));
}

// constructor-head -> identifier "(" parameters ")"
void TREE_BUILDER::constructor_signature() {
  NODE* parameters = pop_node();
  PARSE_VALUE name = pop();
  push(make_named(NODE_SIGNATURE, name, chain({item(nullptr), parameters})));
}

// operator-head -> "operator" "=" "(" parameters ")"
void TREE_BUILDER::assignment_signature() {
  NODE* parameters = pop_node();
  push(make(NODE_SIGNATURE, intern("="), current_line(), chain({item(nullptr), parameters})));
}

// operator-head -> "operator" type "(" parameters ")"
void TREE_BUILDER::conversion_signature() {
  NODE* parameters = pop_node();
  NODE* type = pop_node();
  push(make(NODE_SIGNATURE, intern("(T)"), current_line(), chain({type, parameters})));
}

// parameters -> parameter-type optional-name
void TREE_BUILDER::parameter() {
  PARSE_VALUE name = pop();
  NODE* type = pop_node();
  push(make_named(NODE_ITEM, name, type));
}

// parameters -> parameters "," parameter-type optional-name
void TREE_BUILDER::link_parameter() {
  parameter();
  link_list();
}

// parameter-type -> "inout" type
void TREE_BUILDER::inout_type() { push(make_here(NODE_INOUT, pop_node())); }
// parameter-type -> "out" type
void TREE_BUILDER::out_type() { push(make_here(NODE_OUT, pop_node())); }

// optional-name -> %empty
void TREE_BUILDER::empty_name() { state_.stacks.push_name(EMPTY_NAME, current_line()); }

// member -> modifiers type field-declarators ";"
void TREE_BUILDER::field_declaration() {
  NODE* declarators = pop_node();
  NODE* type = pop_node();
  NODE* modifiers = pop_node();
  push(make_here(NODE_FIELD_DECL, chain({item(modifiers), item(type), item(declarators)})));
}

// The kind of a step follows from its keyword.
void TREE_BUILDER::step_node(bool has_block) {
  NODE* block = has_block ? pop_node() : nullptr;
  PARSE_VALUE name = pop();
  PARSE_VALUE keyword = pop();
  NODE_KIND kind = keyword.name == loop_name_      ? NODE_LOOP
                   : keyword.name == fixed_name_   ? NODE_FIXED
                   : keyword.name == subauto_name_ ? NODE_SUBAUTO
                                                   : NODE_STEP;
  push(make_named(kind, name, block));
}

// member, statement -> step-kind optional-name block
void TREE_BUILDER::step() { step_node(true); }
// member, statement -> step-kind identifier ";"
void TREE_BUILDER::step_without_block() { step_node(false); }

// member -> "out" type identifier ";"
void TREE_BUILDER::out_list() {
  PARSE_VALUE name = pop();
  push(make_named(NODE_OUT_LIST, name, pop_node()));
}

// field-declarator, declarator -> identifier
void TREE_BUILDER::declarator() { push(make_named(NODE_ITEM, pop())); }

// field-declarator, declarator -> identifier "=" expression
void TREE_BUILDER::initialised_declarator() {
  NODE* value = pop_node();
  push(make_named(NODE_ITEM, pop(), value));
}

// declarator -> identifier "(" arguments ")"
void TREE_BUILDER::constructor_declarator() {
  NODE* arguments = pop_node();
  push(make_named(NODE_CTOR_DECLARATOR, pop(), arguments));
}

// --- Statements ---------------------------------------------------------------------

// block -> "{" statements "}"
void TREE_BUILDER::block() { push(make_block(pop_node())); }
// body -> statement
void TREE_BUILDER::body() { push(make_block(pop_node())); }

// statement -> expression declarators ";"; for-clause -> expression declarators
void TREE_BUILDER::local_declaration() {
  NODE* declarators = pop_node();
  NODE* type = pop_node();
  push(make_here(NODE_LOCAL_DECL, chain({type, declarators})));
}

// statement -> "return" ";"
void TREE_BUILDER::return_nothing() { push(make_statement(NODE_RETURN)); }
// statement -> "return" expression ";"
void TREE_BUILDER::return_value() { push(make_statement(NODE_RETURN, pop_node())); }

// statement -> "return" error
void TREE_BUILDER::return_missing_semicolon() {
  report_once(DIAG_KSL1002);
  push(nullptr);
}

// statement -> expression error
void TREE_BUILDER::expression_missing_semicolon() {
  pop();
  report_once(DIAG_KSL1002);
  push(nullptr);
}

// statement -> "if" "(" expression error
void TREE_BUILDER::if_missing_parenthesis() {
  pop();
  report_once(DIAG_KSL1003);
  push(nullptr);
}

// statement -> "if" "(" expression ")" body
void TREE_BUILDER::if_statement() {
  NODE* then_block = pop_node();
  NODE* condition = pop_node();
  push(make_here(NODE_IF, chain({condition, item(then_block)})));
}

// statement -> "if" "(" expression ")" body "else" body
void TREE_BUILDER::if_else_statement() {
  NODE* else_block = pop_node();
  NODE* then_block = pop_node();
  NODE* condition = pop_node();
  push(make_here(NODE_IF, chain({condition, item(then_block), item(else_block)})));
}

// statement -> "for" "(" for-clause ";" for-clause ";" for-clause ")" body
void TREE_BUILDER::for_statement() {
  NODE* body = pop_node();
  NODE* third = pop_node();
  NODE* condition = pop_node();
  NODE* first = pop_node();
  push(make_here(NODE_FOR, chain({item(first), item(condition), item(third), item(body)})));
}

// statement -> "while" "(" expression ")" body
void TREE_BUILDER::while_statement() {
  NODE* body = pop_node();
  NODE* condition = pop_node();
  push(make_here(NODE_WHILE, chain({condition, body})));
}

// statement -> "do" body "while" "(" expression ")"
void TREE_BUILDER::do_statement() {
  NODE* condition = pop_node();
  NODE* body = pop_node();
  push(make_here(NODE_DO, chain({body, condition})));
}

void TREE_BUILDER::send_or_post(NODE_KIND kind) {
  NODE* destination = pop_node();
  NODE* event = pop_node();
  push(make_statement(kind, chain({item(event), item(destination)})));
}
// statement -> "send" event-spec destination ";"
void TREE_BUILDER::send_statement() { send_or_post(NODE_SEND); }
// statement -> "post" event-spec destination ";"
void TREE_BUILDER::post_statement() { send_or_post(NODE_POST); }

// event-spec -> type constructor-arguments
void TREE_BUILDER::event_spec() {
  NODE* arguments = pop_node();
  NODE* type = pop_node();
  push(make_here(NODE_ITEM, chain({item(type), item(arguments)})));
}

// statement -> "on" type block
void TREE_BUILDER::on_handler() {
  NODE* block = pop_node();
  NODE* type = pop_node();
  push(make_here(NODE_ON, chain({item(type), item(block)})));
}

// statement -> "otherwise" body
void TREE_BUILDER::otherwise_handler() { push(make_here(NODE_OTHERWISE, pop_node())); }

// Two expressions: the list (or left operand), whose next is the value (right operand).
void TREE_BUILDER::statement_pair(NODE_KIND kind) {
  NODE* value = pop_node();
  NODE* list = pop_node();
  push(make_here(kind, chain({list, value})));
}
// statement -> expression "+=" "send" expression ";" | expression "+=" expression ";"
void TREE_BUILDER::subscribe() { statement_pair(NODE_SUBSCRIBE); }
// statement -> expression "+=" "post" expression ";"
void TREE_BUILDER::subscribe_post() { statement_pair(NODE_SUBSCRIBE_POST); }
// statement -> expression "-=" expression ";"
void TREE_BUILDER::unsubscribe() { statement_pair(NODE_UNSUBSCRIBE); }

// statement -> "break" ";"
void TREE_BUILDER::break_statement() { push(make_here(NODE_BREAK)); }
// statement -> "continue" ";"
void TREE_BUILDER::continue_statement() { push(make_here(NODE_CONTINUE)); }
// statement -> "repeat" ";"
void TREE_BUILDER::repeat_statement() { push(make_here(NODE_REPEAT)); }
// statement -> "goto" identifier ";"
void TREE_BUILDER::goto_statement() { push(make_named(NODE_GOTO, pop())); }
// statement -> "relax" ";"
void TREE_BUILDER::relax() { push(make_here(NODE_RELAX)); }
// statement -> "relax" identifier ";"
void TREE_BUILDER::relax_named() { push(make_named(NODE_RELAX, pop())); }
// statement -> "relax" "step" ";"
void TREE_BUILDER::relax_step() { push(make_named(NODE_RELAX_STEP, pop())); }

// --- Expressions --------------------------------------------------------------------

// expression -> expression "." identifier; type -> type "." identifier
void TREE_BUILDER::member() {
  PARSE_VALUE name = pop();
  push(make_named(NODE_MEMBER, name, pop_node()));
}

// expression -> expression "." "auto"
void TREE_BUILDER::auto_member() {
  push(make(NODE_MEMBER, intern("auto"), current_line(), pop_node()));
}

// expression -> expression "." error
void TREE_BUILDER::missing_member_name() {
  pop();
  report_once(DIAG_KSL1006);
  push(nullptr);
}

void TREE_BUILDER::binary(NODE_KIND kind) {
  NODE* right = pop_node();
  NODE* left = pop_node();
  push(make_here(kind, chain({left, right})));
}
// expression -> expression OP expression, one method per operator
void TREE_BUILDER::assign() { binary(NODE_ASSIGN); }
void TREE_BUILDER::add() { binary(NODE_ADD); }
void TREE_BUILDER::subtract() { binary(NODE_SUB); }
void TREE_BUILDER::multiply() { binary(NODE_MUL); }
void TREE_BUILDER::divide() { binary(NODE_DIV); }
void TREE_BUILDER::modulo() { binary(NODE_MOD); }
void TREE_BUILDER::logical_or() { binary(NODE_OR); }
void TREE_BUILDER::logical_and() { binary(NODE_AND); }
void TREE_BUILDER::equal() { binary(NODE_EQ); }
void TREE_BUILDER::not_equal() { binary(NODE_NE); }
void TREE_BUILDER::less() { binary(NODE_LT); }
void TREE_BUILDER::less_equal() { binary(NODE_LE); }
void TREE_BUILDER::greater() { binary(NODE_GT); }
void TREE_BUILDER::greater_equal() { binary(NODE_GE); }

void TREE_BUILDER::unary(NODE_KIND kind) { push(make_here(kind, pop_node())); }
// expression -> OP expression | expression OP, one method per operator
void TREE_BUILDER::logical_not() { unary(NODE_NOT); }
void TREE_BUILDER::bit_not() { unary(NODE_BIT_NOT); }
void TREE_BUILDER::unary_plus() { unary(NODE_PLUS); }
void TREE_BUILDER::negate() { unary(NODE_NEG); }
void TREE_BUILDER::pre_increment() { unary(NODE_PRE_INC); }
void TREE_BUILDER::pre_decrement() { unary(NODE_PRE_DEC); }
void TREE_BUILDER::post_increment() { unary(NODE_POST_INC); }
void TREE_BUILDER::post_decrement() { unary(NODE_POST_DEC); }
// expression -> "sizeof" expression
void TREE_BUILDER::sizeof_expression() { unary(NODE_SIZEOF); }
// type -> "typeof" expression
void TREE_BUILDER::typeof_type() { unary(NODE_TYPEOF); }

// expression -> "true" | "false"
void TREE_BUILDER::true_literal() { push(make(NODE_BOOL, intern("true"), current_line())); }
void TREE_BUILDER::false_literal() { push(make(NODE_BOOL, intern("false"), current_line())); }
// expression -> "null" | "event"; type -> "global"
void TREE_BUILDER::null_literal() { push(make_here(NODE_NULL)); }
void TREE_BUILDER::event_expression() { push(make_here(NODE_EVENT)); }
void TREE_BUILDER::global_name() { push(make_here(NODE_GLOBAL)); }
// expression -> "this"
void TREE_BUILDER::this_expression() { push(make_named(NODE_THIS, pop())); }

// expression -> a literal token: its text as scanned, quotes and backslashes included.
void TREE_BUILDER::literal(NODE_KIND kind) { push(make_named(kind, pop())); }
void TREE_BUILDER::integer_literal() { literal(NODE_INT); }
void TREE_BUILDER::float_literal() { literal(NODE_FLOAT); }
void TREE_BUILDER::double_literal() { literal(NODE_DOUBLE); }
void TREE_BUILDER::char_literal() { literal(NODE_CHAR); }
void TREE_BUILDER::string_literal() { literal(NODE_STRING); }

// expression -> "new" type "(" arguments ")"
void TREE_BUILDER::new_object() {
  NODE* arguments = pop_node();
  NODE* type = pop_node();
  push(make_here(NODE_NEW, chain({type, arguments})));
}

// expression -> "new" type "[" expression "]"
void TREE_BUILDER::new_array() {
  NODE* length = pop_node();
  NODE* type = pop_node();
  push(make_here(NODE_NEW_ARRAY, chain({type, length})));
}

// expression -> "(" expression ")" expression: the parenthesised part is the target type.
void TREE_BUILDER::cast() {
  NODE* operand = pop_node();
  NODE* target = pop_node();
  push(make_here(NODE_CAST, chain({target, operand})));
}

// expression -> expression "?" expression ":" expression
void TREE_BUILDER::conditional() {
  NODE* otherwise = pop_node();
  NODE* then = pop_node();
  NODE* condition = pop_node();
  push(make_here(NODE_CONDITIONAL, chain({condition, then, otherwise})));
}

// expression -> expression "(" arguments ")"
void TREE_BUILDER::call() {
  NODE* arguments = pop_node();
  NODE* function = pop_node();
  push(make_here(NODE_CALL, chain({function, arguments})));
}

// expression -> expression "[" arguments "]"
void TREE_BUILDER::index() {
  NODE* indices = pop_node();
  NODE* indexed = pop_node();
  push(make_here(NODE_INDEX, chain({indexed, indices})));
}

// type -> type "[" "]"
void TREE_BUILDER::array_type() { push(make_here(NODE_INDEX, pop_node())); }

// type -> identifier
void TREE_BUILDER::name() { push(make_named(NODE_NAME, pop())); }

// expression -> "auto"; type -> a type keyword: a name node with the keyword's text.
void TREE_BUILDER::keyword_name(const char* keyword) {
  push(make(NODE_NAME, intern(keyword), current_line()));
}
void TREE_BUILDER::auto_name() { keyword_name("auto"); }
void TREE_BUILDER::void_type() { keyword_name("void"); }
void TREE_BUILDER::bool_type() { keyword_name("bool"); }
void TREE_BUILDER::char_type() { keyword_name("char"); }
void TREE_BUILDER::string_type() { keyword_name("string"); }
void TREE_BUILDER::byte_type() { keyword_name("byte"); }
void TREE_BUILDER::word_type() { keyword_name("word"); }
void TREE_BUILDER::int_type() { keyword_name("int"); }
void TREE_BUILDER::uint_type() { keyword_name("uint"); }
void TREE_BUILDER::long_type() { keyword_name("long"); }
void TREE_BUILDER::ulong_type() { keyword_name("ulong"); }
void TREE_BUILDER::float_type() { keyword_name("float"); }
void TREE_BUILDER::double_type() { keyword_name("double"); }
