// Making and unmaking moves. makeMove updates every word of the state block
// incrementally; unmakeMove restores only the board, the piece lists and the
// pawn counts, and the caller copies its saved state block back. Nothing is
// ever recomputed backwards.
#include "eval/eval.h"
#include "position/geometry.h"
#include "position/position.h"

namespace {

// Bonus for a pawn arriving where it attacks 0, 1 or 2 enemy men above pawns.
constexpr int32_t pawnForkBonus[3] = {0, 10, 50};
constexpr int32_t CASTLING_BONUS = 20;
// Pawn value in en passant and promotion.
constexpr int32_t PAWN_UNIT = 100;

constexpr int32_t codeOf(int32_t kind, int32_t side) { return side == BLACK ? kind + 6 : kind; }

// Adds (sign +1) or subtracts (-1) the addends of a code on a square, both keys.
inline void addToKeys(int32_t& t, int32_t& b, int32_t code, int32_t sq, int32_t sign) {
    t += sign * hashRandoms[0][code][sq];
    b += sign * hashRandoms[1][code][sq];
}

// The keys stay within a few addends of the range, so one step brings them back.
inline int32_t reduceKey(int32_t k) {
    if (k < 0) return k + KEY_MODULUS;
    if (k >= KEY_MODULUS) return k - KEY_MODULUS;
    return k;
}

// The rook of a castling move, from its corner to the square the king passed.
inline void moveRook(int32_t side, int32_t from, int32_t to) {
    board[to] = board[from];
    board[from] = emptySquare;
    pieceList[side][board[to].slot] = to;
}

}  // namespace

void makeMove(int32_t side, const Move& move) {
    const int32_t opp = otherSide[side];
    const int32_t from = move.from, to = move.to, piece = move.piece;
    const int32_t code = codeOf(piece, side);

    state.ply += 1;
    state.material[opp] -= pieceValue[board[to].kind];
    board[to] = board[from];
    board[from] = emptySquare;
    state.placementScore[side] += placementTable[side][piece][to] - placementTable[side][piece][from];

    int32_t t = state.transKey, b = state.boardHash;
    addToKeys(t, b, 0, from, +1);
    addToKeys(t, b, code, to, +1);
    addToKeys(t, b, code, from, -1);

    if (move.captured > 0) {
        state.placementScore[opp] -= placementTable[opp][move.captured][to];
        addToKeys(t, b, codeOf(move.captured, opp), to, -1);
        pieceList[opp][move.capturedSlot] = -1;
        if (move.captured == PAWN) pawnFileCount[opp][fileOf(to)] -= 1;
        if (piece == PAWN) {
            pawnFileCount[side][fileOf(to)] += 1;
            pawnFileCount[side][fileOf(from)] -= 1;
        }
    } else {
        addToKeys(t, b, 0, to, -1);
    }
    pieceList[side][move.slot] = to;

    // En passant: the keys and scores above already treat the taken pawn as
    // if it had stood on `to`; only its cell and material are settled here.
    if (move.special == -1) {
        board[state.epSquare] = emptySquare;
        state.material[opp] -= PAWN_UNIT;
        pieceList[opp][move.capturedSlot] = -1;
    }
    state.epSquare = -1;

    switch (piece) {
    case KING:
        // Castling moves the rook on the board only: the keys go on
        // describing it on its corner.
        if (to - from == 2) {
            moveRook(side, to + 1, from + 1);
            state.placementScore[side] += CASTLING_BONUS;
        } else if (from - to == 2) {
            moveRook(side, to - 2, from - 1);
            state.placementScore[side] += CASTLING_BONUS;
        }
        state.castleKingside[side] = 0;
        state.castleQueenside[side] = 0;
        break;
    case PAWN: {
        if (move.special > 0) {
            pawnFileCount[side][fileOf(to)] -= 1;
            board[to].kind = move.special;
            state.material[side] += pieceValue[move.special] - PAWN_UNIT;
            addToKeys(t, b, codeOf(move.special, side), to, +1);
            addToKeys(t, b, codeOf(PAWN, side), to, -1);
        }
        if (to - from == 32 || from - to == 32) state.epSquare = to;
        int32_t attacked = 0;
        const int32_t ahead = to + pawnForward[side];
        if (onBoard(ahead - 1) && board[ahead - 1].side == opp && board[ahead - 1].kind > PAWN) ++attacked;
        if (onBoard(ahead + 1) && board[ahead + 1].side == opp && board[ahead + 1].kind > PAWN) ++attacked;
        state.placementScore[side] += pawnForkBonus[attacked];
        state.lastIrreversiblePly = state.ply;
        break;
    }
    case ROOK:
        // Only the rook on its own corner can forfeit a castling right.
        if (side == WHITE) {
            if (from == 0) state.castleQueenside[WHITE] = 0;
            else if (from == 7) state.castleKingside[WHITE] = 0;
        } else {
            if (from == 112) state.castleQueenside[BLACK] = 0;
            else if (from == 119) state.castleKingside[BLACK] = 0;
        }
        break;
    default:
        break;
    }

    if (move.captured != 0) {
        state.lastIrreversiblePly = state.ply;
        switch (to) {
        case 112: state.castleQueenside[BLACK] = 0; break;
        case 119: state.castleKingside[BLACK] = 0; break;
        case 0: state.castleQueenside[WHITE] = 0; break;
        case 7: state.castleKingside[WHITE] = 0; break;
        default: break;
        }
    }

    state.transKey = reduceKey(t);
    state.boardHash = reduceKey(b);
    plyHistory[state.ply] = state;
}

void unmakeMove(int32_t side, const Move& move) {
    const int32_t opp = otherSide[side];
    const int32_t from = move.from, to = move.to;

    pieceList[side][move.slot] = from;
    board[from] = board[to];
    board[to] = emptySquare;
    if (move.captured > 0) {
        board[to] = {move.captured, move.capturedSlot, opp};
        pieceList[opp][move.capturedSlot] = to;
        if (move.captured == PAWN) pawnFileCount[opp][fileOf(to)] += 1;
    }

    if (move.piece == PAWN) {
        if (move.captured > 0) {
            pawnFileCount[side][fileOf(to)] -= 1;
            pawnFileCount[side][fileOf(from)] += 1;
        }
        if (move.special > 0) {
            board[from].kind = PAWN;
            pawnFileCount[side][fileOf(to)] += 1;
        } else if (move.special == -1) {
            const int32_t taken = to - pawnForward[side];
            board[taken] = {move.captured, move.capturedSlot, opp};
            board[to] = emptySquare;
            pieceList[opp][move.capturedSlot] = taken;
        }
    } else if (move.piece == KING) {
        if (to - from == 2) moveRook(side, to - 1, to + 1);
        else if (from - to == 2) moveRook(side, to + 1, to - 2);
    }
}
