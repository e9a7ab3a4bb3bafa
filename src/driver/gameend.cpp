/*
 * Judges the position after a move: mate or stalemate first, then the fifty-move count, then
 * repetition, printing each result in xboard's or the console's form and marking the game over at
 * the current ply.
 */
#include <cstdio>

#include "driver/driver.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "position/geometry.h"
#include "position/position.h"
#include "search/search.h"

namespace {

void claimDraw(const char* reason) {
    if (xboardMode)
        printf("1/2-1/2 {%s}\n", reason);
    else
        printf("Claim a draw!\ndraw\n");
    gameOver = 1;
    verdictPly = state.ply;
}

}  // namespace

void checkGameEnd(int32_t mover) {
    int32_t toMove = otherSide[mover];
    MoveList list;
    // The index of the last entry, so -1 is an empty list and a negative value after generation
    // means no move.
    list.last = -1;
    generateMoves(toMove, list);
    if (list.last < 0) {
        int32_t king = pieceList[toMove][0];
        if (squareAttacked(toMove, king)) {
            if (!xboardMode)
                printf("computer mates\n");
            else
                printf(mover == WHITE ? "1-0 {White mates}\n" : "0-1 {Black mates}\n");
        } else {
            printf(xboardMode ? "1/2-1/2 {Stalemate}\n" : "draw\n");
        }
        gameOver = 1;
        verdictPly = state.ply;
        // A front end reads one result; the console also hears a draw claim
        // that falls on the same move.
        if (xboardMode) return;
    }
    // Counted in plies: with the last irreversible ply at 20, the claim first falls at ply 120.
    if (state.ply - state.lastIrreversiblePly >= 100) {
        claimDraw("Draw by fifty move rule");
        return;
    }
    if (repetitionCount(true) >= 3) claimDraw("Draw by repetition");
}
