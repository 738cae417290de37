/*
 * Turns the outcome of opening the project into true or false, printing one matching error line on
 * failure.
 */
#include "driver/project_file.h"

bool open_project_file(const std::string& path, INPUT_FILE& project, std::ostream& out,
                       const READ_FUNCTION& read) {
  switch (project.open(path, read)) {
    case INPUT_OPEN::OPENED: return true;
    case INPUT_OPEN::UNREADABLE:
      out << "ERROR: failed to open file \"" << path << "\"" << std::endl;
      return false;
    case INPUT_OPEN::TOO_LARGE:
      out << "ERROR: project file \"" << path << "\" is larger than " << MAX_INPUT_MEGABYTES
          << " MB" << std::endl;
      return false;
  }
  // Reached only by a value outside the enumerators, which counts as a failure.
  return false;
}
