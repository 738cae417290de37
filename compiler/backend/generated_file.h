// Writing a generated file only when its text changes, so that an unchanged module keeps
// its file and its timestamp and the native build can skip it.
#pragma once

#include <array>
#include <streambuf>
#include <string>

// Makes the file at `path` hold exactly `text`. An existing file with the same text is
// left untouched. False when the file cannot be written.
bool write_if_changed(const std::string& path, const std::string& text);

// The same for a text written piece by piece, which is never held whole: each buffer's
// worth is compared with the file's bytes at that place, and from the first difference
// on the rest is written over the file in place (it is cut to the new length at the
// end). A file whose bytes all match is never written to. Use it as the buffer of an
// std::ostream, then call finish().
class CHANGED_FILE_BUFFER : public std::streambuf {
 public:
  explicit CHANGED_FILE_BUFFER(const std::string& path);
  ~CHANGED_FILE_BUFFER() override;
  CHANGED_FILE_BUFFER(const CHANGED_FILE_BUFFER&) = delete;
  CHANGED_FILE_BUFFER& operator=(const CHANGED_FILE_BUFFER&) = delete;

  // Writes what is left and closes the file. False when anything could not be read or
  // written (the file may then hold part of the text: the next run rewrites it).
  bool finish();

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool drain();  // hands the buffer's bytes on and empties it
  void take(const char* bytes, size_t count);

  int fd_ = -1;
  bool failed_ = false;
  bool matching_ = true;             // every byte so far equals the file's
  unsigned long long existing_ = 0;  // the file's length when opened
  unsigned long long position_ = 0;  // bytes of text handed on so far
  std::array<char, 1 << 16> buffer_;
  std::array<char, 1 << 16> compared_;
};
