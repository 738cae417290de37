#include "backend/regeneration_cache.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "backend/backend_stages.h"
#include "backend/backend_state.h"
#include "backend/generated_file.h"
#include "semantic/compiler_context.h"

namespace {

constexpr std::string_view MAGIC = "kesl regeneration cache 1\n";

struct TYPE_FACTS {
  int64_t size = 0;
  RELAX_POINT_TABLE relax_points;
  int64_t relax_stack_size = 0;
  std::vector<std::pair<RELAX_POINT_TABLE, int64_t>> subautos;
};

struct METHOD_FACTS {
  int64_t releases_nothing = 0;
  int64_t effect = 0;
};

// A method or type of the program by its module and its place among the module's
// members; a built-in type by an empty module name and its BUILTIN_TYPE.
struct PLACE {
  std::string module;
  int64_t place = 0;
};

struct USED_METHOD {
  PLACE method;
  METHOD_FACTS facts;
};

struct DECLARED_TYPE {
  PLACE type;
  int64_t category = 0, rank = 0, by_reference = 0;
};

// The bytes of the cache file: numbers as 8 bytes, texts with their length first.
class BYTE_WRITER {
 public:
  void number(int64_t n) { bytes_.append(reinterpret_cast<const char*>(&n), sizeof n); }
  void text(std::string_view t) {
    number(static_cast<int64_t>(t.size()));
    bytes_.append(t);
  }
  void digest(const CONTENT_DIGEST& d) {
    number(static_cast<int64_t>(d.low));
    number(static_cast<int64_t>(d.high));
  }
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
  explicit BYTE_READER(std::string_view bytes) : bytes_(bytes) {}
  bool good() const { return good_; }
  int64_t number() {
    int64_t n = 0;
    if (!take(sizeof n)) return 0;
    std::memcpy(&n, bytes_.data() + at_ - sizeof n, sizeof n);
    return n;
  }
  // A count of items of at least `item_bytes` bytes each.
  size_t count(size_t item_bytes) {
    int64_t n = number();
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
  bool finished() const { return good_ && at_ == bytes_.size(); }

 private:
  bool take(size_t n) {
    if (!good_ || n > bytes_.size() - at_) return good_ = false;
    at_ += n;
    return true;
  }
  std::string_view bytes_;
  size_t at_ = 0;
  bool good_ = true;
};

const NODE* const END_OF_CHILDREN = reinterpret_cast<const NODE*>(&MAGIC);

// A syntax tree as a digest: each node's kind, name and line in source-tree order, with
// the children of the nodes in `left_out` replaced by a mark. Walked without recursion:
// trees nest as deep as the source does.
void add_tree(DIGEST_BUILDER& builder, const NODE* root, const std::set<const NODE*>* left_out) {
  std::vector<const NODE*> pending;
  if (root) pending.push_back(root);
  while (!pending.empty()) {
    const NODE* node = pending.back();
    pending.pop_back();
    if (node == END_OF_CHILDREN) {
      builder.add_number(-4);
      continue;
    }
    builder.add_number(node->kind);
    builder.add(name_text(node->name));
    builder.add_number(node->line);
    if (node->next) pending.push_back(node->next);
    if (left_out && left_out->count(node)) {
      builder.add_number(-2);
    } else if (node->child) {
      builder.add_number(-3);
      pending.push_back(END_OF_CHILDREN);
      pending.push_back(node->child);
    }
  }
}

// The nodes whose content are bodies: what only the body pass reads.
std::set<const NODE*> body_nodes(const MODULE& module) {
  std::set<const NODE*> bodies;
  for (const MODULE_MEMBER* m = module.members; m; m = m->next) {
    if (m->kind == MEMBER_METHOD && m->method()->body) bodies.insert(m->method()->body);
    if (m->kind == MEMBER_TYPE)
      for (const NODE* step : m->type()->steps) bodies.insert(step);
  }
  return bodies;
}

CONTENT_DIGEST declarations_digest(const COMPILER_CONTEXT& context) {
  DIGEST_BUILDER builder;
  for (const auto& [name, module] : context.modules) {
    builder.add(name);
    builder.add(module->source_path);
    std::set<const NODE*> bodies = body_nodes(*module);
    add_tree(builder, module->root, &bodies);
  }
  return builder.result();
}

CONTENT_DIGEST tree_digest(const MODULE& module) {
  DIGEST_BUILDER builder;
  add_tree(builder, module.root, nullptr);
  return builder.result();
}

CONTENT_DIGEST layouts_digest(const COMPILER_CONTEXT& context) {
  DIGEST_BUILDER builder;
  auto add_table = [&](const RELAX_POINT_TABLE& table) {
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

void write_facts(BYTE_WRITER& out, const METHOD_FACTS& facts) {
  out.number(facts.releases_nothing);
  out.number(facts.effect);
}

METHOD_FACTS read_facts(BYTE_READER& in) {
  METHOD_FACTS facts;
  facts.releases_nothing = in.number();
  facts.effect = in.number();
  return facts;
}

void write_place(BYTE_WRITER& out, const PLACE& place) {
  out.text(place.module);
  out.number(place.place);
}

PLACE read_place(BYTE_READER& in) {
  PLACE place;
  place.module = in.text();
  place.place = in.number();
  return place;
}

}  // namespace

struct REGENERATION_CACHE::ENTRY {
  CONTENT_DIGEST tree;
  CONTENT_DIGEST c_file;
  int64_t c_length = 0;
  std::string body_output, sizes_output, write_output;
  std::vector<TYPE_FACTS> types;        // the module's type members in list order
  std::vector<METHOD_FACTS> methods;    // its method members in list order
  std::vector<DECLARED_TYPE> declared;  // what its C file declared for the type information
  std::vector<USED_METHOD> used;        // other modules' methods its C rests on

  void write(BYTE_WRITER& out) const {
    out.digest(tree);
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
    for (const METHOD_FACTS& m : methods) write_facts(out, m);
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

  void read(BYTE_READER& in) {
    tree = in.digest();
    c_file = in.digest();
    c_length = in.number();
    body_output = in.text();
    sizes_output = in.text();
    write_output = in.text();
    types.resize(in.count(32));
    for (TYPE_FACTS& t : types) {
      t.size = in.number();
      t.relax_points = in.table();
      t.relax_stack_size = in.number();
      t.subautos.resize(in.count(16));
      for (auto& [table, stack] : t.subautos) {
        table = in.table();
        stack = in.number();
      }
    }
    methods.resize(in.count(16));
    for (METHOD_FACTS& m : methods) m = read_facts(in);
    declared.resize(in.count(40));
    for (DECLARED_TYPE& d : declared) {
      d.type = read_place(in);
      d.category = in.number();
      d.rank = in.number();
      d.by_reference = in.number();
    }
    used.resize(in.count(32));
    for (USED_METHOD& u : used) {
      u.method = read_place(in);
      u.facts = read_facts(in);
    }
  }
};

CONTENT_DIGEST program_digest() {
  CONTENT_DIGEST digest;
  uint64_t length = 0;
  if (!digest_file("/proc/self/exe", &digest, &length)) return digest_of("unreadable program");
  return digest;
}

REGENERATION_CACHE::REGENERATION_CACHE(CONTENT_DIGEST run_identity) : run_identity_(run_identity) {}

REGENERATION_CACHE::~REGENERATION_CACHE() = default;

namespace {

std::string cache_path(const COMPILER_CONTEXT& context) {
  return path_join(context.backend->target.temp_dir, REGENERATION_CACHE_FILE);
}

const std::string& empty_text() {
  static const std::string empty;
  return empty;
}

}  // namespace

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
  stored_layouts_ = in.digest();
  for (size_t n = in.count(16); n > 0 && in.good(); --n) {
    std::string name = in.text();
    auto entry = std::make_unique<ENTRY>();
    entry->read(in);
    stored_[name] = std::move(entry);
  }
  if (!in.finished()) stored_.clear();
  return !stored_.empty();
}

void REGENERATION_CACHE::index_members(COMPILER_CONTEXT& context) {
  for (auto& [name, module] : context.modules) {
    modules_by_name_[module->display_name] = module.get();
    std::vector<MODULE_MEMBER*>& members = members_[module.get()];
    for (MODULE_MEMBER* m = module->members; m; m = m->next) {
      if (m->kind == MEMBER_METHOD) method_place_[m->method()] = members.size();
      members.push_back(m);
    }
  }
}

bool REGENERATION_CACHE::still_holds(COMPILER_CONTEXT& context, MODULE& module, ENTRY& entry) {
  if (module.state != MODULE_CHECKED || !(entry.tree == tree_digest(module))) return false;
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
  for (const DECLARED_TYPE& d : entry.declared) {
    if (d.type.module.empty()) {
      if (d.type.place < 0 || d.type.place >= BUILTIN_COUNT) return false;
    } else {
      auto owner = modules_by_name_.find(d.type.module);
      if (owner == modules_by_name_.end()) return false;
      const std::vector<MODULE_MEMBER*>& members = members_[owner->second];
      if (d.type.place < 0 || static_cast<size_t>(d.type.place) >= members.size() ||
          members[d.type.place]->kind != MEMBER_TYPE)
        return false;
    }
  }
  for (const USED_METHOD& u : entry.used) {
    auto owner = modules_by_name_.find(u.method.module);
    if (owner == modules_by_name_.end()) return false;
    const std::vector<MODULE_MEMBER*>& members = members_[owner->second];
    if (u.method.place < 0 || static_cast<size_t>(u.method.place) >= members.size() ||
        members[u.method.place]->kind != MEMBER_METHOD)
      return false;
  }
  // The C file must still be the one stored: the build compiles what is on disk.
  CONTENT_DIGEST on_disk;
  uint64_t length = 0;
  return digest_file(module_file_path(context, module), &on_disk, &length) &&
         on_disk == entry.c_file && static_cast<int64_t>(length) == entry.c_length;
}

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
  active_ = true;
  index_members(context);
  declarations_ = declarations_digest(context);
  if (!load(cache_path(context))) return;
  for (auto& [name, module] : context.modules) {
    auto stored = stored_.find(module->display_name);
    if (stored == stored_.end() || !still_holds(context, *module, *stored->second)) continue;
    reused_.insert(module.get());
    restore(*module, *stored->second);
  }
}

bool REGENERATION_CACHE::reused(const MODULE& module) const { return reused_.count(&module) != 0; }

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
  for (const MODULE* module : reused_) {
    const ENTRY& entry = *stored_.at(module->display_name);
    size_t methods = 0;
    for (const MODULE_MEMBER* m : members_[module]) {
      if (m->kind != MEMBER_METHOD) continue;
      const METHOD_FACTS& facts = entry.methods[methods++];
      state.releases.assume(m->method(), facts.releases_nothing != 0);
      state.effects.assume(m->method(), static_cast<CALL_EFFECT>(facts.effect));
    }
  }
}

bool REGENERATION_CACHE::answers_hold(COMPILER_CONTEXT& context, const ENTRY& entry) {
  BACKEND_STATE& state = *context.backend;
  for (const USED_METHOD& u : entry.used) {
    const METHOD* method = members_[modules_by_name_.at(u.method.module)][u.method.place]->method();
    if (state.releases.releases_nothing(method) != (u.facts.releases_nothing != 0)) return false;
    if (static_cast<int64_t>(state.effects.effect_of(method)) != u.facts.effect) return false;
  }
  return true;
}

std::vector<MODULE*> REGENERATION_CACHE::settle(COMPILER_CONTEXT& context) {
  assume_answers(context);
  std::vector<MODULE*> given_up;
  bool layouts_hold = true;
  if (!layouts_compared_) {
    layouts_compared_ = true;
    layouts_hold = layouts_digest(context) == stored_layouts_;
  }
  for (auto& [name, module] : context.modules) {
    if (!reused_.count(module.get())) continue;
    if (layouts_hold && answers_hold(context, *stored_.at(module->display_name))) continue;
    given_up.push_back(module.get());
  }
  for (MODULE* module : given_up) {
    reused_.erase(module);
    // The body pass numbers the relax points afresh; sizes and relax stacks stay, as they
    // follow from the module's own text and the declarations, which are unchanged.
    for (MODULE_MEMBER* m : members_[module]) {
      if (m->kind != MEMBER_TYPE) continue;
      m->type()->relax_points.clear();
      for (SUBAUTO& s : m->type()->subautos) s.relax_points.clear();
    }
  }
  if (!given_up.empty()) assume_answers(context);
  return given_up;
}

void REGENERATION_CACHE::reuse(COMPILER_CONTEXT& context, MODULE& module) {
  BACKEND_STATE& state = *context.backend;
  const ENTRY& entry = *stored_.at(module.display_name);
  for (const DECLARED_TYPE& d : entry.declared) {
    TYPE* type = d.type.module.empty()
                     ? context.builtin[d.type.place]
                     : members_[modules_by_name_.at(d.type.module)][d.type.place]->type();
    TYPE_REF ref{static_cast<REF_CATEGORY>(d.category), static_cast<int>(d.rank),
                 static_cast<uint8_t>(d.by_reference), type};
    state.type_info.insert(ref);
  }
  state.generated_modules.push_back(module_file_stem(module.display_name));
  auto copy = std::make_unique<ENTRY>(entry);
  next_[module.display_name] = std::move(copy);
}

namespace {

// The methods of other modules that a module's code names, directly or as the special
// methods of a type it uses: the analyses' answers for them decide its C.
void add_named_methods(const CODE& code, const MODULE& module, std::set<const METHOD*>* used) {
  auto add = [&](const METHOD* m) {
    if (m && m->module && m->module != &module) used->insert(m);
  };
  for (const INSTRUCTION& ins : code) {
    add(ins.method);
    const TYPE* t = ins.descriptor.type();
    if ((ins.descriptor.category == REF_TYPE || ins.descriptor.category == REF_VARIABLE ||
         ins.descriptor.category == REF_VALUE) &&
        t) {
      add(t->default_constructor);
      add(t->copy_constructor);
      add(t->fieldwise_constructor);
      add(t->destructor);
      add(t->assignment);
    }
  }
}

METHOD_FACTS answers_for(BACKEND_STATE& state, const METHOD* method) {
  METHOD_FACTS facts;
  facts.releases_nothing = state.releases.releases_nothing(method) ? 1 : 0;
  facts.effect = static_cast<int64_t>(state.effects.effect_of(method));
  return facts;
}

}  // namespace

void REGENERATION_CACHE::record(COMPILER_CONTEXT& context, MODULE& module, std::string body_output,
                                std::string sizes_output, std::string write_output,
                                const std::set<const METHOD*>& asked) {
  if (!active_) return;
  BACKEND_STATE& state = *context.backend;
  auto entry = std::make_unique<ENTRY>();
  entry->tree = tree_digest(module);
  entry->body_output = std::move(body_output);
  entry->sizes_output = std::move(sizes_output);
  entry->write_output = std::move(write_output);
  std::set<const METHOD*> used;
  for (const METHOD* m : asked)
    if (m && m->module && m->module != &module) used.insert(m);
  std::map<const TYPE*, PLACE> type_places;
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
    for (const FIELD& f : type->fields) add_named_methods(f.code, module, &used);
  }
  for (MODULE_MEMBER* m : members_[&module])
    if (m->kind == MEMBER_METHOD) entry->methods.push_back(answers_for(state, m->method()));
  for (const METHOD* m : used) {
    auto place = method_place_.find(m);
    if (place == method_place_.end()) return;  // not a member of its module: store nothing
    entry->used.push_back(
        {{m->module->display_name, static_cast<int64_t>(place->second)}, answers_for(state, m)});
  }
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
      d.type = {"", builtin};
    } else {
      const std::vector<MODULE_MEMBER*>& members = members_[type->module];
      size_t place = 0;
      while (place < members.size() && members[place]->target != type) ++place;
      if (place == members.size()) return;
      d.type = {type->module->display_name, static_cast<int64_t>(place)};
    }
    entry->declared.push_back(d);
  }
  next_[module.display_name] = std::move(entry);
}

void REGENERATION_CACHE::save(COMPILER_CONTEXT& context) {
  if (!active_) return;
  BYTE_WRITER payload;
  payload.digest(run_identity_);
  payload.digest(declarations_);
  payload.digest(layouts_digest(context));
  // Only modules whose file is what the entry says go in: the C file was written by now.
  std::vector<std::pair<std::string, ENTRY*>> kept;
  for (auto& [name, module] : context.modules) {
    auto entry = next_.find(module->display_name);
    if (entry == next_.end() || module->state != MODULE_GENERATED) continue;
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
  std::string bytes(MAGIC);
  uint64_t checksum = checksum_of(payload.bytes());
  bytes.append(reinterpret_cast<const char*>(&checksum), sizeof checksum);
  bytes += payload.bytes();
  write_if_changed(cache_path(context), bytes);
}

int REGENERATION_CACHE::reused_count() const { return static_cast<int>(reused_.size()); }
