/*
 * Carries the result of generating each module over to the next compiler run, so that a module
 * whose inputs are unchanged keeps its C file on disk. The sources are noted first; begin then
 * digests all declarations, loads the stored entries, checks each against its module and restores
 * the type facts. settle compares layouts and analysis answers and returns the modules that have
 * to be generated after all. Each module then enters next_ through reuse or record,
 * type_info_current decides about the shared type file, and save writes next_ out. Without begin,
 * active_ is unset and record, type_info_current and save do nothing.
 */
#include "backend/regeneration_cache.h"

#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unordered_set>

#include "backend/backend_stages.h"
#include "backend/backend_state.h"
#include "backend/generated_file.h"
#include "semantic/compiler_context.h"

// The release and effect analyses' answers for one method.
struct CACHED_ANSWERS {
  // Stored as 0 or 1; compared as a truth value.
  int64_t releases_nothing = 0;
  // The numeric value of a CALL_EFFECT.
  int64_t effect = 0;
};

namespace {

// The file is this line, an 8-byte checksum and then the payload that the checksum covers.
constexpr std::string_view MAGIC = "kesl regeneration cache 1\n";

// What restore puts back into a TYPE whose module is reused. The subautos stand in the order of
// the type's own list, each as its relax points and its relax stack size.
struct TYPE_FACTS {
  int64_t size = 0;
  RELAX_POINT_TABLE relax_points;
  int64_t relax_stack_size = 0;
  std::vector<std::pair<RELAX_POINT_TABLE, int64_t>> subautos;
};

// A method or type of the program by its module's place in the project's module order
// (which the project file decides) and its place among the module's members; a built-in
// type by module -1 and its BUILTIN_TYPE.
struct PLACE {
  int64_t module = -1;
  int64_t place = 0;
};

// A method of another module with the answers the C was written under; answers_hold compares them
// with this run's answers.
struct USED_METHOD {
  PLACE method;
  CACHED_ANSWERS facts;
};

// A TYPE_REF in storable form: its pointer, which means nothing in another run, is replaced by a
// PLACE.
struct DECLARED_TYPE {
  PLACE type;
  int64_t category = 0, rank = 0, by_reference = 0;
};

// The bytes of the cache file: numbers as 8 bytes, texts with their length first.
class BYTE_WRITER {
 public:
  // The bytes are in the machine's own order, and BYTE_READER::number copies them back the same
  // way.
  void number(int64_t n) { bytes_.append(reinterpret_cast<const char*>(&n), sizeof n); }
  void text(std::string_view t) {
    number(static_cast<int64_t>(t.size()));
    bytes_.append(t);
  }
  void digest(const CONTENT_DIGEST& d) {
    number(static_cast<int64_t>(d.low));
    number(static_cast<int64_t>(d.high));
  }
  // Each pair takes 16 bytes, the item size BYTE_READER::table passes to count.
  void table(const RELAX_POINT_TABLE& t) {
    number(static_cast<int64_t>(t.size()));
    for (auto [at, n] : t) {
      number(at);
      number(n);
    }
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Reads what BYTE_WRITER wrote; any read past the end or any count larger than the bytes
// left makes good() false, so a truncated or damaged file is never trusted.
class BYTE_READER {
 public:
  // Only a view is kept, so the bytes must outlive the reader.
  explicit BYTE_READER(std::string_view bytes) : bytes_(bytes) {}
  bool good() const { return good_; }
  // take has already moved at_ past the number, so its bytes lie just before at_. After a failure
  // this yields 0, and callers can read on and ask good() or finished() at the end.
  int64_t number() {
    int64_t n = 0;
    if (!take(sizeof n)) return 0;
    std::memcpy(&n, bytes_.data() + at_ - sizeof n, sizeof n);
    return n;
  }
  // A count of items of at least `item_bytes` bytes each.
  size_t count(size_t item_bytes) {
    int64_t n = number();
    // Dividing the bytes left avoids a product that could overflow. With 40 bytes left and items
    // of 16, 40 / 16 is 2, so a count of 3 fails here, before a caller sizes a vector by it.
    if (n < 0 || static_cast<uint64_t>(n) > (bytes_.size() - at_) / item_bytes) good_ = false;
    return good_ ? static_cast<size_t>(n) : 0;
  }
  std::string text() {
    size_t n = count(1);
    if (!take(n)) return {};
    return std::string(bytes_.substr(at_ - n, n));
  }
  CONTENT_DIGEST digest() {
    CONTENT_DIGEST d;
    d.low = static_cast<uint64_t>(number());
    d.high = static_cast<uint64_t>(number());
    return d;
  }
  RELAX_POINT_TABLE table() {
    RELAX_POINT_TABLE t;
    for (size_t n = count(16); n > 0 && good_; --n) {
      int64_t at = number();
      int64_t value = number();
      t[static_cast<int>(at)] = static_cast<int>(value);
    }
    return t;
  }
  // Bytes left over count as a failure too.
  bool finished() const { return good_ && at_ == bytes_.size(); }

 private:
  bool take(size_t n) {
    // Written as a subtraction because at_ + n could wrap for a huge n, while at_ is at most the
    // size. good_ is not set back to true, so a read after a failure fails as well.
    if (!good_ || n > bytes_.size() - at_) return good_ = false;
    at_ += n;
    return true;
  }
  std::string_view bytes_;
  size_t at_ = 0;
  bool good_ = true;
};

// The declarations of a module's syntax tree into a digest: each node's kind, line and
// name in source-tree order, where a body node (only the body pass reads what lies below
// it) stands for itself without its children. Walked without recursion: trees nest as
// deep as the source does.
class DECLARATION_DIGEST {
 public:
  explicit DECLARATION_DIGEST(DIGEST_BUILDER& builder) : builder_(builder) {}

  // The marks keep different shapes apart: -3 opens a child list, -4 closes it, -2 stands for the
  // contents of a body. A with child B, followed by C, gives A, -3, B, -4, C; without marks, three
  // siblings would give the same digest.
  void add(const NODE* root, const std::unordered_set<const NODE*>& bodies) {
    std::vector<const NODE*> pending;  // null: the end of a child list
    if (root) pending.push_back(root);
    while (!pending.empty()) {
      const NODE* node = pending.back();
      pending.pop_back();
      if (!node) {
        builder_.add_number(-4);
        continue;
      }
      // The kind fills the upper 32 bits and the line the lower ones; the unsigned cast keeps a
      // negative line from spreading into the kind. Since the line counts, a declaration that
      // merely moves to another line changes the digest.
      int64_t record[2] = {int64_t(node->kind) << 32 | uint32_t(node->line),
                           static_cast<int64_t>(name_hash(node->name))};
      builder_.add_bytes(record, sizeof record);
      // The stack gives back the last entry first: the sibling goes in before the end mark and the
      // child, so it comes out after the whole subtree.
      if (node->next) pending.push_back(node->next);
      if (!node->child) continue;
      // A body without children has been passed over above and gets no mark, so filling an empty
      // body changes the declarations digest, while editing a filled one does so only through the
      // lines and names of nodes outside it.
      if (bodies.count(node)) {
        builder_.add_number(-2);
        continue;
      }
      builder_.add_number(-3);
      pending.push_back(nullptr);
      pending.push_back(node->child);
    }
  }

 private:
  // Names recur throughout a tree: each text is hashed once.
  uint64_t name_hash(NAME_ID name) {
    // Adding one puts an id of -1 at index 0.
    size_t index = static_cast<size_t>(name) + 1;
    // Grows by half beyond what is needed, so that rising ids don't resize each time: index 10
    // gives 10 + 1 + 5 = 16 entries.
    if (index >= name_hashes_.size()) name_hashes_.resize(index + 1 + index / 2, 0);
    uint64_t& hash = name_hashes_[index];
    // Setting the lowest bit keeps a computed hash from being 0, which marks a name not hashed
    // yet.
    if (hash == 0) hash = checksum_of(name_text(name)) | 1;
    return hash;
  }
  DIGEST_BUILDER& builder_;
  std::vector<uint64_t> name_hashes_;
};

// The nodes whose content are bodies: what only the body pass reads.
std::unordered_set<const NODE*> body_nodes(const MODULE& module) {
  // Holds the body of each method and the steps of each type. DECLARATION_DIGEST leaves out what
  // lies below them, so an edit there is left to the module's own source digest.
  std::unordered_set<const NODE*> bodies;
  for (const MODULE_MEMBER* m = module.members; m; m = m->next) {
    if (m->kind == MEMBER_METHOD && m->method()->body) bodies.insert(m->method()->body);
    if (m->kind == MEMBER_TYPE)
      for (const NODE* step : m->type()->steps) bodies.insert(step);
  }
  return bodies;
}

// Covers the size, relax points and relax stacks of all module types, in module and member order.
// No names go in; the stored digest is compared only after load found the declarations equal, so
// the same position means the same type.
CONTENT_DIGEST layouts_digest(const COMPILER_CONTEXT& context) {
  DIGEST_BUILDER builder;
  auto add_table = [&](const RELAX_POINT_TABLE& table) {
    // The count comes first, so the end of a table cannot be confused with the values that follow
    // it.
    builder.add_number(static_cast<int64_t>(table.size()));
    for (auto [at, n] : table) {
      builder.add_number(at);
      builder.add_number(n);
    }
  };
  for (const auto& [name, module] : context.modules)
    for (const MODULE_MEMBER* m = module->members; m; m = m->next) {
      if (m->kind != MEMBER_TYPE) continue;
      const TYPE* type = m->type();
      builder.add_number(type->size);
      add_table(type->relax_points);
      builder.add_number(type->relax_stack_size);
      for (const SUBAUTO& s : type->subautos) {
        add_table(s.relax_points);
        builder.add_number(s.relax_stack_size);
      }
    }
  return builder.result();
}

// Two numbers, 16 bytes in all; the item sizes in ENTRY::read rest on this.
void write_facts(BYTE_WRITER& out, const CACHED_ANSWERS& facts) {
  out.number(facts.releases_nothing);
  out.number(facts.effect);
}

CACHED_ANSWERS read_facts(BYTE_READER& in) {
  CACHED_ANSWERS facts;
  facts.releases_nothing = in.number();
  facts.effect = in.number();
  return facts;
}

void write_place(BYTE_WRITER& out, const PLACE& place) {
  out.number(place.module);
  out.number(place.place);
}

PLACE read_place(BYTE_READER& in) {
  PLACE place;
  place.module = in.number();
  place.place = in.number();
  return place;
}

}  // namespace

// One module's record in the cache file, filled either by read from the last run or by record in
// this one.
struct REGENERATION_CACHE::ENTRY {
  CONTENT_DIGEST source;  // the module's text
  // Digest and length of the C file, taken by save once the file has been written.
  CONTENT_DIGEST c_file;
  int64_t c_length = 0;
  // The texts given to record, handed back unchanged in a run that reuses the module.
  std::string body_output, sizes_output, write_output;
  std::vector<TYPE_FACTS> types;        // the module's type members in list order
  std::vector<CACHED_ANSWERS> methods;  // its method members in list order
  std::vector<DECLARED_TYPE> declared;  // what its C file declared for the type information
  std::vector<USED_METHOD> used;        // other modules' methods its C rests on
  // `declared` and `used` in this run's model, once the entry is found to hold.
  std::vector<TYPE*> declared_types;
  // used_methods[k] belongs to used[k], as declared_types[k] does to declared[k]. These are
  // pointers into the current run, so write leaves them out and still_holds fills them again.
  std::vector<const METHOD*> used_methods;

  // The order of the fields is the file format: read has to take them in exactly this order.
  void write(BYTE_WRITER& out) const {
    out.digest(source);
    out.digest(c_file);
    out.number(c_length);
    out.text(body_output);
    out.text(sizes_output);
    out.text(write_output);
    out.number(static_cast<int64_t>(types.size()));
    for (const TYPE_FACTS& t : types) {
      out.number(t.size);
      out.table(t.relax_points);
      out.number(t.relax_stack_size);
      out.number(static_cast<int64_t>(t.subautos.size()));
      for (const auto& [table, stack] : t.subautos) {
        out.table(table);
        out.number(stack);
      }
    }
    out.number(static_cast<int64_t>(methods.size()));
    for (const CACHED_ANSWERS& m : methods) write_facts(out, m);
    out.number(static_cast<int64_t>(declared.size()));
    for (const DECLARED_TYPE& d : declared) {
      write_place(out, d.type);
      out.number(d.category);
      out.number(d.rank);
      out.number(d.by_reference);
    }
    out.number(static_cast<int64_t>(used.size()));
    for (const USED_METHOD& u : used) {
      write_place(out, u.method);
      write_facts(out, u.facts);
    }
  }

  // Reports no failure itself: load asks the reader once everything has been read.
  void read(BYTE_READER& in) {
    source = in.digest();
    c_file = in.digest();
    c_length = in.number();
    body_output = in.text();
    sizes_output = in.text();
    write_output = in.text();
    // The least a type takes: size, table count, stack size and subauto count, 4 x 8 = 32 bytes.
    types.resize(in.count(32));
    for (TYPE_FACTS& t : types) {
      t.size = in.number();
      t.relax_points = in.table();
      t.relax_stack_size = in.number();
      // At least a table count and a stack size, 2 x 8 bytes.
      t.subautos.resize(in.count(16));
      for (auto& [table, stack] : t.subautos) {
        table = in.table();
        stack = in.number();
      }
    }
    methods.resize(in.count(16));
    for (CACHED_ANSWERS& m : methods) m = read_facts(in);
    // A place of 16 bytes and three numbers of 8 make 40.
    declared.resize(in.count(40));
    for (DECLARED_TYPE& d : declared) {
      d.type = read_place(in);
      d.category = in.number();
      d.rank = in.number();
      d.by_reference = in.number();
    }
    // A place and its answers, 16 bytes each.
    used.resize(in.count(32));
    for (USED_METHOD& u : used) {
      u.method = read_place(in);
      u.facts = read_facts(in);
    }
  }
};

namespace {

// The GNU build ID the linker gave this program (a hash of what it linked), if any.
int find_build_id(struct dl_phdr_info* info, size_t, void* data) {
  auto* found = static_cast<std::string*>(data);
  for (int k = 0; k < info->dlpi_phnum; ++k) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[k];
    if (segment.p_type != PT_NOTE) continue;
    // Segment addresses are relative to where the program was loaded, so the load address is
    // added.
    const char* at = reinterpret_cast<const char*>(info->dlpi_addr + segment.p_vaddr);
    const char* end = at + segment.p_memsz;
    while (at + sizeof(ElfW(Nhdr)) <= end) {
      ElfW(Nhdr) note;
      std::memcpy(&note, at, sizeof note);
      const char* name = at + sizeof note;
      // Name and descriptor are each padded to a multiple of 4: a length of 5 takes 8 bytes, one
      // of 20 stays 20.
      const char* desc = name + ((note.n_namesz + 3) & ~3u);
      const char* next = desc + ((note.n_descsz + 3) & ~3u);
      // A note that claims to reach past its segment ends the walk through that segment.
      if (next > end) break;
      // The name's length is 4 because its closing zero byte counts.
      if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
          std::memcmp(name, "GNU", 4) == 0) {
        // Copied by length, as the ID is raw bytes that may contain zeros.
        found->assign(desc, note.n_descsz);
        // A nonzero result stops dl_iterate_phdr.
        return 1;
      }
      at = next;
    }
  }
  return 1;  // only the program itself, the first object listed
}

}  // namespace

// Tells one build of the compiler from another: by the build ID if the linker left one, otherwise
// by the content of the executable, which costs reading the whole file.
CONTENT_DIGEST program_digest() {
  std::string build_id;
  dl_iterate_phdr(find_build_id, &build_id);
  if (!build_id.empty()) return digest_of("build id " + build_id);
  CONTENT_DIGEST digest;
  uint64_t length = 0;
  if (!digest_file("/proc/self/exe", &digest, &length)) return digest_of("unreadable program");
  return digest;
}

REGENERATION_CACHE::REGENERATION_CACHE(CONTENT_DIGEST run_identity) : run_identity_(run_identity) {}

// Defined here, where ENTRY is complete, because destroying the owned entries needs its
// definition.
REGENERATION_CACHE::~REGENERATION_CACHE() = default;

namespace {

std::string cache_path(const COMPILER_CONTEXT& context) {
  return path_join(context.backend->target.temp_dir, REGENERATION_CACHE_FILE);
}

// The output getters return references, so the empty answer needs an object that outlives the
// call.
const std::string& empty_text() {
  static const std::string empty;
  return empty;
}

}  // namespace

// Reads in the order save writes. True means at least one entry was read; on any other outcome
// stored_ holds nothing and begin reuses no module.
bool REGENERATION_CACHE::load(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.size() < MAGIC.size() + 8 || bytes.compare(0, MAGIC.size(), MAGIC) != 0) return false;
  std::string_view payload = std::string_view(bytes).substr(MAGIC.size() + 8);
  uint64_t checksum = 0;
  std::memcpy(&checksum, bytes.data() + MAGIC.size(), sizeof checksum);
  if (checksum != checksum_of(payload)) return false;
  BYTE_READER in(payload);
  if (!(in.digest() == run_identity_)) return false;
  if (!(in.digest() == declarations_)) return false;  // every module is checked again
  // Only kept here: the layouts of this run can't be compared until begin has restored the reused
  // types, so settle does it.
  stored_layouts_ = in.digest();
  stored_type_info_key_ = in.digest();
  stored_type_info_file_ = in.digest();
  stored_type_info_length_ = in.number();
  // 16 is a low bound for an entry with its name, enough to refuse an absurd count.
  for (size_t n = in.count(16); n > 0 && in.good(); --n) {
    std::string name = in.text();
    auto entry = std::make_unique<ENTRY>();
    entry->read(in);
    stored_[name] = std::move(entry);
  }
  // One damaged entry shifts all that follow, so the entries are dropped together.
  if (!in.finished()) stored_.clear();
  return !stored_.empty();
}

// Has to run before begin for a module to be reused, and before record for it to be stored.
void REGENERATION_CACHE::note_source(const MODULE& module, std::string_view text) {
  sources_[&module] = digest_of(text);
}

void REGENERATION_CACHE::index_members(COMPILER_CONTEXT& context) {
  // The count of all members is an upper bound for methods and for types, so neither map has to
  // rehash while it is filled.
  size_t count = 0;
  for (auto& [name, module] : context.modules)
    for (MODULE_MEMBER* m = module->members; m; m = m->next) ++count;
  method_places_.reserve(count);
  type_place_.reserve(count);
  for (auto& [name, module] : context.modules) {
    modules_in_order_.push_back(module.get());
    // The right side of an assignment is evaluated first, so the size is read before the key goes
    // in. The first module gets 0, its index in modules_in_order_.
    module_index_[module.get()] = module_index_.size();
    std::vector<MODULE_MEMBER*>& members = members_[module.get()];
    size_t methods = 0;
    for (MODULE_MEMBER* m = module->members; m; m = m->next) {
      // The first number is the place among all members, used in a PLACE; the second counts
      // methods only and indexes ENTRY::methods. For a type, a method, a type and a method, the
      // last gets {3, 1}.
      if (m->kind == MEMBER_METHOD) method_places_[m->method()] = {members.size(), methods++};
      if (m->kind == MEMBER_TYPE) type_place_[m->type()] = members.size();
      members.push_back(m);
    }
  }
}

// The numbers come from the cache file, so both are checked against this run's model; null means
// there is no such member.
MODULE_MEMBER* REGENERATION_CACHE::member_at(int64_t module, int64_t place) {
  if (module < 0 || static_cast<size_t>(module) >= modules_in_order_.size()) return nullptr;
  const std::vector<MODULE_MEMBER*>& members = members_[modules_in_order_[module]];
  if (place < 0 || static_cast<size_t>(place) >= members.size()) return nullptr;
  return members[place];
}

// Checks what can be told without the analyses; settle does the rest. It also establishes that the
// entry's lists match the module in length, which restore and stored_answers rely on when they
// index without a check.
bool REGENERATION_CACHE::still_holds(COMPILER_CONTEXT& context, MODULE& module, ENTRY& entry) {
  auto source = sources_.find(&module);
  if (module.state != MODULE_CHECKED || source == sources_.end() ||
      !(entry.source == source->second))
    return false;
  size_t types = 0, methods = 0;
  for (const MODULE_MEMBER* m : members_[&module]) {
    if (m->kind == MEMBER_TYPE) {
      if (types >= entry.types.size()) return false;
      const TYPE_FACTS& facts = entry.types[types++];
      if (facts.subautos.size() != m->type()->subautos.size()) return false;
      // A size left to be computed would be computed from bodies that are not checked.
      if (facts.size <= 0) return false;
    } else {
      ++methods;
    }
  }
  if (types != entry.types.size() || methods != entry.methods.size()) return false;
  // The places are resolved once: settle and reuse go by the model's own pointers.
  entry.declared_types.clear();
  // The loops below append, and the pointers must stay index for index beside the stored lists.
  entry.used_methods.clear();
  for (const DECLARED_TYPE& d : entry.declared) {
    // A negative module marks a built-in type, whose place is its index in context.builtin.
    if (d.type.module < 0) {
      if (d.type.place < 0 || d.type.place >= BUILTIN_COUNT) return false;
      entry.declared_types.push_back(context.builtin[d.type.place]);
      continue;
    }
    MODULE_MEMBER* member = member_at(d.type.module, d.type.place);
    if (!member || member->kind != MEMBER_TYPE) return false;
    entry.declared_types.push_back(member->type());
  }
  for (const USED_METHOD& u : entry.used) {
    MODULE_MEMBER* member = member_at(u.method.module, u.method.place);
    if (!member || member->kind != MEMBER_METHOD) return false;
    entry.used_methods.push_back(member->method());
  }
  // The C file must still be the one stored: the build compiles what is on disk.
  CONTENT_DIGEST on_disk;
  uint64_t length = 0;
  return digest_file(module_file_path(context, module), &on_disk, &length) &&
         on_disk == entry.c_file && static_cast<int64_t>(length) == entry.c_length;
}

// Requires still_holds to have returned true: types and subautos are matched purely by position.
void REGENERATION_CACHE::restore(MODULE& module, const ENTRY& entry) {
  size_t types = 0;
  for (MODULE_MEMBER* m : members_[&module]) {
    if (m->kind != MEMBER_TYPE) continue;
    const TYPE_FACTS& facts = entry.types[types++];
    TYPE* type = m->type();
    type->size = static_cast<int>(facts.size);
    type->relax_points = facts.relax_points;
    type->relax_stack_size = static_cast<int>(facts.relax_stack_size);
    for (size_t s = 0; s < type->subautos.size(); ++s) {
      type->subautos[s].relax_points = facts.subautos[s].first;
      type->subautos[s].relax_stack_size = static_cast<int>(facts.subautos[s].second);
    }
  }
}

void REGENERATION_CACHE::begin(COMPILER_CONTEXT& context) {
  // Set even when nothing can be loaded, so that this run's results are still recorded and saved.
  active_ = true;
  // Comes first because still_holds and restore look members up by place.
  index_members(context);
  DIGEST_BUILDER declarations;
  DECLARATION_DIGEST digests(declarations);
  for (auto& [name, module] : context.modules) {
    // Names and paths count too, so adding or renaming a module discards the whole file, and
    // stored places are resolved only in a project with the same module list.
    declarations.add(name);
    declarations.add(module->source_path);
    digests.add(module->root, body_nodes(*module));
  }
  // Must be set before load, which compares it with the stored digest.
  declarations_ = declarations.result();
  if (!load(cache_path(context))) return;
  for (auto& [name, module] : context.modules) {
    auto stored = stored_.find(module->display_name);
    if (stored == stored_.end() || !still_holds(context, *module, *stored->second)) continue;
    reused_.insert(module.get());
    // Points into stored_, which therefore has to keep the entry.
    reused_entries_[module.get()] = stored->second.get();
    restore(*module, *stored->second);
  }
}

bool REGENERATION_CACHE::reused(const MODULE& module) const { return reused_.count(&module) != 0; }

// Looks in stored_ and not in reused_, so a module that settle gave up still yields its old text
// here.
const std::string& REGENERATION_CACHE::body_output(const MODULE& module) const {
  auto it = stored_.find(module.display_name);
  return it == stored_.end() ? empty_text() : it->second->body_output;
}

const std::string& REGENERATION_CACHE::sizes_output(const MODULE& module) const {
  auto it = stored_.find(module.display_name);
  return it == stored_.end() ? empty_text() : it->second->sizes_output;
}

const std::string& REGENERATION_CACHE::write_output(const MODULE& module) const {
  auto it = stored_.find(module.display_name);
  return it == stored_.end() ? empty_text() : it->second->write_output;
}

// Fresh analyses that know the reused modules' answers from the cache.
void REGENERATION_CACHE::assume_answers(COMPILER_CONTEXT& context) {
  BACKEND_STATE& state = *context.backend;
  state.releases = RELEASE_ANALYSIS{};
  state.effects = EFFECT_ANALYSIS{};
  // The callbacks capture this object, so it has to stay in place as long as the analyses may ask.
  // They write the answer only when they return true.
  state.releases.known_elsewhere = [this](const METHOD* method, bool* nothing) {
    const CACHED_ANSWERS* facts = stored_answers(method);
    if (facts) *nothing = facts->releases_nothing != 0;
    return facts != nullptr;
  };
  state.effects.known_elsewhere = [this](const METHOD* method, CALL_EFFECT* effect) {
    const CACHED_ANSWERS* facts = stored_answers(method);
    if (facts) *effect = static_cast<CALL_EFFECT>(facts->effect);
    return facts != nullptr;
  };
}

// Null for a module that is not reused, which leaves the analysis to work the answer out.
const CACHED_ANSWERS* REGENERATION_CACHE::stored_answers(const METHOD* method) const {
  auto places = method_places_.find(method);
  if (places == method_places_.end()) return nullptr;
  auto entry = reused_entries_.find(method->module);
  if (entry == reused_entries_.end()) return nullptr;
  return &entry->second->methods[places->second.second];
}

// Compares the answers the stored C rests on with those of this run. For a method in a reused
// module they come from the cache, otherwise from the analyses.
bool REGENERATION_CACHE::answers_hold(COMPILER_CONTEXT& context, const ENTRY& entry) {
  BACKEND_STATE& state = *context.backend;
  for (size_t k = 0; k < entry.used.size(); ++k) {
    const USED_METHOD& u = entry.used[k];
    const METHOD* method = entry.used_methods[k];
    if (state.releases.releases_nothing(method) != (u.facts.releases_nothing != 0)) return false;
    if (static_cast<int64_t>(state.effects.effect_of(method)) != u.facts.effect) return false;
  }
  return true;
}

// Returns the modules whose stored C no longer holds. Giving one up takes its stored answers away,
// which can change the answers another reused module rests on; only a further call finds that one.
std::vector<MODULE*> REGENERATION_CACHE::settle(COMPILER_CONTEXT& context) {
  assume_answers(context);
  std::vector<MODULE*> given_up;
  bool layouts_hold = true;
  if (!layouts_compared_) {
    // Compared in the first call only. If the layouts differ, all reused modules go at once; if
    // not, a later comparison could fail merely because the relax points of given-up modules are
    // cleared below.
    layouts_compared_ = true;
    layouts_hold = layouts_digest(context) == stored_layouts_;
  }
  for (auto& [name, module] : context.modules) {
    if (!reused_.count(module.get())) continue;
    if (layouts_hold && answers_hold(context, *stored_.at(module->display_name))) continue;
    // Collected first and removed afterwards: removing a module inside the loop would change what
    // stored_answers says for modules still to be compared.
    given_up.push_back(module.get());
  }
  for (MODULE* module : given_up) {
    reused_.erase(module);
    reused_entries_.erase(module);
    // The body pass numbers the relax points afresh; sizes and relax stacks stay, as they
    // follow from the module's own text and the declarations, which are unchanged.
    for (MODULE_MEMBER* m : members_[module]) {
      if (m->kind != MEMBER_TYPE) continue;
      m->type()->relax_points.clear();
      for (SUBAUTO& s : m->type()->subautos) s.relax_points.clear();
    }
  }
  // The analyses may hold answers taken from the modules just given up, so they start anew.
  if (!given_up.empty()) assume_answers(context);
  return given_up;
}

// Stands in for generating a reused module: passes on the types its C file declares and carries
// its entry over to the next cache file. The pointers in declared_types come from still_holds.
void REGENERATION_CACHE::reuse(COMPILER_CONTEXT& context, MODULE& module) {
  BACKEND_STATE& state = *context.backend;
  const ENTRY& entry = *stored_.at(module.display_name);
  for (size_t k = 0; k < entry.declared.size(); ++k) {
    const DECLARED_TYPE& d = entry.declared[k];
    TYPE* type = entry.declared_types[k];
    TYPE_REF ref{static_cast<REF_CATEGORY>(d.category), static_cast<int>(d.rank),
                 static_cast<uint8_t>(d.by_reference), type};
    // Most modules declare the same types: each goes into the set once, in order, when
    // every reused module has been seen (type_info_current).
    if (reused_types_.insert({type, d.rank}).second) pending_types_.push_back(ref);
  }
  state.generated_modules.push_back(module_file_stem(module.display_name));
  // A copy, because the output getters and reused_entries_ still use the stored entry.
  auto copy = std::make_unique<ENTRY>(entry);
  next_[module.display_name] = std::move(copy);
}

namespace {

// The methods of other modules that a module's code names, directly or as the special
// methods of a type it uses: the analyses' answers for them decide its C.
void add_named_methods(const CODE& code, const MODULE& module, std::set<const METHOD*>* used) {
  // The module's own methods are left out, as ENTRY::methods holds their answers.
  auto add = [&](const METHOD* m) {
    if (m && m->module && m->module != &module) used->insert(m);
  };
  for (const INSTRUCTION& ins : code) {
    add(ins.method);
    const TYPE* t = ins.descriptor.type();
    if ((ins.descriptor.category == REF_TYPE || ins.descriptor.category == REF_VARIABLE ||
         ins.descriptor.category == REF_VALUE) &&
        t) {
      // Code that merely handles a value of the type can call these without an instruction naming
      // them.
      add(t->default_constructor);
      add(t->copy_constructor);
      add(t->fieldwise_constructor);
      add(t->destructor);
      add(t->assignment);
    }
  }
}

CACHED_ANSWERS answers_for(BACKEND_STATE& state, const METHOD* method) {
  CACHED_ANSWERS facts;
  facts.releases_nothing = state.releases.releases_nothing(method) ? 1 : 0;
  facts.effect = static_cast<int64_t>(state.effects.effect_of(method));
  return facts;
}

}  // namespace

// The entry reaches next_ only in the last line, so each early return leaves the module without
// one and the next run generates it. asked adds methods to those found in the code.
void REGENERATION_CACHE::record(COMPILER_CONTEXT& context, MODULE& module, std::string body_output,
                                std::string sizes_output, std::string write_output,
                                const std::set<const METHOD*>& asked) {
  if (!active_) return;
  BACKEND_STATE& state = *context.backend;
  auto entry = std::make_unique<ENTRY>();
  auto source = sources_.find(&module);
  if (source == sources_.end()) return;  // its text is not known: nothing to store
  entry->source = source->second;
  entry->body_output = std::move(body_output);
  entry->sizes_output = std::move(sizes_output);
  entry->write_output = std::move(write_output);
  std::set<const METHOD*> used;
  for (const METHOD* m : asked)
    if (m && m->module && m->module != &module) used.insert(m);
  for (MODULE_MEMBER* m : members_[&module]) {
    if (m->kind == MEMBER_METHOD) {
      add_named_methods(m->method()->code, module, &used);
      continue;
    }
    const TYPE* type = m->type();
    TYPE_FACTS facts;
    facts.size = type->size;
    facts.relax_points = type->relax_points;
    facts.relax_stack_size = type->relax_stack_size;
    for (const SUBAUTO& s : type->subautos)
      facts.subautos.push_back({s.relax_points, s.relax_stack_size});
    entry->types.push_back(std::move(facts));
    // Field initialisers are code as well and can name methods of other modules.
    for (const FIELD& f : type->fields) add_named_methods(f.code, module, &used);
  }
  // One answer per method in member order, the order the second number in method_places_ counts
  // in.
  for (MODULE_MEMBER* m : members_[&module])
    if (m->kind == MEMBER_METHOD) entry->methods.push_back(answers_for(state, m->method()));
  for (const METHOD* m : used) {
    auto places = method_places_.find(m);
    if (places == method_places_.end()) return;  // not a member of its module: store nothing
    entry->used.push_back({{static_cast<int64_t>(module_index_.at(m->module)),
                            static_cast<int64_t>(places->second.first)},
                           answers_for(state, m)});
  }
  // Describes the module written last, so record has to run before another one is written.
  for (const TYPE_REF& ref : state.last_module_types) {
    DECLARED_TYPE d;
    d.category = ref.category;
    d.rank = ref.rank;
    d.by_reference = ref.by_reference;
    const TYPE* type = ref.type();
    if (!type->module) {
      int builtin = 0;
      while (builtin < BUILTIN_COUNT && context.builtin[builtin] != type) ++builtin;
      if (builtin == BUILTIN_COUNT) return;
      d.type = {-1, builtin};
    } else {
      auto place = type_place_.find(type);
      if (place == type_place_.end()) return;
      d.type = {static_cast<int64_t>(module_index_.at(type->module)),
                static_cast<int64_t>(place->second)};
    }
    entry->declared.push_back(d);
  }
  // c_file and c_length are still unset; save takes them from the file on disk.
  next_[module.display_name] = std::move(entry);
}

// True when the _typeinfo.c on disk can stay as it is. Otherwise the types of the reused modules
// have been added to the backend's set, ready for writing.
bool REGENERATION_CACHE::type_info_current(COMPILER_CONTEXT& context) {
  if (!active_) return false;
  // The set's own order follows from its members, so the key sums a hash of each member
  // (a type by its module's place in the project and its own among the members, and its
  // rank; declared types carry nothing else) instead of sorting them.
  TYPE_KEY_SET& types = context.backend->type_info;
  // Sums don't depend on the order of adding, but they do count duplicates, so each type may be
  // added only once.
  uint64_t sums[2] = {0, 0};
  int64_t count = 0;
  bool known = true;
  auto add = [&](const TYPE_REF& ref) {
    const TYPE* type = ref.type();
    // A built-in type keeps -1 as its module and gets its index as its place.
    int64_t record[3] = {-1, -1, ref.rank};
    if (type->module) {
      auto place = type_place_.find(type);
      auto module = module_index_.find(type->module);
      if (place == type_place_.end() || module == module_index_.end()) {
        known = false;
        return;
      }
      record[0] = static_cast<int64_t>(module->second);
      record[1] = static_cast<int64_t>(place->second);
    } else {
      int builtin = 0;
      while (builtin < BUILTIN_COUNT && context.builtin[builtin] != type) ++builtin;
      record[1] = builtin;
    }
    std::string_view bytes(reinterpret_cast<const char*>(record), sizeof record);
    sums[0] += checksum_of(bytes);
    sums[1] += digest_of(bytes).high;
    ++count;
  };
  for (const TYPE_REF& ref : types) {
    // Erasing here makes the pending loop skip the type. With T in the set and T and U pending, T
    // is added once and U once, a count of 2.
    reused_types_.erase({ref.type(), ref.rank});  // already a member
    add(ref);
  }
  for (const TYPE_REF& ref : pending_types_)
    if (reused_types_.count({ref.type(), ref.rank})) add(ref);
  DIGEST_BUILDER key;
  // With the layouts in the key, a changed size or relax table makes the file outdated even if the
  // set of types is the same.
  key.add_digest(layouts_digest(context));
  key.add_number(count);
  key.add_number(static_cast<int64_t>(sums[0]));
  key.add_number(static_cast<int64_t>(sums[1]));
  type_info_key_ = key.result();
  bool current = known && stored_type_info_length_ >= 0 && type_info_key_ == stored_type_info_key_;
  if (current) {
    // The key matches what was stored, but the file itself may have been changed or removed since.
    CONTENT_DIGEST on_disk;
    uint64_t length = 0;
    current = digest_file(path_join(context.backend->target.temp_dir, "_typeinfo.c"), &on_disk,
                          &length) &&
              on_disk == stored_type_info_file_ &&
              static_cast<int64_t>(length) == stored_type_info_length_;
  }
  if (!current) types.insert(pending_types_.begin(), pending_types_.end());  // to be written
  // The sums lack the type that has no place, so they must not be saved as the key of this set.
  if (!known) type_info_key_ = digest_of("no stored key");
  pending_types_.clear();
  return current;
}

// Runs after the C files and _typeinfo.c are written, since it digests them from disk, and after
// type_info_current, which sets the key.
void REGENERATION_CACHE::save(COMPILER_CONTEXT& context) {
  if (!active_) return;
  BYTE_WRITER payload;
  payload.digest(run_identity_);
  payload.digest(declarations_);
  payload.digest(layouts_digest(context));
  CONTENT_DIGEST type_info_file;
  uint64_t type_info_length = 0;
  // Without the type file nothing is saved, and an earlier cache file stays as it is.
  if (!digest_file(path_join(context.backend->target.temp_dir, "_typeinfo.c"), &type_info_file,
                   &type_info_length))
    return;
  payload.digest(type_info_key_);
  payload.digest(type_info_file);
  payload.number(static_cast<int64_t>(type_info_length));
  // Only modules whose file is what the entry says go in: the C file was written by now.
  std::vector<std::pair<std::string, ENTRY*>> kept;
  for (auto& [name, module] : context.modules) {
    auto entry = next_.find(module->display_name);
    // A module that was not generated to the end is left out and is generated again next time.
    if (entry == next_.end() || module->state != MODULE_GENERATED) continue;
    // A reused module's entry already has the digest that still_holds compared with the disk.
    if (!reused_.count(module.get())) {
      CONTENT_DIGEST on_disk;
      uint64_t length = 0;
      if (!digest_file(module_file_path(context, *module), &on_disk, &length)) continue;
      entry->second->c_file = on_disk;
      entry->second->c_length = static_cast<int64_t>(length);
    }
    kept.emplace_back(module->display_name, entry->second.get());
  }
  payload.number(static_cast<int64_t>(kept.size()));
  for (const auto& [name, entry] : kept) {
    payload.text(name);
    entry->write(payload);
  }
  // The checksum goes between the first line and the payload, where load expects it.
  std::string bytes(MAGIC);
  uint64_t checksum = checksum_of(payload.bytes());
  bytes.append(reinterpret_cast<const char*>(&checksum), sizeof checksum);
  bytes += payload.bytes();
  write_if_changed(cache_path(context), bytes);
}

// After settle, the modules it gave up are no longer counted.
int REGENERATION_CACHE::reused_count() const { return static_cast<int>(reused_.size()); }
