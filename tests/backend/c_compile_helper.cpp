/*
 * Writes C text to a new directory under /tmp, runs gcc on it and returns the messages; a clean
 * run returns an empty string. With an empty program name gcc only checks the syntax, otherwise it
 * links the runtime library into that program.
 */
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "model_fixture.h"

std::string compile_c(const std::string& text, const std::string& program) {
  char directory[] = "/tmp/kesl_backend_XXXXXX";
  if (!mkdtemp(directory)) return "mkdtemp failed";
  std::string base = directory;
  { std::ofstream(base + "/unit.c") << text; }
  std::string command =
      "gcc -m32 -fshort-wchar -fno-strict-aliasing -Wall -Werror=implicit-function-declaration "
      "-Werror=incompatible-pointer-types -I" KESL_RUNTIME_DIR " ";
  command += program.empty() ? "-fsyntax-only " : "-o " + program + " ";
  command += base + "/unit.c";
  if (!program.empty()) command += " " KESL_RUNTIME_LIBRARY " -lstdc++ -lm";
  command += " 2>&1";
  std::string output;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p)) output += buffer;
    // A silent failure must still differ from success.
    if (pclose(p) != 0 && output.empty()) output = "gcc failed";
  }
  std::remove((base + "/unit.c").c_str());
  rmdir(directory);
  return output;
}
