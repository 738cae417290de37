#include "backend/generated_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

namespace {

// Compares by size first: a stat is cheaper than reading, and most changed files differ
// in length.
bool holds_text(const std::string& path, const std::string& text) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (static_cast<unsigned long long>(info.st_size) != text.size()) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string existing(text.size(), '\0');
  in.read(existing.data(), static_cast<std::streamsize>(existing.size()));
  return in.gcount() == static_cast<std::streamsize>(text.size()) && existing == text;
}

// Writes all of `text` to a new file at `path`; the errno of the first failure, or 0.
int write_new_file(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  const char* next = text.data();
  size_t left = text.size();
  int error = 0;
  while (left > 0 && error == 0) {
    ssize_t written = ::write(fd, next, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = written < 0 ? errno : ENOSPC;
      break;
    }
    next += written;
    left -= static_cast<size_t>(written);
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace

bool write_if_changed(const std::string& path, const std::string& text) {
  if (holds_text(path, text)) return true;
  // The text goes to a file beside the target, which takes its place only when whole: a
  // failed write leaves the former file as it was, never a torn one that a later build
  // would take as up to date.
  const std::string partial = path + ".kesl-new";
  int error = write_new_file(partial, text);
  if (error == 0 && std::rename(partial.c_str(), path.c_str()) != 0) error = errno;
  if (error == 0) return true;
  ::unlink(partial.c_str());
  std::cerr << "kesl: cannot write '" << path << "': " << std::strerror(error) << std::endl;
  return false;
}
