// A string read as an input stream in place, without the copy an istringstream makes.
// The string must outlive the stream and stay unchanged while it is read.
#pragma once

#include <istream>
#include <streambuf>
#include <string>

class TEXT_STREAM_BUFFER : public std::streambuf {
 public:
  explicit TEXT_STREAM_BUFFER(const std::string& text) {
    char* start = const_cast<char*>(text.data());
    setg(start, start, start + text.size());
  }
};

class TEXT_STREAM : public std::istream {
 public:
  explicit TEXT_STREAM(const std::string& text) : std::istream(nullptr), buffer_(text) {
    rdbuf(&buffer_);
  }

 private:
  TEXT_STREAM_BUFFER buffer_;
};
