// The one game position: board cells, piece lists, pawn counts, the
// 17-word state block and its per-ply snapshots, the game record, the two
// additive position keys, set-up from a new game or from FEN text, and
// making and unmaking moves.
#pragma once

#include <cstdint>

#include "movegen/move.h"

// Sides: 1 White, 2 Black, 0 none. Kinds: 0 none, 1 pawn .. 6 king.
constexpr int32_t WHITE = 1;
constexpr int32_t BLACK = 2;
constexpr int32_t PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6;

// One board cell: the man's kind, its slot in its side's piece list, its side.
struct Square {
    int32_t kind;
    int32_t slot;
    int32_t side;
};

constexpr bool operator==(const Square& a, const Square& b) {
    return a.kind == b.kind && a.slot == b.slot && a.side == b.side;
}

// The value of every empty cell, on or off the board.
constexpr Square emptySquare{0, -1, 0};

constexpr bool onBoard(int32_t sq) { return (sq & 0x88) == 0; }
constexpr int32_t fileOf(int32_t sq) { return sq & 15; }
constexpr int32_t rankOf(int32_t sq) { return sq >> 4; }

// Everything about the position that the board and the lists do not hold.
// Always copied whole: a caller that tries a move saves it, makes the move,
// unmakes it and copies it back.
struct PositionState {
    int32_t castleKingside[3];       // 1 while the side may castle short
    int32_t castleQueenside[3];      // 1 while the side may castle long
    int32_t epSquare;                // the pawn that just stepped two squares, or -1
    int32_t lastIrreversiblePly;     // ply right after the last capture or pawn move
    int32_t ply;                     // moves made, game and search alike
    int32_t transKey;                // first key, the transposition-table index
    int32_t boardHash;               // second key, stored in a table entry to confirm it
    int32_t material[3];             // 3900 a side at the start
    int32_t placementScore[3];       // running positional sum since the search root
};
static_assert(sizeof(PositionState) == 17 * sizeof(int32_t), "PositionState is 17 words");

// Longest game the record holds. With the fifty-move claim a game ends well
// before this; the command reader refuses moves past it, and the engine
// does not search there.
constexpr int32_t MAX_GAME_PLIES = 12288;
// Deepest distance from the root the search may reach.
constexpr int32_t MAX_SEARCH_PLY = 128;
// plyHistory holds the game plies, the search plies above them and the trial
// move of the legality filter at the deepest node.
constexpr int32_t PLY_HISTORY_SIZE = MAX_GAME_PLIES + MAX_SEARCH_PLY + 8;
// Modulus of both keys: the number of transposition-table slots.
constexpr int32_t KEY_MODULUS = 2000000;

// The 0x88 board; the 64 off-board cells stay emptySquare.
extern thread_local constinit Square board[128];
// Square of the man in each slot of each side, -1 once captured.
extern thread_local constinit int32_t pieceList[3][16];
// Pawns of each side on each file.
extern thread_local constinit int32_t pawnFileCount[3][8];
// The live state block.
extern thread_local constinit PositionState state;
// State block of the position reached at each ply.
extern thread_local constinit PositionState plyHistory[PLY_HISTORY_SIZE];
// Move played in the game at each ply.
extern Move gameRecord[MAX_GAME_PLIES];
// Key addends: [key][pieceCode][square]; rows 0..13 on board are 0..32767.
extern int32_t hashRandoms[2][16][128];
// The opponent of each side.
extern const int32_t otherSide[3];
// Material value of each kind.
extern const int32_t pieceValue[7];

// 0 empty, kind for White, kind + 6 for Black.
constexpr int32_t pieceCode(const Square& s) { return s.side == 2 ? s.kind + 6 : s.kind; }

// The program's pseudo-random generator: values 0..32767.
void seedRandom(uint32_t seed);
int32_t nextRandom();
// When not negative, initHashTables seeds with this instead of the clock.
extern int64_t fixedRandomSeed;

// Seeds the generator, clears the transposition table, draws hashRandoms.
void initHashTables();
// Sets up the initial position; leaves ply and the game record alone.
void newGame();
// Both keys by the full sum over the board.
void computeKeys();

// Sets up the position of a FEN text. On success returns true and the side
// to move in *sideToMove; otherwise returns false, writes a message to
// `error` (at least 128 bytes) and changes nothing.
bool setupFromFen(const char* fen, int32_t* sideToMove, char* error, int errorSize);

// Plays `move` for `side` on the position, every state word included, and
// stores the new state in plyHistory[ply].
void makeMove(int32_t side, const Move& move);
// The transKey of the position after `move` by `side`, as makeMove would
// leave it, without making the move: for a caller that fetches the
// transposition-table slot ahead of the move.
int32_t transKeyAfter(int32_t side, const Move& move);
// The boardHash after `move` by `side`, in the same way.
int32_t boardHashAfter(int32_t side, const Move& move);
// Takes the move back on the board, the lists and the pawn counts only; the
// caller copies its saved PositionState back.
void unmakeMove(int32_t side, const Move& move);

// True when the board, the piece lists and the pawn counts agree with each
// other: every occupied cell's slot points back to it and the reverse, every
// off-board cell is empty, only a king stands in slot 0. (A king may be
// missing for a moment: the root preparation lists the moves of the side
// not to move, which may take a king that stands in check.)
bool positionConsistent();
