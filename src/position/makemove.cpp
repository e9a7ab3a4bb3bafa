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
    const int32_t from = move.from, to = move.to, piece = move.piece, captured = move.captured;
    const int32_t code = codeOf(piece, side);
    // En passant enters the keys and the placement as if the taken pawn had
    // stood on `to`: the victim's code is that of the kind taken, on `to`.
    const int32_t victim = captured > 0 ? codeOf(captured, opp) : 0;

    // The words are worked on in locals and stored once at the end, so the
    // board writes below cannot force them to be read again.
    const int32_t ply = state.ply + 1;
    const int32_t* placement = placementTable[side][piece];
    int32_t ownPlacement = state.placementScore[side] + placement[to] - placement[from];
    int32_t oppPlacement = state.placementScore[opp];
    int32_t ownMaterial = state.material[side];
    int32_t oppMaterial = state.material[opp] - pieceValue[board[to].kind];
    int32_t lastIrreversible = state.lastIrreversiblePly;
    int32_t epSquare = -1;
    const int32_t* r0 = &hashRandoms[0][0][0];
    const int32_t* r1 = &hashRandoms[1][0][0];
    int32_t t = state.transKey + r0[from] - r0[code * 128 + from] + r0[code * 128 + to] - r0[victim * 128 + to];
    int32_t b = state.boardHash + r1[from] - r1[code * 128 + from] + r1[code * 128 + to] - r1[victim * 128 + to];

    board[to] = board[from];
    board[from] = emptySquare;
    pieceList[side][move.slot] = to;

    if (captured > 0) {
        oppPlacement -= placementTable[opp][captured][to];
        pieceList[opp][move.capturedSlot] = -1;
        if (captured == PAWN) pawnFileCount[opp][fileOf(to)] -= 1;
        if (piece == PAWN) {
            pawnFileCount[side][fileOf(to)] += 1;
            pawnFileCount[side][fileOf(from)] -= 1;
        }
        if (move.special == -1) {
            board[state.epSquare] = emptySquare;
            oppMaterial -= PAWN_UNIT;
        }
        lastIrreversible = ply;
        // A capture on a corner takes the right of that corner's owner.
        switch (to) {
        case 112: state.castleQueenside[BLACK] = 0; break;
        case 119: state.castleKingside[BLACK] = 0; break;
        case 0: state.castleQueenside[WHITE] = 0; break;
        case 7: state.castleKingside[WHITE] = 0; break;
        default: break;
        }
    }

    switch (piece) {
    case KING:
        // Castling moves the rook on the board only: the keys go on
        // describing it on its corner.
        if (to - from == 2) {
            moveRook(side, to + 1, from + 1);
            ownPlacement += CASTLING_BONUS;
        } else if (from - to == 2) {
            moveRook(side, to - 2, from - 1);
            ownPlacement += CASTLING_BONUS;
        }
        state.castleKingside[side] = 0;
        state.castleQueenside[side] = 0;
        break;
    case PAWN: {
        if (move.special > 0) {
            const int32_t promoted = codeOf(move.special, side);
            pawnFileCount[side][fileOf(to)] -= 1;
            board[to].kind = move.special;
            ownMaterial += pieceValue[move.special] - PAWN_UNIT;
            t += r0[promoted * 128 + to] - r0[code * 128 + to];
            b += r1[promoted * 128 + to] - r1[code * 128 + to];
        }
        if (to - from == 32 || from - to == 32) epSquare = to;
        int32_t attacked = 0;
        const int32_t ahead = to + pawnForward[side];
        if (onBoard(ahead - 1) && board[ahead - 1].side == opp && board[ahead - 1].kind > PAWN) ++attacked;
        if (onBoard(ahead + 1) && board[ahead + 1].side == opp && board[ahead + 1].kind > PAWN) ++attacked;
        ownPlacement += pawnForkBonus[attacked];
        lastIrreversible = ply;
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

    t = reduceKey(t);
    b = reduceKey(b);
    state.ply = ply;
    state.epSquare = epSquare;
    state.lastIrreversiblePly = lastIrreversible;
    state.transKey = t;
    state.boardHash = b;
    state.material[side] = ownMaterial;
    state.material[opp] = oppMaterial;
    state.placementScore[side] = ownPlacement;
    state.placementScore[opp] = oppPlacement;

    // The snapshot is written word by word from the values at hand: copying
    // the block just written would load wide over narrow stores, which the
    // processor cannot forward, and stall.
    PositionState& snapshot = plyHistory[ply];
    for (int s = 0; s < 3; ++s) {
        snapshot.castleKingside[s] = state.castleKingside[s];
        snapshot.castleQueenside[s] = state.castleQueenside[s];
    }
    snapshot.epSquare = epSquare;
    snapshot.lastIrreversiblePly = lastIrreversible;
    snapshot.ply = ply;
    snapshot.transKey = t;
    snapshot.boardHash = b;
    snapshot.material[0] = state.material[0];
    snapshot.material[side] = ownMaterial;
    snapshot.material[opp] = oppMaterial;
    snapshot.placementScore[0] = state.placementScore[0];
    snapshot.placementScore[side] = ownPlacement;
    snapshot.placementScore[opp] = oppPlacement;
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
