// Opening the project file named on the command line, with the error line kesl prints
// when it cannot: the file is missing, not a regular file, too large, or a read failed.
#pragma once

#include <ostream>
#include <string>

#include "driver/input_file.h"

// Opens `path` into `project`; false after printing the error line to `out`.
bool open_project_file(const std::string& path, INPUT_FILE& project, std::ostream& out,
                       const READ_FUNCTION& read = {});
