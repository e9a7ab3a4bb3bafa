// The alpha-beta search: full-width nodes with the check extension, horizon
// nodes that stand pat and search captures, and the move loop both share
// with its draw tests, table probes and history counters.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "position/geometry.h"
#include "search/search.h"
#include "search/threads.h"

// Each searching thread counts and stops on its own.
thread_local constinit int32_t nodeCount;
thread_local constinit bool searchAborted;
thread_local constinit int32_t rootPassesDone;

namespace {

thread_local constinit int32_t pollCountdown = POLL_INTERVAL;

// ply of the root position; distances from the root are measured from it.
thread_local constinit int32_t rootPly;

// A counter that runs for hours wraps around instead of overflowing.
void countNode() {
    nodeCount = static_cast<int32_t>(static_cast<uint32_t>(nodeCount) + 1);
    ++searchNodes;
}

// With no time at all the first quiet horizon ends the search. On the clock
// that means a budget of 0 ms, not a budget below one second.
bool noTimeAtAll() { return searchLimits.milliseconds ? searchLimits.targetMs == 0 : timePerMove <= 0; }

// Deep iterations add 2^depth many times over; a cell stops at the top of
// its range rather than turning negative.
void addHistory(const Move& m, int32_t increment) {
    int32_t& cell = historyTable[historyIndex(m.from, m.to)];
    cell = cell > INT32_MAX - increment ? INT32_MAX : cell + increment;
}

int32_t historyIncrement(int32_t depth) {
    if (depth <= 0) return 1;
    return depth >= 31 ? INT32_MAX : INT32_C(1) << depth;
}

// The king safety of the position whose captures are listed, tested when
// the first candidate needs it (inCheck -1 until then).
struct LazySafety {
    KingSafety safety{-1, -1};
    const KingSafety* of(int32_t side) {
        if (safety.inCheck < 0) safety = kingSafety(side);
        return &safety;
    }
};

// Passes the capture of the man on t by the man on `from` through the
// legality filter; `lazy`, when given, belongs to the current position.
void addCapture(int32_t side, MoveList& list, int32_t from, int32_t t, int32_t special, LazySafety* lazy) {
    Move m{board[from].kind, board[from].slot, from, t, board[t].kind, board[t].slot, special, 0};
    addIfLegal(side, m, list, lazy ? lazy->of(side) : nullptr);
}

void pawnCaptures(int32_t side, MoveList& list, int32_t sq, LazySafety* lazy);

// Fetches the table slot of the position after `move` into the cache. The
// default table on one thread needs transKey alone.
inline void prefetchSlotAfter(int32_t side, const Move& move) {
    if (transIndexDirect) {
        __builtin_prefetch(&transTable[transKeyAfter(side, move)]);
    } else {
        __builtin_prefetch(&transTable[transSlotIndex(transKeyAfter(side, move), boardHashAfter(side, move))]);
    }
}

}  // namespace

void markSearchRoot() { rootPly = state.ply; }

void pollSearchLimits() {
    // On several threads each looks four times as often: the node counts the
    // others publish are then fresh enough that the threads together stop
    // within one interval each of the node limit.
    pollCountdown = helperThread || helpersSearching() ? POLL_INTERVAL / 4 : POLL_INTERVAL;
    if (helperThread) {
        pollAsHelper();
        return;
    }
    if (searchLimits.pollInput != nullptr) searchLimits.pollInput();
    if (searchLimits.milliseconds && searchLimits.hardMs >= 0 && searchElapsedMs() >= searchLimits.hardMs &&
        stopRequest == STOP_NONE)
        stopRequest = STOP_AND_PLAY;
    if (helpersSearching()) {
        // The node limit counts the nodes of every thread.
        pollWithHelpers();
    } else if (searchLimits.nodeLimit > 0 && searchNodes >= searchLimits.nodeLimit && stopRequest == STOP_NONE) {
        stopRequest = STOP_AND_PLAY;
    }
    // A move must be played, so the first pass over the root moves always
    // finishes; a search whose move would be thrown away stops at once.
    if (stopRequest == STOP_AND_DISCARD || (stopRequest == STOP_AND_PLAY && rootPassesDone > 0))
        searchAborted = true;
    if (searchAborted && helpersSearching()) signalHelpers(stopRequest == STOP_AND_DISCARD);
}

void generatePawnCaptures(int32_t side, MoveList& list, int32_t sq) { pawnCaptures(side, list, sq, nullptr); }

namespace {

void pawnCaptures(int32_t side, MoveList& list, int32_t sq, LazySafety* lazy) {
    const int32_t opp = otherSide[side];
    const int32_t ahead = sq + pawnForward[side];
    for (const int32_t t : {ahead - 1, ahead + 1}) {
        if (!onBoard(t) || board[t].side != opp) continue;
        if (rankOf(t) == promotionRank[side]) {
            for (int32_t kind = KNIGHT; kind <= QUEEN; ++kind) addCapture(side, list, sq, t, kind, lazy);
        } else {
            addCapture(side, list, sq, t, 0, lazy);
        }
    }
    const int32_t ep = state.epSquare;
    if ((ep == sq - 1 || ep == sq + 1) && board[ep].side == opp) {
        Move m{PAWN, board[sq].slot, sq, ahead + (ep - sq), board[ep].kind, board[ep].slot, -1, 0};
        addIfLegal(side, m, list, lazy ? lazy->of(side) : nullptr);
    }
}

}  // namespace

void generateCaptures(int32_t side, MoveList& list) {
    list.last = -1;
    // The enemy men on the board by slot; the king (slot 0) is never a target.
    const int32_t* enemy = pieceList[otherSide[side]];
    int32_t targets[15];
    int32_t targetCount = 0;
    for (int32_t target = 1; target < 16; ++target) {
        if (enemy[target] >= 0) targets[targetCount++] = enemy[target];
    }
    LazySafety lazy;
    for (int32_t slot = 0; slot < 16; ++slot) {
        const int32_t a = pieceList[side][slot];
        if (a < 0) continue;
        const int32_t kind = board[a].kind;
        if (kind == PAWN) {
            pawnCaptures(side, list, a, &lazy);
            continue;
        }
        for (int32_t i = 0; i < targetCount; ++i) {
            if (kindAttacks(kind, a, targets[i])) addCapture(side, list, a, targets[i], 0, &lazy);
        }
    }
    sortByCaptureThenScore(list);
}

int32_t search(int32_t prevSide, int32_t depth, int32_t alpha, int32_t beta, PvLine& pv) {
    const int32_t side = otherSide[prevSide];
    // Step 1. Empty the lines
    pv.count = 0;
    PvLine childPv;
    childPv.count = 0;
    // Step 2. Refuse an empty window
    // The root and the move loop never pass one.
    if (alpha >= beta) abort();
    if (--pollCountdown <= 0) pollSearchLimits();
    if (searchAborted) return 0;
    // At the distance bound the line ends on the static score, so no ply
    // history or line buffer can overrun.
    const int32_t distance = state.ply - rootPly;
    if (distance < 0 || distance >= MAX_SEARCH_PLY) {
        countNode();
        return evaluate(side);
    }
    // Step 3. Take the history increment from the depth as passed
    const int32_t increment = historyIncrement(depth);
    // Step 4. Extend a node in check by one ply
    bool inCheck = false;
    if (depth >= 0 && squareAttacked(side, pieceList[side][0])) {
        inCheck = true;
        ++depth;
    }

    MoveList list;
    int32_t best;
    if (depth <= 0) {
        // Step 5. Stand pat at the horizon, then search captures only
        // Below the root's own children the parent has just found this
        // position unrepeated.
        countNode();
        const int32_t e = distance >= 2 ? evaluateUnrepeated(side) : evaluate(side);
        if (e > alpha) {
            alpha = e;
            if (e >= beta) return e;
            if (!helperThread && noTimeAtAll()) {
                searchActive = 0;
                return e;
            }
        }
        generateCaptures(side, list);
        if (list.last < 0) return e;
        best = e;
    } else {
        // Step 6. Generate every legal move, captures first
        // The king was tested for the check extension: depth was 0 or more.
        generateMoves(side, list, KingSafety{pieceList[side][0], inCheck ? 1 : 0});
        sortByCaptureThenScore(list);
        // Step 7. Score mate or stalemate
        if (list.last < 0) return inCheck ? -MATE_SCORE : 0;
        // Step 8. Start the best score at being mated
        best = -MATE_SCORE;
    }

    // The table slot of each child is fetched while the move before it is
    // tried.
    prefetchSlotAfter(side, list.moves[0]);
    for (int32_t i = 0; i <= list.last; ++i) {
        const Move& move = list.moves[i];
        if (i < list.last) prefetchSlotAfter(side, list.moves[i + 1]);
        // Step 9. Start the move's window at the node's beta
        int32_t moveBeta = beta;
        // Step 10. Make the move, its continuation empty
        const PositionState saved = state;
        makeMove(side, move);
        childPv.count = 0;
        int32_t moveScore = 0;
        // Step 11. Score draws by repetition and the fifty-move rule
        // Such a move is not looked up, searched or stored.
        if (repetitionCount() < 2 && state.ply - state.lastIrreversiblePly <= 99) {
            // Step 12. Probe the table
            // A hit may score the move, narrow its window or raise alpha.
            // For full lines an exact score inside the window is searched:
            // the table keeps no line to show for it.
            bool needsSearch = true;
            if (const TransEntry* hit = probeTransTable(side, depth)) {
                if (hit->bound == 0) {
                    if (!searchLimits.fullLines || hit->score <= alpha || hit->score >= beta) {
                        moveScore = hit->score;
                        needsSearch = false;
                    }
                } else if (hit->bound == 1) {
                    if (beta > hit->score) moveBeta = hit->score;
                } else if (hit->bound == 2) {
                    if (hit->score > alpha) alpha = hit->score;
                }
                if (needsSearch && alpha >= moveBeta) {
                    moveScore = hit->score;
                    needsSearch = false;
                }
            } else if (alpha >= beta) {
                needsSearch = false;
            }
            // Step 13. Search the move and store its score
            if (needsSearch) {
                moveScore = -search(side, depth - 1, -moveBeta, -alpha, childPv);
                if (searchAborted) {
                    // Half a search proves nothing: nothing is stored or
                    // counted, and every node above unwinds the same way.
                    unmakeMove(side, move);
                    state = saved;
                    return 0;
                }
                storeTransTable(side, depth, moveScore, alpha, beta);
            }
        }
        // Step 14. Take the move back
        unmakeMove(side, move);
        state = saved;
        // Step 15. Take a new best move's line; it earns the increment
        if (moveScore > best) {
            for (int32_t j = 1; j <= childPv.count; ++j) pv.moves[j] = childPv.moves[j];
            pv.count = childPv.count + 1;
            pv.moves[pv.count] = move;
            addHistory(move, increment);
            best = moveScore;
        }
        // Step 16. Raise alpha; a cut-off earns the increment a second time
        if (best > alpha) {
            alpha = best;
            if (best >= beta) {
                addHistory(move, increment);
                return best;
            }
        }
    }
    // Step 17. Return the best score
    return best;
}
