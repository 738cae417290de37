// kesl_runtime_failure.hpp - how a failing program ends: the handlers that
// turn fatal signals into the assertion report, the flush of the program's
// buffered output, and the note of what was running when a check failed.
//
// Included by runtime sources inside their pack(push)/pack(pop) bracket,
// after kesl_runtime.hpp.
#ifndef KESL_RUNTIME_FAILURE_HPP
#define KESL_RUNTIME_FAILURE_HPP

#include "kesl_runtime.hpp"

namespace kesl {

// Installs the fatal-signal handlers on an alternate stack. Called once, at
// the start of the program entry.
void install_failure_handlers();

// Runs the program's main function. Natively a plain call, whose faults
// arrive as signals; in a WebAssembly build a trap unwinds into JavaScript
// instead, which is caught around the call and reported the same way.
__kesl_int run_main(__kesl_ref_t arguments);

// Writes what the program printed and stdio still buffers straight to file
// descriptor 1, without locks or allocation: safe inside a signal handler.
void flush_program_output();

// The checks of standard output (kesl_runtime_output.cpp): the handlers of
// SIGTERM, SIGINT and SIGHUP, which flush it first, installed once at the
// start of the program entry; the note each print makes of a failed write;
// the check at the end of main, which ends the program with the assertion
// report on standard error when the output did not reach its destination.
void install_output_handlers();
void note_output_result();
void check_program_output();

// Writes one line to `fd` naming the delivery that was running, as far as
// the runtime's own state tells it: the same line in every build of the
// program. Async-signal-safe.
void write_failure_context(int fd);

// What follows a failure's report on `fd`: a line of detail about the
// failure (unless null; with the place of the innermost kesl frame added
// when `at_innermost_place`), the failure context and the kesl backtrace
// (kesl_runtime_backtrace.cpp). Not async-signal-safe; called as the program
// ends. KESL_BACKTRACE=0 in the environment leaves the backtrace out.
void write_failure_details(int fd, const char* detail = nullptr, bool at_innermost_place = false);

// Ends the program with the assertion report of a failed check, followed on
// standard error by `detail` and the failure details.
[[noreturn]] void fail_with_detail(const char* message, const char* file, __kesl_int line,
                                   const char* detail, bool at_innermost_place);

// How the delivery being run reached its automaton.
enum class DELIVERY : uint8_t { kPost, kOutCall };

// A delivery the runtime itself makes (a drained post, a synchronous out
// call), noted for the failure context for as long as the object lives. The
// notes form a chain through the stack, innermost first. The event's type
// record is taken at once: the handler may release the event before it
// fails, while the record is static data that always stays readable. The
// target is read only when a failure is reported: the caller's pair, which
// must outlive the note, holds a count of it for the whole delivery, and a
// drain then keeps one load per delivery off its loop.
class DELIVERY_NOTE {
 public:
  DELIVERY_NOTE(DELIVERY how, const __kesl_ref_t& event, const __kesl_ref_t& target)
      : event_record_(record_of(event)),
        target_(&target),
        depth_(__kesl_post_layers.depth),
        how_(how),
        outer_(innermost_) {
    innermost_ = this;
  }
  ~DELIVERY_NOTE() { innermost_ = outer_; }
  // The next delivery of the same kind, at the same depth, to the same pair.
  void delivering(const __kesl_ref_t& event) { event_record_ = record_of(event); }
  DELIVERY_NOTE(const DELIVERY_NOTE&) = delete;
  DELIVERY_NOTE& operator=(const DELIVERY_NOTE&) = delete;

  static const DELIVERY_NOTE* innermost() { return innermost_; }
  const DELIVERY_NOTE* outer() const { return outer_; }
  void** event_record() const { return event_record_; }
  void** target_record() const { return record_of(*target_); }
  // The post-layer depth the delivery started at; deeper layers opened
  // since are sends (or sub-automaton runs) made inside it.
  __kesl_int depth() const { return depth_; }
  DELIVERY how() const { return how_; }

 private:
  static void** record_of(const __kesl_ref_t& pair) {
    return pair.ref == nullptr ? nullptr : reinterpret_cast<void**>(pair.ref[kTypeInfoWord]);
  }

  void** event_record_;
  const __kesl_ref_t* target_;
  __kesl_int depth_;
  DELIVERY how_;
  const DELIVERY_NOTE* outer_;
  static inline const DELIVERY_NOTE* innermost_ = nullptr;
};

// Text assembled in a fixed buffer, for reports written where neither stdio
// nor the heap may be used. Text past the buffer's end is dropped.
class FIXED_TEXT {
 public:
  FIXED_TEXT& add(const char* text) {
    while (text != nullptr && *text != '\0' && length_ < sizeof data_) data_[length_++] = *text++;
    return *this;
  }
  FIXED_TEXT& add_number(__kesl_int value);
  // Writes the whole text, retrying short writes.
  void write_to(int fd) const;

 private:
  char data_[512];
  unsigned length_ = 0;
};

}  // namespace kesl

#endif  // KESL_RUNTIME_FAILURE_HPP
