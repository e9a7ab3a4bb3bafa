// The alpha-beta search: full-width nodes with the check extension, horizon
// nodes that stand pat and search captures, and the move loop both share
// with its draw tests, table probes and history counters.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "position/geometry.h"
#include "search/worker.h"

namespace {

int32_t historyIncrement(int32_t depth) {
    if (depth <= 0) return 1;
    return depth >= 31 ? INT32_MAX : INT32_C(1) << depth;
}

// Counters of a long search wrap around instead of overflowing.
inline void countOne(int32_t& counter) { counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1); }

}  // namespace

// The king safety of the position whose captures are listed, tested when
// the first candidate needs it (inCheck -1 until then).
struct LazySafety {
    KingSafety safety{-1, -1};
    const KingSafety* of(Position& pos, Side side) {
        if (safety.inCheck < 0) safety = kingSafety(pos, side);
        return &safety;
    }
};

Worker::Worker(int32_t workerIndex, TransTable& table, const EvalTables& evalTables)
    : index(workerIndex), table_(table) {
    pos.placement = &evalTables.placement;
    pos.history = history;
    eval.tables = &evalTables;
    clearHistory();
}

void Worker::setRole(SearchRole* role, int32_t pollInterval) {
    role_ = role;
    pollInterval_ = pollInterval;
    pollCountdown_ = pollInterval;
}

void Worker::ageHistory() {
    for (int32_t& counter : history) counter = static_cast<int32_t>(static_cast<uint32_t>(counter) >> 4);
}

void Worker::clearHistory() { std::memset(history, 0, sizeof history); }

void Worker::startSearch() {
    rootPly_ = pos.state.ply;
    aborted = false;
    rootPassesDone = 0;
    searchNodes = 0;
    active = true;
}

inline void Worker::countNode() {
    nodeCount = static_cast<int32_t>(static_cast<uint32_t>(nodeCount) + 1);
    ++searchNodes;
}

void Worker::poll() {
    pollCountdown_ = pollInterval_;
    if (role_ != nullptr) role_->poll(*this);
}

// Deep iterations add 2^depth many times over; a cell stops at the top of
// its range rather than turning negative.
inline void Worker::addHistory(const Move& m, int32_t increment) {
    int32_t& cell = history[historyIndex(m.from, m.to)];
    cell = cell > INT32_MAX - increment ? INT32_MAX : cell + increment;
}

// Fetches the table slot of the position after `move` into the cache. The
// default table on one thread needs transKey alone.
inline void Worker::prefetchSlotAfter(Side side, const Move& move) {
    if (table_.direct()) {
        table_.prefetchDirect(transKeyAfter(pos, side, move));
    } else {
        table_.prefetch(transKeyAfter(pos, side, move), boardHashAfter(pos, side, move));
    }
}

inline bool Worker::probe(Side side, int32_t depth, TransEntry& entry) {
    if (!table_.probe(pos.state, side, depth, entry)) return false;
    countOne(hitCount);
    return true;
}

inline void Worker::store(Side side, int32_t depth, int32_t moveScore, int32_t alpha, int32_t beta) {
    table_.store(pos.state, side, depth, moveScore, alpha, beta);
    countOne(addCount);
}

// Passes the capture of the man on t by the man on `from` through the
// legality filter; `lazy`, when given, belongs to the current position.
void Worker::addCapture(Side side, MoveList& list, int32_t from, int32_t t, int32_t special, LazySafety* lazy) {
    Move m{pos.board[from].kind, pos.board[from].slot, from, t, pos.board[t].kind, pos.board[t].slot, special, 0};
    addIfLegal(pos, side, m, list, lazy ? lazy->of(pos, side) : nullptr);
}

void Worker::pawnCaptures(Side side, MoveList& list, int32_t sq, LazySafety* lazy) {
    const int32_t opp = otherSide[side];
    const int32_t ahead = sq + pawnForward[side];
    for (const int32_t t : {ahead - 1, ahead + 1}) {
        if (!onBoard(t) || pos.board[t].side != opp) continue;
        if (rankOf(t) == promotionRank[side]) {
            for (int32_t kind = KNIGHT; kind <= QUEEN; ++kind) addCapture(side, list, sq, t, kind, lazy);
        } else {
            addCapture(side, list, sq, t, 0, lazy);
        }
    }
    const int32_t ep = pos.state.epSquare;
    if ((ep == sq - 1 || ep == sq + 1) && pos.board[ep].side == opp) {
        Move m{PAWN, pos.board[sq].slot, sq, ahead + (ep - sq), pos.board[ep].kind, pos.board[ep].slot, -1, 0};
        addIfLegal(pos, side, m, list, lazy ? lazy->of(pos, side) : nullptr);
    }
}

void Worker::generateCaptures(Side side, MoveList& list) {
    list.last = -1;
    // The enemy men on the board by slot; the king (slot 0) is never a target.
    const int32_t* enemy = pos.pieceList[otherSide[side]];
    int32_t targets[15];
    int32_t targetCount = 0;
    for (int32_t target = 1; target < 16; ++target) {
        if (enemy[target] >= 0) targets[targetCount++] = enemy[target];
    }
    LazySafety lazy;
    for (int32_t slot = 0; slot < 16; ++slot) {
        const int32_t a = pos.pieceList[side][slot];
        if (a < 0) continue;
        const int32_t kind = pos.board[a].kind;
        if (kind == PAWN) {
            pawnCaptures(side, list, a, &lazy);
            continue;
        }
        for (int32_t i = 0; i < targetCount; ++i) {
            if (kindAttacks(pos, kind, a, targets[i])) addCapture(side, list, a, targets[i], 0, &lazy);
        }
    }
    sortByCaptureThenScore(list);
}

// Stands pat at the horizon, then lists the captures. True when the node is
// done with `best` as its score (a cut, no time, no capture).
inline bool Worker::standPat(Side side, int32_t distance, int32_t& alpha, int32_t beta, int32_t& best,
                             MoveList& list) {
    // Below the root's own children the parent has just found this position
    // unrepeated.
    countNode();
    const int32_t e = distance >= 2 ? eval.evaluateUnrepeated(pos, side) : eval.evaluate(pos, side);
    best = e;
    if (e > alpha) {
        alpha = e;
        if (e >= beta) return true;
        if (clockLimits != nullptr && clockLimits->noTimeAtAll()) {
            active = false;
            return true;
        }
    }
    generateCaptures(side, list);
    return list.last < 0;
}

// The score of the move just made, from the table or by its search, in
// `moveScore`; a hit may narrow its window or raise alpha. False when the
// search was cut under it. For full lines an exact score inside the window
// is searched: the table keeps no line to show for it.
inline bool Worker::scoreMove(Side side, int32_t depth, int32_t& alpha, int32_t beta, int32_t& moveScore,
                              PvLine& childPv) {
    int32_t moveBeta = beta;
    TransEntry hit;
    if (probe(side, depth, hit)) {
        if (hit.bound == BOUND_EXACT) {
            if (!fullLines || hit.score <= alpha || hit.score >= beta) {
                moveScore = hit.score;
                return true;
            }
        } else if (hit.bound == BOUND_UPPER) {
            if (beta > hit.score) moveBeta = hit.score;
        } else if (hit.bound == BOUND_LOWER) {
            if (hit.score > alpha) alpha = hit.score;
        }
        if (alpha >= moveBeta) {
            moveScore = hit.score;
            return true;
        }
    } else if (alpha >= beta) {
        return true;
    }
    moveScore = -search(side, depth - 1, -moveBeta, -alpha, childPv);
    if (aborted) return false;
    store(side, depth, moveScore, alpha, beta);
    return true;
}

int32_t Worker::search(Side prevSide, int32_t depth, int32_t alpha, int32_t beta, PvLine& pv) {
    const Side side = otherSide[prevSide];
    pv.count = 0;
    PvLine childPv;
    childPv.count = 0;
    // The root and the move loop never pass an empty window.
    if (alpha >= beta) abort();
    if (--pollCountdown_ <= 0) poll();
    if (aborted) return 0;
    // At the distance bound the line ends on the static score, so no ply
    // history or line buffer can overrun.
    const int32_t distance = pos.state.ply - rootPly_;
    if (distance < 0 || distance >= MAX_SEARCH_PLY) {
        countNode();
        return eval.evaluate(pos, side);
    }
    // The history increment comes from the depth as passed; a node in check
    // is extended by one ply.
    const int32_t increment = historyIncrement(depth);
    bool inCheck = false;
    if (depth >= 0 && squareAttacked(pos, side, pos.pieceList[side][0])) {
        inCheck = true;
        ++depth;
    }

    MoveList list;
    int32_t best;
    if (depth <= 0) {
        if (standPat(side, distance, alpha, beta, best, list)) return best;
    } else {
        // Every legal move, captures first; the king was tested for the
        // check extension, as depth was 0 or more.
        generateMoves(pos, side, list, KingSafety{pos.pieceList[side][0], inCheck ? 1 : 0});
        sortByCaptureThenScore(list);
        if (list.last < 0) return inCheck ? -MATE_SCORE : 0;
        best = -MATE_SCORE;
    }

    // The table slot of each child is fetched while the move before it is
    // tried.
    prefetchSlotAfter(side, list.moves[0]);
    for (int32_t i = 0; i <= list.last; ++i) {
        const Move& move = list.moves[i];
        if (i < list.last) prefetchSlotAfter(side, list.moves[i + 1]);
        const PositionState saved = pos.state;
        makeMove(pos, side, move);
        childPv.count = 0;
        int32_t moveScore = 0;
        // A draw by repetition or by the fifty-move rule is not looked up,
        // searched or stored.
        if (repetitionCount(pos) < 2 && pos.state.ply - pos.state.lastIrreversiblePly <= 99) {
            if (!scoreMove(side, depth, alpha, beta, moveScore, childPv)) {
                // Half a search proves nothing: nothing is stored or
                // counted, and every node above unwinds the same way.
                unmakeMove(pos, side, move);
                pos.state = saved;
                return 0;
            }
        }
        unmakeMove(pos, side, move);
        pos.state = saved;
        // A new best move's line is taken; it earns the increment.
        if (moveScore > best) {
            for (int32_t j = 1; j <= childPv.count; ++j) pv.moves[j] = childPv.moves[j];
            pv.count = childPv.count + 1;
            pv.moves[pv.count] = move;
            addHistory(move, increment);
            best = moveScore;
        }
        // Alpha rises; a cut-off earns the increment a second time.
        if (best > alpha) {
            alpha = best;
            if (best >= beta) {
                addHistory(move, increment);
                return best;
            }
        }
    }
    return best;
}
