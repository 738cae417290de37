/*
 * Compares the wanted text with what the file on disk holds and rewrites the file in full only
 * when they differ or the comparison cannot be made.
 */
#include "backend/generated_file.h"

#include <sys/stat.h>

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
  // A short read counts as different, so the file is written again.
  return in.gcount() == static_cast<std::streamsize>(text.size()) && existing == text;
}

}  // namespace

bool write_if_changed(const std::string& path, const std::string& text) {
  if (holds_text(path, text)) return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the buffer, so the result below covers late write errors too.
  out.close();
  return static_cast<bool>(out);
}
