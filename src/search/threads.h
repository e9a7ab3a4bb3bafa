// The helper threads of an engine's searches on several threads. Each
// helper searches the root of the main thread's search from its own worker
// (its own copy of the position, history, counters and lines); they share
// only the transposition table. The helpers are made when the thread count
// is set and sleep on a condition variable between searches; a search
// wakes them without waiting for them, and they hear of its end through
// their polls.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "search/search.h"
#include "search/worker.h"

class HelperPool {
public:
    HelperPool(TransTable& table, const EvalTables& evalTables);
    // Ends every helper; none may be searching.
    ~HelperPool();
    HelperPool(const HelperPool&) = delete;
    HelperPool& operator=(const HelperPool&) = delete;

    // Makes or ends helpers until there are `count`; false, with the helpers
    // as they were, when a thread cannot be made.
    bool setCount(int32_t count);
    int32_t count() const { return count_; }
    // The worker of helper `i` (0 the first); read between searches only.
    Worker& worker(int32_t i) { return *helpers_[i].worker; }

    // When `wake`, wakes the helpers for the search of `side` from `root`
    // under `limits` (its depth, node limit, deadline and full lines), without
    // waiting for them: each copies the root itself, which stays unchanged
    // until stop(). Starts the counts of a search afresh either way.
    void start(bool wake, const Position& root, Side side, const SearchLimits& limits, const RootMoveFilter* filter);
    // True while a search runs with the helpers.
    bool searching() const { return searching_; }
    // Tells the helpers to stop, without waiting: at once when `discard`,
    // otherwise once their first pass over the root moves is done.
    void signal(bool discard);
    // Tells the helpers to stop as signal does and waits until all are idle.
    void stop(bool discard);
    // The main thread's part of the poll while helpers search: publishes
    // its node count, the node limit and the deadline (a ponder hit takes up
    // a clock midway); true when the nodes summed over the threads have
    // reached the limit.
    bool publishMain(uint64_t mainNodes, const SearchLimits& limits);
    // True once a helper has searched to the last depth or found a mate.
    bool helperFinished() const { return helperFinished_.load(std::memory_order_relaxed); }
    // Tells the helpers the depth of the main thread's iteration.
    void publishMainDepth(int32_t depth);
    // Nodes of the last search summed over the helpers, as published.
    uint64_t helperNodes() const;
    // True when the last search woke the helpers: their nodes are part of it.
    bool counted() const { return counted_; }
    // The deepest result of a helper once all are idle: false when no helper
    // finished an iteration deeper than `depth`.
    bool deeperResult(int32_t depth, ThreadSearchResult& result, PvLine& line) const;
    // Empties every helper's history.
    void clearHistories();

private:
    class HelperRole;
    struct Helper {
        std::thread thread;
        std::unique_ptr<Worker> worker;
        bool quit = false;  // under the mutex
        // The search count when the helper was made: it takes part in the
        // searches started after it, however late its thread gets going.
        uint64_t firstJob = 0;
    };
    void helperLoop(Helper* h);
    void searchJob(Helper& h);
    void endHelpers(int32_t from, int32_t to);
    void publishDeadline(const SearchLimits& limits);
    uint64_t publishedNodes() const;

    TransTable& table_;
    const EvalTables& evalTables_;
    std::unique_ptr<Helper[]> helpers_;
    int32_t count_ = 0;
    // The running search has woken the helpers (main thread only).
    bool searching_ = false;
    bool counted_ = false;

    std::mutex mutex_;
    std::condition_variable wake_;  // the helpers wait here for a search or the end
    std::condition_variable done_;  // the main thread waits here for idleness
    uint64_t job_ = 0;              // counts the searches started
    int32_t busy_ = 0;              // helpers still searching
    // The search of the job, read by the helpers under the mutex.
    const Position* root_ = nullptr;
    Side side_ = WHITE;
    int32_t lastDepth_ = 1;
    const RootMoveFilter* filter_ = nullptr;
    bool fullLines_ = false;

    std::atomic<bool> stopAll_{false};         // cut the helpers once their first pass is done
    std::atomic<bool> stopAtOnce_{false};      // cut them at once: the search is abandoned
    std::atomic<bool> helperFinished_{false};  // a helper searched to the last depth or found a mate
    // Each thread's node count, published at its polls (the main thread's
    // at 0), and a helper's at the end of its search.
    std::atomic<uint64_t> published_[MAX_SEARCH_THREADS];
    std::atomic<uint64_t> nodeLimit_{0};  // the search's node limit, 0 for none
    std::atomic<int32_t> mainDepth_{0};   // the main thread's iteration
    // The clock reading at which the search must end (its hard limit), 0 for
    // none: a helper past it stops by itself, so that on more threads than
    // cores the main thread need not wait a turn of every helper to be heard.
    std::atomic<int64_t> deadlineMs_{0};
};
