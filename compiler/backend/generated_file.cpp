#include "backend/generated_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
  // A short read counts as different, so the file is written again.
  return in.gcount() == static_cast<std::streamsize>(text.size()) && existing == text;
}

// Creates the file at `path` afresh for writing: whatever is there is removed first (a
// file left by a run that was killed), and the new one is made exclusively, so that a link
// planted there (in a temp folder others can write) is never followed into a file kesl
// would then overwrite. A descriptor, or -1 with errno set.
int create_new_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

// Writes all of `text` to a new file at `path`; the errno of the first failure, or 0.
int write_new_file(const std::string& path, const std::string& text) {
  int fd = create_new_file(path);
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

// pread/pwrite the whole count, through short transfers and interruptions.
bool read_at(int fd, char* bytes, size_t count, unsigned long long offset, size_t* got) {
  *got = 0;
  while (*got < count) {
    ssize_t n = ::pread(fd, bytes + *got, count - *got, static_cast<off_t>(offset + *got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;  // the end of the file
    *got += static_cast<size_t>(n);
  }
  return true;
}

bool write_at(int fd, const char* bytes, size_t count, unsigned long long offset) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(fd, bytes + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Makes a message for a file that could not be written, as write_if_changed does.
void report_unwritable(const std::string& path, int error) {
  std::cerr << "kesl: cannot write '" << path << "': " << std::strerror(error) << std::endl;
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

// The file is read, never written: the text's bytes are compared with it as they come,
// and only from the first difference on does a new file beside it (PATH.kesl-new) get the
// common part copied from the file and the rest of the text; it takes the file's place
// when finished, so a failure leaves the former file whole.
CHANGED_FILE_BUFFER::CHANGED_FILE_BUFFER(const std::string& path) : path_(path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (fd_ >= 0 && ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
    existing_ = static_cast<unsigned long long>(info.st_size);
  } else if (fd_ >= 0) {
    fail(EISDIR);  // a folder or a device in the way
  } else {
    matching_ = false;  // no file yet: everything is new
    if (errno != ENOENT) fail(errno);
  }
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

CHANGED_FILE_BUFFER::~CHANGED_FILE_BUFFER() {
  if (fd_ >= 0) ::close(fd_);
  if (new_fd_ >= 0) {
    ::close(new_fd_);
    ::unlink((path_ + ".kesl-new").c_str());
  }
}

void CHANGED_FILE_BUFFER::fail(int error) {
  if (error_ == 0) error_ = error == 0 ? EIO : error;
}

// Opens the new file and gives it the first `common` bytes of the existing one.
bool CHANGED_FILE_BUFFER::start_new_file(unsigned long long common) {
  new_fd_ = create_new_file(path_ + ".kesl-new");
  if (new_fd_ < 0) {
    fail(errno);
    return false;
  }
  for (unsigned long long done = 0; done < common;) {
    size_t want =
        static_cast<size_t>(std::min<unsigned long long>(compared_.size(), common - done));
    size_t got = 0;
    if (!read_at(fd_, compared_.data(), want, done, &got) || got != want) {
      fail(errno);
      return false;
    }
    if (!write_at(new_fd_, compared_.data(), got, done)) {
      fail(errno);
      return false;
    }
    done += got;
  }
  return true;
}

void CHANGED_FILE_BUFFER::take(const char* bytes, size_t count) {
  if (error_ != 0 || count == 0) return;
  if (matching_) {
    size_t got = 0;
    if (position_ < existing_ && !read_at(fd_, compared_.data(), count, position_, &got)) {
      fail(errno);
      return;
    }
    size_t same = 0;
    while (same < got && compared_[same] == bytes[same]) ++same;
    if (same == count) {
      position_ += count;
      return;
    }
    matching_ = false;
    if (!start_new_file(position_ + same)) return;
    if (!write_at(new_fd_, bytes + same, count - same, position_ + same)) fail(errno);
    position_ += count;
    return;
  }
  if (new_fd_ < 0 && !start_new_file(0)) return;
  if (!write_at(new_fd_, bytes, count, position_)) fail(errno);
  position_ += count;
}

bool CHANGED_FILE_BUFFER::drain() {
  take(pbase(), static_cast<size_t>(pptr() - pbase()));
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return error_ == 0;
}

CHANGED_FILE_BUFFER::int_type CHANGED_FILE_BUFFER::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int CHANGED_FILE_BUFFER::sync() { return drain() ? 0 : -1; }

bool CHANGED_FILE_BUFFER::finish() {
  drain();
  bool unchanged = matching_ && position_ == existing_ && fd_ >= 0;
  // A text that ended inside the file's bytes is the file cut short; an empty text for
  // a file that does not exist yet still makes the file.
  if (error_ == 0 && !unchanged && new_fd_ < 0) start_new_file(matching_ ? position_ : 0);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (new_fd_ >= 0) {
    if (::close(new_fd_) != 0) fail(errno);
    new_fd_ = -1;
    std::string partial = path_ + ".kesl-new";
    if (error_ == 0 && std::rename(partial.c_str(), path_.c_str()) != 0) fail(errno);
    if (error_ != 0) ::unlink(partial.c_str());
  }
  if (error_ != 0) report_unwritable(path_, error_);
  return error_ == 0;
}

std::unique_ptr<TEXT_SPILL> TEXT_SPILL::open() {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return nullptr;
  return std::unique_ptr<TEXT_SPILL>(new TEXT_SPILL(file));
}

TEXT_SPILL::TEXT_SPILL(std::FILE* file) : file_(file), buffer_(file), stream_(&buffer_) {}

TEXT_SPILL::~TEXT_SPILL() { std::fclose(file_); }

unsigned long long TEXT_SPILL::end() { return buffer_.written(); }

bool TEXT_SPILL::BUFFER::drain() {
  size_t count = static_cast<size_t>(pptr() - pbase());
  bool stored = std::fwrite(pbase(), 1, count, file_) == count;
  flushed_ += count;
  setp(bytes_.data(), bytes_.data() + bytes_.size());
  return stored;
}

TEXT_SPILL::BUFFER::int_type TEXT_SPILL::BUFFER::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int TEXT_SPILL::BUFFER::sync() { return drain() && std::fflush(file_) == 0 ? 0 : -1; }

bool TEXT_SPILL::copy_to(const std::string& path, unsigned long long offset,
                         unsigned long long length) const {
  CHANGED_FILE_BUFFER out(path);
  std::array<char, 1 << 16> bytes;
  int fd = ::fileno(file_);
  bool copied = true;
  for (unsigned long long done = 0; copied && done < length;) {
    size_t want = static_cast<size_t>(std::min<unsigned long long>(bytes.size(), length - done));
    size_t got = 0;
    copied = read_at(fd, bytes.data(), want, offset + done, &got) && got == want &&
             out.sputn(bytes.data(), static_cast<std::streamsize>(got)) ==
                 static_cast<std::streamsize>(got);
    done += got;
  }
  return out.finish() && copied;
}

bool write_generated_file(const GENERATED_FILE& file) {
  if (file.spill != nullptr) return file.spill->copy_to(file.path, file.offset, file.length);
  return write_if_changed(file.path, file.text);
}
