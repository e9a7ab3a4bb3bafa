// The score of a leaf: material, the placement sums paid by makeMove, the
// structural terms of the game phase and a little noise; a repeated
// position is a draw.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "eval/eval.h"
#include "position/geometry.h"
#include "position/position.h"

namespace {

constexpr int32_t BISHOP_LINE_BONUS = 5;
constexpr int32_t KING_FILE_WITHOUT_PAWNS = -50;
constexpr int32_t KING_FILE_HALF_OPEN = -10;
constexpr int32_t DOUBLED_PAWN_PENALTY = 5;
constexpr int32_t ISOLATED_PAWN_PENALTY = 20;

// A bishop aiming at the enemy king, queen or rooks is worth something even
// through men in between: they may move away. The tests are summed without
// a branch: a man missing from slot t has square -1, and the table entry of
// b + 1 is read and ignored.
void addBishopLines(Position& pos) {
    const int32_t (*pieceList)[16] = pos.pieceList;
    PositionState& state = pos.state;
    for (int32_t s = WHITE; s <= BLACK; ++s) {
        const int32_t* enemy = pieceList[otherSide[s]];
        for (int32_t slot = 4; slot <= 5; ++slot) {
            const int32_t b = pieceList[s][slot];
            if (b == -1) continue;
            int32_t count = 0;
            for (int32_t target = 0; target <= 3; ++target) {
                const int32_t t = enemy[target];
                count += (t != -1) & (attackEntry(b - t).kindMask >> BISHOP);
            }
            state.placementScore[s] += BISHOP_LINE_BONUS * count;
        }
    }
}

void addKingFiles(Position& pos) {
    const int32_t (*pieceList)[16] = pos.pieceList;
    const int32_t (*pawnFileCount)[8] = pos.pawnFileCount;
    PositionState& state = pos.state;
    for (int32_t s = WHITE; s <= BLACK; ++s) {
        const int32_t f = fileOf(pieceList[s][0]);
        const bool ownPawns = pawnFileCount[s][f] > 0;
        const bool enemyPawns = pawnFileCount[otherSide[s]][f] > 0;
        if (!ownPawns && !enemyPawns) {
            state.placementScore[s] += KING_FILE_WITHOUT_PAWNS;
        } else if (ownPawns != enemyPawns) {
            state.placementScore[s] += KING_FILE_HALF_OPEN;
        }
    }
}

// 1 when sq is on the board and holds a pawn of side s.
inline int32_t ownPawnOn(const Square* board, int32_t s, int32_t sq) {
    return onBoard(sq) && board[sq].kind == PAWN && board[sq].side == s ? 1 : 0;
}

// Own pawns one rank in front of the king and its neighbouring files earn
// 4, two ranks in front 2. The files beside the king count only on the
// board; a square ahead of one off the board is off the board as well, or
// on the other edge, where it must not count.
void addKingShelter(Position& pos) {
    const int32_t (*pieceList)[16] = pos.pieceList;
    PositionState& state = pos.state;
    for (int32_t s = WHITE; s <= BLACK; ++s) {
        const int32_t k = pieceList[s][0];
        const int32_t one = k + pawnForward[s];
        const int32_t two = one + pawnForward[s];
        int32_t near = ownPawnOn(pos.board, s, one) , far = ownPawnOn(pos.board, s, two);
        if (onBoard(k - 1)) {
            near += ownPawnOn(pos.board, s, one - 1);
            far += ownPawnOn(pos.board, s, two - 1);
        }
        if (onBoard(k + 1)) {
            near += ownPawnOn(pos.board, s, one + 1);
            far += ownPawnOn(pos.board, s, two + 1);
        }
        state.placementScore[s] += 4 * near + 2 * far;
    }
}

// Doubled pawns cost 5 for each pawn on a file with more than one, and
// isolated pawns 20 each: a file from b to g with pawns and none on either
// neighbouring file (pawns on the a- and h-files are never taken as
// isolated).
int32_t pawnStructurePenalty(const int32_t* count) {
    int32_t doubled = 0;
    uint32_t occupied = 0;
    for (int32_t f = 0; f < 8; ++f) {
        doubled += count[f] > 1 ? count[f] : 0;
        occupied |= static_cast<uint32_t>(count[f] > 0) << f;
    }
    uint32_t isolatedFiles = occupied & ~(occupied << 1) & ~(occupied >> 1) & 0x7eu;
    int32_t isolated = 0;
    for (; isolatedFiles != 0; isolatedFiles &= isolatedFiles - 1) isolated += count[__builtin_ctz(isolatedFiles)];
    return DOUBLED_PAWN_PENALTY * doubled + ISOLATED_PAWN_PENALTY * isolated;
}

}  // namespace

void Evaluator::addPawnStructure(Position& pos) {
    for (int32_t s = WHITE; s <= BLACK; ++s) {
        const int32_t* count = pos.pawnFileCount[s];
        if (std::memcmp(count, lastPawnCounts_[s], sizeof lastPawnCounts_[s]) != 0) {
            std::memcpy(lastPawnCounts_[s], count, sizeof lastPawnCounts_[s]);
            lastPawnPenalty_[s] = pawnStructurePenalty(count);
        }
        pos.state.placementScore[s] -= lastPawnPenalty_[s];
    }
}

int32_t endgameKingTerm(const Position& pos, Side side) {
    const int32_t o = pos.pieceList[otherSide[side]][0];
    const int32_t k = pos.pieceList[side][0];
    const int32_t edge = std::min({fileOf(o), rankOf(o), 7 - fileOf(o), 7 - rankOf(o)});
    const int32_t distance = std::max(std::abs(fileOf(k) - fileOf(o)), std::abs(rankOf(k) - rankOf(o)));
    return 80 - 5 * distance - 10 * edge;
}

int32_t Evaluator::evaluateUnrepeated(Position& pos, Side side) {
    const PositionState& state = pos.state;
    const int32_t gamePhase = tables->gamePhase;
    const int32_t opp = otherSide[side];
    const int32_t materialDifference = state.material[side] - state.material[opp];
    if (gamePhase <= 1) addBishopLines(pos);
    if (gamePhase == 1) addKingFiles(pos);
    if (gamePhase <= 1) addKingShelter(pos);
    if (gamePhase >= 3) return materialDifference + endgameKingTerm(pos, side);
    addPawnStructure(pos);
    return materialDifference + state.placementScore[side] - state.placementScore[opp] + random.next() % 5;
}

int32_t Evaluator::evaluate(Position& pos, Side side) {
    const int32_t score = evaluateUnrepeated(pos, side);
    return repetitionCount(pos) >= 2 ? 0 : score;
}
