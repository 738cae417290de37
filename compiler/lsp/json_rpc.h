// JSON-RPC framing over a byte stream: each message is a header block of
// "Name: value" lines ended by an empty line, with a Content-Length header giving the byte
// length of the JSON body that follows.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

enum FRAME_STATUS : int {
  FRAME_OK,
  FRAME_END,         // the stream ended between messages (or inside one)
  FRAME_BAD_HEADER,  // no usable Content-Length: the header block was skipped
  FRAME_TOO_LARGE,   // the body was longer than allowed: it was read and dropped
};

// Bodies above this are dropped unread into memory: a client never needs to send that
// much (a whole source file is far smaller), and a bad length must not exhaust memory.
inline constexpr size_t MAX_MESSAGE_BYTES = 64u << 20;

// Messages nested deeper than this are refused before they are parsed: the protocol's
// deepest messages nest a few levels, and copying or writing a value recurses on its depth.
inline constexpr size_t MAX_JSON_DEPTH = 512;

// Messages of more values than this are refused before they are parsed: a parsed value
// takes 16 to 100 bytes whatever its text's size (`[1,1,...]` takes eight times its text),
// and the protocol's largest messages (a workspace's file events, a client's
// capabilities) hold tens of thousands. Keys count as values.
inline constexpr size_t MAX_JSON_VALUES = 1000000;

// A batch of more messages than this is answered with one error: each message gets an
// answer, held until the batch ends, and clients send a few messages at once, if any.
inline constexpr size_t MAX_BATCH_MESSAGES = 1000;

// The end of the JSON string that starts at body[start] (a quote), past its closing quote;
// npos when it does not end.
size_t json_string_end(const std::string& body, size_t start);

// What a JSON text holds, found in one pass without parsing it (no recursion, whatever the
// text): the deepest nesting of arrays and objects, and the values (strings, keys,
// numbers, literals, arrays and objects). Brackets inside strings do not count.
struct JSON_SHAPE {
  size_t depth = 0;
  size_t values = 0;
};
JSON_SHAPE json_shape(const std::string& body);

// What a server must know of a message to drop it unparsed: whether it is a didChange
// notification, of which document (its URI as written), and whether its first change
// replaces the whole text. A didChange followed by one that replaces the same document's
// whole text does nothing the later one does not undo.
struct DID_CHANGE_FRAME {
  bool did_change = false;
  bool replaces_text = false;
  std::string uri;
};

// Reads those facts from a message body in one pass that skips over string contents,
// without building the value; a body that is no well-formed didChange gives the defaults.
DID_CHANGE_FRAME read_did_change(const std::string& body);

// Reads one message's body into `body`.
FRAME_STATUS read_message(std::istream& in, std::string& body,
                          size_t max_bytes = MAX_MESSAGE_BYTES);

// Writes one message with its header and flushes.
void write_message(std::ostream& out, const nlohmann::json& message);
