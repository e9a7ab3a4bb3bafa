// Making and unmaking moves. makeMove updates every word of the state block
// incrementally; unmakeMove restores only the board, the piece lists, the
// pawn counts and the sets of men, and the caller copies its saved state block back. Nothing is
// ever recomputed backwards.
//
// Both run once for every candidate move of every node (the legality filter
// makes and unmakes each one), so the common case, a quiet move, takes a
// short straight path, and captures, promotions, castling and the rights of a
// rook are handled off it.
#include <cassert>

#include "position/geometry.h"
#include "position/position.h"

namespace {

// Bonus for a pawn arriving where it attacks 0, 1 or 2 enemy men above pawns.
constexpr int32_t pawnForkBonus[3] = {0, 10, 50};
constexpr int32_t CASTLING_BONUS = 20;
// Pawn value in en passant and promotion.
constexpr int32_t PAWN_UNIT = 100;

// pieceCode of a man of `kind` and `side`, without a branch on the side.
constexpr int32_t codeOf(int32_t kind, int32_t side) { return kind + (side - 1) * 6; }

// The keys stay within a few addends of the range, so one step brings them back.
inline int32_t reduceKey(int32_t k) {
    if (k < 0) return k + KEY_MODULUS;
    if (k >= KEY_MODULUS) return k - KEY_MODULUS;
    return k;
}

// The rook of a castling move, from its corner to the square the king passed.
inline void moveRook(Position& pos, int32_t side, int32_t from, int32_t to) {
    pos.board[to] = pos.board[from];
    pos.board[from] = emptySquare;
    pos.pieceList[side][pos.board[to].slot] = to;
    pos.men[side][ROOK] ^= menSquare(from) | menSquare(to);
}

// 1 when sq holds a man of `opp` that a pawn fork counts (a knight, bishop,
// rook, queen or king), else 0.
inline int32_t forkTarget(const Position& pos, int32_t opp, int32_t sq) {
    return onBoard(sq) && pos.board[sq].side == opp && pos.board[sq].kind > PAWN ? 1 : 0;
}

}  // namespace

void makeMove(Position& pos, Side side, const Move& move) {
    const PlacementTable& placementTable = *pos.placement;
    // The record is read whole before anything is written: as far as the
    // compiler knows it could lie in any of the tables written below, and it
    // would have to load its fields again after every store.
    const int32_t piece = move.piece, slot = move.slot, from = move.from, to = move.to;
    const int32_t captured = move.captured, special = move.special;
    const int32_t opp = 3 - side;  // otherSide, for the sides 1 and 2
    const int32_t ply = pos.state.ply + 1;
    PositionState& s = pos.state;

    // The man leaves `from` for `to` as the kind it arrives as: a promoting
    // pawn becomes its new kind at once, in the cell and in the keys, though
    // its placement keeps the pawn's values.
    const int32_t arriving = special > 0 ? special : piece;
    pos.board[to] = {arriving, slot, side};
    pos.board[from] = emptySquare;
    pos.pieceList[side][slot] = to;
    // In the sets the man moves as its own kind; a promotion changes it below.
    const uint64_t toSquare = menSquare(to);
    pos.men[side][piece] ^= menSquare(from) | toSquare;

    // Each key in one sum: the mover's addend leaves `from` (which gets the
    // empty square's) and enters `to`, whose old addend is that of the man
    // taken or of the empty square. En passant enters the keys as if the
    // taken pawn had stood on `to`, and nothing is done for its own square.
    const int32_t code = codeOf(piece, side);
    const int32_t arrivingCode = codeOf(arriving, side);
    const int32_t takenCode = captured > 0 ? codeOf(captured, opp) : 0;
    const int32_t (*r0)[128] = hashRandoms[0];
    const int32_t (*r1)[128] = hashRandoms[1];
    s.transKey = reduceKey(s.transKey + r0[0][from] - r0[code][from] + r0[arrivingCode][to] - r0[takenCode][to]);
    s.boardHash = reduceKey(s.boardHash + r1[0][from] - r1[code][from] + r1[arrivingCode][to] - r1[takenCode][to]);
    s.placementScore[side] += placementTable[side][piece][to] - placementTable[side][piece][from];
    s.ply = ply;

    if (captured > 0) {
        // En passant costs its side 100 instead of the pawn's value, and its
        // placement as if the pawn had stood on `to`.
        s.material[opp] -= special == -1 ? PAWN_UNIT : pieceValue[captured];
        s.placementScore[opp] -= placementTable[opp][captured][to];
        pos.pieceList[opp][move.capturedSlot] = -1;
        pos.men[opp][captured] ^= special == -1 ? menSquare(s.epSquare) : toSquare;
        if (captured == PAWN) pos.pawnFileCount[opp][fileOf(to)] -= 1;
        if (piece == PAWN) {
            pos.pawnFileCount[side][fileOf(to)] += 1;
            pos.pawnFileCount[side][fileOf(from)] -= 1;
        }
        if (special == -1) pos.board[s.epSquare] = emptySquare;
        s.lastIrreversiblePly = ply;
        // A capture on a corner takes the right of that corner's owner.
        switch (to) {
        case 112: s.castleQueenside[BLACK] = 0; break;
        case 119: s.castleKingside[BLACK] = 0; break;
        case 0: s.castleQueenside[WHITE] = 0; break;
        case 7: s.castleKingside[WHITE] = 0; break;
        default: break;
        }
    }
    s.epSquare = -1;

    if (piece == PAWN) {
        if (special > 0) {
            pos.pawnFileCount[side][fileOf(to)] -= 1;
            pos.men[side][PAWN] ^= toSquare;
            pos.men[side][special] |= toSquare;
            s.material[side] += pieceValue[special] - PAWN_UNIT;
        }
        // A double step changes the rank by two and keeps the file: the
        // squares differ in the one bit 32, which no other pawn move gives.
        if ((to ^ from) == 32) s.epSquare = to;
        // After a promotion both squares ahead are off the board.
        const int32_t ahead = to + pawnForward[side];
        s.placementScore[side] += pawnForkBonus[forkTarget(pos, opp, ahead - 1) + forkTarget(pos, opp, ahead + 1)];
        s.lastIrreversiblePly = ply;
    } else if (piece == KING) {
        // Castling moves the rook on the board only: the keys go on
        // describing it on its corner.
        if (to - from == 2) {
            moveRook(pos, side, to + 1, from + 1);
            s.placementScore[side] += CASTLING_BONUS;
        } else if (from - to == 2) {
            moveRook(pos, side, to - 2, from - 1);
            s.placementScore[side] += CASTLING_BONUS;
        }
        s.castleKingside[side] = 0;
        s.castleQueenside[side] = 0;
    } else if (piece == ROOK) {
        // Only the rook on its own corner can forfeit a castling right.
        const int32_t homeRank = side == WHITE ? 0 : 112;
        if (from == homeRank) s.castleQueenside[side] = 0;
        else if (from == homeRank + 7) s.castleKingside[side] = 0;
    }

    // The snapshot is copied word by word: a copy in wide pieces would load
    // over the narrow stores just made, which the processor cannot forward,
    // and stall.
    PositionState& snapshot = pos.plyHistory[ply];
    // Written out rather than as a loop over the three sides: a compiler
    // that sees the loop may turn it into calls of memmove.
    snapshot.castleKingside[0] = s.castleKingside[0];
    snapshot.castleKingside[1] = s.castleKingside[1];
    snapshot.castleKingside[2] = s.castleKingside[2];
    snapshot.castleQueenside[0] = s.castleQueenside[0];
    snapshot.castleQueenside[1] = s.castleQueenside[1];
    snapshot.castleQueenside[2] = s.castleQueenside[2];
    snapshot.material[0] = s.material[0];
    snapshot.material[1] = s.material[1];
    snapshot.material[2] = s.material[2];
    snapshot.placementScore[0] = s.placementScore[0];
    snapshot.placementScore[1] = s.placementScore[1];
    snapshot.placementScore[2] = s.placementScore[2];
    snapshot.epSquare = s.epSquare;
    snapshot.lastIrreversiblePly = s.lastIrreversiblePly;
    snapshot.ply = ply;
    snapshot.transKey = s.transKey;
    snapshot.boardHash = s.boardHash;
    // Debug builds prove every move leaves the board and the lists agreeing.
    assert(positionConsistent(pos));
}

namespace {

// A key after `move`, from the key now and the randoms it is built from.
inline int32_t keyAfter(int32_t key, const int32_t (*r)[128], int32_t side, const Move& move) {
    const int32_t from = move.from, to = move.to, piece = move.piece, captured = move.captured;
    const int32_t arriving = move.special > 0 ? move.special : piece;
    const int32_t takenCode = captured > 0 ? codeOf(captured, 3 - side) : 0;
    return reduceKey(key + r[0][from] - r[codeOf(piece, side)][from] + r[codeOf(arriving, side)][to] - r[takenCode][to]);
}

}  // namespace

int32_t transKeyAfter(const Position& pos, Side side, const Move& move) {
    return keyAfter(pos.state.transKey, hashRandoms[0], side, move);
}

Side unmakeMoves(Position& pos, Side sideToMove, const Move* moves, const PositionState* before, int32_t count) {
    Side side = sideToMove;
    for (int32_t i = count - 1; i >= 0; --i) {
        side = 3 - side;
        unmakeMove(pos, side, moves[i]);
        pos.state = before[i];
    }
    return side;
}

int32_t boardHashAfter(const Position& pos, Side side, const Move& move) {
    return keyAfter(pos.state.boardHash, hashRandoms[1], side, move);
}

void unmakeMove(Position& pos, Side side, const Move& move) {

    const int32_t piece = move.piece, slot = move.slot, from = move.from, to = move.to;
    const int32_t captured = move.captured, special = move.special;
    const int32_t opp = 3 - side;

    // The mover goes back as the move's own piece, slot and side: a promoted
    // man becomes the pawn it was (in the sets, below).
    pos.men[side][piece] ^= menSquare(from) | menSquare(to);
    pos.pieceList[side][slot] = from;
    pos.board[from] = {piece, slot, side};
    pos.board[to] = emptySquare;

    if (captured > 0) {
        const int32_t capturedSlot = move.capturedSlot;
        // En passant puts the pawn back beside `to`, where it was taken; the
        // pawn counts are by file, and its file is that of `to`.
        const int32_t taken = special == -1 ? to - pawnForward[side] : to;
        pos.board[taken] = {captured, capturedSlot, opp};
        pos.pieceList[opp][capturedSlot] = taken;
        pos.men[opp][captured] |= menSquare(taken);
        if (captured == PAWN) pos.pawnFileCount[opp][fileOf(to)] += 1;
        if (piece == PAWN) {
            pos.pawnFileCount[side][fileOf(to)] -= 1;
            pos.pawnFileCount[side][fileOf(from)] += 1;
        }
    }
    if (special > 0) {
        pos.pawnFileCount[side][fileOf(to)] += 1;
        pos.men[side][special] ^= menSquare(to);
        pos.men[side][PAWN] ^= menSquare(to);
    } else if (piece == KING) {
        if (to - from == 2) moveRook(pos, side, to - 1, to + 1);
        else if (from - to == 2) moveRook(pos, side, to + 1, to - 2);
    }
    assert(positionConsistent(pos));
}
