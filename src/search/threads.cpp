// The helper threads of a search on several threads. Each searches the
// root of the main thread's search from its own copy of the position, with
// its own history, counters and lines; they share only the transposition
// table. The helpers are made when the thread count is set and sleep on a
// condition variable between searches.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

#include "eval/eval.h"
#include "search/search.h"
#include "search/threads.h"

thread_local constinit bool helperThread = false;
thread_local constinit int32_t searchThreadIndex = 0;

namespace {

struct Helper {
    std::thread thread;
    int32_t index = 0;  // 1 for the first helper; the main thread is 0
    bool quit = false;  // under the pool's mutex
    // The search count when the helper was made: it takes part in the
    // searches started after it, however late its thread gets going.
    uint64_t firstJob = 0;
    // The helper's own history table, known once it has started.
    int32_t* history = nullptr;
    // Written by the helper while it searches, read once it is idle.
    ThreadSearchResult result{};
    PvLine line{};
};

// The root of a search as the helpers copy it: written by the main thread
// before it wakes them, and read by each helper on its own, without a lock,
// while the main thread searches. It is written again only once every
// helper is idle, so no helper is ever left reading a changing root.
struct RootImage {
    int32_t side = 0;
    int32_t lastDepth = 0;
    Square board[128];
    int32_t pieceList[3][16];
    int32_t pawnFileCount[3][8];
    PositionState state;
    PositionState plyHistory[PLY_HISTORY_SIZE];
};

struct Pool {
    std::mutex mutex;
    std::condition_variable wake;  // the helpers wait here for a search or the end
    std::condition_variable done;  // the main thread waits here for idleness
    uint64_t job = 0;              // counts the searches started
    int32_t busy = 0;              // helpers not yet done with the search
    RootImage root;
    Helper helpers[MAX_SEARCH_THREADS - 1];
};

// Made at the first count above one and never freed: the helpers may still
// sleep on it while the program exits, which then waits for none of them.
Pool* pool = nullptr;
// Helpers made (main thread only; constant while a search runs).
int32_t helperCount = 0;
// The running search has woken the helpers (main thread only).
bool searching = false;
// The last search woke the helpers: their node counts are part of it.
bool helpersCounted = false;

std::atomic<bool> stopAll{false};         // cut the helpers once their first pass is done
std::atomic<bool> stopAtOnce{false};      // cut them at once: the search is abandoned
std::atomic<bool> helperFinished{false};  // a helper searched to the last depth or found a mate
// Each thread's searchNodes, published at its polls (the main thread's at
// 0), and a helper's at the end of its search.
std::atomic<uint64_t> publishedCounts[MAX_SEARCH_THREADS];
std::atomic<uint64_t> jobNodeLimit{0};    // the search's node limit, 0 for none
std::atomic<int32_t> mainDepth{0};        // the main thread's iteration
// The clock reading at which the search must end (its hard limit), 0 for
// none: a helper past it stops by itself, so that on more threads than
// cores the main thread need not wait a turn of every helper to be heard.
std::atomic<int64_t> deadlineMs{0};

// The helper the running thread is, by its place in the pool.
thread_local constinit int32_t ownIndex = 0;

uint64_t publishedNodes() {
    uint64_t total = 0;
    for (int32_t i = 0; i <= helperCount; ++i) total += publishedCounts[i].load(std::memory_order_relaxed);
    return total;
}

// The main thread's root into the image (main thread, helpers idle).
void publishRoot(int32_t side) {
    RootImage& r = pool->root;
    r.side = side;
    r.lastDepth = maxDepth;
    std::memcpy(r.board, board, sizeof board);
    std::memcpy(r.pieceList, pieceList, sizeof pieceList);
    std::memcpy(r.pawnFileCount, pawnFileCount, sizeof pawnFileCount);
    r.state = state;
    // Repetitions are looked for back to the last irreversible move.
    const int32_t oldest = std::clamp(state.lastIrreversiblePly, 0, state.ply);
    std::memcpy(&r.plyHistory[oldest], &plyHistory[oldest], sizeof(PositionState) * (state.ply - oldest + 1));
}

// The image into the helper's own position.
void copyRoot() {
    const RootImage& r = pool->root;
    std::memcpy(board, r.board, sizeof board);
    std::memcpy(pieceList, r.pieceList, sizeof pieceList);
    std::memcpy(pawnFileCount, r.pawnFileCount, sizeof pawnFileCount);
    state = r.state;
    const int32_t oldest = std::clamp(state.lastIrreversiblePly, 0, state.ply);
    std::memcpy(&plyHistory[oldest], &r.plyHistory[oldest], sizeof(PositionState) * (state.ply - oldest + 1));
}

// Sets the clock reading past which the search must end (main thread).
void publishDeadline() {
    const bool limited = searchLimits.milliseconds && searchLimits.hardMs >= 0;
    deadlineMs.store(limited ? searchLimits.startMs + searchLimits.hardMs : 0, std::memory_order_relaxed);
}

// One helper's part of a search, from its copy of the root. A helper that
// wakes after the search has ended still finishes its first pass, at depth
// 1, which costs next to nothing.
void searchJob(Helper* h) {
    copyRoot();
    const int32_t side = pool->root.side;
    // Old successes fade, as the main thread's do before each search.
    for (int32_t& counter : historyTable) counter = static_cast<int32_t>(static_cast<uint32_t>(counter) >> 4);
    MoveList list;
    listRootMoves(side, list);
    // Every second helper runs one ply ahead of the main thread, so the
    // threads do not all search the same tree.
    const int32_t lastDepth = pool->root.lastDepth;
    const int32_t firstDepth = std::max(1, std::min(1 + h->index % 2, lastDepth));
    searchNodes = 0;
    nodeCount = hitCount = addCount = 0;
    searchAborted = false;
    rootPassesDone = 0;
    markSearchRoot();
    searchAsHelper(side, list, firstDepth, lastDepth, h->result, h->line);
    publishedCounts[h->index].store(searchNodes, std::memory_order_relaxed);
    if (!searchAborted) helperFinished.store(true, std::memory_order_relaxed);
}

void helperLoop(Helper* h) {
    helperThread = true;
    ownIndex = h->index;
    searchThreadIndex = h->index;
    // Each helper draws its own evaluation noise.
    seedRandom(0x9e3779b9u * static_cast<uint32_t>(h->index));
    std::unique_lock<std::mutex> lock(pool->mutex);
    h->history = historyTable;
    pool->done.notify_all();
    uint64_t seen = h->firstJob;
    for (;;) {
        pool->wake.wait(lock, [&] { return h->quit || pool->job != seen; });
        if (h->quit) return;
        seen = pool->job;
        lock.unlock();
        searchJob(h);
        lock.lock();
        if (--pool->busy == 0) pool->done.notify_all();
    }
}

// Ends helpers [from, to), which are idle, and waits for each.
void endHelpers(int32_t from, int32_t to) {
    {
        std::lock_guard<std::mutex> lock(pool->mutex);
        for (int32_t i = from; i < to; ++i) pool->helpers[i].quit = true;
    }
    pool->wake.notify_all();
    for (int32_t i = from; i < to; ++i) {
        Helper& h = pool->helpers[i];
        h.thread.join();
        h.history = nullptr;
        h.quit = false;
    }
}

}  // namespace

bool setThreadCount(int32_t count) {
    if (count < 1 || count > MAX_SEARCH_THREADS || searching) return false;
    const int32_t wanted = count - 1;
    if (wanted == helperCount) return true;
    if (wanted < helperCount) {
        endHelpers(wanted, helperCount);
        helperCount = wanted;
        shareTransTable(count > 1);
        return true;
    }
    if (pool == nullptr) {
        pool = new (std::nothrow) Pool;
        if (pool == nullptr) return false;
    }
    int32_t made = helperCount;
    try {
        for (; made < wanted; ++made) {
            Helper& h = pool->helpers[made];
            h.index = made + 1;
            h.firstJob = pool->job;
            h.thread = std::thread(helperLoop, &h);
        }
    } catch (const std::exception&) {
        endHelpers(helperCount, made);
        return false;
    }
    // Each new helper has its history table before the count is in use, so
    // a new game clears it too.
    {
        std::unique_lock<std::mutex> lock(pool->mutex);
        pool->done.wait(lock, [&] {
            for (int32_t i = helperCount; i < wanted; ++i)
                if (pool->helpers[i].history == nullptr) return false;
            return true;
        });
    }
    helperCount = wanted;
    shareTransTable(count > 1);
    return true;
}

int32_t threadCount() { return helperCount + 1; }

uint64_t searchNodesTotal() {
    if (!helpersCounted) return searchNodes;
    uint64_t total = searchNodes;
    for (int32_t i = 1; i <= helperCount; ++i) total += publishedCounts[i].load(std::memory_order_relaxed);
    return total;
}

void clearForNewGame() {
    clearTransTable();
    std::memset(historyTable, 0, sizeof historyTable);
    if (pool == nullptr) return;
    std::lock_guard<std::mutex> lock(pool->mutex);
    for (int32_t i = 0; i < helperCount; ++i) {
        if (pool->helpers[i].history != nullptr) std::memset(pool->helpers[i].history, 0, sizeof historyTable);
    }
}

ThreadSearchResult threadSearchResult(int32_t index) {
    if (index <= 0 || index > helperCount) return mainThreadSearchResult();
    return pool->helpers[index - 1].result;
}

const int32_t* threadHistoryTable(int32_t index) {
    if (index <= 0 || index > helperCount) return historyTable;
    std::lock_guard<std::mutex> lock(pool->mutex);
    return pool->helpers[index - 1].history;
}

bool helpersSearching() { return searching; }

void startHelpers(int32_t side, bool wake) {
    helpersCounted = false;
    if (helperCount == 0 || !wake) return;
    // The helpers fill slots the log of filled slots does not see.
    forgetFilledSlots();
    stopAll.store(false, std::memory_order_relaxed);
    stopAtOnce.store(false, std::memory_order_relaxed);
    helperFinished.store(false, std::memory_order_relaxed);
    jobNodeLimit.store(searchLimits.nodeLimit, std::memory_order_relaxed);
    mainDepth.store(0, std::memory_order_relaxed);
    publishDeadline();
    for (int32_t i = 0; i <= helperCount; ++i) publishedCounts[i].store(0, std::memory_order_relaxed);
    // The helpers copy the root on their own: the main thread searches at
    // once, however many there are and however late they get a core.
    publishRoot(side);
    {
        std::lock_guard<std::mutex> lock(pool->mutex);
        pool->busy = helperCount;
        ++pool->job;
    }
    pool->wake.notify_all();
    searching = true;
    helpersCounted = true;
}

void signalHelpers(bool discard) {
    if (discard) stopAtOnce.store(true, std::memory_order_relaxed);
    stopAll.store(true, std::memory_order_relaxed);
}

void stopHelpers(bool discard) {
    if (!searching) return;
    signalHelpers(discard);
    std::unique_lock<std::mutex> lock(pool->mutex);
    pool->done.wait(lock, [] { return pool->busy == 0; });
    searching = false;
}

void pollWithHelpers() {
    publishedCounts[0].store(searchNodes, std::memory_order_relaxed);
    // A ponder hit takes up a clock in the middle of the search.
    publishDeadline();
    const uint64_t limit = searchLimits.nodeLimit;
    jobNodeLimit.store(limit, std::memory_order_relaxed);
    if (limit > 0 && searchNodesTotal() >= limit && stopRequest == STOP_NONE) stopRequest = STOP_AND_PLAY;
    // A helper that searched to the last depth has finished the search.
    if (helperFinished.load(std::memory_order_relaxed) && rootPassesDone > 0) searchAborted = true;
}

bool deeperHelperResult(int32_t depth, ThreadSearchResult& result, PvLine& line) {
    const Helper* deepest = nullptr;
    for (int32_t i = 0; i < helperCount; ++i) {
        const Helper& h = pool->helpers[i];
        if (h.result.completedDepth > (deepest ? deepest->result.completedDepth : depth)) deepest = &h;
    }
    if (deepest == nullptr) return false;
    result = deepest->result;
    line = deepest->line;
    return true;
}

void publishMainDepth(int32_t depth) {
    if (searching) mainDepth.store(depth, std::memory_order_relaxed);
}

int32_t helperIterationDepth(int32_t next) {
    return std::max(next, mainDepth.load(std::memory_order_relaxed) + searchThreadIndex % 2);
}

void pollAsHelper() {
    publishedCounts[ownIndex].store(searchNodes, std::memory_order_relaxed);
    const uint64_t limit = jobNodeLimit.load(std::memory_order_relaxed);
    if (limit > 0 && !stopAll.load(std::memory_order_relaxed) && publishedNodes() >= limit)
        stopAll.store(true, std::memory_order_relaxed);
    // Like the main thread, a helper finishes its first pass unless the
    // search is abandoned.
    if (!stopAll.load(std::memory_order_relaxed)) {
        const int64_t deadline = deadlineMs.load(std::memory_order_relaxed);
        if (deadline > 0 && clockMs() >= deadline) stopAll.store(true, std::memory_order_relaxed);
    }
    if (stopAtOnce.load(std::memory_order_relaxed) || (stopAll.load(std::memory_order_relaxed) && rootPassesDone > 0))
        searchAborted = true;
}
