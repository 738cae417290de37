// The server driven message by message, as the reader loop drives it: what a burst of
// changes across the files of one project costs.
#include "lsp/language_server.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using JSON = nlohmann::json;

// A project of two modules in a folder of its own, removed at the end.
class TwoModuleProject : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kesl-lsp-test-XXXXXX").string();
    // mkdtemp overwrites the X's in the string it is given, so it needs a writable buffer, and
    // folder_ is set only once that has succeeded.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    write("p.kslproj",
          "project {\n  name = p;\n  module = \"a.kesl\";\n  module = \"b.kesl\";\n}\n");
    // The call resolves only through b.kesl, and with an int argument it matches twice(int), so
    // the error expected later can come only from the edited text.
    write("a.kesl", "int main(string[] args) { return twice(1); }\n");
    write("b.kesl", "int twice(int x) { return x + x; }\n");
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  void write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next step.
    std::ofstream(folder_ / name) << text;
  }
  // An empty name gives the folder itself with a trailing slash, which serves as the root URI.
  std::string uri(const std::string& name) const { return "file://" + (folder_ / name).string(); }

  // The publishes for `name` among replies.
  int publishes(const std::vector<JSON>& replies, const std::string& name) const {
    int count = 0;
    // A reply without a method, such as a response to a request, falls back to "", and the && then
    // keeps its params from being looked up.
    for (const JSON& reply : replies)
      if (reply.value("method", "") == "textDocument/publishDiagnostics" &&
          reply["params"]["uri"] == uri(name))
        ++count;
    return count;
  }

  // The change carries no range, so its text replaces the whole document.
  std::string change(const std::string& name, const std::string& text, int version) const {
    return JSON{{"jsonrpc", "2.0"},
                {"method", "textDocument/didChange"},
                {"params",
                 {{"textDocument", {{"uri", uri(name)}, {"version", version}}},
                  {"contentChanges", JSON::array({{{"text", text}}})}}}}
        .dump();
  }

  std::filesystem::path folder_;
};

TEST_F(TwoModuleProject, ChangesOfBothFilesCostOneCheck) {
  LANGUAGE_SERVER server;
  std::vector<JSON> replies;
  // The flag stays true from the first didOpen to the first didChange and turns false on the last
  // change, so the four messages form one burst.
  auto handle = [&](const JSON& message, bool more) {
    for (JSON& reply : server.handle(message.dump(), more)) replies.push_back(std::move(reply));
  };
  handle(
      {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", {{"rootUri", uri("")}}}},
      false);
  for (const char* name : {"a.kesl", "b.kesl"}) {
    std::ifstream in(folder_ / name);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    handle({{"jsonrpc", "2.0"},
            {"method", "textDocument/didOpen"},
            {"params", {{"textDocument", {{"uri", uri(name)}, {"version", 1}, {"text", text}}}}}},
           true);
  }
  handle(JSON::parse(change("a.kesl", "int main(string[] args) { return twice(\"x\"); }\n", 2)),
         true);
  // This edit adds a function but keeps twice(int), so the string argument in a.kesl is still an
  // error when the burst ends.
  handle(JSON::parse(change("b.kesl",
                            "int twice(int x) { return x + x; }\nint three() { return 3; }\n", 2)),
         false);
  // Opened and changed, each file in the same round as the other: one check each round.
  EXPECT_EQ(publishes(replies, "a.kesl"), 1);
  EXPECT_EQ(publishes(replies, "b.kesl"), 1);
  ASSERT_FALSE(replies.empty());
  // Searched from the back for the newest publish; the result refers into replies, which must not
  // grow afterwards.
  const JSON& last_of_a = [&]() -> const JSON& {
    for (auto reply = replies.rbegin(); reply != replies.rend(); ++reply)
      if (reply->value("method", "") == "textDocument/publishDiagnostics" &&
          (*reply)["params"]["uri"] == uri("a.kesl"))
        return *reply;
    return replies.front();
  }();
  ASSERT_EQ(last_of_a["params"]["diagnostics"].size(), 1u);
  const std::string message = last_of_a["params"]["diagnostics"][0]["message"];
  // Naming the string argument shows that the check read the changed buffer, since the file on
  // disk still passes 1.
  EXPECT_NE(message.find("twice(string)"), std::string::npos) << message;
}

}  // namespace
