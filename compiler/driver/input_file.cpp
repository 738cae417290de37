#include "driver/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// O_NONBLOCK makes opening a FIFO return at once; it is cleared again before reading.
int open_without_blocking(const std::string& path) {
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

// The file's size through *size when it is a regular file within the limit.
INPUT_OPEN check_regular(int descriptor, std::uint64_t* size) {
  struct stat status;
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return INPUT_OPEN::UNREADABLE;
  *size = static_cast<std::uint64_t>(status.st_size);
  if (*size > MAX_INPUT_BYTES) return INPUT_OPEN::TOO_LARGE;
  int flags = fcntl(descriptor, F_GETFL);
  if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
    return INPUT_OPEN::UNREADABLE;
  return INPUT_OPEN::OPENED;
}

// Reads to the end of the file. The room is the checked size and one byte, so the end
// shows without a second allocation; a file that grew since is read on, up to one byte
// over the limit, which refuses it.
INPUT_OPEN read_to_end(int descriptor, std::uint64_t size, const READ_FUNCTION& read,
                       std::vector<char>* text) {
  constexpr size_t GROWTH = 64 * 1024;
  const size_t most = static_cast<size_t>(MAX_INPUT_BYTES) + 1;
  const READ_FUNCTION read_bytes = read ? read : READ_FUNCTION(::read);
  text->resize(static_cast<size_t>(size) + 1);
  size_t filled = 0;
  for (;;) {
    if (filled == text->size()) {
      if (filled == most) return INPUT_OPEN::TOO_LARGE;
      text->resize(std::min(filled + GROWTH, most));
    }
    ssize_t got;
    do {
      got = read_bytes(descriptor, text->data() + filled, text->size() - filled);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return INPUT_OPEN::UNREADABLE;
    if (got == 0) break;
    filled += std::min(static_cast<size_t>(got), text->size() - filled);
  }
  text->resize(filled);
  return INPUT_OPEN::OPENED;
}

}  // namespace

void INPUT_FILE_BUFFER::close() {
  open_ = false;
  text_.clear();
  text_.shrink_to_fit();
  setg(nullptr, nullptr, nullptr);
}

INPUT_OPEN INPUT_FILE_BUFFER::open(const std::string& path, const READ_FUNCTION& read) {
  close();
  int descriptor = open_without_blocking(path);
  if (descriptor < 0) return INPUT_OPEN::UNREADABLE;
  std::uint64_t size = 0;
  INPUT_OPEN result = check_regular(descriptor, &size);
  if (result == INPUT_OPEN::OPENED) result = read_to_end(descriptor, size, read, &text_);
  ::close(descriptor);
  if (result != INPUT_OPEN::OPENED) {
    close();
    return result;
  }
  open_ = true;
  setg(text_.data(), text_.data(), text_.data() + text_.size());
  return result;
}

INPUT_OPEN INPUT_FILE::open(const std::string& path, const READ_FUNCTION& read) {
  clear();
  INPUT_OPEN result = buffer_.open(path, read);
  if (result != INPUT_OPEN::OPENED) setstate(std::ios::failbit);
  return result;
}

INPUT_OPEN read_input(const std::string& path, std::string* text) {
  INPUT_FILE_BUFFER file;
  INPUT_OPEN result = file.open(path);
  if (result == INPUT_OPEN::OPENED) text->assign(file.text().begin(), file.text().end());
  return result;
}
