#include "frontend/scanner.h"

#include <cstring>

SCANNER::SCANNER(const SCANNER_TABLES& tables, std::istream& in, size_t read_block_size)
    : tables_(tables), mode_(&tables.modes[0]), in_(in), buffer_(read_block_size) {
  mode_stack_.push_back(0);
}

bool SCANNER::refill() {
  if (input_ended_) return false;
  in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  std::streamsize got = in_.gcount();
  if (got <= 0) {
    // A stream that returned nothing once is finished; asking again could block on a
    // terminal or a pipe.
    input_ended_ = true;
    return false;
  }
  block_start_ += block_length_;
  block_length_ = static_cast<size_t>(got);
  position_ = 0;
  remaining_ = block_length_;
  return true;
}

// Pushed-back bytes precede the buffer position in the input, and the token's text is
// exactly the bytes it consumed (an end-of-input token consumed none).
size_t SCANNER::token_offset() const {
  size_t next = block_start_ + position_ - pushback_.size();
  if (kind_ == END_OF_INPUT) return next;
  return next - text_.size();
}

inline int SCANNER::read_char() {
  int c;
  if (!pushback_.empty()) {
    c = pushback_.back();
    pushback_.pop_back();
  } else {
    if (remaining_ == 0 && !refill()) return NO_CHAR;
    c = static_cast<unsigned char>(buffer_[position_++]);
    --remaining_;
  }
  if (c == '\n') ++line_;
  return c;
}

// Bytes are given back in the reverse order of reading. While the stack is empty and the
// byte is still in the buffer, stepping the position back gives the same order as pushing
// it; only bytes of an earlier block go on the stack. (The stack only fills at position 0,
// and the position stays there until the stack is empty again.)
inline void SCANNER::push_back(int c) {
  if (c == '\n') --line_;
  if (pushback_.empty() && position_ > 0) {
    --position_;
    ++remaining_;
  } else {
    pushback_.push_back(static_cast<unsigned char>(c));
  }
}

// Gives back text_[from..] last byte first, so that it is read again in order.
void SCANNER::push_back_text(size_t from) {
  for (size_t i = text_.size(); i > from; --i) push_back(static_cast<unsigned char>(text_[i - 1]));
  text_.resize(from);
}

// Counts the line feeds of buffer_[from, to).
int SCANNER::line_feeds(size_t from, size_t to) const {
  int n = 0;
  for (size_t i = from; i < to; ++i) n += buffer_[i] == '\n';
  return n;
}

void SCANNER::skip_blanks() {
  for (;;) {
    // In the buffer, with nothing pushed back, skipping is a walk of the position.
    if (pushback_.empty()) {
      const unsigned char* skip = mode_->skip;
      while (remaining_ > 0) {
        unsigned char c = static_cast<unsigned char>(buffer_[position_]);
        if (!skip[c]) return;
        line_ += c == '\n';
        ++position_;
        --remaining_;
      }
    }
    int c = read_char();
    if (c == NO_CHAR) return;
    if (!mode_->skip[c]) {
      push_back(c);
      return;
    }
  }
}

void SCANNER::unrecognised(std::string text) {
  kind_ = ERROR_TOKEN;
  text_ = std::move(text);
}

// The same scan as scan_longest_match's loop, over the buffer itself while nothing is
// pushed back: the bytes are read in place and the position moves once, to the end of
// the token, instead of each byte being copied, counted and pushed back. A token that
// reaches the end of the buffer needs the next block: then nothing is consumed and
// IN_BUFFER_NEEDS_MORE is returned, and the byte-wise loop scans the token.
int SCANNER::scan_in_buffer() {
  const unsigned char* const start =
      reinterpret_cast<const unsigned char*>(buffer_.data()) + position_;
  const unsigned char* const end = start + remaining_;
  const short* char_class = tables_.char_class;
  const short* transition = tables_.transition;
  const short* accept = mode_->accept;
  const unsigned char* live = mode_->live;
  const int classes = tables_.class_count;
  const unsigned char* p = start;
  const unsigned char* accepted_end = nullptr;
  int accepted_kind = -1;
  int state = 0;
  for (;;) {
    if (accept[state] != -1) {
      accepted_end = p;
      accepted_kind = accept[state];
    }
    if (p == end) return IN_BUFFER_NEEDS_MORE;
    int cls = char_class[*p++];
    state = cls < 0 ? -1 : transition[state * classes + cls];
    if (state < 0 || !live[state]) break;
  }
  // Without an accepted prefix every byte read stays consumed (the error token).
  const unsigned char* token_end = accepted_kind == -1 ? p : accepted_end;
  const size_t length = static_cast<size_t>(token_end - start);
  text_.assign(reinterpret_cast<const char*>(start), length);
  line_ += line_feeds(position_, position_ + length);
  position_ += length;
  remaining_ -= length;
  if (accepted_kind == -1) {
    unrecognised(text_);
    return 0;
  }
  kind_ = accepted_kind;
  return 1;
}

// Runs the DFA from state 0 as far as the current mode can still accept, then keeps the
// longest accepted prefix and gives the bytes after it back. Returns false at the end of
// input (nothing read) and when nothing was accepted (kind_ is then the error token).
bool SCANNER::scan_longest_match() {
  if (pushback_.empty()) {
    int found = scan_in_buffer();
    if (found != IN_BUFFER_NEEDS_MORE) return found == 1;
  }
  text_.clear();
  const short* char_class = tables_.char_class;
  const short* transition = tables_.transition;
  const int classes = tables_.class_count;
  int state = 0;
  size_t accepted_length = 0;
  int accepted_kind = -1;
  for (;;) {
    if (mode_->accept[state] != -1) {
      accepted_length = text_.size();
      accepted_kind = mode_->accept[state];
    }
    int c = read_char();
    if (c == NO_CHAR) break;
    text_.push_back(static_cast<char>(c));
    int cls = char_class[c];
    state = cls < 0 ? -1 : transition[state * classes + cls];
    if (state < 0 || !mode_->live[state]) break;
  }
  if (accepted_kind == -1) {
    if (text_.empty()) {
      kind_ = END_OF_INPUT;
      text_ = "<EOF>";
    } else {
      unrecognised(text_);  // the bytes read stay consumed
    }
    return false;
  }
  push_back_text(accepted_length);
  kind_ = accepted_kind;
  return true;
}

void SCANNER::drop_line_comment() {
  for (;;) {
    if (pushback_.empty() && remaining_ > 0) {
      const char* start = buffer_.data() + position_;
      const void* feed = std::memchr(start, '\n', remaining_);
      if (feed) {
        size_t length = static_cast<size_t>(static_cast<const char*>(feed) - start) + 1;
        position_ += length;
        remaining_ -= length;
        ++line_;
        return;
      }
      position_ += remaining_;
      remaining_ = 0;
    }
    int c = read_char();
    if (c == NO_CHAR || c == '\n') return;
  }
}

void SCANNER::push_mode(int mode) {
  mode_stack_.push_back(mode);
  mode_ = &tables_.modes[mode];
}

void SCANNER::pop_mode() {
  if (mode_stack_.size() > 1) mode_stack_.pop_back();
  mode_ = &tables_.modes[mode_stack_.back()];
}

// The comment-end pattern is matched from the first byte of the opening "/*" again, so the
// star of the opening can also be the star of the close: "/*/" is a whole comment.
// Returns false when the input ends inside the comment.
bool SCANNER::skip_block_comment() {
  push_back_text(0);
  push_mode(tables_.comment_mode);
  const short* char_class = tables_.char_class;
  const short* transition = tables_.transition;
  const int classes = tables_.class_count;
  int state = 0;
  while (mode_->accept[state] != tables_.comment_end_kind) {
    int c = read_char();
    if (c == NO_CHAR) {
      pop_mode();
      return false;
    }
    int cls = char_class[c];
    state = cls < 0 ? -1 : transition[state * classes + cls];
    if (state < 0) state = 0;  // the comment pattern never dies once "/*" is read
  }
  pop_mode();
  return true;
}

int SCANNER::next_token() {
  previous_token_line_ = line_;
  for (;;) {
    skip_blanks();
    if (!scan_longest_match()) return kind_;
    if (kind_ == tables_.line_comment_kind) {
      drop_line_comment();
    } else if (kind_ == tables_.block_comment_kind) {
      if (!skip_block_comment()) {
        unrecognised(std::string());
        return kind_;
      }
    } else {
      return kind_;
    }
  }
}
