// Opening the compiler's inputs: only regular files up to the size limit are read, and
// nothing that is not one (a device, a FIFO with no writer, a directory) blocks or reads on.
#include "driver/input_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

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

// The reads go through the descriptor in chunks: a text longer than one chunk, with NUL
// bytes and every other byte value, comes back whole.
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

}  // namespace
