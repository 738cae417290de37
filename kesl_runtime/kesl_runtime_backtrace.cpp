// kesl_runtime_backtrace.cpp - the kesl backtrace of a failing program.
//
// After the assertion report, standard error lists the kesl functions that led
// to the failure, innermost first, each with its source place, and the event
// deliveries on the way. The stack is walked by the C++ unwinder (the
// generated C carries unwind tables: gcc's default on this target), which
// also gives each frame's canonical frame address; the runtime's delivery
// notes (DELIVERY_NOTE) live in the frames of the runtime functions that
// deliver, so a note belongs to the frame whose address range holds it.
//
// Places and names come from the program's own DWARF, read with elfutils'
// libdw. The library is loaded only when a program fails (dlopen of
// libdw.so.1): a program that never fails neither pays for it nor needs it
// installed, and programs link exactly as they did. Inlined calls are
// expanded from the DWARF scopes of each address, so an optimised build shows
// the same kesl frames as an unoptimised one.
//
// Runs after the report is written: a failure inside the allocator (heap
// corruption) may keep the backtrace from being written, never the report.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#if defined(__linux__) && !defined(__EMSCRIPTEN__) && __has_include(<elfutils/libdwfl.h>)
#define KESL_HAVE_LIBDW 1
#include <dlfcn.h>
#include <dwarf.h>
#include <elfutils/libdwfl.h>
#include <unwind.h>
#endif

#pragma pack(push)
#include "kesl_runtime_backtrace.hpp"
#pragma pack(pop)

namespace kesl {

// ---------------------------------------------------------------------------
// kesl names from the C names the back end writes.
// ---------------------------------------------------------------------------

std::string unescape_c_name(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, 2, "__") == 0) {
      out += '_';
      i += 2;
    } else if (text.compare(i, 3, "_0x") == 0 && i + 5 <= text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 3, 2), nullptr, 16));
      i += 5;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// "int_a" -> "int[]", "string_r" -> "string" with by_reference set.
std::string kesl_type_name(const std::string& key, bool* by_reference) {
  if (by_reference != nullptr) *by_reference = false;
  size_t cut = key.rfind('_');
  // A suffix starts at a single underscore: a doubled one belongs to the name.
  if (cut != std::string::npos && cut > 0 && key[cut - 1] != '_' && cut + 1 < key.size()) {
    std::string suffix = key.substr(cut + 1);
    size_t k = 0;
    bool reference = suffix[k] == 'r';
    if (reference) ++k;
    int rank = 0;
    if (k < suffix.size() && suffix[k] == 'a') {
      ++k;
      rank = k < suffix.size() ? std::atoi(suffix.c_str() + k) : 1;
      while (k < suffix.size() && suffix[k] >= '0' && suffix[k] <= '9') ++k;
    }
    if (k == suffix.size() && (reference || rank > 0)) {
      if (by_reference != nullptr) *by_reference = reference;
      std::string name = unescape_c_name(key.substr(0, cut));
      for (int r = 0; r < rank; ++r) name += "[]";
      return name;
    }
  }
  return unescape_c_name(key);
}

// The parts of a generated name between its "___" separators, still escaped:
// every underscore of a kesl name is doubled, so an odd run of three or more
// ends with a separator.
static std::vector<std::string> split_c_name(const std::string& name) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < name.size();) {
    if (name[i] != '_') {
      parts.back() += name[i++];
      continue;
    }
    size_t run = 0;
    while (i + run < name.size() && name[i + run] == '_') ++run;
    if (run >= 3 && run % 2 == 1) {
      parts.back().append(run - 3, '_');
      parts.emplace_back();
    } else {
      parts.back().append(run, '_');
    }
    i += run;
  }
  return parts;
}

std::string kesl_function_name(const std::string& c_name, bool is_method) {
  static const std::string prefix = "__kesl__";
  if (c_name.compare(0, prefix.size(), prefix) != 0) return c_name;
  // A symbol of a copy gcc made of the function (".part.0", ".isra.0", ".cold").
  std::string base = c_name.substr(prefix.size(), c_name.find('.') - prefix.size());
  std::vector<std::string> parts = split_c_name(base);
  std::string name;
  size_t first_parameter = 1;
  if (is_method && parts.size() >= 2) {
    const std::string& owner = parts[0];
    const std::string& member = parts[1];
    std::string owner_name = kesl_type_name(owner, nullptr);
    if (member == owner)
      name = owner_name + "." + owner_name;
    else if (member.compare(0, 6, "destr_") == 0)
      name = owner_name + ".~" + owner_name;
    else if (member == "op_asgn")
      name = owner_name + ".operator=";
    else
      name = owner_name + "." + unescape_c_name(member);
    first_parameter = 2;
  } else {
    name = unescape_c_name(parts[0]);
  }
  name += "(";
  for (size_t k = first_parameter; k < parts.size(); ++k) {
    bool by_reference = false;
    std::string type = kesl_type_name(parts[k], &by_reference);
    if (k > first_parameter) name += ", ";
    name += (by_reference ? "inout " : "") + type;
  }
  return name + ")";
}

bool is_automaton_procedure(const std::string& c_name) {
  size_t at = c_name.rfind("___auto");
  if (at == std::string::npos || c_name.compare(0, 8, "__kesl__") != 0) return false;
  size_t end = at + 7;
  if (end == c_name.size()) return true;
  if (c_name[end] != '_') return false;
  for (size_t k = end + 1; k < c_name.size(); ++k)
    if (c_name[k] < '0' || c_name[k] > '9') return false;
  return end + 1 < c_name.size();
}

#if defined(KESL_HAVE_LIBDW)
namespace {

// ---------------------------------------------------------------------------
// libdw, loaded at failure time.
// ---------------------------------------------------------------------------

struct LIBDW {
  void* handle = nullptr;
#define KESL_LIBDW_FUNCTION(name) decltype(&::name) name = nullptr;
// clang-format off
#define KESL_LIBDW_FUNCTIONS(F) \
  F(dwfl_begin) \
  F(dwfl_end) \
  F(dwfl_report_begin) \
  F(dwfl_report_end) \
  F(dwfl_linux_proc_report) \
  F(dwfl_linux_proc_find_elf) \
  F(dwfl_standard_find_debuginfo) \
  F(dwfl_addrmodule) \
  F(dwfl_module_addrdie) \
  F(dwfl_module_getsrc) \
  F(dwfl_lineinfo) \
  F(dwarf_tag) \
  F(dwarf_attr_integrate) \
  F(dwarf_formstring) \
  F(dwarf_formudata) \
  F(dwarf_getsrcfiles) \
  F(dwarf_filesrc) \
  F(dwarf_child) \
  F(dwarf_siblingof) \
  F(dwarf_formref_die) \
  F(dwfl_module_addrname) \
  F(dwarf_haspc)
  // clang-format on
  KESL_LIBDW_FUNCTIONS(KESL_LIBDW_FUNCTION)
#undef KESL_LIBDW_FUNCTION

  // An empty text when every function was found; otherwise why not.
  std::string load() {
    handle = dlopen("libdw.so.1", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return "libdw.so.1 could not be loaded (elfutils' libdw1 package)";
#define KESL_LIBDW_LOOKUP(name)                                  \
  name = reinterpret_cast<decltype(name)>(dlsym(handle, #name)); \
  if (name == nullptr) return "libdw.so.1 lacks " #name;
    KESL_LIBDW_FUNCTIONS(KESL_LIBDW_LOOKUP)
#undef KESL_LIBDW_LOOKUP
    return "";
  }
};

// ---------------------------------------------------------------------------
// The stack.
// ---------------------------------------------------------------------------

constexpr int kFramesShown = 64;

struct MACHINE_FRAME {
  uintptr_t pc;   // the address to look up: inside the call for a return address
  uintptr_t cfa;  // the frame's canonical frame address
};

struct WALK {
  MACHINE_FRAME frames[kFramesShown];
  int count = 0;
  bool beyond = false;  // frames past the shown ones, not walked
};

_Unwind_Reason_Code collect(_Unwind_Context* context, void* data) {
  auto* walk = static_cast<WALK*>(data);
  if (walk->count == kFramesShown) {
    walk->beyond = true;
    return _URC_END_OF_STACK;
  }
  int exact = 0;  // set for the interrupted frame of a signal: its pc is the faulting instruction
  uintptr_t pc = _Unwind_GetIPInfo(context, &exact);
  if (pc == 0) return _URC_END_OF_STACK;
  walk->frames[walk->count++] = MACHINE_FRAME{exact ? pc : pc - 1, _Unwind_GetCFA(context)};
  return _URC_NO_REASON;
}

// ---------------------------------------------------------------------------
// One machine frame's kesl functions, inlined ones first.
// ---------------------------------------------------------------------------

struct KESL_FRAME {
  std::string c_name;
  std::string name;
  std::string file;
  int line = 0;
  std::string event_type;  // of an `event` in scope, for automaton procedures
};

class SYMBOLISER {
 public:
  explicit SYMBOLISER(LIBDW& lib) : lib_(lib) {
    callbacks_.find_elf = lib.dwfl_linux_proc_find_elf;
    callbacks_.find_debuginfo = lib.dwfl_standard_find_debuginfo;
    callbacks_.debuginfo_path = &debuginfo_path_;
    dwfl_ = lib.dwfl_begin(&callbacks_);
    if (dwfl_ == nullptr) return;
    lib.dwfl_report_begin(dwfl_);
    if (lib.dwfl_linux_proc_report(dwfl_, getpid()) != 0 ||
        lib.dwfl_report_end(dwfl_, nullptr, nullptr) != 0) {
      lib.dwfl_end(dwfl_);
      dwfl_ = nullptr;
    }
  }
  ~SYMBOLISER() {
    if (dwfl_ != nullptr) lib_.dwfl_end(dwfl_);
  }
  SYMBOLISER(const SYMBOLISER&) = delete;
  SYMBOLISER& operator=(const SYMBOLISER&) = delete;

  bool ready() const { return dwfl_ != nullptr; }
  // Whether an address looked up had no DWARF.
  bool saw_code_without_debug_information() const { return saw_code_without_debug_information_; }

  std::vector<KESL_FRAME> frames_at(uintptr_t pc) {
    std::vector<KESL_FRAME> found;
    Dwfl_Module* module = lib_.dwfl_addrmodule(dwfl_, pc);
    if (module == nullptr) return found;
    Dwarf_Addr bias = 0;
    Dwarf_Die* cu = lib_.dwfl_module_addrdie(module, pc, &bias);
    if (cu == nullptr) {
      saw_code_without_debug_information_ = true;
      return found;
    }
    std::string file;
    int line = 0;
    if (Dwfl_Line* at = lib_.dwfl_module_getsrc(module, pc)) {
      const char* name = lib_.dwfl_lineinfo(at, nullptr, &line, nullptr, nullptr, nullptr);
      if (name != nullptr) file = name;
    }
    std::vector<Dwarf_Die> chain = nested_scopes(cu, pc - bias);
    std::string folder = text_of(cu, DW_AT_comp_dir);
    file = relative_to(folder, file);
    std::string event_type;
    for (size_t k = 0; k < chain.size(); ++k) {
      Dwarf_Die* scope = &chain[k];
      int tag = lib_.dwarf_tag(scope);
      if (tag == DW_TAG_lexical_block) {
        if (event_type.empty()) event_type = event_in(scope);
        continue;
      }
      if (tag != DW_TAG_subprogram && tag != DW_TAG_inlined_subroutine) continue;
      KESL_FRAME frame;
      frame.c_name = text_of(scope, DW_AT_name);
      frame.name = kesl_function_name(frame.c_name, receives_this(scope));
      frame.file = file;
      frame.line = line;
      frame.event_type = event_type;
      found.push_back(frame);
      event_type.clear();
      if (tag == DW_TAG_subprogram) break;
      // The caller's place is where the inlined body was called from.
      file = relative_to(folder, source_file(cu, number_of(scope, DW_AT_call_file)));
      line = static_cast<int>(number_of(scope, DW_AT_call_line));
    }
    if (found.empty()) {
      // No scope holds the address (seen at a faulting instruction of a function
      // optimised across modules): the symbol table still names the function.
      const char* symbol = lib_.dwfl_module_addrname(module, pc);
      if (symbol != nullptr) {
        KESL_FRAME frame;
        frame.c_name = symbol;
        frame.name = kesl_function_name(symbol, false);
        frame.file = file;
        frame.line = line;
        found.push_back(frame);
      }
    }
    return found;
  }

 private:
  // A place as the build named it: libdw joins the unit's folder to the name.
  // The runtime's own sources go by their file names alone, as in its reports.
  static std::string relative_to(const std::string& folder, const std::string& file) {
#if defined(KESL_RUNTIME_SOURCE_DIR)
    static const std::string runtime_folder = KESL_RUNTIME_SOURCE_DIR;
    if (file.compare(0, runtime_folder.size(), runtime_folder) == 0)
      return file.substr(runtime_folder.size());
#endif
    if (!folder.empty() && file.size() > folder.size() + 1 &&
        file.compare(0, folder.size(), folder) == 0 && file[folder.size()] == '/')
      return file.substr(folder.size() + 1);
    return file;
  }

  // The scopes holding the address, innermost first, out to the function's own:
  // found by descending from the unit through the children that hold it. (Under
  // link-time optimisation dwarf_getscopes continues from an inlined body into
  // the scopes of its abstract definition, not into those of its caller.)
  std::vector<Dwarf_Die> nested_scopes(Dwarf_Die* cu, Dwarf_Addr address) {
    std::vector<Dwarf_Die> outer_first{*cu};
    for (bool deeper = true; deeper;) {
      deeper = false;
      Dwarf_Die child;
      if (lib_.dwarf_child(&outer_first.back(), &child) != 0) break;
      do {
        int tag = lib_.dwarf_tag(&child);
        if ((tag == DW_TAG_subprogram || tag == DW_TAG_inlined_subroutine ||
             tag == DW_TAG_lexical_block) &&
            lib_.dwarf_haspc(&child, address) == 1) {
          outer_first.push_back(child);
          deeper = true;
          break;
        }
      } while (lib_.dwarf_siblingof(&child, &child) == 0);
    }
    outer_first.erase(outer_first.begin());  // the unit itself
    return std::vector<Dwarf_Die>(outer_first.rbegin(), outer_first.rend());
  }

  std::string text_of(Dwarf_Die* die, int attribute) {
    Dwarf_Attribute memory;
    Dwarf_Attribute* value = lib_.dwarf_attr_integrate(die, attribute, &memory);
    const char* text = value == nullptr ? nullptr : lib_.dwarf_formstring(value);
    return text == nullptr ? "" : text;
  }

  Dwarf_Word number_of(Dwarf_Die* die, int attribute) {
    Dwarf_Attribute memory;
    Dwarf_Attribute* value = lib_.dwarf_attr_integrate(die, attribute, &memory);
    Dwarf_Word number = 0;
    if (value != nullptr) lib_.dwarf_formudata(value, &number);
    return number;
  }

  std::string source_file(Dwarf_Die* cu, Dwarf_Word index) {
    Dwarf_Files* files = nullptr;
    size_t count = 0;
    if (lib_.dwarf_getsrcfiles(cu, &files, &count) != 0 || index >= count) return "";
    const char* name = lib_.dwarf_filesrc(files, index, nullptr, nullptr);
    return name == nullptr ? "" : name;
  }

  // The die an inlined body or out-of-line copy was made from, or null.
  Dwarf_Die* origin(Dwarf_Die* die, Dwarf_Die* memory) {
    Dwarf_Attribute attribute_memory;
    Dwarf_Attribute* attribute =
        lib_.dwarf_attr_integrate(die, DW_AT_abstract_origin, &attribute_memory);
    return attribute == nullptr ? nullptr : lib_.dwarf_formref_die(attribute, memory);
  }

  // Methods take their receiver as the first parameter, __kesl_this. The
  // declaration (the end of the abstract-origin chain) lists every parameter;
  // an inlined or optimised copy may have lost the receiver's.
  bool receives_this(Dwarf_Die* function) {
    Dwarf_Die chain[4];
    Dwarf_Die* declaration = function;
    for (Dwarf_Die& memory : chain) {
      Dwarf_Die* next = origin(declaration, &memory);
      if (next == nullptr) break;
      declaration = next;
    }
    Dwarf_Die child;
    if (lib_.dwarf_child(declaration, &child) != 0) return false;
    do {
      if (lib_.dwarf_tag(&child) == DW_TAG_formal_parameter)
        return text_of(&child, DW_AT_name) == "__kesl_this";
    } while (lib_.dwarf_siblingof(&child, &child) == 0);
    return false;
  }

  // The event type of an `on` block: its `event` variable's pair type.
  std::string event_in(Dwarf_Die* block) {
    Dwarf_Die child;
    if (lib_.dwarf_child(block, &child) != 0) return "";
    do {
      if (lib_.dwarf_tag(&child) != DW_TAG_variable || text_of(&child, DW_AT_name) != "event")
        continue;
      Dwarf_Attribute memory;
      Dwarf_Die type;
      Dwarf_Attribute* attribute = lib_.dwarf_attr_integrate(&child, DW_AT_type, &memory);
      if (attribute == nullptr || lib_.dwarf_formref_die(attribute, &type) == nullptr) return "";
      std::string tag = text_of(&type, DW_AT_name);
      static const std::string pair = "__kesl_ref_";
      return tag.compare(0, pair.size(), pair) == 0
                 ? kesl_type_name(tag.substr(pair.size()), nullptr)
                 : "";
    } while (lib_.dwarf_siblingof(&child, &child) == 0);
    return "";
  }

  LIBDW& lib_;
  Dwfl_Callbacks callbacks_{};
  char* debuginfo_path_ = nullptr;
  Dwfl* dwfl_ = nullptr;
  bool saw_code_without_debug_information_ = false;
};

const char* record_name(void** record) {
  return record == nullptr ? nullptr : static_cast<const char*>(record[0]);
}

std::string delivery_text(const DELIVERY_NOTE& note) {
  const char* event = record_name(note.event_record());
  const char* target = record_name(note.target_record());
  std::string text = "delivering ";
  text += event != nullptr ? event : "an event";
  text += note.how() == DELIVERY::kPost ? " (post)" : " (out call)";
  if (target != nullptr) text += std::string(" to ") + target;
  return text;
}

// The automaton a procedure's C name belongs to: "__kesl__Light___auto" -> "Light".
std::string automaton_of(const std::string& c_name) {
  std::vector<std::string> parts = split_c_name(c_name.substr(8));
  return parts.empty() ? "" : kesl_type_name(parts[0], nullptr);
}

LIBDW& loaded_libdw(std::string& unavailable) {
  static LIBDW lib;  // loaded once, when first needed: the process is ending
  static std::string why = lib.load();
  unavailable = why;
  return lib;
}

// A library native (kesl_text.kesl's substring, ...) has a kesl C name but lives in the
// runtime's C++: the backtrace starts at its caller, and the detail line names it.
bool is_runtime_source(const std::string& file) {
  return file.size() > 4 && file.compare(file.size() - 4, 4, ".cpp") == 0;
}

}  // namespace

std::string place_of_call(const void* return_address) {
  std::string unavailable;
  LIBDW& lib = loaded_libdw(unavailable);
  if (!unavailable.empty()) return "";
  SYMBOLISER symboliser(lib);
  if (!symboliser.ready()) return "";
  for (const KESL_FRAME& f : symboliser.frames_at(reinterpret_cast<uintptr_t>(return_address) - 1))
    if (f.c_name.compare(0, 8, "__kesl__") == 0 && !f.file.empty())
      return f.file + ":" + std::to_string(f.line);
  return "";
}

BACKTRACE collect_backtrace() {
  BACKTRACE result;
  std::string unavailable;
  LIBDW& lib = loaded_libdw(unavailable);
  WALK walk;
  _Unwind_Backtrace(collect, &walk);
  if (!unavailable.empty()) {
    result.why_none = unavailable;
    return result;
  }
  SYMBOLISER symboliser(lib);
  if (!symboliser.ready()) {
    result.why_none = "libdw could not read the program's modules";
    return result;
  }
  // The notes, innermost first, each with the layer depth its delivery started at.
  std::vector<const DELIVERY_NOTE*> notes;
  for (const DELIVERY_NOTE* note = DELIVERY_NOTE::innermost(); note != nullptr;
       note = note->outer())
    notes.push_back(note);
  size_t next_note = 0;
  // Sends in progress inside the delivery being walked: the layers opened since it
  // started, less the one its own drain is closing.
  __kesl_int sends = __kesl_post_layers.depth - (notes.empty() ? -1 : notes[0]->depth());
  bool innermost_procedure = true;
  // Whether the frame that called machine frame i holds the next note: the runtime
  // called it to make that delivery.
  // Machine frame i holds the stack from its `cfa` up to the next frame's (as the
  // unwinder reports them to the callback).
  auto held_by = [&](int i, const DELIVERY_NOTE* note) {
    auto address = reinterpret_cast<uintptr_t>(note);
    return address >= walk.frames[i].cfa &&
           (i + 1 >= walk.count || address < walk.frames[i + 1].cfa);
  };
  auto note_in_caller = [&](int i) {
    return next_note < notes.size() && i + 1 < walk.count && held_by(i + 1, notes[next_note]);
  };
  for (int i = 0; i < walk.count; ++i) {
    std::vector<KESL_FRAME> functions = symboliser.frames_at(walk.frames[i].pc);
    for (size_t k = 0; k < functions.size(); ++k) {
      const KESL_FRAME& f = functions[k];
      if (f.c_name.compare(0, 8, "__kesl__") != 0 || is_runtime_source(f.file)) continue;
      result.lines.push_back(BACKTRACE_LINE{false, f.name, f.file, f.line});
      // A procedure called straight from generated code is a send (or a body run
      // directly, which opens no layer); one called by the runtime is a noted delivery.
      bool called_by_kesl = k + 1 < functions.size() || !note_in_caller(i);
      if (is_automaton_procedure(f.c_name) && called_by_kesl && sends > 0) {
        --sends;
        std::string event = f.event_type;
        if (innermost_procedure && __kesl_cur_event.ref != nullptr)
          event = record_name(reinterpret_cast<void**>(__kesl_cur_event.ref[kTypeInfoWord]));
        std::string text = "delivering " + (event.empty() ? std::string("an event") : event) +
                           " (send) to " + automaton_of(f.c_name);
        result.lines.push_back(BACKTRACE_LINE{true, text, "", 0});
      }
      if (is_automaton_procedure(f.c_name)) innermost_procedure = false;
    }
    // Notes held in this frame (or skipped frames below it).
    while (next_note < notes.size() &&
           (i + 1 >= walk.count ||
            reinterpret_cast<uintptr_t>(notes[next_note]) < walk.frames[i + 1].cfa)) {
      const DELIVERY_NOTE& note = *notes[next_note];
      result.lines.push_back(BACKTRACE_LINE{true, delivery_text(note), "", 0});
      ++next_note;
      __kesl_int outer_depth = next_note < notes.size() ? notes[next_note]->depth() : -1;
      sends = note.depth() - outer_depth - 1;
    }
  }
  result.more_frames = walk.beyond;
  // Frames named by the symbol table alone have no place: without places (and
  // the frames of inlined calls) there is no backtrace worth the name.
  bool found_kesl_frame = false;
  bool found_place = false;
  for (const BACKTRACE_LINE& line : result.lines) {
    found_kesl_frame |= !line.is_delivery;
    found_place |= !line.is_delivery && !line.file.empty();
  }
  if (!found_place)
    result.why_none = found_kesl_frame || symboliser.saw_code_without_debug_information()
                          ? "the program's code carries no debug information (built without -g)"
                          : "no kesl function on the stack";
  return result;
}

#else

BACKTRACE collect_backtrace() {
  BACKTRACE result;
  result.why_none = "this runtime was built without libdw";
  return result;
}

std::string place_of_call(const void*) { return ""; }

#endif

namespace {

void write_text(int fd, const std::string& text) {
  size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n <= 0) return;
    written += static_cast<size_t>(n);
  }
}

bool same_line(const BACKTRACE_LINE& a, const BACKTRACE_LINE& b) {
  return a.is_delivery == b.is_delivery && a.text == b.text && a.file == b.file && a.line == b.line;
}

// The length of the run of repeats of the `period` lines from `start` on, in periods.
size_t repeats_at(const std::vector<BACKTRACE_LINE>& lines, size_t start, size_t period) {
  size_t count = 1;
  while (start + (count + 1) * period <= lines.size()) {
    for (size_t k = 0; k < period; ++k)
      if (!same_line(lines[start + k], lines[start + count * period + k])) return count;
    ++count;
  }
  return count;
}

}  // namespace

void write_failure_details(int fd, const char* detail, bool at_innermost_place) {
  BACKTRACE backtrace = collect_backtrace();
  if (detail != nullptr) {
    std::string line = std::string("kesl: ") + detail;
    if (at_innermost_place) {
      const BACKTRACE_LINE* innermost = nullptr;
      for (const BACKTRACE_LINE& l : backtrace.lines)
        if (!l.is_delivery && !l.file.empty()) {
          innermost = &l;
          break;
        }
      if (innermost != nullptr)
        line += ", at " + innermost->file + ":" + std::to_string(innermost->line) + " in " +
                innermost->text;
    }
    line += "\n";
    write_text(fd, line);
  }
  write_failure_context(fd);
  const char* wanted = std::getenv("KESL_BACKTRACE");
  if (wanted == nullptr || std::strcmp(wanted, "0") != 0) write_backtrace(fd, backtrace);
}

void write_backtrace(int fd, const BACKTRACE& backtrace) {
  std::string text;
  // (the text is assembled first and written at once, below)
  if (!backtrace.why_none.empty()) {
    text = "kesl: no backtrace: " + backtrace.why_none + "\n";
  } else {
    text = "kesl: backtrace, innermost first:\n";
    const std::vector<BACKTRACE_LINE>& lines = backtrace.lines;
    int number = 0;
    for (size_t i = 0; i < lines.size();) {
      // Recursion shows once: a run of the same lines (a frame, or a frame and
      // the delivery that reached it) is written with the number of its repeats.
      size_t period = 1;
      size_t repeats = 1;
      for (size_t p = 1; p <= 4 && repeats < 3; ++p) {
        repeats = repeats_at(lines, i, p);
        period = p;
      }
      if (repeats < 3) {
        period = 1;
        repeats = 1;
      }
      for (size_t k = 0; k < period; ++k) {
        const BACKTRACE_LINE& line = lines[i + k];
        if (line.is_delivery) {
          text += "kesl:     " + line.text + "\n";
          continue;
        }
        text += "kesl:   #" + std::to_string(number++) + " " + line.text;
        if (!line.file.empty()) text += " at " + line.file + ":" + std::to_string(line.line);
        text += "\n";
      }
      if (repeats > 1) {
        size_t frames = 0;
        for (size_t k = 0; k < period; ++k) frames += lines[i + k].is_delivery ? 0 : 1;
        text += "kesl:   (the " +
                std::string(period == 1 ? "line" : std::to_string(period) + " lines") + " above " +
                std::to_string(repeats - 1) + " times more)\n";
        number += static_cast<int>(frames * (repeats - 1));
      }
      i += period * repeats;
    }
    if (backtrace.more_frames) text += "kesl:   and the frames further out, not read\n";
  }
  write_text(fd, text);
}

}  // namespace kesl
