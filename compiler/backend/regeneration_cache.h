// The regeneration cache: what the last good compile made of each module, kept in the
// temporary folder (__kesl_cache), so that a module nothing of which changed is neither
// checked in its bodies nor written again. Its C file is left as it is, its diagnostics
// are printed from the cache, and what other modules' C needs of its bodies comes from
// the cache too.
//
// A module's stored result holds while all of these are what they were:
// - the run: the kesl program's bytes, the project file's bytes, the working folder;
// - the module's own text, byte for byte;
// - every module's declarations: each tree with the bodies of its methods, automaton
//   steps and subautos left out (names, constants, fields, signatures, lines, and the
//   order and number of modules, which give event and type numbers);
// - its C file in the temporary folder (its digest);
// - every type's size, relax tables and relax stacks, which follow from bodies;
// - the answers the release and effect analyses give for the methods of other modules
//   that its code uses or that its writing asked about.
// What its bodies give other modules is stored with it and put back into the model: the
// sizes of its types, their relax tables and relax stacks, and the two analyses' answers
// for its methods. The last condition is settled by repetition: a module whose
// answers changed is checked after all, which may change the answers others rest on.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "backend/content_digest.h"
#include "semantic/model.h"

struct COMPILER_CONTEXT;
struct CACHED_ANSWERS;

// The file of the cache in the temporary folder. No module's file can have this name
// (module_file_stem gives "__kesl_" only to "..", "/", "_typeinfo" and names that had it).
constexpr const char* REGENERATION_CACHE_FILE = "__kesl_cache";

// The identity of the kesl program that runs: its GNU build ID (which the linker derives
// from everything it linked), else the digest of its file (/proc/self/exe).
CONTENT_DIGEST program_digest();

class REGENERATION_CACHE {
 public:
  // `run_identity`: whatever else decides the C of every module (the program, the project
  // file, the working folder), as one digest.
  explicit REGENERATION_CACHE(CONTENT_DIGEST run_identity);
  ~REGENERATION_CACHE();

  // The exact text a module was parsed from; a module whose text is not noted is never
  // reused nor stored.
  void note_source(const MODULE& module, std::string_view text);

  // Once the settings are loaded and every module is declared: reads the stored cache
  // and takes the modules whose stored result may hold. Their sizes, relax tables and
  // analysis answers are put into the model.
  void begin(COMPILER_CONTEXT& context);
  bool reused(const MODULE& module) const;

  // The texts a reused module's body pass, value sizes and C writing printed last time.
  const std::string& body_output(const MODULE& module) const;
  const std::string& sizes_output(const MODULE& module) const;
  const std::string& write_output(const MODULE& module) const;

  // With every other module's bodies checked: gives up the reused modules whose C rested
  // on an analysis answer that changed, ready for their body pass (their relax tables
  // emptied). The caller checks their bodies and calls it again until it returns none.
  std::vector<MODULE*> settle(COMPILER_CONTEXT& context);

  // Stands for writing a reused module: its file goes into the build, its types into the
  // type information.
  void reuse(COMPILER_CONTEXT& context, MODULE& module);

  // What a module that was written leaves for the next run. `asked`: the methods the
  // analyses were asked about while it was written.
  void record(COMPILER_CONTEXT& context, MODULE& module, std::string body_output,
              std::string sizes_output, std::string write_output,
              const std::set<const METHOD*>& asked);

  // Whether the type-information file on disk is the one this run would write: made
  // from the same run, declarations, layouts and set of types. Call once every module
  // is written or reused.
  bool type_info_current(COMPILER_CONTEXT& context);

  // After the build wrote every file: stores the cache (only where it changed).
  void save(COMPILER_CONTEXT& context);

  int reused_count() const;

  struct ENTRY;  // one module's stored result

 private:
  bool load(const std::string& path);
  bool still_holds(COMPILER_CONTEXT& context, MODULE& module, ENTRY& entry);
  void restore(MODULE& module, const ENTRY& entry);
  // Fresh analyses that take the reused modules' answers from the cache.
  void assume_answers(COMPILER_CONTEXT& context);
  const CACHED_ANSWERS* stored_answers(const METHOD* method) const;
  bool answers_hold(COMPILER_CONTEXT& context, const ENTRY& entry);
  void index_members(COMPILER_CONTEXT& context);
  // The member at `place` of the module at `module` in the project's order, or null.
  MODULE_MEMBER* member_at(int64_t module, int64_t place);

  CONTENT_DIGEST run_identity_;
  CONTENT_DIGEST declarations_;
  // Every type's size, relax tables and relax stacks, which the C of other modules that
  // use the type holds: a change in any gives up every reused module.
  CONTENT_DIGEST layouts_, stored_layouts_;
  // What the type-information file was made from, and its digest and length.
  CONTENT_DIGEST type_info_key_, stored_type_info_key_, stored_type_info_file_;
  int64_t stored_type_info_length_ = -1;
  std::unordered_map<const TYPE*, size_t> type_place_;      // each type's place among members
  std::unordered_map<const MODULE*, size_t> module_index_;  // each module's place in the project
  bool layouts_compared_ = false;
  bool active_ = false;
  std::map<std::string, std::unique_ptr<ENTRY>> stored_;  // read from the cache file
  std::map<std::string, std::unique_ptr<ENTRY>> next_;    // what this run leaves
  std::unordered_set<const MODULE*> reused_;
  std::unordered_map<const MODULE*, const ENTRY*> reused_entries_;

  // Every module's members in list order, and each method's place among them.
  std::vector<MODULE*> modules_in_order_;
  std::unordered_map<const MODULE*, std::vector<MODULE_MEMBER*>> members_;
  // Each method's place among its module's members and among its methods (the order of
  // ENTRY::methods).
  std::unordered_map<const METHOD*, std::pair<size_t, size_t>> method_places_;
  std::unordered_map<const MODULE*, CONTENT_DIGEST> sources_;  // each module's text
  // The types reused modules declared, each once, for the type information.
  struct TYPE_KEY_HASH {
    size_t operator()(const std::pair<const TYPE*, int64_t>& key) const {
      return std::hash<const TYPE*>()(key.first) ^ static_cast<size_t>(key.second) * 0x9E3779B9u;
    }
  };
  std::unordered_set<std::pair<const TYPE*, int64_t>, TYPE_KEY_HASH> reused_types_;
  std::vector<TYPE_REF> pending_types_;
};
