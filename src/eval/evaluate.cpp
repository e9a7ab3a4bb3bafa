// The score of a leaf: material, the placement sums paid by makeMove, the
// structural terms of the game phase and a little noise; a repeated
// position is a draw.
#include <algorithm>
#include <cstdlib>

#include "eval/eval.h"
#include "position/geometry.h"
#include "position/position.h"

namespace {

constexpr int32_t BISHOP_LINE_BONUS = 5;
constexpr int32_t KING_FILE_WITHOUT_PAWNS = -50;
constexpr int32_t KING_FILE_HALF_OPEN = -10;
constexpr int32_t DOUBLED_PAWN_PENALTY = 5;
constexpr int32_t ISOLATED_PAWN_PENALTY = 20;
constexpr int32_t BISHOP_BIT = 1 << BISHOP;

// A bishop aiming at the enemy king, queen or rooks is worth something even
// through men in between: they may move away.
void addBishopLines() {
    for (int32_t s = WHITE; s <= BLACK; ++s) {
        const int32_t* enemy = pieceList[otherSide[s]];
        for (int32_t slot = 4; slot <= 5; ++slot) {
            const int32_t b = pieceList[s][slot];
            if (b == -1) continue;
            int32_t count = 0;
            for (int32_t target = 0; target <= 3; ++target) {
                const int32_t t = enemy[target];
                if (t != -1 && (attackEntry(b - t).kindMask & BISHOP_BIT)) ++count;
            }
            state.placementScore[s] += BISHOP_LINE_BONUS * count;
        }
    }
}

void addKingFiles() {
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

// Own pawns one rank in front of the king and its neighbouring files earn
// 4, two ranks in front 2.
void addKingShelter() {
    for (int32_t s = WHITE; s <= BLACK; ++s) {
        const int32_t k = pieceList[s][0];
        for (int32_t x = k - 1; x <= k + 1; ++x) {
            if (!onBoard(x)) continue;
            for (int32_t n = 1; n <= 2; ++n) {
                const int32_t sq = x + n * pawnForward[s];
                if (onBoard(sq) && board[sq].kind == PAWN && board[sq].side == s) state.placementScore[s] += 6 - 2 * n;
            }
        }
    }
}

void addPawnStructure() {
    for (int32_t s = WHITE; s <= BLACK; ++s) {
        const int32_t* count = pawnFileCount[s];
        for (int32_t f = 0; f < 8; ++f) {
            if (count[f] > 1) state.placementScore[s] -= DOUBLED_PAWN_PENALTY * count[f];
        }
        // Pawns on the a- and h-files are never taken as isolated.
        for (int32_t f = 1; f <= 6; ++f) {
            if (count[f] > 0 && count[f - 1] == 0 && count[f + 1] == 0) {
                state.placementScore[s] -= ISOLATED_PAWN_PENALTY * count[f];
                ++f;  // the next file is known to be empty
            }
        }
    }
}

}  // namespace

int32_t repetitionCount(bool confirmWithBoardHash) {
    const int32_t key = state.transKey;
    const int32_t oldest = std::max(state.lastIrreversiblePly, 0);
    int32_t count = 0;
    for (int32_t p = state.ply; p >= oldest; p -= 2) {
        if (plyHistory[p].transKey != key) continue;
        if (confirmWithBoardHash && plyHistory[p].boardHash != state.boardHash) continue;
        ++count;
    }
    return count;
}

int32_t endgameKingTerm(int32_t side) {
    const int32_t o = pieceList[otherSide[side]][0];
    const int32_t k = pieceList[side][0];
    const int32_t edge = std::min({fileOf(o), rankOf(o), 7 - fileOf(o), 7 - rankOf(o)});
    const int32_t distance = std::max(std::abs(fileOf(k) - fileOf(o)), std::abs(rankOf(k) - rankOf(o)));
    return 80 - 5 * distance - 10 * edge;
}

int32_t evaluateUnrepeated(int32_t side) {
    const int32_t opp = otherSide[side];
    const int32_t materialDifference = state.material[side] - state.material[opp];
    if (gamePhase <= 1) addBishopLines();
    if (gamePhase == 1) addKingFiles();
    if (gamePhase <= 1) addKingShelter();
    if (gamePhase >= 3) return materialDifference + endgameKingTerm(side);
    addPawnStructure();
    return materialDifference + state.placementScore[side] - state.placementScore[opp] + nextRandom() % 5;
}

int32_t evaluate(int32_t side) {
    const int32_t score = evaluateUnrepeated(side);
    return repetitionCount() >= 2 ? 0 : score;
}
