// The didChange messages the server has read while more input waited and not handled yet,
// in the order they came.
//
// A change that replaces a document's whole text supersedes the held changes of that
// document: they are dropped unparsed. Between them and it stand only other documents'
// changes, which touch nothing of theirs, so the texts reached are the same; a burst of
// whole texts, of one document or of several in turn, costs the reading of each message
// and the parsing of each document's last.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "lsp/json_rpc.h"

// At most this many messages or bytes are held: past either, the oldest is handled first.
// Held bodies are raw texts beside the documents' own, so their total stays bounded.
inline constexpr size_t MAX_HELD_MESSAGES = 256;
inline constexpr size_t MAX_HELD_BYTES = 64u << 20;

class HELD_CHANGES {
 public:
  bool empty() const { return held_.empty(); }
  // Whether holding a body of `bytes` more would pass a limit.
  bool full_for(size_t bytes) const;

  // Drops the held changes of the document `uri` (as written in the messages).
  void drop_document(const std::string& uri);
  // Holds `body`, a didChange of `uri`. `body` is left with the buffer of a dropped
  // message, if any, to read the next message into.
  void hold(std::string& body, const std::string& uri);
  // The oldest held body, no longer held.
  std::string take_oldest();
  // Frees the buffer kept from dropped messages.
  void release_spare() { std::string().swap(spare_); }

 private:
  struct HELD {
    std::string body;
    std::string uri;
  };
  std::deque<HELD> held_;
  size_t bytes_ = 0;
  std::string spare_;  // a dropped body's buffer, for the next message
};
