/*
 * Turns a grammar into LALR(1) action and goto tables. The phases run in a fixed order, since each
 * reads members filled before it: nullable and FIRST sets, then the LR(0) states, then lookaheads
 * spread over those states until nothing grows. A last walk over the states collects the shift and
 * the reductions for each terminal and lets resolve pick one entry. States refer to each other by
 * index in states_, which is also the state number in the tables.
 */
#include "lalr.h"

#include <algorithm>
#include <deque>
#include <iostream>
#include <map>
#include <sstream>

namespace {

// A set of terminal symbols as a bit vector.
class TERMINAL_SET {
 public:
  // The size is rounded up to whole words, so 65 terminals take two. merge indexes both sets by
  // this one's word count, so sets that meet must be built for the same number of terminals.
  explicit TERMINAL_SET(int size = 0) : words_((size + 63) / 64, 0) {}
  // Terminal 70 is bit 6 of word 1. The one is widened first because shifting a plain int by 32 or
  // more bits is undefined.
  void add(int t) { words_[t / 64] |= std::uint64_t(1) << (t % 64); }
  bool contains(int t) const { return (words_[t / 64] >> (t % 64)) & 1; }
  // Adds `other`; returns whether anything was new.
  bool merge(const TERMINAL_SET& other) {
    bool changed = false;
    for (size_t i = 0; i < words_.size(); ++i) {
      std::uint64_t merged = words_[i] | other.words_[i];
      // The fixed-point loops below end on this result, so it must be true only when a bit was
      // really added.
      changed |= merged != words_[i];
      words_[i] = merged;
    }
    return changed;
  }

 private:
  std::vector<std::uint64_t> words_;
};

// The dot counts the right-hand symbols already passed, from 0 up to the full length. The
// defaulted comparison orders by production and then dot, which kernel sorting and the map keys
// rely on.
struct ITEM {
  int production;
  int dot;
  auto operator<=>(const ITEM&) const = default;
};

struct STATE {
  std::vector<ITEM> items;  // kernel (sorted) first, then the closure in discovery order
  size_t kernel_size = 0;
  std::vector<std::pair<int, int>> transitions;  // symbol -> state, in discovery order
  std::map<ITEM, int> position;                  // item -> index in items
  std::vector<TERMINAL_SET> lookahead;           // per item
};

class LALR_BUILDER {
 public:
  explicit LALR_BUILDER(const GRAMMAR& g) : g_(g) {}
  PARSE_TABLE_SET build(std::string* report);

 private:
  // Gives -1 when the dot is at the end, which callers read as a completed item.
  int symbol_after_dot(const ITEM& item) const {
    const auto& rhs = g_.productions[item.production].rhs;
    return item.dot < static_cast<int>(rhs.size()) ? rhs[item.dot] : -1;
  }
  void compute_first_sets();
  TERMINAL_SET first_of_rest(const ITEM& item, bool& nullable) const;
  void close(STATE& state) const;
  void build_lr0_states();
  void compute_lookaheads();
  bool propagate_within(STATE& state);
  TABLE_ENTRY resolve(int state, int terminal, bool can_shift, int shift_target,
                      const std::vector<int>& reductions, PARSE_TABLE_SET& tables);
  void describe_state(int s, std::ostream& out) const;

  const GRAMMAR& g_;
  // Points at a local stream of build, and stays null when no report is wanted.
  std::ostringstream* resolutions_ = nullptr;     // conflicts settled, for the report
  std::vector<bool> nullable_;                    // per nonterminal
  std::vector<TERMINAL_SET> first_;               // per nonterminal
  std::vector<std::vector<int>> productions_of_;  // per nonterminal
  std::vector<STATE> states_;
};

// Repeats passes over the productions until no FIRST set and no nullable flag changes; both only
// grow, so this ends. FIRST never records the empty string, nullable_ does. For A -> B c with B
// nullable, FIRST(A) receives FIRST(B) and then c.
void LALR_BUILDER::compute_first_sets() {
  int n = g_.nonterminal_count();
  nullable_.assign(n, false);
  first_.assign(n, TERMINAL_SET(g_.terminal_count()));
  productions_of_.assign(n, {});
  for (size_t p = 0; p < g_.productions.size(); ++p)
    productions_of_[g_.productions[p].lhs].push_back(static_cast<int>(p));
  for (bool changed = true; changed;) {
    changed = false;
    for (const PRODUCTION& p : g_.productions) {
      bool all_nullable = true;
      for (int symbol : p.rhs) {
        if (g_.is_terminal(symbol)) {
          TERMINAL_SET one(g_.terminal_count());
          one.add(symbol);
          changed |= first_[p.lhs].merge(one);
          all_nullable = false;
          break;
        }
        int b = g_.nonterminal_of(symbol);
        changed |= first_[p.lhs].merge(first_[b]);
        if (!nullable_[b]) {
          all_nullable = false;
          break;
        }
      }
      // An empty right-hand side skips the symbol loop, so its nonterminal becomes nullable in the
      // first pass. Without the test of the old flag, changed would be raised in every pass and
      // the loop would not end.
      if (all_nullable && !nullable_[p.lhs]) nullable_[p.lhs] = changed = true;
    }
  }
}

// FIRST of what follows the symbol after the dot; `nullable` tells whether all of it can
// derive the empty string.
TERMINAL_SET LALR_BUILDER::first_of_rest(const ITEM& item, bool& nullable) const {
  TERMINAL_SET set(g_.terminal_count());
  const auto& rhs = g_.productions[item.production].rhs;
  nullable = true;
  // Starts past the symbol at the dot. For A -> c . B nothing is left, so the set stays empty and
  // nullable stays true.
  for (size_t i = item.dot + 1; i < rhs.size(); ++i) {
    if (g_.is_terminal(rhs[i])) {
      set.add(rhs[i]);
      nullable = false;
      return set;
    }
    int b = g_.nonterminal_of(rhs[i]);
    set.merge(first_[b]);
    if (!nullable_[b]) {
      nullable = false;
      return set;
    }
  }
  return set;
}

void LALR_BUILDER::close(STATE& state) const {
  for (size_t i = 0; i < state.items.size(); ++i) state.position[state.items[i]] = i;
  // Walks by index because push_back extends items on the way, and the added items must be
  // expanded too. The position test adds an item once, which lets left recursion such as A -> . A
  // c end.
  for (size_t i = 0; i < state.items.size(); ++i) {
    int symbol = symbol_after_dot(state.items[i]);
    if (symbol < 0 || g_.is_terminal(symbol)) continue;
    for (int p : productions_of_[g_.nonterminal_of(symbol)]) {
      ITEM added{p, 0};
      if (state.position.count(added)) continue;
      state.position[added] = state.items.size();
      state.items.push_back(added);
    }
  }
}

// A state is identified by its kernel alone, since the closure follows from it. Finding a known
// kernel again gives a transition back to the existing state, so the walk over the growing states_
// comes to an end.
void LALR_BUILDER::build_lr0_states() {
  std::map<std::vector<ITEM>, int> by_kernel;
  STATE start;
  start.items = {ITEM{0, 0}};
  start.kernel_size = 1;
  close(start);
  by_kernel[{ITEM{0, 0}}] = 0;
  states_.push_back(std::move(start));
  for (size_t s = 0; s < states_.size(); ++s) {
    std::vector<int> symbols;
    for (const ITEM& item : states_[s].items) {
      int symbol = symbol_after_dot(item);
      if (symbol >= 0 && std::find(symbols.begin(), symbols.end(), symbol) == symbols.end())
        symbols.push_back(symbol);
    }
    for (int symbol : symbols) {
      std::vector<ITEM> kernel;
      for (const ITEM& item : states_[s].items)
        if (symbol_after_dot(item) == symbol) kernel.push_back({item.production, item.dot + 1});
      // Items come in the order of the source state, so two states could yield the same kernel in
      // different orders. Sorting makes them one map key.
      std::sort(kernel.begin(), kernel.end());
      auto found = by_kernel.find(kernel);
      int target;
      if (found != by_kernel.end()) {
        target = found->second;
      } else {
        target = static_cast<int>(states_.size());
        by_kernel[kernel] = target;
        STATE next;
        next.items = kernel;
        next.kernel_size = kernel.size();
        close(next);
        states_.push_back(std::move(next));
      }
      // The state is looked up afresh by index, because the push_back above may have moved the
      // vector's elements.
      states_[s].transitions.push_back({symbol, target});
    }
  }
}

// For A -> c . B d with lookahead L, the dot-0 items of B receive FIRST(d L). One pass may not be
// enough, as a closure item can feed an earlier one. The position lookup succeeds because close
// has added these items.
bool LALR_BUILDER::propagate_within(STATE& state) {
  bool changed_any = false;
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = 0; i < state.items.size(); ++i) {
      int symbol = symbol_after_dot(state.items[i]);
      if (symbol < 0 || g_.is_terminal(symbol)) continue;
      bool nullable;
      TERMINAL_SET follow = first_of_rest(state.items[i], nullable);
      if (nullable) follow.merge(state.lookahead[i]);
      for (int p : productions_of_[g_.nonterminal_of(symbol)])
        changed |= state.lookahead[state.position.at(ITEM{p, 0})].merge(follow);
    }
    changed_any |= changed;
  }
  return changed_any;
}

void LALR_BUILDER::compute_lookaheads() {
  for (STATE& state : states_)
    state.lookahead.assign(state.items.size(), TERMINAL_SET(g_.terminal_count()));
  // Seeds production 0 with the dot at its start. Other lookaheads grow from this one and the
  // FIRST sets.
  states_[0].lookahead[0].add(g_.end_of_input());
  for (bool changed = true; changed;) {
    changed = false;
    for (STATE& state : states_) {
      // Closure items are updated first, so the transitions below carry their new lookaheads in
      // the same round.
      changed |= propagate_within(state);
      for (auto [symbol, target] : state.transitions) {
        STATE& next = states_[target];
        for (size_t i = 0; i < state.items.size(); ++i) {
          const ITEM& item = state.items[i];
          if (symbol_after_dot(item) != symbol) continue;
          // Moving the dot keeps the lookahead. A state with several predecessors collects the
          // union of their sets, which is what makes this LALR rather than canonical LR(1).
          changed |= next.lookahead[next.position.at(ITEM{item.production, item.dot + 1})].merge(
              state.lookahead[i]);
        }
      }
    }
  }
}

TABLE_ENTRY LALR_BUILDER::resolve(int state, int terminal, bool can_shift, int shift_target,
                                  const std::vector<int>& reductions, PARSE_TABLE_SET& tables) {
  if (reductions.empty()) return can_shift ? TABLE_ENTRY{ENTRY_SHIFT, shift_target} : TABLE_ENTRY{};
  if (!can_shift && reductions.size() == 1) return {ENTRY_REDUCE, reductions[0]};
  // A reduce/reduce conflict goes to the production of the highest precedence level.
  int chosen = reductions[0];
  // Level 0 counts as no precedence. Once cleared, this stays false: levels 3, 3, 5 choose the
  // third production but still count as unresolved.
  bool settled = true;
  for (size_t i = 1; i < reductions.size(); ++i) {
    int a = g_.productions[chosen].precedence.level;
    int b = g_.productions[reductions[i]].precedence.level;
    if (!a || !b || a == b)
      settled = false;
    else if (b > a)
      chosen = reductions[i];
  }
  TABLE_ENTRY entry{ENTRY_REDUCE, chosen};
  // With a rule of level 1, a token of level 2 shifts. At equal levels the token's associativity
  // decides, and one that is neither right nor left makes the entry an error.
  if (settled && can_shift) {
    PRECEDENCE rule = g_.productions[chosen].precedence;
    PRECEDENCE token = g_.terminal_precedence[terminal];
    if (!rule.level || !token.level)
      settled = false;
    else if (token.level > rule.level)
      entry = {ENTRY_SHIFT, shift_target};
    else if (token.level < rule.level)
      entry = {ENTRY_REDUCE, chosen};
    else if (token.assoc == ASSOC_RIGHT)
      entry = {ENTRY_SHIFT, shift_target};
    else if (token.assoc == ASSOC_LEFT)
      entry = {ENTRY_REDUCE, chosen};
    else
      entry = {ENTRY_ERROR, 0};
  }
  if (settled) {
    ++tables.conflicts_resolved;
    if (resolutions_) {
      *resolutions_ << "state " << state << " on " << g_.symbol_name(terminal) << ":";
      if (can_shift) *resolutions_ << " shift";
      for (int p : reductions) *resolutions_ << " | reduce " << g_.production_text(p);
      *resolutions_ << "  => "
                    << (entry.kind == ENTRY_SHIFT   ? "shift"
                        : entry.kind == ENTRY_ERROR ? "error"
                                                    : "reduce " + g_.production_text(entry.value))
                    << "\n";
    }
    return entry;
  }
  // The entry is still returned so that the remaining conflicts get reported too; main stops on
  // this count before writing tables.
  ++tables.conflicts_unresolved;
  std::cerr << "unresolved conflict in state " << state << " on " << g_.symbol_name(terminal)
            << ":";
  if (can_shift) std::cerr << " shift";
  for (int p : reductions) std::cerr << " | reduce " << g_.production_text(p);
  std::cerr << "\n";
  describe_state(state, std::cerr);
  return entry;
}

void LALR_BUILDER::describe_state(int s, std::ostream& out) const {
  const STATE& state = states_[s];
  out << "state " << s << "\n";
  for (size_t i = 0; i < state.items.size(); ++i) {
    const ITEM& item = state.items[i];
    const PRODUCTION& p = g_.productions[item.production];
    out << "  " << g_.nonterminals[p.lhs] << " ->";
    // Runs one past the last symbol so that a dot at the end is printed as well.
    for (size_t k = 0; k <= p.rhs.size(); ++k) {
      if (static_cast<int>(k) == item.dot) out << " .";
      if (k < p.rhs.size()) out << " " << g_.symbol_name(p.rhs[k]);
    }
    // Lookaheads are listed for completed items only, as these are the ones that select a
    // reduction.
    if (item.dot == static_cast<int>(p.rhs.size())) {
      out << "   [";
      for (int t = 0; t < g_.terminal_count(); ++t)
        if (state.lookahead[i].contains(t)) out << " " << g_.symbol_name(t);
      out << " ]";
    }
    out << "\n";
  }
  for (auto [symbol, target] : state.transitions)
    out << "  on " << g_.symbol_name(symbol) << " go to " << target << "\n";
}

PARSE_TABLE_SET LALR_BUILDER::build(std::string* report) {
  compute_first_sets();
  build_lr0_states();
  compute_lookaheads();
  std::ostringstream resolutions;
  if (report) resolutions_ = &resolutions;
  PARSE_TABLE_SET tables;
  tables.state_count = static_cast<int>(states_.size());
  for (int s = 0; s < tables.state_count; ++s) {
    const STATE& state = states_[s];
    // State numbers start at 0, so -1 marks a terminal without a shift.
    std::vector<int> shift(g_.terminal_count(), -1);
    std::vector<int> go_to(g_.nonterminal_count(), GOTO_NONE);
    for (auto [symbol, target] : state.transitions) {
      if (g_.is_terminal(symbol))
        shift[symbol] = target;
      else
        go_to[g_.nonterminal_of(symbol)] = target;
    }
    if (s == 0) go_to[0] = GOTO_ACCEPT;
    std::vector<TABLE_ENTRY> row(g_.terminal_count());
    for (int t = 0; t < g_.terminal_count(); ++t) {
      // Productions with an empty right-hand side are complete from the start, so closure items
      // are searched as well as the kernel.
      std::vector<int> reductions;
      for (size_t i = 0; i < state.items.size(); ++i)
        if (symbol_after_dot(state.items[i]) < 0 && state.lookahead[i].contains(t))
          reductions.push_back(state.items[i].production);
      row[t] = resolve(s, t, shift[t] >= 0, shift[t], reductions, tables);
    }
    tables.action.push_back(std::move(row));
    tables.go_to.push_back(std::move(go_to));
  }
  if (report) {
    std::ostringstream out;
    for (int s = 0; s < tables.state_count; ++s) describe_state(s, out);
    *report = out.str() + "\nconflicts settled by precedence\n" + resolutions.str();
  }
  return tables;
}

}  // namespace

PARSE_TABLE_SET build_parse_tables(const GRAMMAR& grammar, std::string* report) {
  return LALR_BUILDER(grammar).build(report);
}
