// A message body parsed into its JSON value, with the large strings of it (a file's text
// in a didOpen or a whole-text didChange) decoded apart from the JSON reader.
//
// The JSON reader takes a string a character at a time into a buffer of its own and copies
// it into the value: a 60 MB text took half a second and four times its size. Here each
// string value of at least LARGE_STRING_BYTES is decoded in one pass of its own, straight
// into the string the value will hold, and the reader parses the rest of the body, in
// which such strings stand as short placeholders. Only strings that decode without fault
// are taken out, and the rest keeps the body's every other byte, so the value (or the
// failure to parse) is the one the reader would give for the whole body.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Strings shorter than this go through the JSON reader: its cost per string is nothing
// beside a text's.
inline constexpr size_t LARGE_STRING_BYTES = 4096;

// The value of a JSON string's contents (between its quotes) as the JSON reader decodes
// it: escapes resolved, UTF-8 checked. None when the reader would refuse it.
std::optional<std::string> decode_json_string(std::string_view contents);

// Parses `body` and empties it; a discarded value when it is no JSON.
nlohmann::json parse_message(std::string& body);
