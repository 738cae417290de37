#include "backend/build_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <set>

#include "backend/target_settings.h"

bool lock_temp_folder(const std::string& temp_dir) {
  // The folders whose lock this process holds; the descriptors stay open until it ends,
  // which releases the locks however it ends.
  static std::set<std::string> held;
  if (held.count(temp_dir)) return true;
  create_directories(temp_dir);
  std::string path = temp_dir + "/.kesl-lock";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    std::cerr << "kesl: another build runs in '" << temp_dir << "'; waiting for it to end"
              << std::endl;
    while (::flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd);
        return false;
      }
    }
  }
  held.insert(temp_dir);
  return true;
}
