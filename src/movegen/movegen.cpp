// Legal move generation. Every candidate is made on the global position, the
// mover's king is tested, and the candidate is kept only when the king is
// safe; so no list ever holds an illegal move.
#include "movegen/movegen.h"

#include "position/geometry.h"
#include "position/position.h"

//                               -  White Black
const int32_t promotionRank[3] = {0, 7, 0};
const int32_t pawnStartRank[3] = {0, 1, 6};

namespace {

// True when, in the position after a move from `from`, an enemy slider sees
// the king at k through the square just left. The first man met on the line
// from the king decides: the walk crosses empty cells only.
inline bool exposedThrough(int32_t side, int32_t k, int32_t from) {
    const AttackEntry& line = attackEntry(from - k);
    constexpr int32_t SLIDER_BITS = (1 << BISHOP) | (1 << ROOK);
    if ((line.kindMask & SLIDER_BITS) == 0) return false;
    int32_t s = k + line.step;
    while (board[s].side == 0) {
        s += line.step;
        if (!onBoard(s)) return false;
    }
    const Square& man = board[s];
    return man.side == otherSide[side] && (attackEntry(s - k).kindMask & (1 << man.kind)) != 0;
}

}  // namespace

KingSafety kingSafety(int32_t side) {
    const int32_t king = pieceList[side][0];
    return {king, squareAttacked(side, king) ? 1 : 0};
}

namespace {

// makeMove, the attack test and unmakeMove live in the position's own files;
// each candidate calls all three, and inlined here they share the move's
// fields in registers and save three calls per candidate. Compilers without
// the attribute simply make the calls.
#if defined(__GNUC__)
#define INLINE_CALLEES __attribute__((flatten))
#else
#define INLINE_CALLEES
#endif

// The value of `lineKing` below that asks for the test against every enemy man.
constexpr int32_t FULL_TEST = -1;

// The filter itself. `lineKing` is the square of the king when the move is
// no king move and no en passant and is made out of check: then it can only
// expose the king along the line through the square it leaves, and only that
// line is looked at. Otherwise FULL_TEST.
INLINE_CALLEES void filterMove(int32_t side, Move& move, MoveList& list, int32_t lineKing) {
    // makeMove changes every state word; unmakeMove restores only the board,
    // the lists and the pawn counts, so the words come back from this copy.
    const PositionState saved = state;
    makeMove(side, move);
    const bool exposed = lineKing != FULL_TEST ? exposedThrough(side, lineKing, move.from)
                                               : squareAttacked(side, pieceList[side][0]);
    if (!exposed) {
        // The copy is taken before the score is written: a wide load of the
        // record over the fresh narrow store of its score would stall.
        const int32_t score = historyTable[historyIndex(move.from, move.to)];
        appendMove(list, move);
        list.moves[list.last].score = score;
        move.score = score;
    }
    unmakeMove(side, move);
    state = saved;
}

// The line test's king for the moves of a man other than the king, decided
// once for all the man's moves; en passant still takes the full test.
inline int32_t lineKingFor(const KingSafety* safety) {
    return safety && !safety->inCheck ? safety->king : FULL_TEST;
}

}  // namespace

void addIfLegal(int32_t side, Move& move, MoveList& list, const KingSafety* safety) {
    // En passant empties a second square, so it takes the full test.
    const bool lineMove = move.piece != KING && move.special != -1;
    filterMove(side, move, list, lineMove ? lineKingFor(safety) : FULL_TEST);
}

namespace {

// Offers the four promotions of a pawn move, knight first.
void addPromotions(int32_t side, Move& move, MoveList& list, int32_t lineKing) {
    for (int32_t kind = KNIGHT; kind <= QUEEN; ++kind) {
        move.special = kind;
        filterMove(side, move, list, lineKing);
    }
    move.special = 0;
}

// Offers a step or jump to `to` unless an own man stands there.
inline void addStep(int32_t side, Move& move, MoveList& list, int32_t to, int32_t lineKing) {
    if (!onBoard(to)) return;
    const Square& target = board[to];
    if (target.side == side) return;
    move.to = to;
    move.captured = target.kind;
    move.capturedSlot = target.slot;
    filterMove(side, move, list, lineKing);
}

// Walks the directions stepTable[first .. first + 3] until blocked.
inline void addSlides(int32_t side, MoveList& list, int32_t from, int first, const KingSafety* safety) {
    Move move{board[from].kind, board[from].slot, from, 0, 0, -1, 0, 0};
    const int32_t lineKing = lineKingFor(safety);
    const int32_t opp = otherSide[side];
    for (int i = first; i < first + 4; ++i) {
        const int32_t step = stepTable[i];
        for (int32_t to = from + step; onBoard(to); to += step) {
            const Square& target = board[to];
            move.to = to;
            if (target.side == 0) {
                move.captured = 0;
                move.capturedSlot = -1;
                filterMove(side, move, list, lineKing);
                continue;
            }
            if (target.side == opp) {
                move.captured = target.kind;
                move.capturedSlot = target.slot;
                filterMove(side, move, list, lineKing);
            }
            break;
        }
    }
}

}  // namespace

void generatePawnMoves(int32_t side, MoveList& list, int32_t from, const KingSafety* safety) {
    const int32_t forward = pawnForward[side];
    const int32_t opp = otherSide[side];
    Move move{PAWN, board[from].slot, from, from + forward, 0, -1, 0, 0};
    const int32_t lineKing = lineKingFor(safety);

    // 1. Pushes: one square (or the four promotions), then two from the start rank.
    if (board[move.to].side == 0) {
        if (rankOf(move.to) == promotionRank[side]) {
            addPromotions(side, move, list, lineKing);
        } else {
            filterMove(side, move, list, lineKing);
            if (rankOf(from) == pawnStartRank[side] && board[from + 2 * forward].side == 0) {
                move.to = from + 2 * forward;
                filterMove(side, move, list, lineKing);
            }
        }
    }

    // 2. Captures toward the lower file, then the higher.
    for (int32_t offset = -1; offset <= 1; offset += 2) {
        const int32_t to = from + forward + offset;
        if (!onBoard(to) || board[to].side != opp) continue;
        move.to = to;
        move.captured = board[to].kind;
        move.capturedSlot = board[to].slot;
        if (rankOf(to) == promotionRank[side]) addPromotions(side, move, list, lineKing);
        else filterMove(side, move, list, lineKing);
    }

    // 3. En passant, beside the pawn that has just stepped two squares.
    const int32_t ep = state.epSquare;
    if (ep == -1) return;
    int32_t offset;
    if (ep == from - 1 && board[ep].side == opp) offset = -1;
    else if (ep == from + 1 && board[ep].side == opp) offset = +1;
    else return;
    move.to = from + forward + offset;
    move.captured = board[ep].kind;
    move.capturedSlot = board[ep].slot;
    move.special = -1;
    filterMove(side, move, list, FULL_TEST);
}

void generateKnightMoves(int32_t side, MoveList& list, int32_t from, const KingSafety* safety) {
    Move move{KNIGHT, board[from].slot, from, 0, 0, -1, 0, 0};
    const int32_t lineKing = lineKingFor(safety);
    for (int i = KNIGHT_STEPS; i < KNIGHT_STEPS + 8; ++i) addStep(side, move, list, from + stepTable[i], lineKing);
}

void generateKingMoves(int32_t side, MoveList& list, int32_t from, const KingSafety* safety) {
    Move move{KING, board[from].slot, from, 0, 0, -1, 0, 0};
    // The filter tests the king on its destination against every enemy man.
    for (int i = KING_STEPS; i < KING_STEPS + 8; ++i) addStep(side, move, list, from + stepTable[i], FULL_TEST);

    // Castling: the right stands for king and rook on their home squares.
    // The squares are tested with the king still at home; the destination is
    // tested once more by the legality filter.
    move.captured = 0;
    move.capturedSlot = -1;
    const int32_t k = pieceList[side][0];
    int32_t inCheck = safety ? safety->inCheck : -1;  // tested once, when first needed
    if (state.castleKingside[side] && board[k + 1].kind == 0 && board[k + 2].kind == 0) {
        inCheck = squareAttacked(side, k);
        if (!inCheck && !squareAttacked(side, k + 1) && !squareAttacked(side, k + 2)) {
            move.to = k + 2;
            filterMove(side, move, list, FULL_TEST);
        }
    }
    if (state.castleQueenside[side] && board[k - 1].kind == 0 && board[k - 2].kind == 0 &&
        board[k - 3].kind == 0) {
        if (inCheck == -1) inCheck = squareAttacked(side, k);
        if (!inCheck && !squareAttacked(side, k - 1) && !squareAttacked(side, k - 2)) {
            move.to = k - 2;
            filterMove(side, move, list, FULL_TEST);
        }
    }
}

void generateDiagonalMoves(int32_t side, MoveList& list, int32_t from, const KingSafety* safety) {
    addSlides(side, list, from, BISHOP_STEPS, safety);
}

void generateStraightMoves(int32_t side, MoveList& list, int32_t from, const KingSafety* safety) {
    addSlides(side, list, from, ROOK_STEPS, safety);
}

void generateMoves(int32_t side, MoveList& list) {
    list.last = -1;
    const KingSafety safetyHere = kingSafety(side);
    const KingSafety* safety = &safetyHere;
    for (int slot = 0; slot < 16; ++slot) {
        const int32_t sq = pieceList[side][slot];
        if (sq < 0) continue;
        switch (board[sq].kind) {
        case PAWN: generatePawnMoves(side, list, sq, safety); break;
        case KNIGHT: generateKnightMoves(side, list, sq, safety); break;
        case BISHOP: generateDiagonalMoves(side, list, sq, safety); break;
        case ROOK: generateStraightMoves(side, list, sq, safety); break;
        case QUEEN:
            generateDiagonalMoves(side, list, sq, safety);
            generateStraightMoves(side, list, sq, safety);
            break;
        case KING: generateKingMoves(side, list, sq, safety); break;
        default: break;
        }
    }
}

void formatMove(const Move& m, char* buf) {
    buf[0] = static_cast<char>('a' + fileOf(m.from));
    buf[1] = static_cast<char>('1' + rankOf(m.from));
    buf[2] = static_cast<char>('a' + fileOf(m.to));
    buf[3] = static_cast<char>('1' + rankOf(m.to));
    int n = 4;
    if (m.special >= KNIGHT && m.special <= QUEEN) buf[n++] = " pnbrqk"[m.special];
    buf[n] = '\0';
}

uint64_t perft(int32_t side, int32_t depth) {
    if (depth <= 0) return 1;
    MoveList list;
    generateMoves(side, list);
    if (depth == 1) return static_cast<uint64_t>(list.last + 1);
    uint64_t leaves = 0;
    for (int i = 0; i <= list.last; ++i) {
        const PositionState saved = state;
        makeMove(side, list.moves[i]);
        leaves += perft(otherSide[side], depth - 1);
        unmakeMove(side, list.moves[i]);
        state = saved;
    }
    return leaves;
}
