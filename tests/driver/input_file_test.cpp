// Opening the compiler's inputs: only regular files up to the size limit are read, and
// nothing that is not one (a device, a FIFO with no writer, a directory) blocks or reads on.
#include "driver/input_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/project_file.h"
#include "failing_read.h"

namespace fs = std::filesystem;

namespace {

class InputFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("kesl_input_file_test_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string write(const std::string& name, const std::string& text) {
    fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  // A sparse file: its size counts, no disk space is used.
  std::string sized(const std::string& name, std::uintmax_t size) {
    std::string path = write(name, "");
    fs::resize_file(path, size);
    return path;
  }

  fs::path folder_;
};

struct OPEN_CASE {
  const char* what;
  std::string path;
  INPUT_OPEN expected;
};

TEST_F(InputFile, OnlyRegularFilesWithinTheLimitOpen) {
  std::string fifo = (folder_ / "pipe.kesl").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string target = write("target.kesl", "int x;");
  fs::create_symlink(target, folder_ / "link.kesl");
  const OPEN_CASE cases[] = {
      {"regular file", write("a.kesl", "int x;"), INPUT_OPEN::OPENED},
      {"empty file", write("empty.kesl", ""), INPUT_OPEN::OPENED},
      {"link to a regular file", (folder_ / "link.kesl").string(), INPUT_OPEN::OPENED},
      {"exactly the limit", sized("limit.kesl", MAX_INPUT_BYTES), INPUT_OPEN::OPENED},
      {"one byte over the limit", sized("over.kesl", MAX_INPUT_BYTES + 1), INPUT_OPEN::TOO_LARGE},
      {"missing", (folder_ / "missing.kesl").string(), INPUT_OPEN::UNREADABLE},
      {"directory", folder_.string(), INPUT_OPEN::UNREADABLE},
      {"FIFO without a writer", fifo, INPUT_OPEN::UNREADABLE},
      {"endless device", "/dev/zero", INPUT_OPEN::UNREADABLE},
      {"empty device", "/dev/null", INPUT_OPEN::UNREADABLE},
  };
  for (const OPEN_CASE& c : cases) {
    INPUT_FILE in;
    EXPECT_EQ(in.open(c.path), c.expected) << c.what;
    EXPECT_EQ(in.is_open(), c.expected == INPUT_OPEN::OPENED) << c.what;
    EXPECT_EQ(in.fail(), c.expected != INPUT_OPEN::OPENED) << c.what;
  }
}

// A long text with NUL bytes and every other byte value comes back whole, through the
// stream's block reads as through read_input.
TEST_F(InputFile, ReadsTheWholeTextAcrossChunks) {
  std::string text;
  for (int i = 0; i < 300000; ++i) text += static_cast<char>(i * 7 % 256);
  std::string path = write("long.kesl", text);
  std::string read;
  EXPECT_EQ(read_input(path, &read), INPUT_OPEN::OPENED);
  EXPECT_EQ(read, text);

  INPUT_FILE in;
  ASSERT_EQ(in.open(path), INPUT_OPEN::OPENED);
  std::string blocks(text.size() + 10, '\0');
  in.read(blocks.data(), static_cast<std::streamsize>(blocks.size()));
  EXPECT_EQ(in.gcount(), static_cast<std::streamsize>(text.size()));
  EXPECT_TRUE(in.eof());
  blocks.resize(text.size());
  EXPECT_EQ(blocks, text);
}

// One stream opened again reads the second file from its start, and a failed open leaves
// nothing of the first to read.
TEST_F(InputFile, ReopeningStartsAfresh) {
  INPUT_FILE in;
  ASSERT_EQ(in.open(write("first.kesl", "first")), INPUT_OPEN::OPENED);
  EXPECT_EQ(in.get(), 'f');
  ASSERT_EQ(in.open(write("second.kesl", "second")), INPUT_OPEN::OPENED);
  std::string word;
  in >> word;
  EXPECT_EQ(word, "second");
  EXPECT_EQ(in.open(folder_.string()), INPUT_OPEN::UNREADABLE);
  EXPECT_FALSE(in.is_open());
  EXPECT_EQ(in.get(), std::char_traits<char>::eof());
}

TEST_F(InputFile, ReadInputLeavesTheTextAloneOnFailure) {
  std::string text = "kept";
  EXPECT_EQ(read_input("/dev/zero", &text), INPUT_OPEN::UNREADABLE);
  EXPECT_EQ(read_input(sized("big.kesl", MAX_INPUT_BYTES + 1), &text), INPUT_OPEN::TOO_LARGE);
  EXPECT_EQ(text, "kept");
}

// A read that fails is never taken for the end of the file: wherever it fails, the open
// fails as for a file that cannot be read, and nothing of the text is left to use.
TEST_F(InputFile, AFailingReadFailsTheOpen) {
  std::string text(200000, 'x');
  std::string path = write("failing.kesl", text);
  struct CASE {
    const char* what;
    size_t good;  // bytes read before the failure
  };
  const CASE cases[] = {
      {"first read", 0},
      {"middle of the file", 70000},
      {"last byte read, the end not yet seen", text.size()},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    INPUT_FILE in;
    EXPECT_EQ(in.open(path, failing_after(c.good)), INPUT_OPEN::UNREADABLE);
    EXPECT_FALSE(in.is_open());
    EXPECT_TRUE(in.fail());
    in.clear();
    EXPECT_EQ(in.get(), std::char_traits<char>::eof());
  }
  INPUT_FILE in;
  ASSERT_EQ(in.open(path, failing_after(text.size() + 1)), INPUT_OPEN::OPENED);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
}

// An interrupted read is tried again; a file that grows past the limit while it is read
// is refused as too large, not cut at the limit.
TEST_F(InputFile, InterruptedAndGrowingReads) {
  std::string path = write("short.kesl", "int x;");
  bool interrupted = false;
  READ_FUNCTION interrupted_once = [&](int descriptor, void* buffer, size_t count) -> ssize_t {
    if (!interrupted) {
      interrupted = true;
      errno = EINTR;
      return -1;
    }
    return ::read(descriptor, buffer, count);
  };
  INPUT_FILE in;
  ASSERT_EQ(in.open(path, interrupted_once), INPUT_OPEN::OPENED);
  std::string word;
  in >> word;
  EXPECT_EQ(word, "int");

  READ_FUNCTION never_ends = [](int, void*, size_t count) -> ssize_t {
    return static_cast<ssize_t>(std::min<size_t>(count, 1 << 20));
  };
  EXPECT_EQ(in.open(path, never_ends), INPUT_OPEN::TOO_LARGE);
  EXPECT_FALSE(in.is_open());
}

// The project file: a read failing part way prints the error line of a project file that
// cannot be opened.
TEST_F(InputFile, ProjectFileWhoseReadFails) {
  std::string path = write("p.kslproj", "project { name = p; module = \"m.kesl\"; }\n");
  struct CASE {
    const char* what;
    READ_FUNCTION read;
    bool opens;
    std::string printed;
  };
  const CASE cases[] = {
      {"read fails part way", failing_after(10), false,
       "ERROR: failed to open file \"" + path + "\"\n"},
      {"read fails at once", failing_after(0), false,
       "ERROR: failed to open file \"" + path + "\"\n"},
      {"reads to the end", {}, true, ""},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    INPUT_FILE project;
    std::ostringstream out;
    EXPECT_EQ(open_project_file(path, project, out, c.read), c.opens);
    EXPECT_EQ(out.str(), c.printed);
  }
}

}  // namespace
