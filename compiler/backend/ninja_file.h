// The Ninja build file behind the gcc preset's build.sh: one compile per generated C
// file into its own object, then the link. Ninja then rebuilds only what changed: an
// object whose C file or included header is newer, or whose recorded command differs
// (a changed option rebuilds everything).
#pragma once

#include <string>
#include <vector>

// Everything except paths is shell text, copied into the commands as it is.
struct NINJA_BUILD {
  std::string object_dir;                  // objects and Ninja's own logs
  std::string launcher;                    // put in front of every compile (ccache, distcc)
  std::string compiler;                    // compiles and links
  std::string options;                     // for compiles and the link
  std::string include;                     // for compiles (Ninja reserves the word: include_dirs)
  std::string source_dir;                  // holds the generated C files
  std::vector<std::string> units;          // source_dir/UNIT.c compiles to object_dir/UNIT.o
  std::string program;                     // the linked program
  std::vector<std::string> side_outputs;   // files the link writes beside it
  std::string link_options;                // after the objects
  std::string libraries;                   // after link_options
  std::vector<std::string> library_files;  // relinks when one of these changes
  std::string system_libraries;            // last
  // The compiles' dependency lists are gcc's, which name the C file first: when the
  // source folder's path holds characters Ninja cannot read there, that first name is
  // taken out (Ninja knows the C file as the compile's input), so the lists stay usable.
  bool drop_listed_source = false;
};

// Whether Ninja reads the character as it is in a dependency list (gcc escapes a blank,
// '$' and '#' for it) and its log (whose fields are separated by tabs).
bool ninja_lists_as_is(unsigned char c);

// The file's text; false (after naming the offending text in *bad) when a path or an
// option holds a line break, which a Ninja file cannot express.
bool make_ninja_file(const NINJA_BUILD& build, std::string* text, std::string* bad);

// `path` written for a path position in a build line.
std::string ninja_path(const std::string& path);

// `path` as one argument of the link's response file (`@file`), which takes the objects
// so that the link's command stays short however many modules there are.
std::string response_file_argument(const std::string& path);
