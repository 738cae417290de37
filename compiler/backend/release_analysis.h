// The release analysis: which methods, and which stretches of an instruction list, can
// give back a count or run a destructor. Two parts of the back end ask it:
// - counted receivers (backend/counted_receiver.h), under every codegen setting: a call
//   whose callee releases nothing needs no counted copy of its receiver;
// - the fast code of `codegen = fast;`: borrowed locals (below) and borrowing entries
//   (backend/borrowing_entry.h).
// A borrowed local is a reference local initialised from storage someone else holds (a
// field, an array element, another variable) whose scope can release nothing: it may go
// without a count of its own. Whatever holds its value keeps holding it until the local
// goes out of scope, so the count it would take and give back changes nothing a program
// can see.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "semantic/model.h"

// Per method: whether a call to it can release a count (memoised; recursion counts as
// releasing). Extern functions whose parameters and result hold no references are
// taken to release nothing; every other extern may.
class RELEASE_ANALYSIS {
 public:
  bool releases_nothing(const METHOD* method);
  // Answers known without a method's code: the regeneration cache gives those of the
  // methods of modules it did not check in this run. Asked once per method; false when
  // the answer must come from the code.
  std::function<bool(const METHOD*, bool* releases_nothing)> known_elsewhere;
  // When set, every method asked about goes into it: what a module's C rests on.
  std::set<const METHOD*>* asked = nullptr;

 private:
  // No instruction of it can release; its borrowed locals give back nothing.
  bool quiet_code(const CODE& code);
  enum class STATE { kRunning, kReleases, kReleasesNothing };
  std::map<const METHOD*, STATE> known_;
};

// A value whose copy or end gives back a count or runs a destructor: a reference other
// than null, or a struct with a destructor.
bool needs_release(const TYPE_REF& type);

// An arithmetic, logical, comparison or cast operator: its C is written inside its
// user's expression and gives back nothing of its own.
bool is_operator(OPCODE opcode);

// Autos, events and arrays declared by the program; built-in reference types (the
// string) are left alone.
bool borrowable_type(const TYPE_REF& type);

// A by-value parameter a borrowing entry (backend/borrowing_entry.h) takes without a
// count: an auto, event or array the program declares (strings keep their counts, which
// programs can read).
bool borrows_parameter(const PARAM& param);

// Whether computing the operands of the call at `call` can release nothing. Parts of
// them are written inside the call's C expression, after the copies of the by-value
// arguments: a borrowing call (backend/borrowing_entry.h) copies those without a count.
bool operands_release_nothing(const CODE& code, int call, RELEASE_ANALYSIS& analysis);

// Whether running instruction `index` of `code` by itself (not its operands) can give
// back a count or run a destructor.
bool instruction_releases(const CODE& code, int index, RELEASE_ANALYSIS& analysis);

// For each instruction of `code`: true for the OP_LOCAL declarations that may be
// borrowed (fast code only). Strings are never borrowed: their counts can be read by the program.
std::vector<bool> borrowed_locals(const CODE& code, RELEASE_ANALYSIS& analysis);
