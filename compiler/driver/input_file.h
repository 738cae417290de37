// The files a compile reads: the project file and the module sources.
//
// A file is read whole when it is opened, so a read that fails part way (a failing disk,
// a file on a vanished network share) is an open failure, reported as one before anything
// of the file is used, rather than an early end that would compile a truncated source.
//
// Only regular files are read. A device such as /dev/zero or /dev/urandom never ends (its
// NUL bytes are blanks to the scanner, its noise an endless run of syntax errors) and a FIFO
// blocks in open until some writer appears; both are refused as a directory is. The file is
// opened without blocking and checked through its descriptor, so a path swapped between a
// check and the open cannot slip a FIFO past the check.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <istream>
#include <streambuf>
#include <string>
#include <vector>

// The largest input read. The biggest module in the tree is a few kilobytes and the scanner
// holds a whole module's tree in memory; a file this large is a wrong path (a disk image, a
// log), and refusing it at once beats minutes of syntax errors or running out of memory.
inline constexpr int MAX_INPUT_MEGABYTES = 256;
inline constexpr std::uint64_t MAX_INPUT_BYTES = std::uint64_t{MAX_INPUT_MEGABYTES} << 20;

enum class INPUT_OPEN {
  OPENED,
  UNREADABLE,  // missing, no permission, not a regular file, or a read failed
  TOO_LARGE,   // a regular file of more than MAX_INPUT_BYTES, when checked or when read
};

// How an input's bytes are read, as read(2) does: the system's read when empty; a test
// passes one that fails part way.
using READ_FUNCTION = std::function<ssize_t(int descriptor, void* buffer, size_t count)>;

// The text of one file, read whole by open.
class INPUT_FILE_BUFFER : public std::streambuf {
 public:
  INPUT_FILE_BUFFER() = default;
  INPUT_FILE_BUFFER(const INPUT_FILE_BUFFER&) = delete;
  INPUT_FILE_BUFFER& operator=(const INPUT_FILE_BUFFER&) = delete;

  INPUT_OPEN open(const std::string& path, const READ_FUNCTION& read = {});
  bool is_open() const { return open_; }
  const std::vector<char>& text() const { return text_; }

 private:
  void close();

  bool open_ = false;
  std::vector<char> text_;
};

// An input stream over one file.
class INPUT_FILE : public std::istream {
 public:
  INPUT_FILE() : std::istream(nullptr) { rdbuf(&buffer_); }

  INPUT_OPEN open(const std::string& path, const READ_FUNCTION& read = {});
  bool is_open() const { return buffer_.is_open(); }
  const std::vector<char>& text() const { return buffer_.text(); }

 private:
  INPUT_FILE_BUFFER buffer_;
};

// The whole file at `path` as text, opened as INPUT_FILE opens it; `text` is left alone
// when it cannot be.
INPUT_OPEN read_input(const std::string& path, std::string* text);
