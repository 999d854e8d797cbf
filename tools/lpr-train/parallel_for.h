#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kestrune::train {

// Runs body(state, i) for every i in [0, count) on `threads` workers that take indexes in
// turn. Each worker builds its own State first (engine scratch, rankings, partial totals),
// so nothing but the caller's per-index outputs is shared between threads; after its last
// index, each worker hands its State to merge, one worker at a time.
template <typename State, typename Body, typename Merge>
void parallelForWith(size_t count, int threads, Body &&body, Merge &&merge) {
    std::atomic<size_t> next{0};
    std::mutex mergeLock;
    std::vector<std::thread> pool;
    for (int t = 0; t < std::max(1, threads); ++t)
        pool.emplace_back([&] {
            State state;
            for (size_t i = next++; i < count; i = next++)
                body(state, i);
            std::lock_guard<std::mutex> lock(mergeLock);
            merge(state);
        });
    for (std::thread &t : pool)
        t.join();
}

template <typename State, typename Body>
void parallelForWith(size_t count, int threads, Body &&body) {
    parallelForWith<State>(count, threads, std::forward<Body>(body), [](State &) {});
}

struct NoWorkerState {};

// body(i) for every i in [0, count), on `threads` workers.
template <typename Body> void parallelFor(size_t count, int threads, Body &&body) {
    parallelForWith<NoWorkerState>(count, threads, [&](NoWorkerState &, size_t i) { body(i); });
}

} // namespace kestrune::train
