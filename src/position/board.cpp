// The position's tables, the pseudo-random generator and the new-game set-up.
#include <cstring>
#include <ctime>

#include "eval/eval.h"
#include "position/position.h"
#include "search/search.h"

// The position of each searching thread: the game's own on the main thread.
thread_local constinit Square board[128]{};
thread_local constinit int32_t pieceList[3][16];
thread_local constinit int32_t pawnFileCount[3][8];
thread_local constinit PositionState state{};
thread_local constinit PositionState plyHistory[PLY_HISTORY_SIZE]{};
Move gameRecord[MAX_GAME_PLIES];
int32_t hashRandoms[2][16][128];
const int32_t otherSide[3] = {0, 2, 1};
//                            -  P    N    B    R    Q    K
const int32_t pieceValue[7] = {0, 106, 340, 340, 500, 940, 999};
int64_t fixedRandomSeed = -1;

namespace {

// The generator's state, seeded by initHashTables and advanced by every draw.
thread_local constinit uint32_t randomState = 1;

// The back rank from the a-file to the h-file: kinds and the slots they own.
constexpr int32_t backRankKinds[8] = {ROOK, KNIGHT, BISHOP, QUEEN, KING, BISHOP, KNIGHT, ROOK};
constexpr int32_t backRankSlots[8] = {2, 6, 4, 1, 0, 5, 7, 3};

}  // namespace

void seedRandom(uint32_t seed) { randomState = seed; }

int32_t nextRandom() {
    randomState = randomState * 1103515245u + 12345u;
    return static_cast<int32_t>((randomState >> 16) & 0x7fff);
}

void initHashTables() {
    seedRandom(fixedRandomSeed >= 0 ? static_cast<uint32_t>(fixedRandomSeed)
                                    : static_cast<uint32_t>(time(nullptr)));
    clearTransTable();
    std::memset(hashRandoms, 0, sizeof hashRandoms);
    for (int key = 0; key < 2; ++key)
        for (int row = 0; row < 14; ++row)
            for (int sq = 0; sq < 128; ++sq)
                if (onBoard(sq)) hashRandoms[key][row][sq] = nextRandom() % 32768;
}

void computeKeys() {
    int32_t sums[2] = {0, 0};
    for (int sq = 0; sq < 128; ++sq) {
        if (!onBoard(sq)) continue;
        const int32_t code = pieceCode(board[sq]);
        sums[0] += hashRandoms[0][code][sq];
        sums[1] += hashRandoms[1][code][sq];
    }
    state.transKey = sums[0] % KEY_MODULUS;
    state.boardHash = sums[1] % KEY_MODULUS;
}

void newGame() {
    state.transKey = 0;
    state.boardHash = 0;
    gamePhase = 0;
    for (Square& cell : board) cell = emptySquare;
    for (int f = 0; f < 8; ++f) {
        board[f] = {backRankKinds[f], backRankSlots[f], WHITE};
        pieceList[WHITE][backRankSlots[f]] = f;
        board[112 + f] = {backRankKinds[f], backRankSlots[f], BLACK};
        pieceList[BLACK][backRankSlots[f]] = 112 + f;
    }
    for (int f = 0; f < 8; ++f) {
        pawnFileCount[WHITE][f] = 1;
        pawnFileCount[BLACK][f] = 1;
    }
    for (int f = 0; f < 8; ++f) {
        board[16 + f] = {PAWN, 8 + f, WHITE};
        pieceList[WHITE][8 + f] = 16 + f;
        board[96 + f] = {PAWN, 8 + f, BLACK};
        pieceList[BLACK][8 + f] = 96 + f;
    }
    state.material[WHITE] = state.material[BLACK] = 3900;
    state.lastIrreversiblePly = 1;
    state.castleKingside[WHITE] = state.castleKingside[BLACK] = 1;
    state.castleQueenside[WHITE] = state.castleQueenside[BLACK] = 1;
    state.epSquare = -1;
    computeKeys();
}

bool positionConsistent() {
    int32_t pawns[3][8] = {};
    for (int sq = 0; sq < 128; ++sq) {
        const Square& cell = board[sq];
        if (!onBoard(sq) || cell.side == 0) {
            if (!(cell == emptySquare)) return false;
            continue;
        }
        if (cell.side > 2 || cell.kind < PAWN || cell.kind > KING || cell.slot < 0 || cell.slot > 15)
            return false;
        if (pieceList[cell.side][cell.slot] != sq) return false;
        if ((cell.kind == KING) != (cell.slot == 0)) return false;
        if (cell.kind == PAWN) ++pawns[cell.side][fileOf(sq)];
    }
    for (int side = WHITE; side <= BLACK; ++side) {
        for (int slot = 0; slot < 16; ++slot) {
            const int32_t sq = pieceList[side][slot];
            if (sq == -1) continue;
            if (sq < 0 || sq > 127 || !onBoard(sq)) return false;
            if (board[sq].side != side || board[sq].slot != slot) return false;
        }
        for (int f = 0; f < 8; ++f)
            if (pawns[side][f] != pawnFileCount[side][f]) return false;
    }
    return true;
}
