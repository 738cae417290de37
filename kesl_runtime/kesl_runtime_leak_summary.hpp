// kesl_runtime_leak_summary.hpp - the summary of leaked blocks written to
// standard error beside the leak report.
//
// Included by runtime sources inside their pack(push)/pack(pop) bracket,
// after kesl_runtime.hpp.
#ifndef KESL_RUNTIME_LEAK_SUMMARY_HPP
#define KESL_RUNTIME_LEAK_SUMMARY_HPP

#include <vector>

#include "kesl_runtime.hpp"

namespace kesl {

// What a subscription node holds: its subscriber's block and the next node.
struct SUBSCRIPTION_LINKS {
  const void* target;
  const void* next;
};

// Subscription nodes are the only tracked blocks without the two header
// words; these tell them apart and read them (defined beside the node).
bool is_subscription_node(const STAT_INFO& record);
SUBSCRIPTION_LINKS subscription_links(const void* node);
// The holds on a node, shown as its count in the leak report.
__kesl_int subscription_holds(const void* node);

// Counts the leaked blocks by type and names the reference cycles among
// them. `records` are the leaked blocks in ascending address order.
void report_leak_summary(const std::vector<STAT_INFO>& records);

}  // namespace kesl

#endif  // KESL_RUNTIME_LEAK_SUMMARY_HPP
