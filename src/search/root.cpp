// The root search: iterative deepening with aspiration windows, the clock,
// the thinking and exit lines, and the resignation rule.
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "movegen/movegen.h"
#include "search/search.h"
#include "search/threads.h"

int32_t timePerMove = NO_TIME_LIMIT;
int32_t maxDepth = 4;
int32_t multiPv = 1;
int32_t showStats = 1;
int32_t searchActive;
int32_t gameOver;
Move currentMove;
int32_t resignCount;
SearchOutput searchOutput = {printThinkingLine, printExitLine};
RootMoveFilter rootMoveFilter;
PvLine lastRootLine;

namespace {

constexpr int32_t DEPTH_LIMIT = 32;
constexpr int32_t RESIGN_SCORE = -800;

// An upper end at -900 or below would leave no room under a losing score.
int32_t upperEnd(int32_t beta) { return beta <= -900 ? -890 : beta; }
// A lower end at the mate score would leave no room above it.
int32_t lowerEnd(int32_t alpha) { return alpha >= MATE_SCORE ? 9990 : alpha; }

// Only the root moves the filter names stay in the list, in their order.
void applyRootMoveFilter(MoveList& list) {
    if (rootMoveFilter.count == 0) return;
    int32_t kept = -1;
    for (int32_t i = 0; i <= list.last; ++i) {
        const Move& m = list.moves[i];
        for (int32_t j = 0; j < rootMoveFilter.count; ++j) {
            const Move& f = rootMoveFilter.moves[j];
            if (f.from == m.from && f.to == m.to && f.special == m.special) {
                list.moves[++kept] = m;
                break;
            }
        }
    }
    list.last = kept;
}

// The soft rule's measure: whole seconds of the calendar clock at the
// console, milliseconds on the monotonic clock otherwise.
struct SoftClock {
    time_t startSeconds;
    // Read afresh at every test: a ponder search takes up its clock midway.
    // On the clock, no target means no limit; the console's seconds rule
    // compares with timePerMove whatever it holds.
    static int64_t limit() {
        if (!searchLimits.milliseconds) return timePerMove;
        return searchLimits.targetMs < 0 ? INT64_MAX : searchLimits.targetMs;
    }
    int32_t elapsed() const {
        if (!searchLimits.milliseconds) return static_cast<int32_t>(time(nullptr) - startSeconds);
        const int64_t ms = searchElapsedMs();
        return static_cast<int32_t>(ms > INT32_MAX ? INT32_MAX : ms);
    }
};

}  // namespace

void printThinkingLine(const IterationReport& report) {
    printf("%d %d %d %d ", report.depth, report.score, report.elapsed, nodeCount);
    for (int32_t i = report.line->count; i >= 1; --i) {
        const Move& m = report.line->moves[i];
        printf("%c%d%c%d ", 'a' + m.from % 16, m.from / 16 + 1, 'a' + m.to % 16, m.to / 16 + 1);
    }
    printf("\n");
}

void printExitLine(int32_t depth, int32_t searched) { printf("Exit move = %d.%d\n", depth, searched); }

SearchWindow failLowWindow(int32_t best) { return {-MATE_SCORE, upperEnd(best + 2)}; }
SearchWindow failHighWindow(int32_t best) { return {lowerEnd(best - 2), MATE_SCORE}; }
SearchWindow nextDepthWindow(int32_t best) { return {lowerEnd(best - 50), upperEnd(best + 50)}; }
int32_t raisedRootAlpha(int32_t score, int32_t beta) { return score >= beta ? beta - 1 : score; }

void applyResignationRule(int32_t finalScore) {
    if (finalScore > RESIGN_SCORE) {
        resignCount = 0;
        return;
    }
    printf("LarkspurChess thinking about resigning\n");
    if (++resignCount == 3) {
        printf("LarkspurChess resigns\n");
        printf("resign\n");
        gameOver = 1;
    }
}

namespace {

// One thread's iterative deepening over the root moves in `list`, from
// `firstDepth`. The main thread keeps the clock, prints and reports; a
// helper only searches, until its last depth or until it is stopped.
struct Deepening {
    int32_t side;
    MoveList* list;
    int32_t firstDepth;
    int32_t lastDepth;  // a helper's; the main thread reads maxDepth
    // The current iteration's line, depth and best score, root moves searched.
    PvLine rootLine;
    int32_t iterationDepth;
    int32_t best;
    int32_t searched;
    int32_t elapsed;  // what the soft rule last measured (main thread)
    Move bestMove;
    bool haveBestMove;
    // The score the resignation rule judges: a pass cut before its first
    // root move finished leaves the last finished one's.
    int32_t finalScore;
    // The deepest pass finished over every root move.
    ThreadSearchResult finished;
    PvLine finishedLine;
};

void deepen(Deepening& d) {
    const bool mainThread = !helperThread;
    const int32_t side = d.side;
    MoveList& list = *d.list;
    const SoftClock clock{time(nullptr)};
    PvLine& rootLine = d.rootLine;
    rootLine.count = 0;
    PvLine childPv;
    // Step 3. Start from the first depth with a window open above
    int32_t& iterationDepth = d.iterationDepth;
    iterationDepth = d.firstDepth;
    SearchWindow window{-900, MATE_SCORE};
    int32_t lastScore = 30000;
    int32_t& best = d.best;
    best = -MATE_SCORE;
    Move& bestMove = d.bestMove;
    bestMove = Move{};
    d.haveBestMove = false;
    bool researched = false;
    bool failLowResearch = false;
    int32_t& searched = d.searched;
    searched = 0;
    int32_t& elapsed = d.elapsed;
    elapsed = 0;
    d.finalScore = best;
    d.finished = {0, 0, Move{}, 0, list.last + 1};
    d.finishedLine.count = 0;

    // Step 4. Deepen while the search may run
    // The game loop always sets searchActive; without it nothing runs.
    while ((!mainThread || searchActive) && iterationDepth < DEPTH_LIMIT &&
           iterationDepth <= (mainThread ? maxDepth : d.lastDepth)) {
        if (mainThread) {
            publishMainDepth(iterationDepth);
        } else if (!researched) {
            iterationDepth = std::min(helperIterationDepth(iterationDepth), d.lastDepth);
        }
        // Step 5. Measure placement from the root from here on
        const int32_t startAlpha = window.alpha;
        state.placementScore[WHITE] = 0;
        state.placementScore[BLACK] = 0;
        best = -MATE_SCORE;
        searched = 0;
        // Step 6. Lower the score the clock's break-off asks for
        // A move must not fall more than 10 below the last score for the
        // clock to break the iteration off.
        if (list.last >= 0) lastScore -= 10;
        // Step 7. Search every root move in the window
        for (int32_t i = 0; i <= list.last; ++i) {
            Move& move = list.moves[i];
            const PositionState saved = state;
            makeMove(side, move);
            const int32_t score = -search(side, iterationDepth - 1, -window.beta, -window.alpha, childPv);
            unmakeMove(side, move);
            state = saved;
            // A root move whose search was cut has no score.
            if (searchAborted) break;
            move.score = score;
            if (move.score > best) {
                best = move.score;
                bestMove = move;
                d.haveBestMove = true;
                for (int32_t j = 1; j <= childPv.count; ++j) rootLine.moves[j] = childPv.moves[j];
                rootLine.count = childPv.count + 1;
                rootLine.moves[rootLine.count] = move;
                if (move.score > window.alpha) window.alpha = raisedRootAlpha(move.score, window.beta);
            }
            if (mainThread) {
                elapsed = clock.elapsed();
                if (elapsed >= SoftClock::limit() && iterationDepth > 2 && best >= lastScore && !failLowResearch) {
                    searchActive = 0;
                }
            }
            ++searched;
            pollSearchLimits();
            if (searchAborted || (mainThread && !searchActive)) break;
        }
        if (searched > 0) d.finalScore = best;
        if (searchAborted) {
            // The moves searched keep their new scores for the next search's
            // order; the unsearched ones their old.
            if (searched > 0) {
                sortByScore(list);
                if (mainThread) {
                    if (showStats)
                        searchOutput.iteration({iterationDepth, best, elapsed, searchElapsedMs(), &rootLine});
                    lastRootLine = rootLine;
                }
            }
            break;
        }
        ++rootPassesDone;
        if (searched == list.last + 1) {
            d.finished = {iterationDepth, best, d.haveBestMove ? bestMove : list.moves[0], searched, list.last + 1};
            d.finishedLine = rootLine;
        }
        // Step 8. Order the next iteration by this one's scores, best first
        sortByScore(list);
        // Step 9. Report the iteration
        if (mainThread) {
            if (showStats) searchOutput.iteration({iterationDepth, best, elapsed, searchElapsedMs(), &rootLine});
            lastRootLine = rootLine;
        }
        // Step 10. Choose the next window and depth from the outcome
        lastScore = best;
        if (best <= startAlpha && !researched) {
            // Fail low: search the same depth again at once, to the end.
            if (mainThread) searchActive = 1;
            researched = failLowResearch = true;
            window = failLowWindow(best);
            if (best == MATE_SCORE) break;
            if (mainThread && stopRequest != STOP_NONE) break;
            continue;
        }
        if (best >= window.beta && !researched) {
            // Fail high: search the same depth again above the old window.
            researched = true;
            window = failHighWindow(best);
        } else {
            // Inside the window, or already searched again: go deeper.
            ++iterationDepth;
            researched = failLowResearch = false;
            window = nextDepthWindow(best);
        }
        if (!mainThread) {
            if (best == MATE_SCORE) break;
            continue;
        }
        // Step 11. End the search on a stop or when the clock has no room
        // A stop that waited for the first pass is carried out here, and no
        // iteration starts that the clock has no room for.
        if (elapsed >= SoftClock::limit() || best == MATE_SCORE || stopRequest != STOP_NONE) break;
        if (!researched && !deeperIterationFits(searchLimits, elapsed)) break;
    }
}

// The main thread's last result, for threadSearchResult.
ThreadSearchResult mainResult;

}  // namespace

void listRootMoves(int32_t side, MoveList& list) {
    generateMoves(side, list);
    applyRootMoveFilter(list);
    sortByCaptureThenScore(list);
}

ThreadSearchResult mainThreadSearchResult() { return mainResult; }

void searchAsHelper(int32_t side, MoveList& list, int32_t firstDepth, int32_t lastDepth, ThreadSearchResult& result,
                    PvLine& line) {
    static_assert(sizeof(Deepening) < 16384, "a helper keeps its root loop on its stack");
    Deepening d{};
    d.side = side;
    d.list = &list;
    d.firstDepth = firstDepth;
    d.lastDepth = lastDepth;
    deepen(d);
    result = d.finished;
    line = d.finishedLine;
}

void rootSearch(int32_t side) {
    // Step 1. Start the counts and the stop state afresh
    lastRootLine.count = 0;
    stopRequest = STOP_NONE;
    searchAborted = false;
    rootPassesDone = 0;
    searchNodes = 0;
    markSearchRoot();
    // Step 2. Order the root moves
    // Captures by the kind taken, then by history.
    MoveList list;
    listRootMoves(side, list);
    startHelpers(side, list.last >= 0);
    Deepening d;
    d.side = side;
    d.list = &list;
    d.firstDepth = 1;
    d.lastDepth = maxDepth;
    deepen(d);
    int32_t finalScore = d.finalScore;
    Move bestMove = d.bestMove;
    bool haveBestMove = d.haveBestMove;
    mainResult = d.finished;
    // Step 12. Stop the helpers and take a deeper result
    // The result of a helper that finished a deeper iteration than the main
    // thread is played.
    if (helpersSearching()) {
        stopHelpers(stopRequest == STOP_AND_DISCARD);
        ThreadSearchResult deeper;
        PvLine deeperLine;
        if (stopRequest != STOP_AND_DISCARD && deeperHelperResult(d.finished.completedDepth, deeper, deeperLine)) {
            bestMove = deeper.move;
            haveBestMove = true;
            finalScore = deeper.score;
            lastRootLine = deeperLine;
            if (showStats) {
                searchOutput.iteration(
                    {deeper.completedDepth, deeper.score, d.elapsed, searchElapsedMs(), &lastRootLine});
            }
        }
    }

    // Step 13. Print the exit line
    if (showStats) searchOutput.exit(d.iterationDepth, d.searched);
    // Step 14. Apply the resignation rule
    if (searchLimits.resign) applyResignationRule(finalScore);
    // Step 15. Choose the move
    // A side with a legal move always gets one, even when every move loses
    // at once or no iteration ran.
    if (gameOver) return;
    if (!haveBestMove && list.last >= 0) bestMove = list.moves[0];
    currentMove = bestMove;
}
