#include "search/node_memo.h"

namespace orin {

// Two entries to a cache line, none across two.
alignas(64) NodeMemoEntry node_memo[std::size_t{1} << kNodeMemoBits];

namespace detail {
bool node_memo_enabled = true;
}  // namespace detail

void enable_node_memo_for_test(bool enabled) { detail::node_memo_enabled = enabled; }

}  // namespace orin
