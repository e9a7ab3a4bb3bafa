// The root search of one worker: iterative deepening with aspiration
// windows over the root moves, the several lines of an analysis or a level,
// and the windows of each re-search.
#include <algorithm>

#include "movegen/movegen.h"
#include "search/worker.h"

namespace {

// An upper end at -900 or below would leave no room under a losing score.
int32_t upperEnd(int32_t beta) { return beta <= -900 ? -890 : beta; }
// A lower end at the mate score would leave no room above it.
int32_t lowerEnd(int32_t alpha) { return alpha >= MATE_SCORE ? 9990 : alpha; }

constexpr SearchWindow FULL_WINDOW{-MATE_SCORE, MATE_SCORE};

// Only the root moves the filter names stay in the list, in their order.
void applyRootMoveFilter(MoveList& list, const RootMoveFilter& filter) {
    if (filter.count == 0) return;
    int32_t kept = -1;
    for (int32_t i = 0; i <= list.last; ++i) {
        const Move& m = list.moves[i];
        for (int32_t j = 0; j < filter.count; ++j) {
            const Move& f = filter.moves[j];
            if (f.from == m.from && f.to == m.to && f.special == m.special) {
                list.moves[++kept] = m;
                break;
            }
        }
    }
    list.last = kept;
}

// The window of the next root move when `wanted` lines are searched: a move
// must beat the last of the lines found so far to be scored exactly.
SearchWindow linesWindow(const RootLines& r, int32_t wanted) {
    if (r.count < wanted) return FULL_WINDOW;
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

SearchWindow failLowWindow(int32_t best) { return {-MATE_SCORE, upperEnd(best + 2)}; }
SearchWindow failHighWindow(int32_t best) { return {lowerEnd(best - 2), MATE_SCORE}; }
SearchWindow nextDepthWindow(int32_t best) { return {lowerEnd(best - 50), upperEnd(best + 50)}; }
int32_t raisedRootAlpha(int32_t score, int32_t beta) { return score >= beta ? beta - 1 : score; }
bool scoreInWindow(int32_t best, int32_t alpha, int32_t beta) {
    return best > alpha && (best < beta || best >= MATE_SCORE);
}

void Worker::listRootMoves(Side side, MoveList& list, const RootMoveFilter* filter) {
    generateMoves(pos, side, list);
    if (filter != nullptr) applyRootMoveFilter(list, *filter);
    sortByCaptureThenScore(list);
}

// The start of the deepening: the first depth, with a window open above.
void Worker::startDeepening(Deepening& d) {
    d.rootLine.count = 0;
    d.iterationDepth = d.firstDepth;
    if (d.lines > 1) currentLines.count = finishedLines.count = 0;
    d.window = d.lines > 1 ? FULL_WINDOW : SearchWindow{-900, MATE_SCORE};
    d.lastScore = 30000;
    d.best = -MATE_SCORE;
    d.bestMove = Move{};
    d.haveBestMove = false;
    d.researched = false;
    d.failLowResearch = false;
    d.searched = 0;
    d.elapsed = 0;
    d.finalScore = d.best;
    d.finished = {0, 0, Move{}, 0, d.list->last + 1};
    d.finishedLine.count = 0;
}

// One pass over the root moves in the iteration's window (each line's own,
// when several are searched), until every move is searched or the search
// is cut or ended.
void Worker::searchRootMoves(Deepening& d) {
    MoveList& list = *d.list;
    PvLine childPv;
    for (int32_t i = 0; i <= list.last; ++i) {
        Move& move = list.moves[i];
        role_->beforeRootMove(*this, d);
        const PositionState saved = pos.state;
        makeMove(pos, d.side, move);
        const SearchWindow moveWindow = d.lines > 1 ? linesWindow(currentLines, d.lines) : d.window;
        const int32_t score = -search(d.side, d.iterationDepth - 1, -moveWindow.beta, -moveWindow.alpha, childPv);
        unmakeMove(pos, d.side, move);
        pos.state = saved;
        // A root move whose search was cut has no score.
        if (aborted) break;
        move.score = score;
        if (d.lines > 1) keepLine(currentLines, d.lines, move, score, childPv);
        if (move.score > d.best) {
            d.best = move.score;
            d.bestMove = move;
            d.haveBestMove = true;
            for (int32_t j = 1; j <= childPv.count; ++j) d.rootLine.moves[j] = childPv.moves[j];
            d.rootLine.count = childPv.count + 1;
            d.rootLine.moves[d.rootLine.count] = move;
            if (d.lines == 1 && move.score > d.window.alpha) d.window.alpha = raisedRootAlpha(move.score, d.window.beta);
        }
        role_->afterRootMove(*this, d);
        ++d.searched;
        poll();
        if (aborted || !active) break;
    }
}

// Chooses the next window and depth from the iteration's outcome; false
// when the deepening ends here.
bool Worker::chooseNextIteration(Deepening& d, SearchWindow started) {
    const int32_t best = d.best;
    d.lastScore = best;
    if (d.lines > 1) {
        // Several lines are searched in the full window, depth after depth.
        ++d.iterationDepth;
        d.window = FULL_WINDOW;
        if (best == MATE_SCORE || role_->stopAsked(*this)) return false;
        return !role_->clockEnds(*this, d, true);
    }
    if (best <= started.alpha && !d.researched) {
        // Fail low: search the same depth again at once, to the end.
        active = true;
        d.researched = d.failLowResearch = true;
        d.window = failLowWindow(best);
        return best != MATE_SCORE && !role_->stopAsked(*this);
    }
    if (best >= d.window.beta && !d.researched) {
        // Fail high: search the same depth again above the old window.
        d.researched = true;
        d.window = failHighWindow(best);
    } else {
        // Inside the window, or already searched again: go deeper.
        ++d.iterationDepth;
        d.researched = d.failLowResearch = false;
        d.window = nextDepthWindow(best);
    }
    // A stop that waited for the first pass is carried out here, and no
    // iteration starts that the clock has no room for.
    if (best == MATE_SCORE || role_->stopAsked(*this)) return false;
    return !role_->clockEnds(*this, d, !d.researched);
}

void Worker::deepen(Deepening& d) {
    if (full.runs()) {
        full.deepen(*this, d);
        return;
    }
    startDeepening(d);
    MoveList& list = *d.list;
    // A worker that is no longer active (the main thread's clock) starts
    // no iteration.
    while (active && d.iterationDepth <= std::min(d.lastDepth, MAX_SEARCH_DEPTH)) {
        d.iterationDepth = role_->iterationDepth(*this, d);
        const SearchWindow started = d.window;
        if (d.lines > 1) currentLines.count = 0;
        // Placement is measured from the root from here on.
        pos.state.placementScore[WHITE] = 0;
        pos.state.placementScore[BLACK] = 0;
        d.best = -MATE_SCORE;
        d.searched = 0;
        // A move must not fall more than 10 below the last score for the
        // clock to break the iteration off.
        if (list.last >= 0) d.lastScore -= 10;
        searchRootMoves(d);
        if (d.searched > 0) d.finalScore = d.best;
        if (aborted) {
            // The moves searched keep their new scores for the next search's
            // order; the unsearched ones their old.
            if (d.searched > 0) {
                sortByScore(list);
                role_->report(*this, d, started);
            }
            break;
        }
        ++rootPassesDone;
        // Only a pass whose score is exact is finished: a helper that joins
        // the main thread's depth late searches in a window from a far
        // shallower pass, and the move of a failed window is no choice.
        if (d.searched == list.last + 1 && (d.lines > 1 || scoreInWindow(d.best, started.alpha, started.beta))) {
            d.finished = {d.iterationDepth, d.best, d.haveBestMove ? d.bestMove : list.moves[0], d.searched,
                          list.last + 1};
            d.finishedLine = d.rootLine;
            if (d.lines > 1) copyLines(currentLines, finishedLines);
        }
        // The next iteration is ordered by this one's scores, best first.
        sortByScore(list);
        role_->report(*this, d, started);
        if (!chooseNextIteration(d, started)) break;
    }
    result = d.finished;
    resultLine = d.finishedLine;
}
