/*
 * Answers the command-line arguments that ask for information instead of a compile.
 * print_information compares one argument with the known words, has print_help or print_version
 * write the text to the given stream, and tells the caller whether the argument was dealt with.
 * The version text is fixed when kesl is built, and nothing here reads a project file.
 */
#include "driver/command_line.h"

// KESL_VERSION comes from the version in the top-level CMakeLists.txt.
#ifndef KESL_VERSION
#error "KESL_VERSION must be defined by the build"
#endif

// The text repeats key names, accepted words and defaults that backend/target_settings.cpp defines
// in its tables and fallbacks, such as tmp, out, standard and console. Nothing ties the two
// together, so a change there has to be made here by hand.
void print_help(std::ostream& out) {
  // One string literal joined from adjacent pieces, so each line needs its own \n. The value shown
  // after a key is an example and not necessarily the default: line_directives = yes and
  // single_file = yes are shown, yet both default to no.
  out << "usage: kesl PROJECT.kslproj    compile the project's modules to C and build them\n"
         "       kesl --help             this text\n"
         "       kesl --version          the version of kesl\n"
         "\n"
         "Paths in the project file are relative to the working directory.\n"
         "Project file keys:\n"
         "  project { ... }              the project (required)\n"
         "    name = N;                  program name, the built program is OUTPUT/N (required)\n"
         "    module = FILE;             a module whose name is also its source path\n"
         "    module { name = M; source = FILE; }   a module M read from FILE\n"
         "    target_c { ... }           how the generated C is built (required)\n"
         "      kesl_runtime = DIR;      directory of the runtime headers (required)\n"
         "      temp = DIR;              generated C and the build script (default tmp)\n"
         "      output = DIR;            where the program is built (default out)\n"
         "      compiler = gcc;          preset: gcc -m32 through Ninja; tcc (i386-tcc);\n"
         "                               emcc (the web: OUTPUT/N.html, N.js, N.wasm);\n"
         "                               vc70, vc71, vc80 (a cl.exe batch)\n"
         "      build = release;         release (-O2, link-time optimised, default) or debug (-O0)\n"
         "      options_add = TEXT;      options appended to the preset's\n"
         "      compiler_launcher = CMD; put in front of every compile (ccache, distcc, ...)\n"
         "      line_directives = yes;   the C names the .kesl lines (reports, gcc, gdb)\n"
         "      codegen = fast;          standard (default) or fast: fewer count updates\n"
         "      subsystem = console;     console (default) or windows\n"
         "      lib = FILE;              added to the link in order; repeatable\n"
         "      lib_path = DIR;          a library search directory; repeatable\n"
         "      embed = FILE;            emcc: a file the program opens, packed in; repeatable\n"
         "      web_page = FILE;         emcc: the page's template (default the runtime's)\n"
         "      single_file = yes;       emcc: all in OUTPUT/N.html, which runs from a file URL\n"
         "      compilationType = multiple;   multiple (default) or single\n"
         "      pre_exec = COMMAND;      run before the compiler (overrides the preset)\n"
         "      exec = COMMAND;          the C compiler (overrides the preset)\n"
         "      options = TEXT;          the compiler's options (overrides the preset)\n"
         "      batch_name = FILE;       name of the build script (default build.sh)\n"
         "\n"
         "A program lists the runtime's module kesl_runtime.kesl and links libkesl_runtime.a.\n"
         "Docs: docs/guide.md in the source tree, share/doc/kesl/ where kesl is installed.\n";
}

// KESL_VERSION must expand to a quoted string, since it is joined to its neighbours at compile
// time; a bare number would not compile.
void print_version(std::ostream& out) { out << "kesl " KESL_VERSION "\n"; }

// True means the argument was answered and its text written; false means nothing was written and
// the argument still has to be handled by the caller.
bool print_information(const std::string& argument, std::ostream& out) {
  // Only the whole word matches: "--help" prints the usage, while "-h" or "--help=x" falls through
  // to false.
  if (argument == "--help") {
    print_help(out);
    return true;
  }
  if (argument == "--version") {
    print_version(out);
    return true;
  }
  // A project path such as "demo.kslproj" ends here, as does an unknown option; the two are not
  // told apart.
  return false;
}
