#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace codeglow::site {

/// Buffers that threads borrow and give back, so that what one thread grew the next one
/// reuses. It takes the place of thread_local buffers: the Windows runtime may free a
/// thread_local object's storage before its destructor runs at the thread's exit, and the
/// destructor then frees its buffers into a heap that is no longer theirs.
template <typename T>
struct ScratchPool {
    std::mutex lock;
    std::vector<std::unique_ptr<T>> spare;
};

/// A spare buffer of the pool's, or a new one when none is spare.
template <typename T>
std::unique_ptr<T> TakeSpare(ScratchPool<T>& pool) {
    {
        const std::lock_guard<std::mutex> hold(pool.lock);
        if (!pool.spare.empty()) {
            std::unique_ptr<T> item = std::move(pool.spare.back());
            pool.spare.pop_back();
            return item;
        }
    }
    return std::make_unique<T>();
}

template <typename T>
void KeepSpare(ScratchPool<T>& pool, std::unique_ptr<T> item) {
    const std::lock_guard<std::mutex> hold(pool.lock);
    pool.spare.push_back(std::move(item));
}

/// Frees the pool's spare buffers; those borrowed come back as usual.
template <typename T>
void FreeSpares(ScratchPool<T>& pool) {
    const std::lock_guard<std::mutex> hold(pool.lock);
    pool.spare.clear();
}

/// A buffer borrowed from a pool for one scope, given back when the scope ends.
template <typename T>
struct Borrowed {
    explicit Borrowed(ScratchPool<T>& from) : pool(from), item(TakeSpare(from)) {}
    ~Borrowed() { KeepSpare(pool, std::move(item)); }
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;

    T& operator*() const { return *item; }
    T* operator->() const { return item.get(); }

    ScratchPool<T>& pool;
    std::unique_ptr<T> item;
};

}  // namespace codeglow::site
