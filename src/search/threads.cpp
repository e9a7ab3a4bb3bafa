// The helper threads: their loop, the start and stop of their searches, and
// what they and the main thread tell each other while they search.
#include "search/threads.h"

#include <algorithm>
#include <exception>
#include <new>

// A helper keeps no clock, reads no input, prints nothing and chooses no
// move; it follows the main thread's depth and stops when told.
class HelperPool::HelperRole : public SearchRole {
public:
    HelperRole(HelperPool& pool, int32_t index) : pool_(pool), index_(index) {}

    // Publishes the helper's node count and cuts its search once the main
    // thread has stopped it. Like the main thread, a helper finishes its
    // first pass unless the search is abandoned.
    void poll(Worker& w) override {
        pool_.published_[index_].store(w.searchNodes, std::memory_order_relaxed);
        const uint64_t limit = pool_.nodeLimit_.load(std::memory_order_relaxed);
        if (limit > 0 && !pool_.stopAll_.load(std::memory_order_relaxed) && pool_.publishedNodes() >= limit)
            pool_.stopAll_.store(true, std::memory_order_relaxed);
        if (!pool_.stopAll_.load(std::memory_order_relaxed)) {
            const int64_t deadline = pool_.deadlineMs_.load(std::memory_order_relaxed);
            if (deadline > 0 && clockMs() >= deadline) pool_.stopAll_.store(true, std::memory_order_relaxed);
        }
        if (pool_.stopAtOnce_.load(std::memory_order_relaxed) ||
            (pool_.stopAll_.load(std::memory_order_relaxed) && w.rootPassesDone > 0))
            w.aborted = true;
    }
    // A helper's first pass is at depth 1 or 2, which costs next to nothing,
    // so that its rule of finishing the first pass holds up no stop; after
    // it the helper joins the main thread's depth, every second helper one
    // ply beyond it.
    int32_t iterationDepth(Worker& w, const Deepening& d) override {
        if (d.researched || w.rootPassesDone == 0) return d.iterationDepth;
        const int32_t joined = std::max(d.iterationDepth, pool_.mainDepth_.load(std::memory_order_relaxed) + index_ % 2);
        return std::min(joined, d.lastDepth);
    }
    void beforeRootMove(Worker&, const Deepening&) override {}
    void afterRootMove(Worker&, Deepening&) override {}
    void report(Worker&, const Deepening&, SearchWindow) override {}
    bool stopAsked(const Worker&) const override { return false; }
    bool clockEnds(const Worker&, const Deepening&, bool) const override { return false; }

private:
    HelperPool& pool_;
    int32_t index_;  // 1 for the first helper; the main thread is 0
};

HelperPool::HelperPool(TransTable& table, const EvalTables& evalTables)
    : table_(table), evalTables_(evalTables), helpers_(new Helper[MAX_SEARCH_THREADS - 1]) {
    for (std::atomic<uint64_t>& n : published_) n.store(0, std::memory_order_relaxed);
}

HelperPool::~HelperPool() { endHelpers(0, count_); }

uint64_t HelperPool::publishedNodes() const {
    uint64_t total = 0;
    for (int32_t i = 0; i <= count_; ++i) total += published_[i].load(std::memory_order_relaxed);
    return total;
}

uint64_t HelperPool::helperNodes() const {
    uint64_t total = 0;
    for (int32_t i = 1; i <= count_; ++i) total += published_[i].load(std::memory_order_relaxed);
    return total;
}

void HelperPool::searchJob(Helper& h) {
    Worker& w = *h.worker;
    // Old successes fade, as the main thread's do before each search.
    w.ageHistory();
    MoveList list;
    w.listRootMoves(side_, list, filter_);
    // Every second helper runs one ply ahead of the main thread, so the
    // threads do not all search the same tree.
    Deepening d{};
    d.side = side_;
    d.list = &list;
    d.firstDepth = std::max(1, std::min(1 + w.index % 2, lastDepth_));
    d.lastDepth = lastDepth_;
    d.lines = 1;
    d.shownLines = 1;
    w.fullLines = fullLines_;
    w.nodeCount = w.hitCount = w.addCount = 0;
    w.startSearch();
    HelperRole role(*this, w.index);
    w.setRole(&role, POLL_INTERVAL / 4);
    w.deepen(d);
    w.setRole(nullptr, POLL_INTERVAL / 4);
    published_[w.index].store(w.searchNodes, std::memory_order_relaxed);
    if (!w.aborted) helperFinished_.store(true, std::memory_order_relaxed);
}

void HelperPool::helperLoop(Helper* h) {
    std::unique_lock<std::mutex> lock(mutex_);
    uint64_t seen = h->firstJob;
    for (;;) {
        wake_.wait(lock, [&] { return h->quit || job_ != seen; });
        if (h->quit) return;
        seen = job_;
        // The root stays unchanged until the main thread has seen every
        // helper idle, so the copy needs no lock.
        lock.unlock();
        h->worker->pos.copyRootFrom(*root_);
        searchJob(*h);
        lock.lock();
        if (--busy_ == 0) done_.notify_all();
    }
}

void HelperPool::endHelpers(int32_t from, int32_t to) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int32_t i = from; i < to; ++i) helpers_[i].quit = true;
    }
    wake_.notify_all();
    for (int32_t i = from; i < to; ++i) {
        Helper& h = helpers_[i];
        h.thread.join();
        h.worker.reset();
        h.quit = false;
    }
}

bool HelperPool::setCount(int32_t count) {
    if (count < 0 || count > MAX_SEARCH_THREADS - 1 || searching_) return false;
    if (count == count_) return true;
    if (count < count_) {
        endHelpers(count, count_);
        count_ = count;
        return true;
    }
    int32_t made = count_;
    try {
        for (; made < count; ++made) {
            Helper& h = helpers_[made];
            h.worker = std::make_unique<Worker>(made + 1, table_, evalTables_);
            // Each helper draws its own evaluation noise.
            h.worker->eval.random = Random{0x9e3779b9u * static_cast<uint32_t>(made + 1)};
            h.firstJob = job_;
            h.thread = std::thread(&HelperPool::helperLoop, this, &h);
        }
    } catch (const std::exception&) {
        if (made < MAX_SEARCH_THREADS - 1) helpers_[made].worker.reset();
        endHelpers(count_, made);
        return false;
    }
    count_ = count;
    return true;
}

void HelperPool::clearHistories() {
    for (int32_t i = 0; i < count_; ++i) helpers_[i].worker->clearHistory();
}

void HelperPool::publishDeadline(const SearchLimits& limits) {
    const bool limited = limits.milliseconds && limits.hardMs >= 0;
    deadlineMs_.store(limited ? limits.startMs + limits.hardMs : 0, std::memory_order_relaxed);
}

void HelperPool::start(bool wake, const Position& root, Side side, const SearchLimits& limits,
                       const RootMoveFilter* filter) {
    counted_ = false;
    if (count_ == 0 || !wake) return;
    // The helpers fill slots the log of filled slots does not see.
    table_.forgetFilledSlots();
    stopAll_.store(false, std::memory_order_relaxed);
    stopAtOnce_.store(false, std::memory_order_relaxed);
    helperFinished_.store(false, std::memory_order_relaxed);
    nodeLimit_.store(limits.nodeLimit, std::memory_order_relaxed);
    mainDepth_.store(0, std::memory_order_relaxed);
    publishDeadline(limits);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int32_t i = 0; i <= count_; ++i) published_[i].store(0, std::memory_order_relaxed);
        root_ = &root;
        side_ = side;
        lastDepth_ = limits.depth;
        filter_ = filter;
        fullLines_ = limits.fullLines;
        busy_ = count_;
        ++job_;
    }
    wake_.notify_all();
    searching_ = true;
    counted_ = true;
}

void HelperPool::signal(bool discard) {
    if (discard) stopAtOnce_.store(true, std::memory_order_relaxed);
    stopAll_.store(true, std::memory_order_relaxed);
}

void HelperPool::stop(bool discard) {
    if (!searching_) return;
    signal(discard);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
    searching_ = false;
}

bool HelperPool::publishMain(uint64_t mainNodes, const SearchLimits& limits) {
    published_[0].store(mainNodes, std::memory_order_relaxed);
    nodeLimit_.store(limits.nodeLimit, std::memory_order_relaxed);
    publishDeadline(limits);
    return limits.nodeLimit > 0 && mainNodes + helperNodes() >= limits.nodeLimit;
}

void HelperPool::publishMainDepth(int32_t depth) {
    if (searching_) mainDepth_.store(depth, std::memory_order_relaxed);
}

bool HelperPool::deeperResult(int32_t depth, ThreadSearchResult& result, PvLine& line) const {
    const Worker* deepest = nullptr;
    for (int32_t i = 0; i < count_; ++i) {
        const Worker& w = *helpers_[i].worker;
        if (w.result.completedDepth > (deepest ? deepest->result.completedDepth : depth)) deepest = &w;
    }
    if (deepest == nullptr) return false;
    result = deepest->result;
    line = deepest->resultLine;
    return true;
}
