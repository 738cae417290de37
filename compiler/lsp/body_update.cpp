#include "lsp/body_update.h"

#include <sstream>
#include <unordered_map>
#include <utility>
#include <vector>

#include "frontend/source_parser.h"
#include "lsp/project_check.h"
#include "lsp/text_stream.h"
#include "semantic/compiler_context.h"
#include "semantic/declarations.h"
#include "semantic/statements.h"

namespace {

// How a node the model points at is matched in the new tree.
enum BODY_ROOT : int {
  ROOT_NAMED,  // a method body, step or subauto: the same kind and name, anything below
  ROOT_ANY,    // a field initialiser: any expression
};

// The old tree matched against the new one.
struct TREE_MATCH {
  std::unordered_map<const NODE*, BODY_ROOT> roots;  // the bodies, in the old tree
  std::unordered_map<const NODE*, NODE*> new_roots;  // old body -> its node in the new tree
  std::unordered_map<int, int> lines;                // old line of a declaration -> new line
  bool lines_moved = false;
};

void collect_body_roots(MODULE& module, TREE_MATCH& match) {
  for (MODULE_MEMBER* member = module.members; member; member = member->next) {
    if (member->kind == MEMBER_METHOD) {
      if (NODE* body = member->method()->body) match.roots.emplace(body, ROOT_NAMED);
      continue;
    }
    TYPE* type = member->type();
    for (FIELD& field : type->fields)
      if (field.initialiser) match.roots.emplace(field.initialiser, ROOT_ANY);
    for (NODE* step : type->steps) match.roots.emplace(step, ROOT_NAMED);
  }
}

bool match_line(TREE_MATCH& match, const NODE* old_node, const NODE* new_node) {
  if ((old_node->line < 0) != (new_node->line < 0)) return false;
  if (old_node->line < 0) return true;
  auto [entry, added] = match.lines.emplace(old_node->line, new_node->line);
  if (entry->second != new_node->line) return false;
  if (old_node->line != new_node->line) match.lines_moved = true;
  return true;
}

// True when the chains from `old_node` and `new_node` declare the same: every node outside
// the bodies of the same kind and name, and the bodies in the same places. Chains are
// walked in a loop and children by recursion, which goes as deep as declarations nest.
bool match_chains(TREE_MATCH& match, const NODE* old_node, NODE* new_node) {
  for (; old_node || new_node; old_node = old_node->next, new_node = new_node->next) {
    if (!old_node || !new_node) return false;
    auto root = match.roots.find(old_node);
    if (root != match.roots.end()) {
      if (root->second == ROOT_NAMED &&
          (old_node->kind != new_node->kind || old_node->name != new_node->name ||
           !match_line(match, old_node, new_node)))
        return false;
      match.new_roots[old_node] = new_node;
      continue;
    }
    if (old_node->kind != new_node->kind || old_node->name != new_node->name ||
        !match_line(match, old_node, new_node) ||
        !match_chains(match, old_node->child, new_node->child))
      return false;
  }
  return true;
}

// The model's lines of the module and where they go; false when one is not a matched
// declaration line.
using LINE_MOVES = std::vector<std::pair<int*, int>>;

bool add_line_move(const TREE_MATCH& match, int* line, LINE_MOVES& moves) {
  if (*line < 0) return true;
  auto found = match.lines.find(*line);
  if (found == match.lines.end()) return false;
  moves.emplace_back(line, found->second);
  return true;
}

bool plan_line_moves(MODULE& module, const TREE_MATCH& match, LINE_MOVES& moves) {
  for (MODULE_MEMBER* member = module.members; member; member = member->next) {
    if (member->kind == MEMBER_METHOD) {
      if (!add_line_move(match, &member->method()->line, moves)) return false;
      continue;
    }
    TYPE* type = member->type();
    if (!add_line_move(match, &type->line, moves)) return false;
    for (FIELD& field : type->fields)
      if (!add_line_move(match, &field.line, moves)) return false;
  }
  return true;
}

bool points_into(const DIAGNOSTIC_RECORD& record, const std::string& module) {
  for (const DIAGNOSTIC_NOTE& note : record.notes)
    if (note.module == module && note.line >= 0) return true;
  return false;
}

// False when a diagnostic kept from the full check would change with the module's bodies
// or its lines: a value-size error anywhere (sizes follow the automaton bodies), one of the
// module's declaration diagnostics with a place, or, when lines move, a note of another
// module's diagnostic that points into the module.
bool kept_diagnostics_hold(const CHECKED_PROJECT& project, const std::string& module,
                           bool lines_moved) {
  if (!project.size_records.empty()) return false;
  for (const DIAGNOSTIC_RECORD& record : project.declaration_records) {
    if (record.module == module && (record.line >= 0 || !record.notes.empty())) return false;
    if (lines_moved && points_into(record, module)) return false;
  }
  if (!lines_moved) return true;
  for (const auto& [name, check] : project.body_checks) {
    if (name == module) continue;
    for (const DIAGNOSTIC_RECORD& record : check.records)
      if (points_into(record, module)) return false;
  }
  return true;
}

void repoint_bodies(MODULE& module, const TREE_MATCH& match) {
  auto moved = [&match](NODE* old_node) { return match.new_roots.at(old_node); };
  for (MODULE_MEMBER* member = module.members; member; member = member->next) {
    if (member->kind == MEMBER_METHOD) {
      METHOD* method = member->method();
      if (method->body) method->body = moved(method->body);
      continue;
    }
    TYPE* type = member->type();
    for (FIELD& field : type->fields)
      if (field.initialiser) field.initialiser = moved(field.initialiser);
    for (NODE*& step : type->steps) step = moved(step);
  }
}

// What the body pass and the value sizes left in the module's model.
void clear_body_results(MODULE& module) {
  for (MODULE_MEMBER* member = module.members; member; member = member->next) {
    if (member->kind == MEMBER_METHOD) {
      CODE().swap(member->method()->code);
      continue;
    }
    TYPE* type = member->type();
    for (FIELD& field : type->fields) CODE().swap(field.code);
    type->relax_points.clear();
    type->relax_stack_size = 0;
    for (SUBAUTO& subauto : type->subautos) {
      subauto.relax_points.clear();
      subauto.relax_stack_size = 0;
    }
  }
}

// The value sizes of every module as the full check computes them: after every body
// pass, module by module, for those whose bodies passed. False when one reports an error.
bool recompute_value_sizes(CHECKED_PROJECT& project) {
  COMPILER_CONTEXT& context = *project.context;
  for (auto& [name, module] : context.modules)
    for (MODULE_MEMBER* member = module->members; member; member = member->next)
      if (member->kind == MEMBER_TYPE) member->type()->size = 0;
  int errors = 0;
  for (auto& [name, module] : context.modules) {
    auto check = project.body_checks.find(name);
    if (module->state != MODULE_CHECKED || check == project.body_checks.end() ||
        check->second.errors != 0)
      continue;
    context.set_info(name);
    errors += compute_value_sizes(context, *module);
  }
  return errors == 0;
}

// Sends the context's diagnostics and output to lists of the update's own while it lives.
class REDIRECTED_DIAGNOSTICS {
 public:
  explicit REDIRECTED_DIAGNOSTICS(COMPILER_CONTEXT& context)
      : diagnostics_(context.diagnostics),
        sink_(diagnostics_.sink()),
        stream_(&diagnostics_.stream()) {
    diagnostics_.set_sink(&records);
    diagnostics_.set_stream(&output_);
  }
  ~REDIRECTED_DIAGNOSTICS() {
    diagnostics_.set_sink(sink_);
    diagnostics_.set_stream(stream_);
  }
  REDIRECTED_DIAGNOSTICS(const REDIRECTED_DIAGNOSTICS&) = delete;
  REDIRECTED_DIAGNOSTICS& operator=(const REDIRECTED_DIAGNOSTICS&) = delete;

  DIAGNOSTIC_LIST records;

 private:
  DIAGNOSTICS& diagnostics_;
  DIAGNOSTIC_SINK* sink_;
  std::ostream* stream_;
  std::ostringstream output_;
};

}  // namespace

bool update_module_bodies(CHECKED_PROJECT& project, const std::string& module_name,
                          const std::shared_ptr<const TEXT_DOCUMENT>& text) {
  if (!project.compiled || !project.context || !text) return false;
  COMPILER_CONTEXT& context = *project.context;
  auto found = context.modules.find(module_name);
  auto check = project.body_checks.find(module_name);
  if (found == context.modules.end() || check == project.body_checks.end()) return false;
  MODULE& module = *found->second;
  if (module.state != MODULE_CHECKED) return false;

  NAME_POOL_SCOPE names(context.name_pool);
  REDIRECTED_DIAGNOSTICS redirected(context);
  MODULE parsed;  // holds the new tree, and the old one once they are exchanged
  parsed.display_name = module.display_name;
  parsed.source_path = module.source_path;
  TEXT_STREAM source(text->text());
  PARSE_RESULT result = parse_module(context, parsed, source);
  if (result.failed || result.syntax_errors != 0 || !redirected.records.records.empty())
    return false;

  TREE_MATCH match;
  collect_body_roots(module, match);
  LINE_MOVES moves;
  if (!match_chains(match, module.root, result.root) ||
      match.new_roots.size() != match.roots.size() || !plan_line_moves(module, match, moves) ||
      !kept_diagnostics_hold(project, module_name, match.lines_moved))
    return false;

  // From here the model changes: the module takes the new tree and its lines.
  repoint_bodies(module, match);
  module.node_arena.swap(parsed.node_arena);
  module.root = result.root;
  for (auto [line, moved] : moves) *line = moved;
  project.texts[module_name] = text;
  ++project.updates;

  clear_body_results(module);
  context.diagnostics.variables = check->second.variables_before;
  int errors = check_bodies(context, module);
  check->second.errors = errors;
  check->second.records = std::move(redirected.records.records);
  redirected.records.records.clear();
  bool sizes_clean = recompute_value_sizes(project);
  project.assemble_diagnostics();
  return sizes_clean;
}
