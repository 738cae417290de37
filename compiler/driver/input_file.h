// The files a compile reads: the project file and the module sources.
//
// Only regular files are read. A device such as /dev/zero or /dev/urandom never ends (its
// NUL bytes are blanks to the scanner, its noise an endless run of syntax errors) and a FIFO
// blocks in open until some writer appears; both are refused as a directory is. The file is
// opened without blocking and checked through its descriptor, so a path swapped between a
// check and the open cannot slip a FIFO past the check.
#pragma once

#include <cstdint>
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
  UNREADABLE,  // missing, no permission, or not a regular file
  TOO_LARGE,   // a regular file of more than MAX_INPUT_BYTES
};

// Reads a descriptor it owns. It hands out at most MAX_INPUT_BYTES, so a file that grows
// after it was opened still ends.
class INPUT_FILE_BUFFER : public std::streambuf {
 public:
  INPUT_FILE_BUFFER() = default;
  INPUT_FILE_BUFFER(const INPUT_FILE_BUFFER&) = delete;
  INPUT_FILE_BUFFER& operator=(const INPUT_FILE_BUFFER&) = delete;
  ~INPUT_FILE_BUFFER() override;

  INPUT_OPEN open(const std::string& path);
  bool is_open() const { return descriptor_ >= 0; }

 protected:
  int_type underflow() override;

 private:
  void close();

  int descriptor_ = -1;
  std::uint64_t remaining_ = 0;
  std::vector<char> buffer_;
};

// An input stream over one file opened by open_input.
class INPUT_FILE : public std::istream {
 public:
  INPUT_FILE() : std::istream(nullptr) { rdbuf(&buffer_); }

  INPUT_OPEN open(const std::string& path);
  bool is_open() const { return buffer_.is_open(); }

 private:
  INPUT_FILE_BUFFER buffer_;
};

// The whole file at `path` as text, opened as INPUT_FILE opens it.
INPUT_OPEN read_input(const std::string& path, std::string* text);
