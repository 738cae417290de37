#include "emit.h"

namespace {

// Values ten to a line, so that the tables stay readable in a diff.
void emit_array(std::ostream& out, const char* type, const std::string& name,
                const std::vector<int>& values) {
  out << "const " << type << " " << name << "[" << values.size() << "] = {";
  for (size_t i = 0; i < values.size(); ++i) {
    out << (i % 10 == 0 ? "\n  " : " ") << values[i] << ",";
  }
  out << "\n};\n\n";
}

std::vector<int> flat_transitions(const SCANNER_DFA& dfa) {
  std::vector<int> flat;
  for (const auto& row : dfa.transition) flat.insert(flat.end(), row.begin(), row.end());
  return flat;
}

std::vector<int> skip_column(const BYTE_SET& skip) {
  std::vector<int> column(256);
  for (int b = 0; b < 256; ++b) column[b] = skip.test(b) ? 1 : 0;
  return column;
}

}  // namespace

void emit_tables(std::ostream& out, const TOKEN_RULES& rules, const SCANNER_DFA& dfa,
                 const EMIT_OPTIONS& options) {
  out << "// generated from " << options.sources << " by tools/scanner_gen, do not edit\n";
  out << "// " << dfa.class_count << " character classes, " << dfa.state_count() << " states, "
      << rules.mode_count << " modes\n\n";
  out << "#include \"frontend/scanner.h\"\n#include \"" << options.kind_header << "\"\n\n";
  // The kinds were read from the .def file; the enum is the compiler's view of the same file.
  for (size_t k = 0; k < rules.kinds.size(); ++k)
    out << "static_assert(" << options.kind_prefix << rules.kinds[k].name << " == " << k << ");\n";
  out << "\nnamespace {\n\n";
  emit_array(out, "short", "CHAR_CLASS", dfa.byte_class);
  emit_array(out, "short", "TRANSITION", flat_transitions(dfa));
  for (int mode = 0; mode < rules.mode_count; ++mode) {
    std::string m = std::to_string(mode);
    emit_array(out, "short", "ACCEPT_" + m, dfa.accept[mode]);
    emit_array(out, "unsigned char", "LIVE_" + m, dfa.live[mode]);
    emit_array(out, "unsigned char", "SKIP_" + m, skip_column(rules.skip[mode]));
  }
  out << "const SCANNER_MODE_TABLES MODES[" << rules.mode_count << "] = {\n";
  for (int mode = 0; mode < rules.mode_count; ++mode)
    out << "  {ACCEPT_" << mode << ", LIVE_" << mode << ", SKIP_" << mode << "},\n";
  out << "};\n\n}  // namespace\n\n";
  out << "extern const SCANNER_TABLES " << options.table_name << " = {\n"
      << "  CHAR_CLASS, TRANSITION, " << dfa.class_count << ", " << dfa.state_count()
      << ",\n  MODES, " << rules.mode_count << ",\n  " << rules.line_comment_kind << ", "
      << rules.block_comment_kind << ", " << rules.comment_end_kind << ", " << rules.comment_mode
      << ",\n};\n";
}
