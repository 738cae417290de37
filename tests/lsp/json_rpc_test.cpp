// The language server's framing and its skims of message bodies: headers as clients write
// them (and as they should not), and string contents that must not be taken for
// structure, whatever their escapes.
#include "lsp/json_rpc.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct FRAME_CASE {
  const char* name;
  std::string stream;
  std::vector<FRAME_STATUS> statuses;  // of the reads, in order, up to FRAME_END
  std::vector<std::string> bodies;     // of the FRAME_OK reads, in order
};

TEST(ReadMessage, HeadersAndBodies) {
  const std::string small = "Content-Length: 2\r\n\r\n{}";
  const std::vector<FRAME_CASE> cases = {
      {"crlf", small, {FRAME_OK, FRAME_END}, {"{}"}},
      {"lf only", "Content-Length: 2\n\n[]", {FRAME_OK, FRAME_END}, {"[]"}},
      {"any case, no space", "content-LENGTH:2\r\n\r\n{}", {FRAME_OK, FRAME_END}, {"{}"}},
      {"other headers",
       "Content-Type: x\r\nContent-Length: 3\r\n\r\n123",
       {FRAME_OK, FRAME_END},
       {"123"}},
      {"blank lines between",
       "\r\n\r\n" + small + "\r\n" + small,
       {FRAME_OK, FRAME_OK, FRAME_END},
       {"{}", "{}"}},
      {"no length",
       "Content-Type: x\r\n\r\n" + small,
       {FRAME_BAD_HEADER, FRAME_OK, FRAME_END},
       {"{}"}},
      {"bad lengths",
       "Content-Length: 2x\r\n\r\nContent-Length: -1\r\n\r\n" + small,
       {FRAME_BAD_HEADER, FRAME_BAD_HEADER, FRAME_OK, FRAME_END},
       {"{}"}},
      {"length overflows",
       "Content-Length: 99999999999999999999999\r\n\r\n" + small,
       {FRAME_BAD_HEADER, FRAME_OK, FRAME_END},
       {"{}"}},
      // Above the limit (8 here) the body is skipped, and the next message is read.
      {"too large",
       "Content-Length: 9\r\n\r\n123456789" + small,
       {FRAME_TOO_LARGE, FRAME_OK, FRAME_END},
       {"{}"}},
      {"body cut short", "Content-Length: 5\r\n\r\n{}", {FRAME_END}, {}},
      {"large body cut short", "Content-Length: 9\r\n\r\n1234", {FRAME_END}, {}},
      {"header cut short", "Content-Length: 2", {FRAME_END}, {}},
      // A wrong Content-Length costs the messages it cuts, not the ones after: the rest of
      // a body cut short runs into the next header, which is found at the line's end.
      {"length too short",
       "Content-Length: 2\r\n\r\n{}xyz" + small,
       {FRAME_OK, FRAME_OK, FRAME_END},
       {"{}", "{}"}},
      {"length too short, a long rest",
       "Content-Length: 1\r\n\r\n[" + std::string(20000, 'a') + small,
       {FRAME_OK, FRAME_OK, FRAME_END},
       {"[", "{}"}},
      {"length too long",
       "Content-Length: 7\r\n\r\n{}" + small + small,
       {FRAME_OK, FRAME_BAD_HEADER, FRAME_OK, FRAME_END},
       {"{}Conte", "{}"}},
      {"the name in another case at the line's end",
       "{}content-LENGTH: 2\r\n\r\n[]",
       {FRAME_OK, FRAME_END},
       {"[]"}},
      // An unknown header longer than any is skipped whole; its message is read.
      {"a header line longer than any",
       std::string(10000, 'x') + "\r\n" + small,
       {FRAME_OK, FRAME_END},
       {"{}"}},
  };
  for (const FRAME_CASE& c : cases) {
    std::istringstream in(c.stream);
    std::vector<FRAME_STATUS> statuses;
    std::vector<std::string> bodies;
    std::string body;
    for (int reads = 0; reads < 10; ++reads) {
      FRAME_STATUS status = read_message(in, body, 8);
      statuses.push_back(status);
      if (status == FRAME_OK) bodies.push_back(body);
      if (status == FRAME_END) break;
    }
    EXPECT_EQ(statuses, c.statuses) << c.name;
    EXPECT_EQ(bodies, c.bodies) << c.name;
  }
}

TEST(ReadMessage, ReadsIntoABufferThatHeldALongerBody) {
  std::istringstream in("Content-Length: 6\r\n\r\nabcdefContent-Length: 2\r\n\r\nxy");
  std::string body;
  ASSERT_EQ(read_message(in, body), FRAME_OK);
  ASSERT_EQ(read_message(in, body), FRAME_OK);
  EXPECT_EQ(body, "xy");
}

struct SHAPE_CASE {
  std::string body;
  size_t depth, values;
};

TEST(JsonShape, DepthAndValuesWithoutParsing) {
  const std::vector<SHAPE_CASE> cases = {
      {"", 0, 0},
      {"1", 0, 1},
      {"[1, -2.5e3, true,null ,false]", 1, 6},
      {"[12]", 1, 2},
      {"1 2", 0, 2},
      {R"([1"a"])", 1, 3},
      {R"({"k":1,"l":"v"})", 1, 5},  // keys count
      {R"({"a": [{}, []]})", 3, 5},
      {R"(["[[[[", "]]]]"])", 1, 3},  // brackets inside strings do not count
      {R"(["\"[[[["])", 1, 2},        // an escaped quote does not end the string
      {R"(["\\", [[]]])", 3, 4},      // an escaped backslash does not escape the quote
      {R"(["\\\"[[[["])", 1, 2},      // three backslashes: the quote is escaped
      {R"(["\\\\"], [[[]]])", 3, 5},  // four: it is not
      {R"(["a\\"[[[]]]])", 4, 5},     // after the string ends, brackets count again
      {"[\"unterminated [[[[", 1, 2},
      {"]]][[", 2, 2},  // closers without openers are ignored
      {std::string(600, '[') + std::string(600, ']'), 600, 600},
  };
  for (const SHAPE_CASE& c : cases) {
    const JSON_SHAPE shape = json_shape(c.body);
    EXPECT_EQ(shape.depth, c.depth) << c.body;
    EXPECT_EQ(shape.values, c.values) << c.body;
  }
}

std::string did_change(const std::string& changes, const std::string& uri = "file:///a.kesl") {
  return R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":")" +
         uri + R"(","version":3},"contentChanges":)" + changes + "}}";
}

struct SKIM_CASE {
  const char* name;
  std::string body;
  bool did_change;
  bool replaces_text;
  std::string uri;
};

TEST(ReadDidChange, TellsWholeTextChangesWithoutParsing) {
  const std::string range =
      R"("range":{"start":{"line":0,"character":0},"end":{"line":0,"character":1}})";
  const std::string uri = "file:///a.kesl";
  const std::string whole = did_change(R"([{"text":"x"}])");
  const std::vector<SKIM_CASE> cases = {
      {"whole text", did_change(R"([{"text":"int x;"}])"), true, true, uri},
      {"incremental", did_change("[{" + range + R"(,"text":"y"}])"), true, false, uri},
      {"range after text", did_change(R"([{"text":"y",)" + range + "}]"), true, false, uri},
      {"whole then incremental", did_change(R"([{"text":"a"},{)" + range + R"(,"text":"b"}])"),
       true, true, uri},
      {"no changes", did_change("[]"), true, false, uri},
      // Text that looks like structure or keys stays text.
      {"brackets and keys in the text", did_change(R"([{"text":"}]}, {\"range\": [{"}])"), true,
       true, uri},
      {"escaped quote then a range key in the text", did_change(R"([{"text":"a\",\"range\":{}"}])"),
       true, true, uri},
      {"text ending in a backslash, then a range", did_change(R"([{"text":"a\\",)" + range + "}]"),
       true, false, uri},
      {"escaped backslash before an escaped quote", did_change(R"([{"text":"\\\",\"range\":1"}])"),
       true, true, uri},
      {"escaped uri", did_change(R"([{"text":""}])", "file:///a\\\"b.kesl"), true, true,
       "file:///a\\\"b.kesl"},
      {"keys in another order",
       R"({"params":{"contentChanges":[{"text":"x"}],"textDocument":{"uri":"file:///a.kesl"}},)"
       R"("method":"textDocument/didChange","jsonrpc":"2.0"})",
       true, true, uri},
      {"a request", R"({"id":1,)" + did_change(R"([{"text":"x"}])").substr(1), false, false, ""},
      {"another method",
       R"({"method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///a.kesl","text":"x"}}})",
       false, false, ""},
      {"no uri",
       R"({"method":"textDocument/didChange","params":{"contentChanges":[{"text":"x"}]}})", false,
       false, ""},
      {"unterminated string", did_change(R"([{"text":"abc\"}])"), false, false, ""},
      {"text after the value", did_change(R"([{"text":"x"}])") + "{}", false, false, ""},
      {"unclosed", whole.substr(0, whole.size() - 1), false, false, ""},
      {"mismatched closer", did_change(R"([{"text":"x"}})"), false, false, ""},
      {"a batch", "[" + did_change(R"([{"text":"x"}])") + "]", false, false, ""},
  };
  for (const SKIM_CASE& c : cases) {
    DID_CHANGE_FRAME frame = read_did_change(c.body);
    EXPECT_EQ(frame.did_change, c.did_change) << c.name << ": " << c.body;
    EXPECT_EQ(frame.replaces_text, c.replaces_text) << c.name << ": " << c.body;
    EXPECT_EQ(frame.uri, c.uri) << c.name << ": " << c.body;
  }
}

}  // namespace
