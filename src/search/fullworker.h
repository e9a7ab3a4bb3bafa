// The state one thread of the full search owns: its ordering memory (history,
// killer and counter moves), its stack of plies and its principal variations,
// and the tree search that uses them.
//
//   a node of the tree          FullWorker::search()
//   the capture search          FullWorker::quiesce()
//   the root moves of a depth   FullWorker::searchRoot()
//   the line found              FullWorker::rootLine()
#pragma once

#include <cstdint>

#include "eval/fulleval.h"
#include "movegen/move.h"
#include "position/position.h"
#include "search/fulltable.h"

// Above every score a node can return.
constexpr int32_t FULL_INFINITY = 30000;

// What the tree keeps of one ply of the line it is searching.
struct FullPly {
    int32_t staticEval;
    int32_t movedCode;  // pieceCode of the man moved toward the next ply; 0 for a null move
    int32_t movedTo;
    PackedMove killers[2];
};

// A root move with the score and line of its last search.
struct FullRootMove {
    Move move;
    int32_t score;      // of the last iteration that searched it exactly, or -FULL_INFINITY
    int32_t lastScore;  // of the iteration before
};

class FullWorker {
public:
    // Makes ready for a search of `side` from the current position: clears
    // the ordering memory after a new game, counts distances from here.
    void prepare(int32_t side);
    // Searches `moves[first..count)` to `depth` in the window, sorting them
    // best first and returning the best score; the line is rootLine().
    int32_t searchRoot(FullRootMove* moves, int32_t first, int32_t count, int32_t depth, int32_t alpha, int32_t beta);
    // The principal variation of the last root search: moves[0] the root move.
    const Move* rootLine() const { return pv_[0]; }
    int32_t rootLineLength() const { return pvLength_[0]; }
    // Root moves scored so far in the running iteration.
    int32_t rootMovesSearched() const { return rootSearched_; }

    int32_t search(int32_t side, int32_t depth, int32_t alpha, int32_t beta, int32_t ply, bool inCheck, bool cutNode);
    int32_t quiesce(int32_t side, int32_t alpha, int32_t beta, int32_t ply, bool inCheck);

private:
    // Reverse futility and the null move: true with the score to return
    // when the node needs no move searched.
    bool prunedWhole(int32_t side, int32_t depth, int32_t beta, int32_t ply, int32_t staticEval, bool improving,
                     bool cutNode, int32_t* score);
    int32_t lateMoveReduction(int32_t side, const Move& move, int32_t depth, int32_t moveNumber, bool pvNode,
                              bool cutNode, bool givesCheck);
    bool nullMoveCutoff(int32_t side, int32_t depth, int32_t beta, int32_t ply, int32_t staticEval, bool cutNode,
                        int32_t* score);
    void scoreMoves(int32_t side, MoveList& list, PackedMove ttMove, int32_t ply);
    void rewardQuiet(int32_t side, const Move& best, const PackedMove* quiets, int32_t quietCount, int32_t depth,
                     int32_t ply);
    void updateLine(int32_t ply, const Move& move);
    int32_t& historyCell(int32_t side, const Move& m) { return history_[side][historyIndex(m.from, m.to)]; }

    int32_t history_[3][4096]{};
    PackedMove counter_[16][128]{};
    PawnCache pawns_{};
    FullPly stack_[MAX_SEARCH_PLY + 4]{};
    Move pv_[MAX_SEARCH_PLY + 2][MAX_SEARCH_PLY + 2]{};
    int32_t pvLength_[MAX_SEARCH_PLY + 2]{};
    int32_t rootPly_ = 0;
    int32_t rootSide_ = WHITE;
    int32_t rootSearched_ = 0;
    // Null moves are not tried above this ply during a verification search.
    int32_t nullMinPly_ = 0;
    int32_t pollCountdown_ = 0;
    uint32_t seenNewGame_ = 0;
};
