#include "dfa.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>

namespace {

using STATE_SET = std::vector<int>;  // sorted NFA states

// Bytes that every byte edge treats alike share a class: the class of a byte is its
// membership signature over the distinct edge sets.
void compute_classes(const NFA& nfa, SCANNER_DFA* dfa) {
  std::vector<BYTE_SET> sets;
  for (const NFA_STATE& s : nfa.states)
    if (s.target >= 0 && std::find(sets.begin(), sets.end(), s.on) == sets.end())
      sets.push_back(s.on);
  std::map<std::vector<bool>, int> ids;
  dfa->byte_class.assign(256, 0);
  for (int b = 0; b < 256; ++b) {
    std::vector<bool> signature;
    for (const BYTE_SET& set : sets) signature.push_back(set.test(b));
    auto [it, added] = ids.emplace(signature, static_cast<int>(ids.size()));
    dfa->byte_class[b] = it->second;
  }
  dfa->class_count = static_cast<int>(ids.size());
}

STATE_SET closure(const NFA& nfa, STATE_SET set) {
  std::vector<int> work(set.begin(), set.end());
  std::set<int> seen(set.begin(), set.end());
  while (!work.empty()) {
    int s = work.back();
    work.pop_back();
    for (int t : nfa.states[s].empty_edges)
      if (seen.insert(t).second) work.push_back(t);
  }
  return STATE_SET(seen.begin(), seen.end());
}

// The accepted kind of an NFA set in one mode, or -1; *error is set on a conflict.
int accepted_kind(const TOKEN_RULES& rules, const STATE_SET& set, int mode, std::string* error) {
  const NFA_ACCEPT* best = nullptr;
  for (int s : set) {
    auto found = rules.nfa.accepts.find(s);
    if (found == rules.nfa.accepts.end() || found->second.mode != mode) continue;
    const NFA_ACCEPT& a = found->second;
    if (best && best->kind != a.kind &&
        (a.priority == LITERAL_PRIORITY) == (best->priority == LITERAL_PRIORITY)) {
      *error = "rules " + best->rule + " and " + a.rule + " accept the same text";
      return -1;
    }
    if (!best || a.priority < best->priority) best = &a;
  }
  return best ? best->kind : -1;
}

// Subset construction; the start set holds every rule's start, so state 0 serves all modes.
bool subset_construction(const TOKEN_RULES& rules, SCANNER_DFA* dfa, std::string* error) {
  const NFA& nfa = rules.nfa;
  STATE_SET start = nfa.starts;
  std::sort(start.begin(), start.end());
  std::map<STATE_SET, int> ids;
  std::vector<STATE_SET> sets;
  ids[closure(nfa, start)] = 0;
  sets.push_back(closure(nfa, start));
  for (size_t i = 0; i < sets.size(); ++i) {
    std::vector<int> row(dfa->class_count, -1);
    for (int cls = 0; cls < dfa->class_count; ++cls) {
      int sample = static_cast<int>(std::find(dfa->byte_class.begin(), dfa->byte_class.end(), cls) -
                                    dfa->byte_class.begin());
      std::set<int> moved;
      for (int s : sets[i])
        if (nfa.states[s].target >= 0 && nfa.states[s].on.test(sample))
          moved.insert(nfa.states[s].target);
      if (moved.empty()) continue;
      STATE_SET next = closure(nfa, STATE_SET(moved.begin(), moved.end()));
      auto [it, added] = ids.emplace(next, static_cast<int>(sets.size()));
      if (added) sets.push_back(next);
      row[cls] = it->second;
    }
    dfa->transition.push_back(row);
  }
  dfa->accept.assign(rules.mode_count, std::vector<int>(sets.size(), -1));
  for (int mode = 0; mode < rules.mode_count; ++mode)
    for (size_t i = 0; i < sets.size(); ++i) {
      dfa->accept[mode][i] = accepted_kind(rules, sets[i], mode, error);
      if (!error->empty()) return false;
    }
  return true;
}

// Moore refinement: states start grouped by what they accept in every mode and are split
// until states of a group agree on the group of every successor.
std::vector<int> minimal_groups(const SCANNER_DFA& dfa) {
  int n = dfa.state_count();
  std::vector<int> group(n);
  int group_count = 0;
  for (;;) {
    std::map<std::vector<int>, int> ids;
    std::vector<int> next(n);
    for (int s = 0; s < n; ++s) {
      std::vector<int> signature;
      if (group_count == 0) {
        for (const auto& column : dfa.accept) signature.push_back(column[s]);
      } else {
        signature.push_back(group[s]);
        for (int t : dfa.transition[s]) signature.push_back(t < 0 ? -1 : group[t]);
      }
      next[s] = ids.emplace(signature, static_cast<int>(ids.size())).first->second;
    }
    bool stable = group_count == static_cast<int>(ids.size());
    group = next;
    group_count = static_cast<int>(ids.size());
    if (stable) return group;
  }
}

// Rebuilds the DFA over the groups, numbered breadth first from the start so that the
// output does not depend on map order and the start stays 0.
void merge_groups(SCANNER_DFA* dfa, const std::vector<int>& group) {
  std::map<int, int> number;  // group -> new state
  std::vector<int> representative;
  std::deque<int> queue{0};
  number[group[0]] = 0;
  representative.push_back(0);
  while (!queue.empty()) {
    int s = queue.front();
    queue.pop_front();
    for (int t : dfa->transition[s]) {
      if (t < 0 || number.count(group[t])) continue;
      number[group[t]] = static_cast<int>(representative.size());
      representative.push_back(t);
      queue.push_back(t);
    }
  }
  SCANNER_DFA merged;
  for (int old : representative) {
    std::vector<int> row;
    for (int t : dfa->transition[old]) row.push_back(t < 0 ? -1 : number[group[t]]);
    merged.transition.push_back(row);
  }
  for (const auto& column : dfa->accept) {
    std::vector<int> c;
    for (int old : representative) c.push_back(column[old]);
    merged.accept.push_back(c);
  }
  dfa->transition = merged.transition;
  dfa->accept = merged.accept;
}

// live[mode][s]: some state that accepts in `mode` is reachable from s (s included).
void compute_live(SCANNER_DFA* dfa) {
  int n = dfa->state_count();
  std::vector<std::vector<int>> predecessors(n);
  for (int s = 0; s < n; ++s)
    for (int t : dfa->transition[s])
      if (t >= 0) predecessors[t].push_back(s);
  dfa->live.clear();
  for (const auto& accept : dfa->accept) {
    std::vector<int> live(n, 0);
    std::vector<int> work;
    for (int s = 0; s < n; ++s)
      if (accept[s] >= 0) {
        live[s] = 1;
        work.push_back(s);
      }
    while (!work.empty()) {
      int s = work.back();
      work.pop_back();
      for (int p : predecessors[s])
        if (!live[p]) {
          live[p] = 1;
          work.push_back(p);
        }
    }
    dfa->live.push_back(live);
  }
}

}  // namespace

bool build_dfa(const TOKEN_RULES& rules, SCANNER_DFA* dfa, std::string* error) {
  error->clear();
  compute_classes(rules.nfa, dfa);
  if (!subset_construction(rules, dfa, error)) return false;
  merge_groups(dfa, minimal_groups(*dfa));
  compute_live(dfa);
  return true;
}
