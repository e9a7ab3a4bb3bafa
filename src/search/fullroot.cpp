// The full search's iterative deepening: aspiration windows, several lines,
// the clock's rules and the reports, through the role of the worker it runs
// on (the main thread's clock, input and reports, or a helper's part), and
// the Deepening the engine reads the search's outcome from.
#include <algorithm>
#include <utility>

#include "search/fullsearch.h"
#include "search/fullworker.h"
#include "search/worker.h"

namespace {

constexpr int32_t ASPIRATION_DEPTH = 5;
constexpr int32_t ASPIRATION_WINDOW = 15;
// Each depth of the full search takes about twice the one before, far less
// than a depth of the written search, so on a clock with room beyond its
// target an iteration is started until this share of the target is spent
// (the written search stops at half): the moves come nearer the target on
// average. A fixed time a move and the console's seconds rule are as in the
// written search.
#ifndef LARKSPUR_FULL_START_SHARE
#define LARKSPUR_FULL_START_SHARE 0.9
#endif
constexpr double FULL_START_SHARE = LARKSPUR_FULL_START_SHARE;

// A worker's line as the protocols read it: the root move at moves[count].
void copyLine(const Move* line, int32_t length, PvLine& out) {
    out.count = std::min(length, MAX_SEARCH_PLY + 3);
    for (int32_t i = 0; i < out.count; ++i) out.moves[out.count - i] = line[i];
}

}  // namespace

int32_t lineToThirdRepetition(Position& pos, Side side, const Move* line, int32_t length) {
    PositionState before[MAX_SEARCH_PLY + 4];
    length = std::min(length, MAX_SEARCH_PLY + 3);
    int32_t made = 0;
    while (made < length) {
        before[made] = pos.state;
        makeMove(pos, side, line[made]);
        side = otherSide[side];
        ++made;
        if (repetitionCount(pos, true) >= 3) break;
    }
    unmakeMoves(pos, side, line, before, made);
    return made;
}

void FullWorker::prepare(Worker& w, Deepening& d) {
    w_ = &w;
    pos_ = &w.pos;
    d_ = &d;
    rootSide_ = d.side;
    std::fill(std::begin(stack_), std::end(stack_), FullPly{});
    nullMinPly_ = 0;
    // Under a small node limit (a low level, a data run) the count is looked
    // at often enough for the search to stop near it.
    const uint64_t nodeLimit = w.clockLimits != nullptr ? w.clockLimits->nodeLimit : 0;
    pollEvery_ = nodeLimit > 0 ? static_cast<int32_t>(std::clamp<uint64_t>(nodeLimit / 16, 16, w.pollInterval_))
                               : w.pollInterval_;
    pollCountdown_ = pollEvery_;
    root_.count = d.list->last + 1;
    for (int32_t i = 0; i < root_.count; ++i) root_.moves[i] = {d.list->moves[i], -FULL_INFINITY, -FULL_INFINITY};
    root_.lines = std::min(d.lines, MAX_ROOT_LINES);
    // What the engine reads when no iteration finishes.
    d.rootLine.count = 0;
    d.iterationDepth = d.firstDepth;
    d.best = -MATE_SCORE;
    d.bestMove = Move{};
    d.haveBestMove = false;
    d.searched = 0;
    d.elapsed = 0;
    d.researched = d.failLowResearch = false;
    // The written soft rule breaks an iteration off once the best move holds
    // this score: never, for the full search, whose iterations are short.
    d.lastScore = FULL_INFINITY;
    d.finalScore = d.best;
    d.finished = {0, 0, Move{}, 0, root_.count};
    d.finishedLine.count = 0;
    if (d.lines > 1) w.currentLines.count = w.finishedLines.count = 0;
}

void FullWorker::report(int32_t index, bool cut, SearchWindow started) {
    Deepening& d = *d_;
    if (!cut) d.searched = root_.count;
    d.rootLine = root_.lineOf[index];
    d.best = root_.scoreOf[index];
    if (w_->role_ != nullptr) w_->role_->report(*w_, d, started);
}

// Searches line `index` of the iteration at d.iterationDepth in an aspiration
// window around its last score; reports the bounds of failed windows. False
// when the search was cut.
bool FullWorker::searchLine(int32_t index) {
    Deepening& d = *d_;
    const int32_t last = root_.moves[index].lastScore;
    int32_t delta = ASPIRATION_WINDOW;
    // Several lines are searched in the full window, as in the written search.
    const bool narrow = root_.lines == 1 && d.iterationDepth >= ASPIRATION_DEPTH && std::abs(last) < FULL_MATE_BOUND;
    int32_t alpha = narrow ? last - delta : -FULL_INFINITY;
    int32_t beta = narrow ? last + delta : FULL_INFINITY;
    for (;;) {
        const int32_t score = searchRoot(root_.moves, index, root_.count, d.iterationDepth, alpha, beta);
        if (pvLength_[0] > 0 && pv_[0][0] == root_.moves[index].move) {
            copyLine(pv_[0], lineToThirdRepetition(*pos_, rootSide_, pv_[0], pvLength_[0]), root_.lineOf[index]);
            root_.scoreOf[index] = score;
            if (index == 0) {
                d.bestMove = root_.moves[0].move;
                d.haveBestMove = true;
                d.finalScore = score;
            }
        }
        if (w_->aborted) return false;
        if (score > alpha && score < beta) return true;
        // The widest window's score is final, whatever it is.
        if (alpha <= -FULL_INFINITY && beta >= FULL_INFINITY) return true;
        // A failed window is reported as the bound it proved.
        if (root_.lines == 1) report(index, false, {alpha, beta});
        if (score <= alpha) {
            beta = (alpha + beta) / 2;
            alpha = std::max(score - delta, -FULL_INFINITY);
        } else {
            beta = std::min(score + delta, FULL_INFINITY);
        }
        delta += delta;
    }
}

// Moves line `index`, just searched, up past the lines before it that
// score less. A line can: the search of the line before passed over its
// move with a null window, which the move failed, and its own full window
// finds more. The best line is the move played.
void FullWorker::keepLinesInOrder(int32_t index) {
    int32_t i = index;
    for (; i > 0 && root_.scoreOf[i] > root_.scoreOf[i - 1]; --i) {
        std::swap(root_.moves[i], root_.moves[i - 1]);
        std::swap(root_.lineOf[i], root_.lineOf[i - 1]);
        std::swap(root_.scoreOf[i], root_.scoreOf[i - 1]);
    }
    if (i == 0 && index > 0) {
        d_->bestMove = root_.moves[0].move;
        d_->haveBestMove = true;
        d_->finalScore = root_.scoreOf[0];
    }
}

// One iteration over every line; false when it was cut.
bool FullWorker::searchIteration() {
    const int32_t lines = std::min(root_.lines, root_.count);
    for (int32_t i = 0; i < lines; ++i) {
        if (!searchLine(i)) return false;
        keepLinesInOrder(i);
    }
    for (int32_t i = 0; i < root_.count; ++i) root_.moves[i].lastScore = root_.moves[i].score;
    return true;
}

// The iteration is whole: it is what the engine plays, and it is reported.
void FullWorker::finishIteration() {
    Deepening& d = *d_;
    Worker& w = *w_;
    ++w.rootPassesDone;
    d.searched = root_.count;
    d.finished = {d.iterationDepth, root_.scoreOf[0], root_.moves[0].move, root_.count, root_.count};
    d.finishedLine = root_.lineOf[0];
    const int32_t lines = std::min(root_.lines, root_.count);
    if (d.lines > 1) {
        w.currentLines.count = lines;
        for (int32_t i = 0; i < lines; ++i) {
            w.currentLines.scores[i] = root_.scoreOf[i];
            w.currentLines.lines[i] = root_.lineOf[i];
        }
        w.finishedLines = w.currentLines;
    }
    report(0, false, {-FULL_INFINITY, FULL_INFINITY});
}

// Whether the worker goes on to the next depth.
bool FullWorker::goesDeeper() {
    Deepening& d = *d_;
    Worker& w = *w_;
    if (!w.active || (w.role_ != nullptr && w.role_->stopAsked(w))) return false;
    const SearchLimits* limits = w.clockLimits;
    if (limits != nullptr) {
        if (limits->noTimeAtAll()) return false;
        const bool roomBeyond = limits->milliseconds && limits->targetMs > 0 &&
                                (limits->hardMs < 0 || limits->hardMs > limits->targetMs);
        if (roomBeyond) {
            const int64_t target = limits->fullTargetMs >= 0 ? limits->fullTargetMs : limits->targetMs;
            if (d.elapsed >= static_cast<int64_t>(FULL_START_SHARE * static_cast<double>(target))) return false;
        } else if (w.role_ != nullptr && w.role_->clockEnds(w, d, true)) {
            return false;
        }
        // A mate found with room to spare is not searched further.
        const int32_t score = root_.scoreOf[0];
        if (root_.lines == 1 && std::abs(score) >= FULL_MATE_BOUND && d.iterationDepth > MATE_SCORE - std::abs(score) + 4)
            return false;
    }
    return true;
}

void FullWorker::deepen(Worker& w, Deepening& d) {
    prepare(w, d);
    while (root_.count > 0 && d.iterationDepth <= std::min(d.lastDepth, MAX_SEARCH_DEPTH)) {
        if (w.role_ != nullptr) d.iterationDepth = w.role_->iterationDepth(w, d);
        d.searched = 0;
        if (!searchIteration()) {
            // The line of a new best move found before the cut is reported.
            if (root_.scoreOf[0] > -FULL_INFINITY && rootSearched_ > 0) {
                d.searched = rootSearched_;
                report(0, true, {-FULL_INFINITY, FULL_INFINITY});
            }
            break;
        }
        finishIteration();
        if (!goesDeeper()) break;
        ++d.iterationDepth;
    }
    w.result = d.finished;
    w.resultLine = d.finishedLine;
    // The move played is the best of the last whole iteration, or of the one
    // cut when its first move was searched.
    if (!d.haveBestMove && root_.count > 0) d.bestMove = root_.moves[0].move;
    d.bestMove.score = d.finalScore;
}
