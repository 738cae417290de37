// kesl_runtime_failure_context.cpp - the line on standard error that names
// what was running when the program failed, and the raw flush of standard
// output. Both run inside signal handlers: no stdio, no heap, no locks.
//
// The line is built from the runtime's own state alone, never from debug
// information, so that every build of a program (optimised or not, with or
// without DWARF, any C compiler) prints the same line for the same failure.
// What that state tells: the deliveries the runtime makes itself (drained
// posts and synchronous out calls) are noted with their event and target
// records. A send is made by generated code without a runtime call; it shows
// only as a post layer opened beyond the innermost noted delivery, with its
// event in __kesl_cur_event until the handler takes the event over (then the
// line says "an event"); its target is not known here, and is named by the
// backtrace where the program carries debug information. A sub-automaton run
// opens a layer the same way and reads as a send.
#include <cstdio>
#include <unistd.h>

#pragma pack(push)
#include "kesl_runtime_failure.hpp"
#pragma pack(pop)

namespace kesl {
namespace {

const char* name_of(void** record) {
  return record == nullptr ? nullptr : static_cast<const char*>(record[0]);
}

void add_event(FIXED_TEXT& line, void** record) {
  const char* name = name_of(record);
  if (name == nullptr)
    line.add("an event");
  else
    line.add("event ").add(name);
}

void add_delivery(FIXED_TEXT& line, const DELIVERY_NOTE& note) {
  line.add("delivering ");
  add_event(line, note.event_record());
  line.add(note.how() == DELIVERY::kPost ? " (post)" : " (out call)");
  if (const char* target = name_of(note.target_record())) line.add(" to automaton ").add(target);
}

}  // namespace

FIXED_TEXT& FIXED_TEXT::add_number(__kesl_int value) {
  char digits[12];
  unsigned count = 0;
  // Through unsigned, so the most negative value has its digits too.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) add("-");
  while (count > 0 && length_ < sizeof data_) data_[length_++] = digits[--count];
  return *this;
}

void FIXED_TEXT::write_to(int fd) const {
  unsigned written = 0;
  while (written < length_) {
    ssize_t n = ::write(fd, data_ + written, length_ - written);
    if (n <= 0) return;
    written += static_cast<unsigned>(n);
  }
}

void write_failure_context(int fd) {
  const DELIVERY_NOTE* note = DELIVERY_NOTE::innermost();
  __kesl_int base = note == nullptr ? -1 : note->depth();
  FIXED_TEXT line;
  line.add("kesl: while ");
  if (__kesl_post_layers.depth > base) {
    line.add("delivering ");
    add_event(line, __kesl_cur_event.ref == nullptr
                        ? nullptr
                        : reinterpret_cast<void**>(__kesl_cur_event.ref[kTypeInfoWord]));
    line.add(" (send)");
    if (note != nullptr)
      add_delivery(line.add(", inside "), *note);
    else
      line.add(" from main");
  } else if (note != nullptr) {
    add_delivery(line, *note);
  } else {
    line.add("running main, no event being delivered");
  }
  line.add("\n").write_to(fd);
}

#if defined(__EMSCRIPTEN__)
// A WebAssembly program reports its faults after the trap has unwound into
// JavaScript, outside any print: stdio's own flush is safe there.
void flush_program_output() { std::fflush(stdout); }
#else
// glibc keeps stdout's pending bytes between _IO_write_base and
// _IO_write_ptr; the pointer only moves after the bytes are in place, so
// the range is whole even when a print was interrupted. The range is emptied
// so that nothing is written twice.
void flush_program_output() {
  FILE* out = stdout;
  char* base = out->_IO_write_base;
  char* end = out->_IO_write_ptr;
  while (base != nullptr && base < end) {
    ssize_t n = ::write(STDOUT_FILENO, base, static_cast<size_t>(end - base));
    if (n <= 0) break;
    base += n;
  }
  out->_IO_write_ptr = out->_IO_write_base;
}
#endif

}  // namespace kesl
