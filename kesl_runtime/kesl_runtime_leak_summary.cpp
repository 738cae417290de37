// kesl_runtime_leak_summary.cpp - leaked blocks counted by type, and the
// reference cycles that keep them alive, on standard error.
//
// The references between leaked blocks are found in their memory. A block
// written by generated code holds another block through a reference pair:
// the block's address followed by its payload's address (two header words
// further for objects, events and strings, three for arrays). Structures are
// packed, so a pair may start at any byte. An out list is one word holding
// the address of its first subscription node; a node holds its subscriber's
// pair and the next node. Only addresses of leaked blocks count: every block
// still recorded at the end is leaked, so a reference to any other address
// is not a reference to a block.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#pragma pack(push)
#include "kesl_runtime_backtrace.hpp"
#include "kesl_runtime_leak_summary.hpp"
#pragma pack(pop)

namespace kesl {
namespace {

constexpr uint32_t kObjectPayloadOffset = 8;
constexpr uint32_t kArrayPayloadOffset = 12;
constexpr size_t kMaxCyclesShown = 10;

struct LEAKED {
  const STAT_INFO* record;
  bool is_node;
  std::vector<size_t> references;  // indices of leaked blocks it holds
};

class LEAK_GRAPH {
 public:
  explicit LEAK_GRAPH(const std::vector<STAT_INFO>& records) {
    blocks_.reserve(records.size());
    for (const STAT_INFO& record : records)
      blocks_.push_back(LEAKED{&record, is_subscription_node(record), {}});
    for (size_t i = 0; i < blocks_.size(); ++i) find_references(i);
  }

  size_t size() const { return blocks_.size(); }
  const LEAKED& at(size_t i) const { return blocks_[i]; }

  std::string name_of(size_t i) const {
    const LEAKED& block = blocks_[i];
    if (block.is_node) return "subscription node";
    auto* record = reinterpret_cast<void**>(
        static_cast<const __kesl_int*>(block.record->block)[kTypeInfoWord]);
    if (record != nullptr && record[0] != nullptr) return static_cast<const char*>(record[0]);
    return "block of " + std::to_string(block.record->size) + " bytes";
  }

 private:
  // The index of the leaked block starting at `address`, or npos.
  size_t find(uint32_t address) const {
    auto at = std::lower_bound(blocks_.begin(), blocks_.end(), address,
                               [](const LEAKED& block, uint32_t key) {
                                 return reinterpret_cast<uintptr_t>(block.record->block) < key;
                               });
    if (at == blocks_.end() || reinterpret_cast<uintptr_t>(at->record->block) != address)
      return npos;
    return static_cast<size_t>(at - blocks_.begin());
  }

  static uint32_t word_at(const unsigned char* bytes) {
    uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
  }

  void add_reference(size_t from, size_t to) {
    std::vector<size_t>& references = blocks_[from].references;
    if (to != npos && std::find(references.begin(), references.end(), to) == references.end())
      references.push_back(to);
  }

  void find_references(size_t i) {
    LEAKED& block = blocks_[i];
    if (block.is_node) {
      SUBSCRIPTION_LINKS links = subscription_links(block.record->block);
      add_reference(i, find(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(links.target))));
      add_reference(i, find(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(links.next))));
      return;
    }
    const auto* bytes = static_cast<const unsigned char*>(block.record->block);
    auto size = static_cast<uint32_t>(block.record->size);
    for (uint32_t offset = kObjectPayloadOffset; offset + 4 <= size; ++offset) {
      uint32_t word = word_at(bytes + offset);
      if (word % 8 != 0)  // blocks are at least 8-byte aligned
        continue;
      size_t target = find(word);
      if (target == npos) continue;
      if (blocks_[target].is_node) {
        add_reference(i, target);  // an out list's first node
        continue;
      }
      if (offset + 8 > size) continue;
      uint32_t payload = word_at(bytes + offset + 4);
      if (payload == word + kObjectPayloadOffset || payload == word + kArrayPayloadOffset)
        add_reference(i, target);
    }
  }

  static constexpr size_t npos = static_cast<size_t>(-1);
  std::vector<LEAKED> blocks_;
};

// Strongly connected components (Tarjan's, without recursion: a leaked
// chain may be long). Components of one block count only with a self-loop.
std::vector<std::vector<size_t>> cycles_of(const LEAK_GRAPH& graph) {
  const size_t none = static_cast<size_t>(-1);
  size_t n = graph.size();
  std::vector<size_t> index(n, none), low(n, 0), stack;
  std::vector<bool> on_stack(n, false);
  std::vector<std::vector<size_t>> components;
  size_t counter = 0;
  struct FRAME {
    size_t block;
    size_t next_edge;
  };
  for (size_t root = 0; root < n; ++root) {
    if (index[root] != none) continue;
    std::vector<FRAME> frames{{root, 0}};
    index[root] = low[root] = counter++;
    stack.push_back(root);
    on_stack[root] = true;
    while (!frames.empty()) {
      FRAME& frame = frames.back();
      const std::vector<size_t>& edges = graph.at(frame.block).references;
      if (frame.next_edge < edges.size()) {
        size_t to = edges[frame.next_edge++];
        if (index[to] == none) {
          index[to] = low[to] = counter++;
          stack.push_back(to);
          on_stack[to] = true;
          frames.push_back({to, 0});
        } else if (on_stack[to]) {
          low[frame.block] = std::min(low[frame.block], index[to]);
        }
        continue;
      }
      size_t done = frame.block;
      frames.pop_back();
      if (!frames.empty()) low[frames.back().block] = std::min(low[frames.back().block], low[done]);
      if (low[done] != index[done]) continue;
      std::vector<size_t> component;
      size_t member;
      do {
        member = stack.back();
        stack.pop_back();
        on_stack[member] = false;
        component.push_back(member);
      } while (member != done);
      const std::vector<size_t>& own = graph.at(done).references;
      if (component.size() > 1 || std::find(own.begin(), own.end(), done) != own.end())
        components.push_back(component);
    }
  }
  return components;
}

// One shortest cycle through `start` inside its component, as blocks.
std::vector<size_t> cycle_through(const LEAK_GRAPH& graph, const std::vector<size_t>& component,
                                  size_t start) {
  std::map<size_t, size_t> came_from;
  std::vector<size_t> queue{start};
  for (size_t head = 0; head < queue.size(); ++head) {
    size_t block = queue[head];
    for (size_t to : graph.at(block).references) {
      if (std::find(component.begin(), component.end(), to) == component.end()) continue;
      if (to == start) {
        std::vector<size_t> path{block};
        while (path.back() != start) path.push_back(came_from[path.back()]);
        std::reverse(path.begin(), path.end());
        return path;
      }
      if (came_from.emplace(to, block).second) queue.push_back(to);
    }
  }
  return {start};
}

// The cycle by type names; a run of subscription nodes reads as one out list.
// The text starts at the smallest rotation, so that the same cycle reads the
// same wherever its blocks were allocated.
std::string cycle_text(const LEAK_GRAPH& graph, const std::vector<size_t>& cycle) {
  size_t first = 0;
  while (first < cycle.size() && graph.at(cycle[first]).is_node) ++first;
  if (first == cycle.size()) return "subscription nodes";
  std::vector<std::string> names;
  for (size_t k = 0; k < cycle.size(); ++k) {
    size_t block = cycle[(first + k) % cycle.size()];
    if (!graph.at(block).is_node)
      names.push_back(graph.name_of(block));
    else if (names.back() != "out list")
      names.push_back("out list");
  }
  std::vector<std::string> best;
  for (size_t r = 0; r < names.size(); ++r) {
    if (names[r] == "out list") continue;
    std::vector<std::string> rotated(names.begin() + static_cast<long>(r), names.end());
    rotated.insert(rotated.end(), names.begin(), names.begin() + static_cast<long>(r));
    if (best.empty() || rotated < best) best = rotated;
  }
  std::string text;
  for (const std::string& name : best) text += name + " -> ";
  return text + best.front();
}

// The kesl places of the `+=` that made the leaked subscription nodes, from
// the subscribing calls' addresses read in the debug information.
void report_subscription_places(const LEAK_GRAPH& graph) {
  std::map<const void*, size_t> by_call;
  for (size_t i = 0; i < graph.size(); ++i)
    if (graph.at(i).is_node) ++by_call[graph.at(i).record->caller];
  if (by_call.empty()) return;
  std::map<std::string, size_t> by_place;
  for (const auto& [caller, count] : by_call) {
    std::string place = caller == nullptr ? "" : place_of_call(caller);
    by_place[place.empty() ? "an unknown place" : place] += count;
  }
  std::fprintf(stderr, "kesl: leaked subscription nodes by the += that made them:");
  size_t k = 0;
  for (const auto& [place, count] : by_place)
    std::fprintf(stderr, "%s %s %zu", k++ == 0 ? "" : ",", place.c_str(), count);
  std::fprintf(stderr, "\n");
}

}  // namespace

void report_leak_summary(const std::vector<STAT_INFO>& records) {
  LEAK_GRAPH graph(records);
  std::map<std::string, size_t> by_type;
  for (size_t i = 0; i < graph.size(); ++i) ++by_type[graph.name_of(i)];
  std::vector<std::pair<std::string, size_t>> counts(by_type.begin(), by_type.end());
  std::stable_sort(counts.begin(), counts.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::fprintf(stderr, "kesl: %zu leaked block%s by type:", graph.size(),
               graph.size() == 1 ? "" : "s");
  for (size_t k = 0; k < counts.size(); ++k)
    std::fprintf(stderr, "%s %s %zu", k == 0 ? "" : ",", counts[k].first.c_str(), counts[k].second);
  std::fprintf(stderr, "\n");
  report_subscription_places(graph);

  std::map<std::string, size_t> cycles;
  for (const std::vector<size_t>& component : cycles_of(graph)) {
    size_t start = *std::min_element(component.begin(), component.end());
    for (size_t member : component) {
      if (!graph.at(member).is_node) {
        start = member;
        break;
      }
    }
    ++cycles[cycle_text(graph, cycle_through(graph, component, start))];
  }
  size_t shown = 0;
  for (const auto& [text, count] : cycles) {
    if (shown++ == kMaxCyclesShown) {
      std::fprintf(stderr, "kesl: and %zu more kinds of reference cycle\n",
                   cycles.size() - kMaxCyclesShown);
      break;
    }
    std::fprintf(stderr, "kesl: reference cycle: %s", text.c_str());
    if (count > 1) std::fprintf(stderr, " (%zu times)", count);
    std::fprintf(stderr, "\n");
  }
  if (!cycles.empty())
    std::fprintf(
        stderr,
        "kesl: hint: a reference cycle keeps all its members alive; set one of its references to "
        "null or unsubscribe before the last outside reference goes\n");
}

}  // namespace kesl
