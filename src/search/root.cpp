// The root search: iterative deepening with aspiration windows, the clock,
// the thinking and exit lines, and the resignation rule.
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "movegen/movegen.h"
#include "search/fullsearch.h"
#include "search/levels.h"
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
RootProgress rootProgress;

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

// The best lines of an iteration searched for several lines, best first,
// each with its exact score.
struct RootLines {
    int32_t count;
    int32_t scores[MAX_ROOT_LINES];
    PvLine lines[MAX_ROOT_LINES];
};
// The main thread's lines: those of the running iteration, and those of the
// last iteration that scored every root move.
RootLines currentLines;
RootLines finishedLines;

// The window of the next root move when `wanted` lines are searched: a move
// must beat the last of the lines found so far to be scored exactly.
SearchWindow linesWindow(const RootLines& r, int32_t wanted) {
    if (r.count < wanted) return {-MATE_SCORE, MATE_SCORE};
    return {std::min(r.scores[wanted - 1], MATE_SCORE - 1), MATE_SCORE};
}

// Puts `move`, scored `score` with the continuation `child`, among the best
// `wanted` lines in its place, when it beats the last of them.
void keepLine(RootLines& r, int32_t wanted, const Move& move, int32_t score, const PvLine& child) {
    if (r.count == wanted && score <= r.scores[wanted - 1]) return;
    int32_t at = r.count < wanted ? r.count++ : wanted - 1;
    for (; at > 0 && r.scores[at - 1] < score; --at) {
        r.scores[at] = r.scores[at - 1];
        r.lines[at] = r.lines[at - 1];
    }
    PvLine& line = r.lines[at];
    for (int32_t j = 1; j <= child.count; ++j) line.moves[j] = child.moves[j];
    line.count = child.count + 1;
    line.moves[line.count] = move;
    r.scores[at] = score;
}

void copyLines(const RootLines& from, RootLines& to) {
    to.count = from.count;
    for (int32_t i = 0; i < from.count; ++i) {
        to.scores[i] = from.scores[i];
        to.lines[i] = from.lines[i];
    }
}

}  // namespace

void printThinkingLine(const IterationReport& report) {
    // Built whole and written in one go: a reader sees the line or nothing.
    char text[64 + 5 * (MAX_SEARCH_PLY + 4)];
    int32_t length = snprintf(text, sizeof text, "%d %d %d %d ", report.depth, report.score, report.elapsed, nodeCount);
    for (int32_t i = report.line->count; i >= 1; --i) {
        const Move& m = report.line->moves[i];
        text[length++] = static_cast<char>('a' + m.from % 16);
        text[length++] = static_cast<char>('1' + m.from / 16);
        text[length++] = static_cast<char>('a' + m.to % 16);
        text[length++] = static_cast<char>('1' + m.to / 16);
        text[length++] = ' ';
    }
    text[length++] = '\n';
    fwrite(text, 1, static_cast<size_t>(length), stdout);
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
    // Root lines scored exactly in every iteration (main thread), and how
    // many of them are reported; 1 is the search of one best line in an
    // aspiration window.
    int32_t lines;
    int32_t shownLines;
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

// Reports the main thread's iteration, searched in a window that started
// at startAlpha..startBeta: one line, marked as a bound when the window
// failed, or each of several lines; an iteration broken off before every
// root move was searched is marked cut, and with several lines is not
// reported, the lines of the last whole iteration standing.
void reportIteration(const Deepening& d, int32_t startAlpha, int32_t startBeta) {
    const bool cut = d.searched < d.list->last + 1;
    if (d.lines > 1) {
        if (cut) return;
        lastRootLine = currentLines.lines[0];
        if (!showStats) return;
        const int32_t shown = std::min(d.shownLines, currentLines.count);
        for (int32_t i = 0; i < shown; ++i) {
            searchOutput.iteration({d.iterationDepth, currentLines.scores[i], d.elapsed, searchElapsedMs(),
                                    &currentLines.lines[i], SCORE_EXACT, i + 1, false});
        }
        return;
    }
    lastRootLine = d.rootLine;
    if (!showStats) return;
    const ScoreBound bound = d.best <= startAlpha ? SCORE_UPPER : d.best >= startBeta ? SCORE_LOWER : SCORE_EXACT;
    searchOutput.iteration({d.iterationDepth, d.best, d.elapsed, searchElapsedMs(), &d.rootLine, bound, 1, cut});
}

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
    const int32_t lines = mainThread ? d.lines : 1;
    if (lines > 1) currentLines.count = finishedLines.count = 0;
    const SearchWindow fullWindow{-MATE_SCORE, MATE_SCORE};
    SearchWindow window = lines > 1 ? fullWindow : SearchWindow{-900, MATE_SCORE};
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
        // A helper's first pass is at depth 1, which costs next to nothing,
        // so that its rule of finishing the first pass holds up no stop;
        // after it the helper joins the main thread's depth.
        if (mainThread) {
            publishMainDepth(iterationDepth);
        } else if (!researched && rootPassesDone > 0) {
            iterationDepth = std::min(helperIterationDepth(iterationDepth), d.lastDepth);
        }
        // Step 5. Measure placement from the root from here on
        const int32_t startAlpha = window.alpha;
        const int32_t startBeta = window.beta;
        if (lines > 1) currentLines.count = 0;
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
            if (mainThread) rootProgress = {iterationDepth, searched, list.last + 1};
            const PositionState saved = state;
            makeMove(side, move);
            const SearchWindow moveWindow = lines > 1 ? linesWindow(currentLines, lines) : window;
            const int32_t score = -search(side, iterationDepth - 1, -moveWindow.beta, -moveWindow.alpha, childPv);
            unmakeMove(side, move);
            state = saved;
            // A root move whose search was cut has no score.
            if (searchAborted) break;
            move.score = score;
            if (lines > 1) keepLine(currentLines, lines, move, score, childPv);
            if (move.score > best) {
                best = move.score;
                bestMove = move;
                d.haveBestMove = true;
                for (int32_t j = 1; j <= childPv.count; ++j) rootLine.moves[j] = childPv.moves[j];
                rootLine.count = childPv.count + 1;
                rootLine.moves[rootLine.count] = move;
                if (lines == 1 && move.score > window.alpha) window.alpha = raisedRootAlpha(move.score, window.beta);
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
                if (mainThread) reportIteration(d, startAlpha, startBeta);
            }
            break;
        }
        ++rootPassesDone;
        if (searched == list.last + 1) {
            d.finished = {iterationDepth, best, d.haveBestMove ? bestMove : list.moves[0], searched, list.last + 1};
            d.finishedLine = rootLine;
            if (lines > 1) copyLines(currentLines, finishedLines);
        }
        // Step 8. Order the next iteration by this one's scores, best first
        sortByScore(list);
        // Step 9. Report the iteration
        if (mainThread) reportIteration(d, startAlpha, startBeta);
        // Step 10. Choose the next window and depth from the outcome
        lastScore = best;
        if (lines > 1) {
            // Several lines are searched in the full window, depth after depth.
            ++iterationDepth;
            window = fullWindow;
            if (best == MATE_SCORE || stopRequest != STOP_NONE) break;
            if (elapsed >= SoftClock::limit() || !deeperIterationFits(searchLimits, elapsed)) break;
            continue;
        }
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
    if (fullSearchPlays()) {
        fullSearchAsHelper(side, list, firstDepth, lastDepth, result, line);
        return;
    }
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
    if (fullSearchPlays()) {
        fullRootSearch(side);
        return;
    }
    // Step 1. Start the counts and the stop state afresh
    lastRootLine.count = 0;
    rootProgress = {0, 0, 0};
    stopRequest = STOP_NONE;
    searchAborted = false;
    rootPassesDone = 0;
    searchNodes = 0;
    markSearchRoot();
    // Step 2. Order the root moves
    // Captures by the kind taken, then by history.
    MoveList list;
    listRootMoves(side, list);
    // Step 3. Plan the level: a smaller search, several lines to choose from
    const LevelPlan plan = strengthLevel != 0 ? planForLevel(strengthLevel) : LevelPlan{0, 1, 0};
    const uint64_t nodeLimitAsked = searchLimits.nodeLimit;
    if (plan.nodeLimit != 0 && (nodeLimitAsked == 0 || plan.nodeLimit < nodeLimitAsked))
        searchLimits.nodeLimit = plan.nodeLimit;
    startHelpers(side, list.last >= 0);
    Deepening d;
    d.side = side;
    d.list = &list;
    d.firstDepth = 1;
    d.lastDepth = maxDepth;
    d.lines = std::min(std::max(multiPv, plan.lines), MAX_ROOT_LINES);
    d.shownLines = multiPv;
    deepen(d);
    searchLimits.nodeLimit = nodeLimitAsked;
    int32_t finalScore = d.finalScore;
    Move bestMove = d.bestMove;
    bool haveBestMove = d.haveBestMove;
    mainResult = d.finished;
    // Step 12. Stop the helpers and take a deeper result
    // The result of a helper that finished a deeper iteration than the main
    // thread is played, unless the main thread searched several lines.
    if (helpersSearching()) {
        stopHelpers(stopRequest == STOP_AND_DISCARD);
        ThreadSearchResult deeper;
        PvLine deeperLine;
        if (stopRequest != STOP_AND_DISCARD && d.lines == 1 &&
            deeperHelperResult(d.finished.completedDepth, deeper, deeperLine)) {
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
    // Step 16. At a level, draw the move among the lines of the last whole
    // iteration
    if (strengthLevel != 0 && d.lines > 1 && finishedLines.count > 0 && stopRequest != STOP_AND_DISCARD) {
        LevelLine choices[MAX_ROOT_LINES];
        for (int32_t i = 0; i < finishedLines.count; ++i) {
            const PvLine& line = finishedLines.lines[i];
            choices[i] = {line.moves[line.count], finishedLines.scores[i]};
        }
        const int32_t pick = pickLevelLine(choices, finishedLines.count, strengthLevel);
        bestMove = choices[pick].move;
        lastRootLine = finishedLines.lines[pick];
    }
    currentMove = bestMove;
}
