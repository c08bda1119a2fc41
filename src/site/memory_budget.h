#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace codeglow::site {

/// Memory that threads share out: each takes its share before it starts on a piece of work
/// and gives it back when done, waiting while the share is not free.
struct MemoryBudget {
    std::mutex lock{};
    std::condition_variable freed{};
    std::uint64_t left = 0;
};

/// Waits until share is free, then takes it. A share larger than the whole budget must be
/// cut to it by the caller, or it waits for ever.
inline void Take(MemoryBudget& budget, std::uint64_t share) {
    std::unique_lock<std::mutex> guard(budget.lock);
    budget.freed.wait(guard, [&] { return budget.left >= share; });
    budget.left -= share;
}

/// Takes share if it is free now; false, taking nothing, when it is not.
inline bool TryTake(MemoryBudget& budget, std::uint64_t share) {
    const std::lock_guard<std::mutex> guard(budget.lock);
    if (budget.left < share) {
        return false;
    }
    budget.left -= share;
    return true;
}

inline void GiveBack(MemoryBudget& budget, std::uint64_t share) {
    {
        std::lock_guard<std::mutex> guard(budget.lock);
        budget.left += share;
    }
    budget.freed.notify_all();
}

}  // namespace codeglow::site
