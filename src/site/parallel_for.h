#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace codeglow::site {

/// Calls work(i) for every i below count, on up to jobs threads (this one among them),
/// each taking the next i as it becomes free.
template <typename Work>
void ParallelFor(std::size_t count, unsigned jobs, Work work) {
    std::atomic<std::size_t> next{0};
    const auto run = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            work(i);
        }
    };
    const std::size_t threads =
        std::min<std::size_t>(std::max(jobs, 1u), std::max<std::size_t>(count, 1));
    std::vector<std::thread> pool;
    for (std::size_t i = 1; i < threads; ++i) {
        pool.emplace_back(run);
    }
    run();
    for (std::thread& thread : pool) {
        thread.join();
    }
}

}  // namespace codeglow::site
