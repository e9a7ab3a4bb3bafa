// What one search thread of the full search owns beside its Worker: its
// ordering memory (history, follow-up history, killer and counter moves),
// its pawn cache, its stack of plies, its principal variations and root
// moves, and the tree search and iterative deepening that use them. A
// Worker holds one; the Worker's position, counters, stop flag and role are
// the ones it searches with.
//
//   the iterative deepening      FullWorker::deepen()
//   a node of the tree           FullWorker::search()
//   the capture search           FullWorker::quiesce()
//   the root moves of a depth    FullWorker::searchRoot()
#pragma once

#include <cstdint>
#include <utility>

#include "eval/fulleval.h"
#include "movegen/move.h"
#include "position/position.h"
#include "search/fulltable.h"
#include "search/search.h"

class Worker;
struct Deepening;

// Above every score a node can return.
constexpr int32_t FULL_INFINITY = 30000;

// What a node's move loop carries from one move to the next: whether the
// move of the coming place was picked while the one before was searched,
// and that move's child's key; keyKnown says so of the move now up.
struct PickedAhead {
    bool picked = false;
    bool keyKnown = false;
    uint64_t key = 0;
};

// What the tree keeps of one ply of the line it is searching.
struct FullPly {
    int32_t staticEval;
    int32_t movedCode;  // pieceCode of the man moved toward the next ply; 0 for a null move
    int32_t movedTo;
    PackedMove killers[2];
    PackedMove excluded;  // the move a node's search leaves out (the singular test), else NO_PACKED_MOVE
    uint64_t key;  // the node's key, set before the node is searched
};

// A node's moves and, by the same index, each one's order (its score, kept
// side by side for the picking to scan) and what is known of its exchange:
// its value once found, else EXCHANGE_PENDING or EXCHANGE_UNKNOWN. Once the
// rest are sorted, `sorted` lists them by order, each named by the place it
// held then; name[] gives the name of the move in a place, at[] the place
// of a name.
struct FullMoves {
    MoveList list;
    int32_t order[MOVE_LIST_CAPACITY];
    int32_t exchange[MOVE_LIST_CAPACITY];
    uint8_t name[MOVE_LIST_CAPACITY];
    uint8_t at[MOVE_LIST_CAPACITY];
    uint8_t sorted[MOVE_LIST_CAPACITY];
    int32_t tableMove;  // the place of the table's move before the first pick, or -1
    int32_t pending;  // moves still ordered as good captures on trust
    int32_t sortedCount;  // 0 until the rest are sorted
    int32_t sortedNext;
    int32_t groupEnd;  // the end in `sorted` of the run of equal orders being taken

    void swap(int32_t i, int32_t j) {
        if (i == j) return;
        std::swap(list.moves[i], list.moves[j]);
        std::swap(order[i], order[j]);
        std::swap(exchange[i], exchange[j]);
        std::swap(name[i], name[j]);
    }
    void sortFrom(int32_t from);
    // Brings the move the scan would pick into place i, from `sorted`.
    void pickSorted(int32_t i);
};

// A root move with the score of its last search.
struct FullRootMove {
    Move move;
    int32_t score;      // of this iteration, -FULL_INFINITY until it is searched exactly
    int32_t lastScore;  // of the last whole iteration
};

// The root of one search: its moves and lines.
struct FullRoot {
    FullRootMove moves[MOVE_LIST_CAPACITY];
    int32_t count;
    int32_t lines;  // lines scored exactly (1 unless several are asked for)
    PvLine lineOf[MAX_ROOT_LINES];
    int32_t scoreOf[MAX_ROOT_LINES];
};

class FullWorker {
public:
    // The table the coming searches use, and whether the worker's searches
    // are the full search's; set by the engine between searches.
    void assign(FullTable* table, bool runs) {
        table_ = table;
        runs_ = runs;
    }
    bool runs() const { return runs_; }
    // Forgets the ordering memory: a new game.
    void clear();
    // The size of the ordering memory, 0 once it is clear (for tests).
    int64_t memorySum() const;
    // The full search's iterative deepening over d's root moves, in place of
    // the written search's: the same Deepening in and out, under w's role.
    void deepen(Worker& w, Deepening& d);

    int32_t search(Side side, int32_t depth, int32_t alpha, int32_t beta, int32_t ply, bool inCheck, bool cutNode);
    int32_t quiesce(Side side, int32_t alpha, int32_t beta, int32_t ply, bool inCheck);
    // Searches moves[first..count) to `depth` in the window, the best moved
    // to `first`, and returns the best score; the line is pv_[0].
    int32_t searchRoot(FullRootMove* moves, int32_t first, int32_t count, int32_t depth, int32_t alpha, int32_t beta);

private:
    void prepare(Worker& w, Deepening& d);
    bool searchLine(int32_t index);
    bool searchIteration();
    void keepLinesInOrder(int32_t index);
    bool goesDeeper();
    void report(int32_t index, bool cut, SearchWindow started);
    void finishIteration();
    void poll();
    void countNode();
    bool probe(uint64_t key, FullEntry& entry);
    void store(uint64_t key, PackedMove move, int32_t score, int32_t eval, int32_t depth, FullBound bound, bool pv);
    bool prunedWhole(Side side, int32_t depth, int32_t beta, int32_t ply, int32_t staticEval, bool improving,
                     bool cutNode, int32_t* score);
    int32_t lateMoveReduction(Side side, const Move& move, int32_t depth, int32_t ply, int32_t moveNumber,
                              bool onPvLine, bool cutNode, bool givesCheck, bool improving);
    bool singularTest(Side side, int32_t depth, int32_t beta, int32_t ply, bool inCheck, bool cutNode,
                      PackedMove ttMove, int32_t ttScore, int32_t* score);
    bool nullMoveCutoff(Side side, int32_t depth, int32_t beta, int32_t ply, int32_t staticEval, bool cutNode,
                        int32_t* score);
    void scoreMoves(Side side, FullMoves& moves, PackedMove ttMove, int32_t ply);
    int32_t exchangeAt(Side side, FullMoves& moves, int32_t i);
    void pickNext(Side side, FullMoves& moves, int32_t i);
    void pickAhead(Side side, FullMoves& moves, int32_t i, uint64_t key, PickedAhead& ahead);
    void pickAt(Side side, FullMoves& moves, int32_t i, PickedAhead& ahead);
    void enterChild(Side side, FullMoves& moves, int32_t i, int32_t ply, uint64_t key, PickedAhead& ahead);
    void rewardQuiet(Side side, const Move& best, const PackedMove* quiets, int32_t quietCount, int32_t depth,
                     int32_t ply);
    void updateLine(int32_t ply, const Move& move);
    int32_t& historyCell(Side side, const Move& m) { return history_[side][historyIndex(m.from, m.to)]; }
    int16_t& correctionCell(Side side);
    int32_t correctedStatic(Side side, int32_t raw);
    void learnCorrection(Side side, int32_t raw, int32_t best, int32_t depth, FullBound bound);

    // The follow-up history, how each quiet move did after the move one and
    // two plies before it: [the man that moved there][its square][the man
    // moving][its square], men by pieceCode (0..12), squares 0..63.
    static constexpr int32_t MAN_CODES = 13;
    using FollowUp = int16_t[MAN_CODES][64];
    // The table after the move `back` plies before `ply`; before the root,
    // or after a null move, the table of no man, which stays all 0.
    bool followsMove(int32_t ply, int32_t back) const { return back <= ply && stack_[ply - back].movedCode != 0; }
    FollowUp& followUp(int32_t ply, int32_t back) {
        if (!followsMove(ply, back)) return followUp_[0][0];
        const FullPly& before = stack_[ply - back];
        return followUp_[before.movedCode][square64(before.movedTo)];
    }
    static constexpr int32_t square64(int32_t sq) { return (sq + (sq & 7)) >> 1; }
    // What the histories say of a quiet move at `ply`: its own, and after
    // the moves one and two plies before it.
    int32_t quietHistory(Side side, const Move& m, int32_t ply) {
        const int32_t code = pieceCode({m.piece, 0, side}), at = square64(m.to);
        return historyCell(side, m) + followUp(ply, 1)[code][at] + followUp(ply, 2)[code][at];
    }
    void rewardFollowUp(int32_t ply, int32_t code, int32_t to, int32_t bonus);

    int32_t history_[3][4096]{};
    PackedMove counter_[16][128]{};
    FollowUp followUp_[MAN_CODES][64]{};
    // What the searches below a node found beyond its static score, by the
    // side to move and the pawns on the board (a running mean, in 1/256 of
    // a unit): the static score is moved by it before the pruning reads it.
    int16_t correction_[3][1 << 14]{};
    PawnCache pawns_{};
    FullPly stack_[MAX_SEARCH_PLY + 4]{};
    Move pv_[MAX_SEARCH_PLY + 2][MAX_SEARCH_PLY + 2]{};
    int32_t pvLength_[MAX_SEARCH_PLY + 2]{};
    FullRoot root_{};
    FullTable* table_ = nullptr;
    bool runs_ = false;
    // The Worker and the deepening of the running search.
    Worker* w_ = nullptr;
    Position* pos_ = nullptr;
    Deepening* d_ = nullptr;
    Side rootSide_ = WHITE;
    int32_t rootSearched_ = 0;
    int32_t rootDepth_ = 0;  // of the iteration running
    // Null moves are not tried above this ply during a verification search.
    int32_t nullMinPly_ = 0;
    int32_t pollCountdown_ = 0;
    int32_t pollEvery_ = 0;  // nodes between two looks at the clock, the input and the limits
};
