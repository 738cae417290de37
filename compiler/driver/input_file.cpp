#include "driver/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

namespace {

constexpr size_t READ_CHUNK = 64 * 1024;

// O_NONBLOCK makes opening a FIFO return at once; it is cleared again before reading.
int open_without_blocking(const std::string& path) {
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

INPUT_OPEN check_regular(int descriptor) {
  struct stat status;
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return INPUT_OPEN::UNREADABLE;
  if (static_cast<std::uint64_t>(status.st_size) > MAX_INPUT_BYTES) return INPUT_OPEN::TOO_LARGE;
  int flags = fcntl(descriptor, F_GETFL);
  if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
    return INPUT_OPEN::UNREADABLE;
  return INPUT_OPEN::OPENED;
}

}  // namespace

INPUT_FILE_BUFFER::~INPUT_FILE_BUFFER() { close(); }

void INPUT_FILE_BUFFER::close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  setg(nullptr, nullptr, nullptr);
}

INPUT_OPEN INPUT_FILE_BUFFER::open(const std::string& path) {
  close();
  int descriptor = open_without_blocking(path);
  if (descriptor < 0) return INPUT_OPEN::UNREADABLE;
  INPUT_OPEN result = check_regular(descriptor);
  if (result != INPUT_OPEN::OPENED) {
    ::close(descriptor);
    return result;
  }
  descriptor_ = descriptor;
  remaining_ = MAX_INPUT_BYTES;
  buffer_.resize(READ_CHUNK);
  return result;
}

INPUT_FILE_BUFFER::int_type INPUT_FILE_BUFFER::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (descriptor_ < 0 || remaining_ == 0) return traits_type::eof();
  size_t wanted = static_cast<size_t>(std::min<std::uint64_t>(buffer_.size(), remaining_));
  ssize_t got;
  do {
    got = ::read(descriptor_, buffer_.data(), wanted);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return traits_type::eof();  // a read error ends the input like its end
  remaining_ -= static_cast<std::uint64_t>(got);
  setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
  return traits_type::to_int_type(*gptr());
}

INPUT_OPEN INPUT_FILE::open(const std::string& path) {
  clear();
  INPUT_OPEN result = buffer_.open(path);
  if (result != INPUT_OPEN::OPENED) setstate(std::ios::failbit);
  return result;
}

INPUT_OPEN read_input(const std::string& path, std::string* text) {
  INPUT_FILE in;
  INPUT_OPEN result = in.open(path);
  if (result != INPUT_OPEN::OPENED) return result;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return result;
}
