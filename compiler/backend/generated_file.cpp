#include "backend/generated_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fstream>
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

}  // namespace

bool write_if_changed(const std::string& path, const std::string& text) {
  if (holds_text(path, text)) return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  return static_cast<bool>(out);
}

CHANGED_FILE_BUFFER::CHANGED_FILE_BUFFER(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  struct stat info;
  if (fd_ < 0 || ::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))
    failed_ = true;
  else
    existing_ = static_cast<unsigned long long>(info.st_size);
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

CHANGED_FILE_BUFFER::~CHANGED_FILE_BUFFER() {
  if (fd_ >= 0) ::close(fd_);
}

void CHANGED_FILE_BUFFER::take(const char* bytes, size_t count) {
  if (failed_ || count == 0) return;
  size_t same = 0;
  if (matching_) {
    size_t got = 0;
    if (position_ < existing_ && !read_at(fd_, compared_.data(), count, position_, &got)) {
      failed_ = true;
      return;
    }
    while (same < got && compared_[same] == bytes[same]) ++same;
    if (same < count) matching_ = false;
  }
  if (same < count && !write_at(fd_, bytes + same, count - same, position_ + same)) failed_ = true;
  position_ += count;
}

bool CHANGED_FILE_BUFFER::drain() {
  take(pbase(), static_cast<size_t>(pptr() - pbase()));
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return !failed_;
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
  // A file longer than the text loses its tail; one that matched to the end is untouched.
  if (!failed_ && !(matching_ && position_ == existing_) &&
      ::ftruncate(fd_, static_cast<off_t>(position_)) != 0)
    failed_ = true;
  if (fd_ >= 0 && ::close(fd_) != 0) failed_ = true;
  fd_ = -1;
  return !failed_;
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
