// The position: board cells, piece lists, pawn counts, the 17-word state
// block and its per-ply snapshots, the game record and the two additive
// position keys, in one object; its set-up from a new game or from FEN text,
// and making and unmaking moves on it.
#pragma once

#include <cstdint>

#include "movegen/move.h"

// Sides: 1 White, 2 Black, 0 none. Kinds: 0 none, 1 pawn .. 6 king.
using Side = int32_t;
constexpr Side NO_SIDE = 0;
constexpr Side WHITE = 1;
constexpr Side BLACK = 2;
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

// The bit of a board square in the position's sets of men: 8 * file + rank,
// so that a file is one byte and a step north adds 1.
constexpr int32_t menBit(int32_t sq) { return ((sq & 7) << 3) | (sq >> 4); }
// The set of one 0x88 square (0 off the board), looked up: makeMove reads
// two or three of them a move, and a load is shorter than the arithmetic.
struct MenSquares {
    uint64_t of[128];
};
constexpr MenSquares buildMenSquares() {
    MenSquares squares{};
    for (int32_t sq = 0; sq < 128; ++sq) squares.of[sq] = onBoard(sq) ? uint64_t{1} << menBit(sq) : 0;
    return squares;
}
inline constexpr MenSquares MEN_SQUARES = buildMenSquares();
constexpr uint64_t menSquare(int32_t sq) { return MEN_SQUARES.of[sq]; }

// The opponent of each side.
inline constexpr Side otherSide[3] = {NO_SIDE, BLACK, WHITE};
// Material value of each kind.
//                                       -  P    N    B    R    Q    K
inline constexpr int32_t pieceValue[7] = {0, 106, 340, 340, 500, 940, 999};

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

// The placement value of a man of [side][kind] on each 0x88 square, which
// makeMove adds up: the evaluation's working table for the search root.
using PlacementTable = int32_t[3][8][128];
// The move-ordering counters the generators score each move by, indexed by
// historyIndex.
constexpr int32_t HISTORY_SIZE = 4096;
// The tables of a position that no search reads: all placements 0, all
// counters 0.
inline constexpr PlacementTable noPlacement{};
inline constexpr int32_t noHistory[HISTORY_SIZE]{};

struct Position {
    // The 0x88 board; the 64 off-board cells stay emptySquare.
    Square board[128];
    // Square of the man in each slot of each side, -1 once captured.
    int32_t pieceList[3][16];
    // Pawns of each side on each file.
    int32_t pawnFileCount[3][8];
    // The squares of the men of each side by kind ([side][kind], bits as
    // menBit), for the full evaluation; row 0 and column 0 stay empty.
    uint64_t men[3][8];
    // The live state block.
    PositionState state;
    // State block of the position reached at each ply.
    PositionState plyHistory[PLY_HISTORY_SIZE];
    // Move played in the game at each ply.
    Move record[MAX_GAME_PLIES];
    // Read, not owned: the placement values makeMove adds, and the history
    // counters a generated move is scored with. A search sets its own.
    const PlacementTable* placement = &noPlacement;
    const int32_t* history = noHistory;

    // The board, the lists, the counts and the state of `from`, with the
    // snapshots the repetition test looks at (back to the last irreversible
    // move); the record and the two tables read stay this position's own.
    void copyRootFrom(const Position& from);
};

// 0 empty, kind for White, kind + 6 for Black.
constexpr int32_t pieceCode(const Square& s) { return s.side == 2 ? s.kind + 6 : s.kind; }

// The program's pseudo-random generator: values 0..32767. Each owner of a
// stream of draws (a search thread's evaluation noise) holds its own.
struct Random {
    uint32_t state = 1;
    int32_t next() {
        state = state * 1103515245u + 12345u;
        return static_cast<int32_t>((state >> 16) & 0x7fff);
    }
};

// Key addends: [key][pieceCode][square]; rows 0..13 on board are 0..32767.
// One set for the process, drawn from the seed of the last new game: every
// position and table of the process is keyed alike.
extern int32_t hashRandoms[2][16][128];
// When not negative, a new game draws with this seed instead of the clock.
extern int64_t fixedRandomSeed;

// The seed of a new game: fixedRandomSeed, or the clock.
uint32_t newGameSeed();
// Draws hashRandoms from `seed` and returns the generator as the draws left
// it: the game's evaluation noise goes on from there.
Random drawHashRandoms(uint32_t seed);
// Sets up the initial position; leaves ply and the game record alone.
void setUpInitialPosition(Position& pos);
// Both keys by the full sum over the board.
void computeKeys(Position& pos);
// The sets of men from the board, for a caller that placed the men itself.
void computeMenSets(Position& pos);

// Sets up the position of a FEN text. On success returns true and the side
// to move in *sideToMove; otherwise returns false, writes a message to
// `error` (at least 128 bytes) and changes nothing.
bool setupFromFen(Position& pos, const char* fen, Side* sideToMove, char* error, int errorSize);

// Plays `move` for `side` on the position, every state word included, and
// stores the new state in plyHistory[ply].
void makeMove(Position& pos, Side side, const Move& move);
// The transKey of the position after `move` by `side`, as makeMove would
// leave it, without making the move: for a caller that fetches the
// transposition-table slot ahead of the move.
int32_t transKeyAfter(const Position& pos, Side side, const Move& move);
// The boardHash after `move` by `side`, in the same way.
int32_t boardHashAfter(const Position& pos, Side side, const Move& move);
// Takes the move back on the board, the lists, the pawn counts and the sets
// of men only; the caller copies its saved PositionState back.
void unmakeMove(Position& pos, Side side, const Move& move);
// Takes back a line of `count` moves played in turn, the last first, each
// state block from `before` (the state before that move) copied back;
// `sideToMove` is the side to move after the line. Returns the side that
// played the first move.
Side unmakeMoves(Position& pos, Side sideToMove, const Move* moves, const PositionState* before, int32_t count);

// Times the current position has occurred with the same side to move since
// the last capture or pawn move, itself included (0 when ply is below
// lastIrreversiblePly), told by transKey. A claim made to the outside asks
// for boardHash to agree as well: two placements share a transKey about once
// in 60,000 comparisons, and a false claim loses the game.
int32_t repetitionCount(const Position& pos, bool confirmWithBoardHash = false);

// True when the board, the piece lists, the pawn counts and the sets of men
// agree with each other: every occupied cell's slot points back to it and the reverse, every
// off-board cell is empty, only a king stands in slot 0. (A king may be
// missing for a moment: the root preparation lists the moves of the side
// not to move, which may take a king that stands in check.)
bool positionConsistent(const Position& pos);
