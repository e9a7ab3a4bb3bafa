// The key addends, the new-game set-up, the copy of a search root and the
// consistency test.
#include <algorithm>
#include <cstring>
#include <ctime>

#include "position/position.h"

// Keeps the redundant views of a position in step: board cells, slot lists, pawn counts, piece
// sets and two hash sums. The set-up writes the cells and lists by hand, then derives the keys and
// sets by scanning the finished board. The keys are sums over hashRandoms, so drawHashRandoms must
// run before computeKeys, and a new draw makes keys computed earlier incomparable with later ones.
int32_t hashRandoms[2][16][128];
// Zero or above is used as the seed itself, which makes the draws repeatable; a negative value
// selects the current time.
int64_t fixedRandomSeed = -1;

namespace {

// The back rank from the a-file to the h-file: kinds and the slots they own.
constexpr int32_t backRankKinds[8] = {ROOK, KNIGHT, BISHOP, QUEEN, KING, BISHOP, KNIGHT, ROOK};
// The king owns slot 0, which positionConsistent insists on; the other slots agree with homeSlots
// in fen.cpp.
constexpr int32_t backRankSlots[8] = {2, 6, 4, 1, 0, 5, 7, 3};

}  // namespace

uint32_t newGameSeed() {
    return fixedRandomSeed >= 0 ? static_cast<uint32_t>(fixedRandomSeed) : static_cast<uint32_t>(time(nullptr));
}

// The loop order fixes which draw lands in which cell, so changing it changes the keys a given
// seed yields. The generator is returned advanced, letting the caller continue the same sequence.
Random drawHashRandoms(uint32_t seed) {
    Random random{seed};
    std::memset(hashRandoms, 0, sizeof hashRandoms);
    for (int key = 0; key < 2; ++key)
        for (int row = 0; row < 14; ++row)
            for (int sq = 0; sq < 128; ++sq)
                if (onBoard(sq)) hashRandoms[key][row][sq] = random.next() % 32768;
    return random;
}

void Position::copyRootFrom(const Position& from) {
    std::memcpy(board, from.board, sizeof board);
    std::memcpy(pieceList, from.pieceList, sizeof pieceList);
    std::memcpy(pawnFileCount, from.pawnFileCount, sizeof pawnFileCount);
    std::memcpy(men, from.men, sizeof men);
    state = from.state;
    // Repetitions are looked for back to the last irreversible move.
    const int32_t oldest = std::clamp(state.lastIrreversiblePly, 0, state.ply);
    // Entries older than `oldest` keep what this object held before. With ply 40 and
    // lastIrreversiblePly 30, 11 entries are copied. After a new-game set-up lastIrreversiblePly
    // is 1, so at ply 0 the clamp lowers it to 0 and one entry is still copied.
    std::memcpy(&plyHistory[oldest], &from.plyHistory[oldest], sizeof(PositionState) * (state.ply - oldest + 1));
}

int32_t repetitionCount(const Position& pos, bool confirmWithBoardHash) {
    const PositionState& state = pos.state;
    const int32_t key = state.transKey;
    const int32_t oldest = std::max(state.lastIrreversiblePly, 0);
    int32_t count = 0;
    // Steps of two visit only plies with the same side to move, which the key sum leaves out. The
    // current ply's own entry is counted too if it matches.
    for (int32_t p = state.ply; p >= oldest; p -= 2) {
        if (pos.plyHistory[p].transKey != key) continue;
        if (confirmWithBoardHash && pos.plyHistory[p].boardHash != state.boardHash) continue;
        ++count;
    }
    return count;
}

void computeKeys(Position& pos) {
    const Square* board = pos.board;
    int32_t sums[2] = {0, 0};
    for (int sq = 0; sq < 128; ++sq) {
        if (!onBoard(sq)) continue;
        const int32_t code = pieceCode(board[sq]);
        sums[0] += hashRandoms[0][code][sq];
        sums[1] += hashRandoms[1][code][sq];
    }
    // At most 64 addends below 32768 are summed, under 2.1 million, so the sum cannot overflow
    // before the reduction.
    pos.state.transKey = sums[0] % KEY_MODULUS;
    pos.state.boardHash = sums[1] % KEY_MODULUS;
}

void computeMenSets(Position& pos) {
    std::memset(pos.men, 0, sizeof pos.men);
    for (int sq = 0; sq < 128; ++sq) {
        const Square& cell = pos.board[sq];
        if (onBoard(sq) && cell.side != 0) pos.men[cell.side][cell.kind] |= menSquare(sq);
    }
}

void setUpInitialPosition(Position& pos) {
    Square* board = pos.board;
    int32_t (*pieceList)[16] = pos.pieceList;
    int32_t (*pawnFileCount)[8] = pos.pawnFileCount;
    PositionState& state = pos.state;
    state.transKey = 0;
    state.boardHash = 0;
    for (Square& cell : pos.board) cell = emptySquare;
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
    // The same full-strength total from which materialOf in fen.cpp starts.
    state.material[WHITE] = state.material[BLACK] = 3900;
    state.lastIrreversiblePly = 1;
    state.castleKingside[WHITE] = state.castleKingside[BLACK] = 1;
    state.castleQueenside[WHITE] = state.castleQueenside[BLACK] = 1;
    state.epSquare = -1;
    // Both scans read the board, so they must follow the last cell written.
    computeKeys(pos);
    computeMenSets(pos);
}

bool positionConsistent(const Position& pos) {
    const Square* board = pos.board;
    const int32_t (*pieceList)[16] = pos.pieceList;
    const int32_t (*pawnFileCount)[8] = pos.pawnFileCount;
    int32_t pawns[3][8] = {};
    uint64_t men[3][8] = {};
    for (int sq = 0; sq < 128; ++sq) {
        const Square& cell = board[sq];
        if (!onBoard(sq) || cell.side == 0) {
            if (!(cell == emptySquare)) return false;
            continue;
        }
        if (cell.side > 2 || cell.kind < PAWN || cell.kind > KING || cell.slot < 0 || cell.slot > 15)
            return false;
        // Board and list must point at each other; two men claiming one slot fail here, which also
        // rules out a second king.
        if (pieceList[cell.side][cell.slot] != sq) return false;
        if ((cell.kind == KING) != (cell.slot == 0)) return false;
        if (cell.kind == PAWN) ++pawns[cell.side][fileOf(sq)];
        men[cell.side][cell.kind] |= menSquare(sq);
    }
    if (std::memcmp(men, pos.men, sizeof men) != 0) return false;
    for (int side = WHITE; side <= BLACK; ++side) {
        for (int slot = 0; slot < 16; ++slot) {
            const int32_t sq = pieceList[side][slot];
            // -1 marks a slot without a man.
            if (sq == -1) continue;
            if (sq < 0 || sq > 127 || !onBoard(sq)) return false;
            if (board[sq].side != side || board[sq].slot != slot) return false;
        }
        for (int f = 0; f < 8; ++f)
            if (pawns[side][f] != pawnFileCount[side][f]) return false;
    }
    return true;
}
