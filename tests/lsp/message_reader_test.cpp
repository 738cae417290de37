// The message reader against the JSON reader: for every body, the same value, or the same
// refusal, whichever strings it decodes apart.
#include "lsp/message_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using JSON = nlohmann::json;

// The JSON reader's value for a string's contents, or none when it refuses them.
std::optional<std::string> reader_value(const std::string& contents) {
  JSON value = JSON::parse("\"" + contents + "\"", nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value.get<std::string>();
}

TEST(DecodeJsonString, AsTheJsonReader) {
  const std::vector<std::string> cases = {
      "",
      "plain text, and \x7f",
      R"(\"\\\/\b\f\n\r\t)",
      R"(\u0041\u00e9\u20AC\uFFFF\u0000)",
      R"(\ud83d\ude00 a pair)",
      "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBF \xF4\x8F\xBF\xBF",
      // Refused: escapes the reader does not take, lone or broken surrogates.
      R"(\x41)",
      R"(\u41)",
      R"(\u00G1)",
      R"(\u-001)",
      R"(\)",
      R"(a\)",
      R"(\ud83d)",
      R"(\ud83d\u0041)",
      R"(\ud83dx\ude00)",
      R"(\ude00)",
      R"(\ud83d\ud83d)",
      // Refused: control bytes and quotes unescaped, ill-formed UTF-8.
      std::string("a\0b", 3),
      "a\nb",
      "\x1f",
      "a\"b",
      "\x80",
      "\xC1\xBF",
      "\xC2",
      "\xE0\x9F\xBF",
      "\xED\xA0\x80",
      "\xF0\x8F\xBF\xBF",
      "\xF4\x90\x80\x80",
      "\xF5\x80\x80\x80",
      "\xFF",
      "\xE2\x82",
      "\xF0\x9F\x98",
  };
  for (const std::string& contents : cases)
    EXPECT_EQ(decode_json_string(contents), reader_value(contents)) << contents;
}

// Random contents of the bytes that matter, many of them refused, long enough to be read
// a word at a time.
TEST(DecodeJsonString, RandomContentsAsTheJsonReader) {
  const std::vector<std::string> pieces = {
      "a",    "plain text", " ",       "\\",      "\"",   "\\\"", "\\\\", "\\n",
      "\\u",  "\\u00e9",    "\\ud83d", "\\ude00", "d83d", "\x7f", "\x80", "\xBF",
      "\xC3", "\xE2\x82",   "\xED",    "\xF0",    "\x9F", "\x01"};
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    std::string contents;
    for (int n = static_cast<int>(random() % 40); n >= 0; --n)
      contents += pieces[random() % pieces.size()];
    ASSERT_EQ(decode_json_string(contents), reader_value(contents)) << contents;
  }
}

// The reader's value, or a discarded one.
JSON read_whole(const std::string& body) { return JSON::parse(body, nullptr, false); }

TEST(ParseMessage, AsTheJsonReader) {
  const std::string text(LARGE_STRING_BYTES, 'x');
  const std::string escaped = std::string(LARGE_STRING_BYTES, 'y') + R"(\n\"\u00e9\ud83d\ude00)";
  auto did_open = [](const std::string& text_json) {
    return R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///a.kesl","text":")" +
           text_json + R"("}}})";
  };
  const std::vector<std::string> cases = {
      did_open(text),
      did_open(escaped),
      did_open(text.substr(1)),  // short of the size: read whole
      R"({"contentChanges":[{"text":")" + text + R"("},{"range":1,"text":")" + escaped + R"("}]})",
      "\"" + text + "\"",
      "[\"" + text + "\", 1, \"" + text + "b\"]",
      // A key of that size stays a key.
      "{\"" + text + "\" : \"" + text + "\"}",
      // Of duplicate keys the last holds, taken out or not.
      "{\"t\":\"" + text + "a\",\"t\":\"" + text + "b\"}",
      "{\"t\":\"" + text + "a\",\"t\":1}",
      // Text that looks like the placeholders, or holds a NUL.
      did_open(text + R"(\u0000kesl-text-0)"),
      did_open(R"(\u0000\u006besl-text-0)" + text),
      R"({"a":"\u0000\u006besl-text-0","b":")" + text + R"("})",
      did_open(text) + " ",
      // Refused: the large string itself, or the body around it.
      did_open(text + "\xFF"),
      did_open(text + "\\q"),
      did_open(text) + "}",
      "[\"" + text + "\" 1]",
      "x\"" + text + "\"",
      "\"" + text,
  };
  for (const std::string& body : cases) {
    std::string taken = body;
    JSON value = parse_message(taken);
    JSON expected = read_whole(body);
    EXPECT_EQ(value.is_discarded(), expected.is_discarded()) << body.substr(0, 200);
    if (!expected.is_discarded()) {
      EXPECT_EQ(value, expected) << body.substr(0, 200);
    }
    EXPECT_TRUE(taken.empty());
  }
}

}  // namespace
