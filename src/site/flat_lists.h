#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace codeglow::site {

/// One list of values for each of a number of items, all in one allocation: what the run
/// keeps per source of the tree, where a vector per source would cost an allocation each.
template <typename T>
struct FlatLists {
    std::vector<std::uint32_t> starts{0};  ///< item i's values are [starts[i], starts[i + 1])
    std::vector<T> values{};

    std::size_t size() const { return starts.size() - 1; }
    std::span<const T> operator[](std::size_t i) const {
        return {values.data() + starts[i], values.data() + starts[i + 1]};
    }
};

/// The lists as flat lists, in their order.
template <typename T>
FlatLists<T> Flatten(const std::vector<std::vector<T>>& lists) {
    FlatLists<T> flat;
    flat.starts.reserve(lists.size() + 1);
    std::size_t total = 0;
    for (const std::vector<T>& list : lists) {
        total += list.size();
    }
    flat.values.reserve(total);
    for (const std::vector<T>& list : lists) {
        flat.values.insert(flat.values.end(), list.begin(), list.end());
        flat.starts.push_back(static_cast<std::uint32_t>(flat.values.size()));
    }
    return flat;
}

}  // namespace codeglow::site
