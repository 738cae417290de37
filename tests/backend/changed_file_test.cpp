/*
 * Checks that CHANGED_FILE_BUFFER leaves a file alone when the streamed text equals its content
 * and otherwise replaces it whole. Each test sets up the old state with put, sends the new text
 * through stream in pieces of a chosen size, and then looks at the content, the modification time
 * or the neighbouring ".kesl-new" file.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "backend/generated_file.h"

namespace {

// A file in a fresh folder of its own, removed with the fixture.
class ChangedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's real name over the X characters, so the pattern has to be a
    // writable array.
    char pattern[] = "/tmp/kesl_changed_file_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    path_ = folder_ + "/module.c";
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  void put(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string content() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Writes `text` through the buffer in pieces of `piece` bytes.
  bool stream(const std::string& text, size_t piece) {
    CHANGED_FILE_BUFFER buffer(path_);
    std::ostream out(&buffer);
    for (size_t at = 0; at < text.size(); at += piece) out << text.substr(at, piece);
    // The stream is flushed before finish, and its state is tested after it, so a failure in
    // either one makes the result false.
    out.flush();
    return buffer.finish() && out;
  }
  struct timespec modified() const {
    struct stat info {};
    ::stat(path_.c_str(), &info);
    return info.st_mtim;
  }

  std::string folder_;
  std::string path_;
};

// Larger than the buffer, so that comparing and writing cross its boundaries.
std::string long_text() {
  std::string text;
  for (int i = 0; text.size() < 300000; ++i) text += "line " + std::to_string(i) + ";\n";
  return text;
}

TEST_F(ChangedFile, ANewFileGetsTheWholeText) {
  ASSERT_TRUE(stream(long_text(), 1000));
  EXPECT_EQ(content(), long_text());
}

TEST_F(ChangedFile, TheSameTextLeavesTheFileUntouched) {
  put(long_text());
  // A time far in the past shows any rewrite, which would stamp the file with the current time.
  struct timespec past = {1000000000, 0};
  struct timespec times[2] = {past, past};
  ASSERT_EQ(::utimensat(AT_FDCWD, path_.c_str(), times, 0), 0);
  ASSERT_TRUE(stream(long_text(), 4096));
  EXPECT_EQ(modified().tv_sec, past.tv_sec);
  EXPECT_EQ(content(), long_text());
}

TEST_F(ChangedFile, EveryKindOfChangeEndsWithExactlyTheNewText) {
  std::string text = long_text();
  std::string middle = text;
  // The long text has no '#', so this one byte is a real difference.
  middle[200000] = '#';
  struct CASE {
    const char* what;
    std::string before;
    std::string after;
  } cases[] = {
      {"a change past the first buffer", text, middle},
      {"a change in the first byte", text, "#" + text.substr(1)},
      {"a shorter text", text, text.substr(0, 70000)},
      {"a longer text", text.substr(0, 70000), text},
      {"an empty text", text, ""},
      {"text for an empty file", "", text},
  };
  for (const CASE& c : cases) {
    put(c.before);
    // The first size, 1048576, exceeds every text here, so the text arrives in one write; 777
    // splits it into hundreds. The empty text causes no write at all, leaving finish alone to
    // empty the file.
    for (size_t piece : {size_t{1} << 20, size_t{777}}) {
      // The previous piece size left the new text in the file, so the old one must be put back.
      put(c.before);
      ASSERT_TRUE(stream(c.after, piece)) << c.what;
      EXPECT_EQ(content(), c.after) << c.what << ", pieces of " << piece;
    }
  }
}

TEST_F(ChangedFile, AFolderInTheWayFails) {
  std::filesystem::create_directory(path_);
  EXPECT_FALSE(stream("text", 4));
  EXPECT_TRUE(std::filesystem::is_directory(path_));
  EXPECT_FALSE(std::filesystem::exists(path_ + ".kesl-new"));
}

// The text goes to a new file that replaces the old one whole: a reader that opened
// the old file before still sees every byte of it.
TEST_F(ChangedFile, AChangedFileIsReplacedNotOverwritten) {
  put(long_text());
  // The reader must be open before the change, since opening the path later would find the new
  // file.
  std::ifstream reader(path_, std::ios::binary);
  ASSERT_TRUE(stream("short", 2));
  std::stringstream seen;
  seen << reader.rdbuf();
  EXPECT_EQ(seen.str(), long_text());
  EXPECT_EQ(content(), "short");
  EXPECT_FALSE(std::filesystem::exists(path_ + ".kesl-new"));
}

}  // namespace
