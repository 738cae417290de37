// Writing a generated file only when its text changes, so that an unchanged module keeps
// its file and its timestamp and the native build can skip it.
#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

class TEXT_SPILL;

// A generated file's place and text, made in memory before anything is written: a
// compile that fails on the way writes nothing, and the temporary and output folders
// keep what the last good compile left there.
struct GENERATED_FILE {
  std::string path;
  std::string text;
  // The module whose C file this is, which a failed write names ({info}); empty for the
  // type-information file, whose failure keeps the module last worked on.
  std::string module;
  // A text too large to be worth holding lies in the run's spill instead (TEXT_SPILL):
  // `length` bytes from `offset`. Null for a text held in `text`.
  const TEXT_SPILL* spill = nullptr;
  unsigned long long offset = 0;
  unsigned long long length = 0;
};

// Texts of this run kept outside memory until they are written: an unnamed file of the
// system's temporary folder (gone when closed, or when the process ends), appended to
// through an std::ostream. A compile that fails leaves nothing behind, as with texts
// held in memory, and memory no longer grows with the C a project makes.
class TEXT_SPILL {
 public:
  // Null when the system gives no temporary file: texts are then held in memory.
  static std::unique_ptr<TEXT_SPILL> open();
  ~TEXT_SPILL();
  TEXT_SPILL(const TEXT_SPILL&) = delete;
  TEXT_SPILL& operator=(const TEXT_SPILL&) = delete;

  // Where the next text starts; every byte written to stream() after it belongs to it.
  unsigned long long end();
  std::ostream& stream() { return stream_; }
  // False when a text could not be stored.
  bool good() { return static_cast<bool>(stream_.flush()); }
  // Makes the file at `path` hold the stored bytes [offset, offset + length), written as
  // CHANGED_FILE_BUFFER writes: not at all when it holds them already.
  bool copy_to(const std::string& path, unsigned long long offset, unsigned long long length) const;

 private:
  explicit TEXT_SPILL(std::FILE* file);
  class BUFFER : public std::streambuf {
   public:
    explicit BUFFER(std::FILE* file) : file_(file) {
      setp(bytes_.data(), bytes_.data() + bytes_.size());
    }
    unsigned long long written() const {
      return flushed_ + static_cast<unsigned long long>(pptr() - pbase());
    }

   protected:
    int_type overflow(int_type c) override;
    int sync() override;

   private:
    bool drain();
    std::FILE* file_;
    unsigned long long flushed_ = 0;
    std::array<char, 1 << 16> bytes_;
  };
  std::FILE* file_;
  BUFFER buffer_;
  std::ostream stream_;
};

// Writes a pending file, held or spilled, only where its bytes changed.
bool write_generated_file(const GENERATED_FILE& file);

// Makes the file at `path` hold exactly `text`. An existing file with the same text is
// left untouched; a changed one is replaced whole (written beside it as PATH.kesl-new,
// then renamed). False when the file cannot be written, after a line on standard error
// that names the path and the cause ("kesl: cannot write 'PATH': No space left on device").
bool write_if_changed(const std::string& path, const std::string& text);

// The same for a text written piece by piece, which is never held whole: each buffer's
// worth is compared with the file's bytes at that place. A file whose bytes all match is
// never written to; from the first difference on, PATH.kesl-new gets the common part and
// the rest, and replaces the file when finished. Use it as the buffer of an std::ostream,
// then call finish().
class CHANGED_FILE_BUFFER : public std::streambuf {
 public:
  explicit CHANGED_FILE_BUFFER(const std::string& path);
  ~CHANGED_FILE_BUFFER() override;
  CHANGED_FILE_BUFFER(const CHANGED_FILE_BUFFER&) = delete;
  CHANGED_FILE_BUFFER& operator=(const CHANGED_FILE_BUFFER&) = delete;

  // Writes what is left and puts the new file in place. False when anything could not
  // be read or written, after the line write_if_changed prints; the former file is then
  // left as it was.
  bool finish();

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool drain();  // hands the buffer's bytes on and empties it
  void take(const char* bytes, size_t count);
  bool start_new_file(unsigned long long common);
  void fail(int error);

  std::string path_;
  int fd_ = -1;                      // the existing file, read only
  int new_fd_ = -1;                  // PATH.kesl-new, once the text differs
  int error_ = 0;                    // errno of the first failure
  bool matching_ = true;             // every byte so far equals the file's
  unsigned long long existing_ = 0;  // the file's length when opened
  unsigned long long position_ = 0;  // bytes of text handed on so far
  std::array<char, 1 << 16> buffer_;
  std::array<char, 1 << 16> compared_;
};
