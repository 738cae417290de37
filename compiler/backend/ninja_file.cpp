#include "backend/ninja_file.h"

namespace {

bool has_line_break(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

// A variable's line; in a value only `$` is special, and Ninja drops leading blanks.
std::string variable(const std::string& name, const std::string& value) {
  std::string line = name + " =";
  size_t start = value.find_first_not_of(' ');
  if (start != std::string::npos) line += ' ';
  for (size_t i = start; i < value.size(); ++i) {
    if (value[i] == '$') line += '$';
    line += value[i];
  }
  return line + "\n";
}

}  // namespace

// Blanks, colons and `$` take a `$` escape; `|` separates input kinds even inside a
// word, so it comes from the `pipe` variable the file defines.
std::string ninja_path(const std::string& path) {
  std::string escaped;
  for (char c : path) {
    if (c == '|') {
      escaped += "${pipe}";
      continue;
    }
    if (c == '$' || c == ' ' || c == ':') escaped += '$';
    escaped += c;
  }
  return escaped;
}

bool make_ninja_file(const NINJA_BUILD& b, std::string* text, std::string* bad) {
  std::vector<std::string> checked = {b.object_dir, b.source_dir,      b.launcher, b.compiler,
                                      b.options,    b.include,         b.program,  b.link_options,
                                      b.libraries,  b.system_libraries};
  checked.insert(checked.end(), b.units.begin(), b.units.end());
  checked.insert(checked.end(), b.library_files.begin(), b.library_files.end());
  checked.insert(checked.end(), b.side_outputs.begin(), b.side_outputs.end());
  for (const std::string& item : checked) {
    if (has_line_break(item)) {
      *bad = item;
      return false;
    }
  }
  std::string& t = *text;
  t = "# Written by kesl for build.sh: each C file compiles to its own object, then the link.\n"
      "ninja_required_version = 1.5\n"
      "pipe = |\n";
  t += variable("builddir", b.object_dir);
  t += variable("launcher", b.launcher);
  t += variable("cc", b.compiler);
  t += variable("options", b.options);
  t += variable("include_dirs", b.include);
  t += variable("link_options", b.link_options);
  t += variable("libraries", b.libraries);
  t += variable("system_libraries", b.system_libraries);
  t +=
      "\n"
      "rule cc\n"
      "  command = $launcher $cc $options $include_dirs -MD -MF $out.d -c $in -o $out\n"
      "  depfile = $out.d\n"
      "  deps = gcc\n"
      "\n"
      "rule link\n"
      "  command = $cc $options $include_dirs -o $out $in $link_options $libraries $system_libraries\n"
      "\n";
  std::string objects;
  for (const std::string& unit : b.units) {
    std::string object = "$builddir/" + ninja_path(unit + ".o");
    t += "build " + object + ": cc " + ninja_path(b.source_dir + "/" + unit + ".c") + "\n";
    objects += " " + object;
  }
  std::string program = ninja_path(b.program);
  if (!b.side_outputs.empty()) {
    program += " |";
    for (const std::string& output : b.side_outputs) program += " " + ninja_path(output);
  }
  t += "build " + program + ": link" + objects;
  if (!b.library_files.empty()) {
    t += " |";
    for (const std::string& library : b.library_files) t += " " + ninja_path(library);
  }
  t += "\n";
  return true;
}
