// Move records, move lists and their orderings.
#pragma once

#include <cstdint>

// One move, eight signed words. `piece` is the kind on `from` before the move
// (a promoting pawn keeps 1); `captured`/`capturedSlot` are 0/-1 for a move
// that takes nothing; `special` is 0 (castling included), 2..5 for the kind a
// pawn promotes to, -1 for en passant; `score` orders the move.
struct Move {
    int32_t piece;
    int32_t slot;
    int32_t from;
    int32_t to;
    int32_t captured;
    int32_t capturedSlot;
    int32_t special;
    int32_t score;
};

constexpr bool operator==(const Move& a, const Move& b) {
    return a.piece == b.piece && a.slot == b.slot && a.from == b.from && a.to == b.to &&
           a.captured == b.captured && a.capturedSlot == b.capturedSlot &&
           a.special == b.special && a.score == b.score;
}

// Room for every legal position: the most legal moves known is 218.
constexpr int MOVE_LIST_CAPACITY = 256;

// `last` indexes the last stored move; -1 when the list is empty.
struct MoveList {
    int32_t last;
    Move moves[MOVE_LIST_CAPACITY];
};

// Appends a copy of `m`. No position reachable in a game comes near the
// capacity; a constructed one that would pass it loses its surplus moves
// rather than the memory beyond the list.
inline void appendMove(MoveList& list, const Move& m) {
    if (list.last + 1 < MOVE_LIST_CAPACITY) list.moves[++list.last] = m;
}

// The record from which command results are built: from -1, to -1.
constexpr Move noMove{0, 0, -1, -1, 0, 0, 0, 0};

// rank * 8 + file of a 0x88 square: adding the file once more gives
// rank * 16 + file * 2, twice the answer, without taking the square apart.
constexpr int32_t square64(int32_t sq) { return (sq + (sq & 7)) >> 1; }

// The cell of a move in a table of move-ordering counters (a search
// thread's history): square64(to) * 64 + square64(from).
constexpr int32_t historyIndex(int32_t from, int32_t to) { return square64(to) * 64 + square64(from); }

// qsort-style orders: higher captured kind first, then higher score.
int compareByCaptureThenScore(const Move& a, const Move& b);
// qsort-style order: higher score first.
int compareByScore(const Move& a, const Move& b);

// Sorts moves[0..last] in place with the capture-then-score order; moves
// that order alike keep their order in the list.
void sortByCaptureThenScore(MoveList& list);
// Sorts moves[0..last] in place with the score order; moves of equal score
// keep their order in the list.
void sortByScore(MoveList& list);
