// The full search's root: iterative deepening with aspiration windows,
// several lines, the clock's rules, the thinking lines and helper threads,
// filling in what rootSearch promises its callers.
#include <algorithm>
#include <ctime>

#include "movegen/movegen.h"
#include "search/fullsearch.h"
#include "search/fullworker.h"
#include "search/threads.h"

namespace {

constexpr int32_t ASPIRATION_DEPTH = 5;
constexpr int32_t ASPIRATION_WINDOW = 25;
constexpr int32_t DEPTH_LIMIT = 64;
#ifndef LARKSPUR_FULL_START_SHARE
#define LARKSPUR_FULL_START_SHARE 0.9
#endif
constexpr double FULL_START_SHARE = LARKSPUR_FULL_START_SHARE;

// Each searching thread's own worker. (Made with the thread: the helpers are
// made when the thread count is set, never during a search.)
thread_local constinit FullWorker worker{};

// The root moves and the lines of one thread's search.
struct FullRoot {
    int32_t side;
    FullRootMove moves[MOVE_LIST_CAPACITY];
    int32_t count;
    int32_t lines;       // lines scored exactly (1 unless several are asked for)
    int32_t shownLines;  // lines reported
    PvLine lineOf[MAX_ROOT_LINES];
    int32_t scoreOf[MAX_ROOT_LINES];
    // The deepest iteration finished over every root move, and its line.
    ThreadSearchResult finished;
    PvLine finishedLine;
    int32_t depth;      // the iteration running or last run
    int32_t searched;   // its root moves searched
    int32_t elapsed;    // what the soft rule last measured
    time_t startSeconds;
};
thread_local constinit FullRoot mainRoot{};

// The worker's line as the protocols read it: the root move at moves[count].
void copyLine(const Move* line, int32_t length, PvLine& out) {
    out.count = std::min(length, MAX_SEARCH_PLY + 3);
    for (int32_t i = 0; i < out.count; ++i) out.moves[out.count - i] = line[i];
}

void listMoves(FullRoot& root, const MoveList& list) {
    root.count = list.last + 1;
    for (int32_t i = 0; i < root.count; ++i) root.moves[i] = {list.moves[i], -FULL_INFINITY, -FULL_INFINITY};
}

// Seconds at the console, milliseconds on the clock: what the soft rule reads.
int32_t softElapsed(const FullRoot& root) {
    if (!searchLimits.milliseconds) return static_cast<int32_t>(time(nullptr) - root.startSeconds);
    const int64_t ms = searchElapsedMs();
    return static_cast<int32_t>(std::min<int64_t>(ms, INT32_MAX));
}
int64_t softLimit() {
    if (!searchLimits.milliseconds) return timePerMove;
    return searchLimits.targetMs < 0 ? INT64_MAX : searchLimits.targetMs;
}

void report(const FullRoot& root, int32_t index, ScoreBound bound, bool cut) {
    if (helperThread || !showStats) return;
    searchOutput.iteration({root.depth, root.scoreOf[index], root.elapsed, searchElapsedMs(), &root.lineOf[index], bound,
                            index + 1, cut});
}

// Searches line `index` of the iteration at root.depth in an aspiration
// window around its last score; reports the bounds of failed windows.
// False when the search was cut.
bool searchLine(FullRoot& root, int32_t index) {
    const int32_t last = root.moves[index].lastScore;
    int32_t delta = ASPIRATION_WINDOW;
    // Several lines are searched in the full window, as in the written search.
    const bool narrow = root.lines == 1 && root.depth >= ASPIRATION_DEPTH && std::abs(last) < FULL_MATE_BOUND;
    int32_t alpha = narrow ? last - delta : -FULL_INFINITY;
    int32_t beta = narrow ? last + delta : FULL_INFINITY;
    for (;;) {
        const int32_t score = worker.searchRoot(root.moves, index, root.count, root.depth, alpha, beta);
        root.searched = worker.rootMovesSearched();
        if (worker.rootLineLength() > 0 && worker.rootLine()[0] == root.moves[index].move) {
            copyLine(worker.rootLine(), worker.rootLineLength(), root.lineOf[index]);
            root.scoreOf[index] = score;
        }
        if (searchAborted) return false;
        root.elapsed = softElapsed(root);
        if (score > alpha && score < beta) return true;
        if (score <= alpha) {
            report(root, index, SCORE_UPPER, false);
            beta = (alpha + beta) / 2;
            alpha = std::max(score - delta, -FULL_INFINITY);
        } else {
            report(root, index, SCORE_LOWER, false);
            beta = std::min(score + delta, FULL_INFINITY);
        }
        delta += delta;
    }
}

// One iteration over every line; false when it was cut.
bool searchIteration(FullRoot& root) {
    const int32_t lines = std::min(root.lines, root.count);
    for (int32_t i = 0; i < lines; ++i) {
        if (!searchLine(root, i)) return false;
    }
    for (int32_t i = 0; i < root.count; ++i) root.moves[i].lastScore = root.moves[i].score;
    return true;
}

// Whether another iteration fits the clock. Each depth of the full search
// takes about twice the one before, far less than a depth of the written
// search, so on a clock with room beyond its target an iteration is started
// until FULL_START_SHARE of the target is spent (the written search stops
// at half): the moves come nearer the target on average. A fixed time a move
// and the console's seconds rule are as in the written search.
bool deeperFullIterationFits(const FullRoot& root) {
    const bool roomBeyond = searchLimits.milliseconds && searchLimits.targetMs > 0 &&
                            (searchLimits.hardMs < 0 || searchLimits.hardMs > searchLimits.targetMs);
    if (!roomBeyond) return root.elapsed < softLimit() && deeperIterationFits(searchLimits, root.elapsed);
    return root.elapsed < static_cast<int64_t>(FULL_START_SHARE * static_cast<double>(searchLimits.targetMs));
}

// Whether the main thread goes on to root.depth + 1.
bool mainGoesDeeper(const FullRoot& root) {
    if (!searchActive || stopRequest != STOP_NONE) return false;
    if (searchLimits.milliseconds ? searchLimits.targetMs == 0 : timePerMove <= 0) return false;
    if (!deeperFullIterationFits(root)) return false;
    // A mate found with room to spare is not searched further.
    const int32_t score = root.scoreOf[0];
    return root.lines > 1 || std::abs(score) < FULL_MATE_BOUND || root.depth <= MATE_SCORE - std::abs(score) + 4;
}

void deepen(FullRoot& root, int32_t firstDepth, int32_t lastDepth) {
    root.finished = {0, 0, Move{}, 0, root.count};
    root.finishedLine.count = 0;
    root.searched = 0;
    root.elapsed = 0;
    if (root.count == 0) return;
    for (root.depth = firstDepth; root.depth <= std::min(lastDepth, DEPTH_LIMIT);) {
        if (!helperThread) publishMainDepth(root.depth);
        const bool whole = searchIteration(root);
        root.elapsed = softElapsed(root);
        if (!whole) {
            if (root.searched > 0 || root.depth == firstDepth) report(root, 0, SCORE_EXACT, true);
            break;
        }
        ++rootPassesDone;
        root.finished = {root.depth, root.scoreOf[0], root.moves[0].move, root.count, root.count};
        root.finishedLine = root.lineOf[0];
        for (int32_t i = 0; i < std::min({root.lines, root.count, root.shownLines}); ++i)
            report(root, i, SCORE_EXACT, false);
        if (helperThread) {
            if (root.depth + 1 > lastDepth) break;
            root.depth = std::min(helperIterationDepth(root.depth + 1), lastDepth);
            continue;
        }
        if (!mainGoesDeeper(root)) break;
        ++root.depth;
    }
}

}  // namespace

void fullSearchAsHelper(int32_t side, MoveList& list, int32_t firstDepth, int32_t lastDepth, ThreadSearchResult& result,
                        PvLine& line) {
    thread_local constinit FullRoot root{};
    root.side = side;
    root.lines = root.shownLines = 1;
    listMoves(root, list);
    worker.prepare(side);
    deepen(root, firstDepth, lastDepth);
    result = root.finished;
    line = root.finishedLine;
}

void fullRootSearch(int32_t side) {
    lastRootLine.count = 0;
    rootProgress = {0, 0, 0};
    stopRequest = STOP_NONE;
    searchAborted = false;
    rootPassesDone = 0;
    searchNodes = 0;
    markSearchRoot();
    FullRoot& root = mainRoot;
    root.side = side;
    root.startSeconds = time(nullptr);
    MoveList list;
    listRootMoves(side, list);
    listMoves(root, list);
    // The playing levels play the written search (fullSearchPlays).
    root.lines = std::min(multiPv, MAX_ROOT_LINES);
    root.shownLines = multiPv;
    fullTable.newSearch();
    worker.prepare(side);
    startHelpers(side, list.last >= 0);
    deepen(root, 1, maxDepth);

    Move bestMove = root.count > 0 ? root.moves[0].move : noMove;
    int32_t finalScore = root.count > 0 ? root.scoreOf[0] : 0;
    lastRootLine = root.count > 0 ? root.lineOf[0] : PvLine{};
    if (helpersSearching()) {
        stopHelpers(stopRequest == STOP_AND_DISCARD);
        ThreadSearchResult deeper;
        PvLine deeperLine;
        if (stopRequest != STOP_AND_DISCARD && root.lines == 1 &&
            deeperHelperResult(root.finished.completedDepth, deeper, deeperLine)) {
            bestMove = deeper.move;
            finalScore = deeper.score;
            lastRootLine = deeperLine;
            if (showStats)
                searchOutput.iteration({deeper.completedDepth, deeper.score, root.elapsed, searchElapsedMs(), &lastRootLine});
        }
    }
    if (showStats) searchOutput.exit(root.depth, root.searched);
    if (searchLimits.resign) applyResignationRule(finalScore);
    if (gameOver || root.count == 0) return;
    bestMove.score = finalScore;
    currentMove = bestMove;
}
