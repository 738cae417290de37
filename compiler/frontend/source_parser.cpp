/*
 * Runs one module's source through scanner, parse tables and tree builder, and packs the outcome
 * into a PARSE_RESULT.
 */
#include "frontend/source_parser.h"

#include "semantic/compiler_context.h"
#include "frontend/scanner.h"
#include "frontend/tree_builder.h"
#include "kesl_parse_tables.h"

namespace {

// One parser per module: scanner, actions, error policy and driver, bound together.
class KESL_LOADER {
 public:
  KESL_LOADER(COMPILER_CONTEXT& context, MODULE& module, std::istream& in)
      : scanner_(SOURCE_SCANNER_TABLES, in),
        policy_(scanner_, context.out(), module.display_name, context.diagnostics.sink()),
        builder_(state_, scanner_, policy_, module),
        helper_(KESL_PARSE_TABLES, state_, scanner_, builder_, policy_) {}

  PARSE_RESULT parse() {
    helper_.parse();
    bool failed = state_.failed();
    // Even without a tree, the error count reaches the driver's sum.
    return {failed ? nullptr : builder_.root(), failed, policy_.syntax_errors()};
  }

 private:
  // Members are constructed in this order: policy_ is built from scanner_, builder_ from the three
  // above it, helper_ from all four.
  SCANNER scanner_;
  PARSE_STATE state_;
  SIMPLE_ERROR_POLICY policy_;
  TREE_BUILDER builder_;
  HELPER<TREE_BUILDER, SCANNER, SIMPLE_ERROR_POLICY> helper_;
};

}  // namespace

PARSE_RESULT parse_module(COMPILER_CONTEXT& context, MODULE& module, std::istream& in) {
  // The temporary loader dies here; the tree outlives it in module.node_arena.
  return KESL_LOADER(context, module, in).parse();
}
