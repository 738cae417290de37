#include <gtest/gtest.h>

#include "backend/type_info_writer.h"
#include "model_fixture.h"

namespace {

class EmissionTest : public ::testing::Test, public MODEL_FIXTURE {
 protected:
  TYPE_REF string_ref() { return ref(builtin(BUILTIN_STRING)); }
  TYPE_REF string_value() { return value(builtin(BUILTIN_STRING)); }
  // The text after the declarations: from the first line that starts `prefix`.
  static std::string from(const std::string& text, const std::string& prefix) {
    size_t at = text.find("\n" + prefix);
    return at == std::string::npos ? "<missing " + prefix + ">\n" + text : text.substr(at + 1);
  }
  // The module file, a type-information file for it and a C entry function, linked with the
  // runtime and run; returns what the program printed (the leak report included).
  std::string run_with_main(const std::string& c_main) {
    std::ostringstream out;
    EMIT_CONTEXT emit;
    C_GENERATOR g(context, out, emit);
    MODULE_WRITER(g).write(module);
    std::ostringstream info;
    EMIT_CONTEXT info_emit;
    C_GENERATOR ig(context, info, info_emit);
    write_type_info_text(ig, emit.declared_types);
    std::string info_text = info.str().substr(info.str().find('\n') + 1);
    std::string program = "/tmp/kesl_backend_program_" + std::to_string(getpid());
    std::string errors = compile_c(out.str() + info_text + c_main, program);
    if (!errors.empty()) return "compile error: " + errors + out.str();
    std::string output;
    if (FILE* p = popen((program + " 2>&1").c_str(), "r")) {
      char buffer[512];
      while (fgets(buffer, sizeof buffer, p)) output += buffer;
      pclose(p);
    }
    std::remove(program.c_str());
    return output;
  }
};

// A global function with a string parameter whose body declares `string t = s;`.
TEST_F(EmissionTest, WorkedExample) {
  METHOD* f = make_function("f", void_ref(), {param("s", string_ref())});
  CODE_BUILDER c(f->code);
  c.add(OP_BLOCK_OPEN);
  int s = c.add(OP_VARIABLE, {0}, TYPE_REF{REF_VARIABLE, 0, 0, builtin(BUILTIN_STRING)}, "s", f);
  c.add(OP_LOCAL, {s}, string_ref(), "t");
  c.add(OP_BLOCK_CLOSE);
  EXPECT_EQ(from(module_text(), "void __kesl__f"),
            lines({"void __kesl__f___string(struct __kesl_ref_string s)", "{",
                   "\tstruct __kesl_ref_string t;", "\tt = s;", "\t__KESL_INC_REF(t);",
                   "\t__KESL_DEC_REF(t);", "\t__KESL_DEC_REF(s);", "}"}));
}

// `s = t;` stages the new value and takes its count before the old one is given back;
// `s = null;` releases and clears.
TEST_F(EmissionTest, StringAssignments) {
  METHOD* h = make_function("h", void_ref(), {param("s", string_ref()), param("t", string_ref())});
  CODE_BUILDER c(h->code);
  TYPE_REF var{REF_VARIABLE, 0, 0, builtin(BUILTIN_STRING)};
  c.add(OP_BLOCK_OPEN);
  int s = c.add(OP_VARIABLE, {0}, var, "s", h);
  int t = c.add(OP_VARIABLE, {1}, var, "t", h);
  c.add(OP_ASSIGN, {s, t}, var);
  int s2 = c.add(OP_VARIABLE, {0}, var, "s", h);
  int n = c.add(OP_LITERAL, {}, value(builtin(BUILTIN_NULL)), "null");
  c.add(OP_ASSIGN, {s2, n}, var);
  c.add(OP_BLOCK_CLOSE);
  EXPECT_EQ(
      from(module_text(), "void __kesl__h"),
      lines(
          {"void __kesl__h___string___string(struct __kesl_ref_string s, struct __kesl_ref_string t)",
           "{", "\tstruct __kesl_ref_string* __kesl_tmp_0;",
           "\tstruct __kesl_ref_string __kesl_tmp_1;", "\t__kesl_tmp_0 = &s;",
           "\t__kesl_tmp_1 = t;", "\t__KESL_INC_REF(__kesl_tmp_1);",
           "\t__KESL_DEC_REF((*__kesl_tmp_0));", "\t(*__kesl_tmp_0) = __kesl_tmp_1;",
           "\t__KESL_DEC_REF(s);", "\ts.ptr = 0;", "\ts.ref = 0;", "\t__KESL_DEC_REF(t);",
           "\t__KESL_DEC_REF(s);", "}"}));
}

// `return t.length;` reads the parameter before the parameter is released.
TEST_F(EmissionTest, ReturnEvaluatesBeforeReleasing) {
  METHOD* g = make_function("g", ref(builtin(BUILTIN_INT)), {param("t", string_ref())});
  CODE_BUILDER c(g->code);
  c.add(OP_BLOCK_OPEN);
  int t = c.add(OP_VARIABLE, {0}, TYPE_REF{REF_VARIABLE, 0, 0, builtin(BUILTIN_STRING)}, "t", g);
  int length = c.add(OP_MEMBER, {t}, TYPE_REF{REF_VARIABLE, 0, 0, builtin(BUILTIN_INT)}, "length");
  c.add(OP_RETURN, {length}, ref(builtin(BUILTIN_INT)));
  c.add(OP_BLOCK_CLOSE);
  EXPECT_EQ(from(module_text(), "__kesl_int __kesl__g"),
            lines({"__kesl_int __kesl__g___string(struct __kesl_ref_string t)", "{",
                   "\tstruct __kesl_ref_string __kesl_tmp_0;", "\t__kesl_int __kesl_tmp_1;",
                   "\t__kesl_tmp_0 = t;", "\t__KESL_ASSERT_NULL_PTR(__kesl_tmp_0);",
                   "\t__kesl_tmp_1 = __kesl_tmp_0.ptr->length;", "\t__KESL_DEC_REF(t);",
                   "\treturn __kesl_tmp_1;", "\t__KESL_DEC_REF(t);", "}"}));
}

// `string u = c ? "lit" : null;`: the null branch is default-initialised and the owned
// literal is handed to the conditional's temporary instead of being freed under it.
TEST_F(EmissionTest, ConditionalKeepsItsBranchValue) {
  TYPE_REF boolean{REF_VARIABLE, 0, 0, builtin(BUILTIN_BOOL)};
  METHOD* k =
      make_function("k", ref(builtin(BUILTIN_INT)), {param("c", ref(builtin(BUILTIN_BOOL)))});
  CODE_BUILDER c(k->code);
  c.add(OP_BLOCK_OPEN);
  int cond = c.add(OP_VARIABLE, {0}, boolean, "c", k);
  int begin = c.add(OP_COND_BEGIN, {cond}, string_value());
  int lit = c.add(OP_LITERAL, {}, string_value(), "\"lit\"");
  int otherwise = c.add(OP_COND_ELSE, {begin, lit});
  int null_value = c.add(OP_LITERAL, {}, value(builtin(BUILTIN_NULL)), "null");
  int end = c.add(OP_COND_END, {otherwise, null_value}, string_value());
  int u = c.add(OP_LOCAL, {end}, string_ref(), "u");
  int use = c.add(OP_VARIABLE, {u}, TYPE_REF{REF_VARIABLE, 0, 0, builtin(BUILTIN_STRING)}, "u");
  int length =
      c.add(OP_MEMBER, {use}, TYPE_REF{REF_VARIABLE, 0, 0, builtin(BUILTIN_INT)}, "length");
  c.add(OP_RETURN, {length}, ref(builtin(BUILTIN_INT)));
  c.add(OP_BLOCK_CLOSE);
  std::string text = module_text();
  EXPECT_EQ(from(text, "\tif (c)"),
            lines({"\tif (c) {", "\t\t__kesl_tmp_1.ref = __kesl_alloc_string(L\"lit\");",
                   "\t\t__kesl_tmp_1.ptr = (void*)(__kesl_tmp_1.ref+2);",
                   "\t\t__kesl_tmp_0 = __kesl_tmp_1;", "\t} else {", "\t\t__kesl_tmp_0.ptr = 0;",
                   "\t\t__kesl_tmp_0.ref = 0;", "\t}", "\tu = __kesl_tmp_0;",
                   "\t__KESL_INC_REF(u);", "\t__KESL_DEC_REF(__kesl_tmp_0);", "\t__kesl_tmp_0 = u;",
                   "\t__KESL_ASSERT_NULL_PTR(__kesl_tmp_0);",
                   "\t__kesl_tmp_2 = __kesl_tmp_0.ptr->length;", "\t__KESL_DEC_REF(u);",
                   "\treturn __kesl_tmp_2;", "\t__KESL_DEC_REF(u);", "}"}));
  // Run both branches: the literal's length comes back, the null branch fails its check,
  // and nothing leaks.
  std::string output = run_with_main(
      "#include <stdio.h>\n"
      "__kesl_int __kesl__main___string_a(__kesl_ref_t args) {\n"
      "  __KESL_DEC_REF(args);\n"
      "  printf(\"%d\\n\", __kesl__k___bool(1));\n"
      "  __kesl__k___bool(0);\n"
      "  return 0;\n"
      "}\n");
  EXPECT_EQ(output.substr(0, 2), "3\n") << output;
  EXPECT_NE(output.find("Dereferencing null pointer"), std::string::npos) << output;
}

}  // namespace
