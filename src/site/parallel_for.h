#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace codeglow::site {

/// Runs work() on threads threads at once, this one among them, and waits for all.
template <typename Work>
void RunOnThreads(std::size_t threads, const Work& work) {
    std::vector<std::thread> pool;
    for (std::size_t i = 1; i < threads; ++i) {
        pool.emplace_back([&work] { work(); });
    }
    work();
    for (std::thread& thread : pool) {
        thread.join();
    }
}

/// Calls work(i) for every i below count, on up to jobs threads, each taking the next i
/// as it becomes free.
template <typename Work>
void ParallelFor(std::size_t count, unsigned jobs, const Work& work) {
    std::atomic<std::size_t> next{0};
    RunOnThreads(std::min<std::size_t>(std::max(jobs, 1u), std::max<std::size_t>(count, 1)), [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            work(i);
        }
    });
}

}  // namespace codeglow::site
