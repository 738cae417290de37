#include "backend/ninja_file.h"

#include <cctype>
#include <cstring>

namespace {

bool has_line_break(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

// A variable's line; in a value only `$` is special, and Ninja drops leading blanks.
std::string variable(const std::string& name, const std::string& value) {
  std::string line = name + " =";
  size_t start = value.find_first_not_of(' ');
  if (start != std::string::npos) line += ' ';
  // For an empty or all-blank value `start` is npos, so the loop does not run and the line ends
  // after the equals sign.
  for (size_t i = start; i < value.size(); ++i) {
    // `$HOME` is written as `$$HOME`, which Ninja hands to the shell as `$HOME`.
    if (value[i] == '$') line += '$';
    line += value[i];
  }
  return line + "\n";
}

}  // namespace

bool ninja_lists_as_is(unsigned char c) {
  if (c >= 0x80 || std::isalnum(c)) return true;
  return c != '\0' && std::strchr("+,/_:.~(){}=@[]!- $#%", c) != nullptr;
}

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

// One argument of a response file as gcc and tcc read it: in double quotes, with a
// backslash before `"` and `\`. The path is kept as written (Ninja would drop a "./"),
// so a name that starts with '-' after "./" stays a path.
std::string response_file_argument(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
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
  t += "\n"
       "rule cc\n";
  // The list's first line is "x: SOURCE ..." with -MT x; the sed takes out SOURCE, a run of
  // characters other than a blank, each possibly after a backslash.
  t +=
      b.drop_listed_source
          ? "  command = $launcher $cc $options $include_dirs -MD -MT x -MF $out.d.gcc -c $in -o "
            "$out && sed '1s/^x: \\(\\\\.\\|[^ \\\\]\\)*/x:/' $out.d.gcc > $out.d && rm -f $out.d.gcc\n"
          : "  command = $launcher $cc $options $include_dirs -MD -MF $out.d -c $in -o $out\n";
  t +=
      "  depfile = $out.d\n"
      "  deps = gcc\n"
      "\n"
      "rule link\n"
      "  command = $cc $options $include_dirs -o $out @$out.rsp $link_options $libraries $system_libraries\n"
      "  rspfile = $out.rsp\n"
      "  rspfile_content = $objects\n"
      "\n";
  std::string objects;
  std::string object_arguments;
  for (const std::string& unit : b.units) {
    std::string object = "$builddir/" + ninja_path(unit + ".o");
    t += "build " + object + ": cc " + ninja_path(b.source_dir + "/" + unit + ".c") + "\n";
    objects += " " + object;
    object_arguments += (object_arguments.empty() ? "" : " ") +
                        response_file_argument(b.object_dir + "/" + unit + ".o");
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
  t += "  " + variable("objects", object_arguments);
  return true;
}
