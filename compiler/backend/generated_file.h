// Writing a generated file only when its text changes, so that an unchanged module keeps
// its file and its timestamp and the native build can skip it.
#pragma once

#include <string>

// A generated file's place and text, made in memory before anything is written: a
// compile that fails on the way writes nothing, and the temporary and output folders
// keep what the last good compile left there.
struct GENERATED_FILE {
  std::string path;
  std::string text;
};

// Makes the file at `path` hold exactly `text`. An existing file with the same text is
// left untouched; a changed one is replaced whole (written beside it as PATH.kesl-new,
// then renamed). False when the file cannot be written, after a line on standard error
// that names the path and the cause ("kesl: cannot write 'PATH': No space left on device").
bool write_if_changed(const std::string& path, const std::string& text);
