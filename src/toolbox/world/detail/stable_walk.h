#pragma once
// A walk over a list that its callees may change: each entry present when the walk
// begins and still present at its turn is visited once, in list order; entries added
// meanwhile are not. Entries carry increasing insertion numbers (`seqs`, parallel to
// the list), so the walk finds its place again after a change without a copy.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Norq::Game::detail {

// `seqs` and `version` are the live list's; `end` its next insertion number when the
// walk begins. f(index) is called with the entry's current index.
template <class F>
void StableWalk(const std::vector<uint64_t>& seqs, const uint32_t& version, uint64_t end, F&& f) {
    size_t i = 0;
    while (i < seqs.size() && seqs[i] < end) {
        const uint64_t seq = seqs[i];
        const uint32_t before = version;
        f(i);
        if (version == before) {
            ++i;
        } else {
            i = static_cast<size_t>(std::upper_bound(seqs.begin(), seqs.end(), seq) - seqs.begin());
        }
    }
}

}  // namespace Norq::Game::detail
