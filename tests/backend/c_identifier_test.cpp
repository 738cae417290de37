// C names of user names that C cannot take as they are, and the character rules behind
// them, checked against gcc itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "backend/c_identifier_characters.h"
#include "backend/c_macro_names.h"
#include "model_fixture.h"

namespace {

std::string c_name(const std::string& text) { return c_identifier(intern(text)); }

TEST(CIdentifier, NamesAndTheirCNames) {
  struct ROW {
    const char* name;
    const char* c_name;
  } rows[] = {
      // Written as declared.
      {"x", "x"},
      {"my_value", "my_value"},
      {"$d", "$d"},
      {"_lower", "_lower"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"a\xf0\x9f\x98\x80", "a\xf0\x9f\x98\x80"},
      {"b\xcc\x80", "b\xcc\x80"},  // a combining mark after the first character
      {"INT8_C", "INT8_C"},        // a function-like macro: never followed by "("
      // C keywords and the generated code's library calls.
      {"union", "__kesl_kw_union"},
      {"_Bool", "__kesl_kw__Bool"},
      {"memset", "__kesl_kw_memset"},
      // Macros the generated C sees.
      {"NULL", "__kesl_id_NULL"},
      {"linux", "__kesl_id_linux"},
      {"unix", "__kesl_id_unix"},
      {"i386", "__kesl_id_i386"},
      {"INT32_MAX", "__kesl_id_INT32__MAX"},
      {"SIZE_MAX", "__kesl_id_SIZE__MAX"},
      {"WCHAR_MAX", "__kesl_id_WCHAR__MAX"},
      {"KESL_RUNTIME_H", "__kesl_id_KESL__RUNTIME__H"},
      // Reserved identifiers, gcc's keywords and the generated code's own names among them.
      {"__FILE__", "__kesl_id_____FILE____"},
      {"__attribute__", "__kesl_id_____attribute____"},
      {"_Float128", "__kesl_id___Float128"},
      {"__kesl_tmp_0", "__kesl_id_____kesl__tmp__0"},
      {"__kesl_kw_union", "__kesl_id_____kesl__kw__union"},
      // Characters no C identifier holds.
      {"a`b", "__kesl_id_a_0x60b"},
      {"a\x7f", "__kesl_id_a_0x7f"},
      {"\xff\xfe", "__kesl_id__0xff_0xfe"},
      {"a\xc3\x97", "__kesl_id_a_0xc3_0x97"},  // U+00D7 is UTF-8 but no identifier character
      {"a\xc0\x80", "__kesl_id_a_0xc0_0x80"},  // an overlong zero
      {"\xcc\x80"
       "b",
       "__kesl_id_\xcc\x80"
       "b"},  // a combining mark cannot begin one
  };
  for (const ROW& row : rows) EXPECT_EQ(c_name(row.name), row.c_name) << row.name;
}

// Names that differ only where escaping works must keep different C names.
TEST(CIdentifier, DistinctNamesKeepDistinctCNames) {
  const char* names[] = {"a`",        "a_0x60",
                         "a__0x60",   "__kesl_id_a_0x60",
                         "a\x60\x60", "a_",
                         "a__",       "__kesl_kw_union",
                         "union",     "a\xc3\x97",
                         "a\xc3",     "a\xc3\x97\x97",
                         "NULL",      "__kesl_id_NULL",
                         "a$",        "a_0x24"};
  std::set<std::string> seen;
  for (const char* name : names) EXPECT_TRUE(seen.insert(c_name(name)).second) << name;
}

class CTagTest : public ::testing::Test, public MODEL_FIXTURE {};

TEST_F(CTagTest, TypeTagsAndKeys) {
  struct ROW {
    const char* name;
    const char* tag;
    const char* key;
  } rows[] = {
      {"Vec", "Vec", "Vec"},
      {"my_vec", "my__vec", "my__vec"},
      {"union", "__kesl_kw_union", "union"},
      {"NULL", "__kesl_id_NULL", "NULL"},
      {"_int128", "__kesl_id___int128", "__int128"},
      {"a`", "a_0x60", "a_0x60"},
      {"\xcc\x80x", "__kesl_id_\xcc\x80x", "\xcc\x80x"},
  };
  for (const ROW& row : rows) {
    TYPE* t = make_type(row.name, TYPE_STRUCT);
    EXPECT_EQ(data_tag(t), row.tag) << row.name;
    EXPECT_EQ(type_key(ref(t)), row.key) << row.name;
  }
}

TEST(CIdentifier, OutListMembers) {
  EXPECT_EQ(out_list_member(intern("ticks")), "__kesl_out_ticks");
  EXPECT_EQ(out_list_member(intern("NULL")), "__kesl_out_NULL");
  EXPECT_EQ(out_list_member(intern("a_0x60")), "__kesl_out_a_0x60");
  EXPECT_EQ(out_list_member(intern("a`")), "__kesl_outx_a_0x60");
}

TEST(CIdentifier, MacroTableComesFromGcc) {
  std::span<const std::string_view> macros = c_macro_names();
  EXPECT_TRUE(std::is_sorted(macros.begin(), macros.end()));
  for (std::string_view name : {"NULL", "linux", "unix", "i386", "INT32_MAX", "SIZE_MAX",
                                "WCHAR_MAX", "__STDC__", "__GNUC__", "__i386__", "KESL_RUNTIME_H"})
    EXPECT_TRUE(std::binary_search(macros.begin(), macros.end(), name)) << name;
  for (std::string_view name : {"INT8_C", "__kesl_alloc", "x"})
    EXPECT_FALSE(std::binary_search(macros.begin(), macros.end(), name)) << name;
}

TEST(Utf8, DecodesWellFormedSequencesOnly) {
  struct ROW {
    const char* bytes;
    char32_t code_point;
    size_t length;
  } rows[] = {
      {"a", 'a', 1},
      {"\xc3\xa9", 0xE9, 2},
      {"\xe2\x82\xac", 0x20AC, 3},
      {"\xf0\x9f\x98\x80", 0x1F600, 4},
      {"\xf4\x8f\xbf\xbf", 0x10FFFF, 4},
      {"\x80", 0, 0},              // a continuation byte alone
      {"\xc0\x80", 0, 0},          // overlong
      {"\xe0\x80\x80", 0, 0},      // overlong
      {"\xed\xa0\x80", 0, 0},      // a surrogate
      {"\xf4\x90\x80\x80", 0, 0},  // past U+10FFFF
      {"\xe2\x82", 0, 0},          // cut short
      {"\xc3\x41", 0, 0},          // a continuation missing
      {"\xff", 0, 0},
  };
  for (const ROW& row : rows) {
    UTF8_CHARACTER c = decode_utf8(row.bytes, 0);
    EXPECT_EQ(c.bytes, row.length) << row.bytes;
    if (row.length) {
      EXPECT_EQ(c.code_point, row.code_point) << row.bytes;
    }
  }
}

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (c & 0x3F));
  return out;
}

// Every border of the character ranges, and one step past it, as gcc reads them: a
// declaration per code point, and gcc reports an error on a line exactly when the table
// rejects its character.
TEST(CIdentifierCharacters, AgreeWithGccAtEveryRangeBorder) {
  std::vector<char32_t> samples = {
      0xA0,    0xA8,    0xD7,    0x3FF,    0x1680, 0x180E, 0x2000, 0x200B, 0x2029, 0x2054,  0x2190,
      0x3000,  0xD7FF,  0xE000,  0xF8FF,   0xFD3E, 0xFDD0, 0xFE45, 0xFFFD, 0xFFFE, 0x1FFFD, 0x1FFFE,
      0xEFFFD, 0xEFFFE, 0xF0000, 0x10FFFD, 0x300,  0x36F,  0x1DC0, 0x20D0, 0xFE20, 0xFE2F};
  for (char32_t c = 0xA0; c < 0x110000; ++c) {
    if (c >= 0xD800 && c <= 0xE000) continue;  // surrogates have no UTF-8 form
    bool starts_or_ends = c_identifier_character(c) != c_identifier_character(c - 1) ||
                          c_identifier_initial(c) != c_identifier_initial(c - 1);
    if (starts_or_ends) {
      samples.push_back(c);
      samples.push_back(c - 1);
    }
  }
  std::sort(samples.begin(), samples.end());
  samples.erase(std::unique(samples.begin(), samples.end()), samples.end());
  std::string text;
  std::vector<bool> expect_error;
  for (char32_t c : samples) {
    text += "int a" + utf8(c) + "z;\n";
    expect_error.push_back(!c_identifier_character(c));
    text += "int " + utf8(c) + "z;\n";
    expect_error.push_back(!c_identifier_initial(c));
  }
  std::string errors = compile_c(text);
  for (size_t line = 0; line < expect_error.size(); ++line) {
    std::string place = "unit.c:" + std::to_string(line + 1) + ":";
    bool reported = false;
    for (size_t at = errors.find(place); at != std::string::npos; at = errors.find(place, at + 1))
      if (errors.compare(errors.find(':', at + place.size()) + 1, 7, " error:") == 0)
        reported = true;
    EXPECT_EQ(reported, expect_error[line])
        << "code point " << std::hex << static_cast<uint32_t>(samples[line / 2])
        << (line % 2 ? " at the start" : " inside");
  }
}

}  // namespace
