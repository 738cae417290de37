// Writing a generated file only when its text changes, so that an unchanged module keeps
// its file and its timestamp and the native build can skip it.
#pragma once

#include <string>

// Makes the file at `path` hold exactly `text`. An existing file with the same text is
// left untouched. False when the file cannot be written.
bool write_if_changed(const std::string& path, const std::string& text);
