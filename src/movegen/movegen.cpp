// Legal move generation. Every candidate is made on the position, the
// mover's king is tested, and the candidate is kept only when the king is
// safe; so no list ever holds an illegal move.
#include "movegen/movegen.h"

#include <bit>
#include <initializer_list>

#include "position/geometry.h"
#include "position/position.h"
#include "position/reach.h"

namespace {

// True when, in the position after a move from `from`, an enemy slider sees
// the king at k through the square just left. The first man met on the line
// from the king decides: the walk crosses empty cells only.
inline bool exposedThrough(Position& pos, int32_t side, int32_t k, int32_t from) {
    const AttackEntry& line = attackEntry(from - k);
    constexpr int32_t SLIDER_BITS = (1 << BISHOP) | (1 << ROOK);
    if ((line.kindMask & SLIDER_BITS) == 0) return false;
    int32_t s = k + line.step;
    while (pos.board[s].side == 0) {
        s += line.step;
        if (!onBoard(s)) return false;
    }
    const Square& man = pos.board[s];
    return man.side == otherSide[side] && (attackEntry(s - k).kindMask & (1 << man.kind)) != 0;
}

}  // namespace

KingSafety kingSafety(Position& pos, int32_t side) {
    const int32_t king = pos.pieceList[side][0];
    return {king, squareAttacked(pos, side, king) ? 1 : 0};
}

namespace {

// makeMove, the attack test and unmakeMove live in the position's own files;
// each candidate calls all three. Inlined into the filter, and the filter into
// the generators of generateMoves, they share the move's fields and the saved
// state block in registers, and every call per candidate is saved. Compilers
// without the attribute simply make the calls.
#if defined(__GNUC__)
#define INLINE_CALLEES __attribute__((flatten))
#define OUT_OF_LINE __attribute__((noinline))
#else
#define INLINE_CALLEES
#define OUT_OF_LINE
#endif

// The values of `lineKing` below that are no king's square.
// FULL_TEST: the move is made and the king tested against every enemy man
// (castling and en passant, which move or take a second man).
// VIRTUAL_TEST: the king is tested against every enemy man on the board as
// the move would leave it, without making the move (any other move that may
// expose the king to more than one line: a king move, or a move in check).
// KNOWN_LEGAL: the move cannot expose the king and is taken as it is.
// A king's square: the move is made and only the line through the square it
// leaves is looked at (a man pinned on that line).
constexpr int32_t FULL_TEST = -1;
constexpr int32_t VIRTUAL_TEST = -2;
constexpr int32_t KNOWN_LEGAL = -3;

// Appends a legal move with its history score, which is written into `move`
// as well. Field by field, as appendMove would (it keeps the capacity): the
// record was just built by narrow stores, and a copy of it whole would read
// it back in wide pieces, which the processor cannot forward from those
// stores, and stall.
inline void appendLegal(Move& move, MoveList& list, const int32_t* history) {
    const int32_t score = history[historyIndex(move.from, move.to)];
    move.score = score;
    if (list.last + 1 < MOVE_LIST_CAPACITY) {
        Move& entry = list.moves[++list.last];
        entry.piece = move.piece;
        entry.slot = move.slot;
        entry.from = move.from;
        entry.to = move.to;
        entry.captured = move.captured;
        entry.capturedSlot = move.capturedSlot;
        entry.special = move.special;
        entry.score = score;
    }
}

// Where the generators put each legal move they find. The search needs the
// list, in generator order and with history scores; a perft needs only the
// number of moves at its last ply, and counting them skips the history read
// and the eight stores of every move there. Both run the same candidates
// through the same tests, so the count is the length the list would have.
class ListSink {
public:
    ListSink(MoveList& list, const int32_t* history) : list_(&list), history_(history) {}
    void add(Move& move) { appendLegal(move, *list_, history_); }

private:
    MoveList* list_;
    const int32_t* history_;
};

struct CountSink {
    int32_t count = 0;
    void add(const Move&) { ++count; }
};

// The made-move filter. makeMove changes every state word; unmakeMove
// restores only the board, the lists and the pawn counts, so the words come
// back from `before`, the block as it stood before the first candidate of the
// position. It is copied once per position rather than once per candidate: a
// copy taken here would read the block in wide pieces over the narrower
// stores that the last restore and makeMove left, which the processor cannot
// forward, and stall.
template <class Sink>
INLINE_CALLEES void filterMove(Position& pos, int32_t side, Move& move, Sink& sink, int32_t lineKing,
                               const PositionState& before) {
    makeMove(pos, side, move);
    const bool exposed = lineKing != FULL_TEST ? exposedThrough(pos, side, lineKing, move.from)
                                               : squareAttacked(pos, side, pos.pieceList[side][0]);
    if (!exposed) sink.add(move);
    unmakeMove(pos, side, move);
    pos.state = before;
}

// True when the king would stand attacked after `move`, which neither
// castles nor takes en passant. The board is changed for the test in the two
// cells the move changes, and the man taken leaves its list, just as
// makeMove leaves them (the mover's kind does not matter to an attack on its
// own king), and put back. Nothing else the attack test reads changes.
inline bool attackedAfter(Position& pos, int32_t side, const Move& move) {
    const int32_t from = move.from, to = move.to;
    const Square mover = pos.board[from];
    const Square target = pos.board[to];
    int32_t* enemySlots = pos.pieceList[otherSide[side]];
    pos.board[from] = emptySquare;
    pos.board[to] = mover;
    if (move.captured > 0) enemySlots[move.capturedSlot] = -1;
    const bool attacked = squareAttacked(pos, side, move.piece == KING ? to : pos.pieceList[side][0]);
    if (move.captured > 0) enemySlots[move.capturedSlot] = to;
    pos.board[to] = target;
    pos.board[from] = mover;
    return attacked;
}

// Passes a candidate to the test `lineKing` asks for. The generators are
// built twice: with Known, for a man whose moves are all known to be legal,
// the test is left out when compiled.
template <bool Known, class Sink>
INLINE_CALLEES inline void offerMove(Position& pos, int32_t side, Move& move, Sink& sink, int32_t lineKing,
                                     const PositionState& before) {
    if (Known || lineKing == KNOWN_LEGAL) {
        sink.add(move);
    } else if (lineKing == VIRTUAL_TEST) {
        if (!attackedAfter(pos, side, move)) sink.add(move);
    } else {
        filterMove(pos, side, move, sink, lineKing, before);
    }
}

// True when the man on `from` stands pinned: it is the first man on a line
// from the king at k, and the first man behind it is an enemy slider that
// moves along that line.
inline bool pinnedToKing(Position& pos, int32_t side, int32_t k, int32_t from) {
    const AttackEntry& line = attackEntry(from - k);
    constexpr int32_t SLIDER_BITS = (1 << BISHOP) | (1 << ROOK);
    if ((line.kindMask & SLIDER_BITS) == 0) return false;
    int32_t s = k + line.step;
    for (; s != from; s += line.step) {
        if (pos.board[s].side != 0) return false;
    }
    do {
        s += line.step;
        if (!onBoard(s)) return false;
    } while (pos.board[s].side == 0);
    const Square& man = pos.board[s];
    return man.side == otherSide[side] && (attackEntry(s - k).kindMask & (1 << man.kind)) != 0;
}

// What the side-wide loop knows of the mover's king before its first man:
// the king's square, whether it stands in check, and (out of check) the
// slots of the men pinned to it, as pinnedToKing would find each of them.
struct KingWatch {
    int32_t king;
    int32_t inCheck;
    uint32_t pinned;
};

// The pins on the king at k and, with FindCheck, whether it stands in check,
// in one pass over the enemy's men: most of them share no line or jump with
// the king, and the few that do are looked at once, where a walk from the
// king for each man of the side would cross the same cells again and again.
// A pinned man is the one man between the king and an enemy slider that
// moves along their line. Without FindCheck the caller knows the king
// stands out of check.
template <bool FindCheck>
inline KingWatch watchKing(Position& pos, int32_t side, int32_t k) {
    const KingWatch checked{k, 1, 0};
    if (FindCheck) {
        const int32_t opp = otherSide[side];
        const int32_t ahead = k + pawnForward[side];
        if (onBoard(ahead - 1) && pos.board[ahead - 1].side == opp && pos.board[ahead - 1].kind == PAWN) return checked;
        if (onBoard(ahead + 1) && pos.board[ahead + 1].side == opp && pos.board[ahead + 1].kind == PAWN) return checked;
    }
    // towardKing[a] is the entry of the difference a - k: its step leads
    // from the king toward a.
    const AttackEntry* towardKing = attackTable + 128 - k;
    const int32_t* slots = pos.pieceList[otherSide[side]];
    uint32_t pinned = 0;
    // Slot 0 holds the king, which pins nothing but may give check.
    const uint32_t candidates = alignedSlots(pos, otherSide[side], k) & (FindCheck ? 0xffffu : 0xfffeu);
    for (uint32_t left = candidates; left != 0; left &= left - 1) {
        const int32_t a = slots[std::countr_zero(left)];
        const AttackEntry& line = towardKing[a];
        if (line.kindMask == 0) continue;
        const int32_t kind = pos.board[a].kind;
        if ((line.kindMask & (1 << kind)) == 0) continue;
        if (kind == KNIGHT || kind == KING) {
            if (FindCheck) return checked;
            continue;
        }
        // A slider: the walk from the king stops at it at the latest.
        int32_t s = k + line.step;
        while (pos.board[s].side == 0) s += line.step;
        if (s == a) {
            if (FindCheck) return checked;
            continue;
        }
        if (pos.board[s].side != side) continue;
        const int32_t shield = s;
        do s += line.step;
        while (pos.board[s].side == 0);
        if (s == a) pinned |= 1u << pos.board[shield].slot;
    }
    return {k, 0, pinned};
}

// The test for the moves of the man on `from`, other than the king, decided
// once for all the man's moves (en passant still takes the full test). Out
// of check, a man that stands pinned can expose the king along the pin's
// line only; one that does not cannot expose it at all: a move changes the
// cells on that line only at `from` and `to`, and `to` then holds an own man.
inline int32_t lineKingFor(Position& pos, int32_t side, const KingSafety* safety, int32_t from) {
    if (!safety || safety->inCheck) return VIRTUAL_TEST;
    return pinnedToKing(pos, side, safety->king, from) ? safety->king : KNOWN_LEGAL;
}

}  // namespace

void addIfLegal(Position& pos, int32_t side, Move& move, MoveList& list, const KingSafety* safety) {
    const PositionState before = pos.state;
    int32_t test;
    if (move.special == -1) {
        // En passant empties a second square, so it takes the full test.
        test = FULL_TEST;
    } else if (move.piece == KING) {
        const int32_t stride = move.to - move.from;
        test = stride == 2 || stride == -2 ? FULL_TEST : VIRTUAL_TEST;
    } else {
        test = lineKingFor(pos, side, safety, move.from);
    }
    ListSink sink(list, pos.history);
    offerMove<false>(pos, side, move, sink, test, before);
}

namespace {

// Offers the four promotions of a pawn move, knight first.
template <bool Known, class Sink>
void addPromotions(Position& pos, int32_t side, Move& move, Sink& sink, int32_t lineKing, const PositionState& before) {
    for (int32_t kind = KNIGHT; kind <= QUEEN; ++kind) {
        move.special = kind;
        offerMove<Known>(pos, side, move, sink, lineKing, before);
    }
    move.special = 0;
}

// Offers a step or jump to `to` unless an own man stands there.
template <bool Known, class Sink>
inline void addStep(Position& pos, int32_t side, Move& move, Sink& sink, int32_t to, int32_t lineKing,
                    const PositionState& before) {
    if (!onBoard(to)) return;
    const Square& target = pos.board[to];
    if (target.side == side) return;
    move.to = to;
    move.captured = target.kind;
    move.capturedSlot = target.slot;
    offerMove<Known>(pos, side, move, sink, lineKing, before);
}

// Walks the directions stepTable[first .. first + 3] until blocked.
template <bool Known, class Sink>
inline void slideLines(Position& pos, int32_t side, Sink& sink, int32_t from, int first, int32_t lineKing,
                       const PositionState& before) {
    Move move{pos.board[from].kind, pos.board[from].slot, from, 0, 0, -1, 0, 0};
    const int32_t opp = otherSide[side];
    for (int i = first; i < first + 4; ++i) {
        const int32_t step = stepTable[i];
        for (int32_t to = from + step; onBoard(to); to += step) {
            const Square& target = pos.board[to];
            move.to = to;
            if (target.side == 0) {
                move.captured = 0;
                move.capturedSlot = -1;
                offerMove<Known>(pos, side, move, sink, lineKing, before);
                continue;
            }
            if (target.side == opp) {
                move.captured = target.kind;
                move.capturedSlot = target.slot;
                offerMove<Known>(pos, side, move, sink, lineKing, before);
            }
            break;
        }
    }
}

template <class Sink>
inline void addSlides(Position& pos, int32_t side, Sink& sink, int32_t from, int first, int32_t lineKing,
                      const PositionState& before) {
    if (lineKing == KNOWN_LEGAL) slideLines<true>(pos, side, sink, from, first, lineKing, before);
    else slideLines<false>(pos, side, sink, from, first, lineKing, before);
}

}  // namespace

namespace {

// En passant by the pawn on `from` of the pawn on `ep`: the full test, made
// move and all. It is rare, and kept out of the pawns' path, which it would
// crowd; the record is built here, so that the pawns' own is never needed
// in memory. Like every generator kept out of line, it takes its sink by
// value and gives it back: a sink whose address went out would have to live
// in memory in the hot loops, and a counter there costs a load and a store
// for every move counted.
template <class Sink>
OUT_OF_LINE INLINE_CALLEES Sink offerEnPassant(Position& pos, int32_t side, Sink sink, int32_t from, int32_t ep,
                                               const PositionState& before) {
    Move move{PAWN, pos.board[from].slot, from, ep + pawnForward[side], pos.board[ep].kind, pos.board[ep].slot, -1, 0};
    filterMove(pos, side, move, sink, FULL_TEST, before);
    return sink;
}

template <bool Known, class Sink>
void pawnMovesAs(Position& pos, int32_t side, Sink& sink, int32_t from, int32_t lineKing, const PositionState& before) {
    const int32_t forward = pawnForward[side];
    const int32_t opp = otherSide[side];
    Move move{PAWN, pos.board[from].slot, from, from + forward, 0, -1, 0, 0};

    // 1. Pushes: one square (or the four promotions), then two from the start rank.
    if (pos.board[move.to].side == 0) {
        if (rankOf(move.to) == promotionRank[side]) {
            addPromotions<Known>(pos, side, move, sink, lineKing, before);
        } else {
            offerMove<Known>(pos, side, move, sink, lineKing, before);
            if (rankOf(from) == pawnStartRank[side] && pos.board[from + 2 * forward].side == 0) {
                move.to = from + 2 * forward;
                offerMove<Known>(pos, side, move, sink, lineKing, before);
            }
        }
    }

    // 2. Captures toward the lower file, then the higher.
    for (int32_t offset = -1; offset <= 1; offset += 2) {
        const int32_t to = from + forward + offset;
        if (!onBoard(to) || pos.board[to].side != opp) continue;
        move.to = to;
        move.captured = pos.board[to].kind;
        move.capturedSlot = pos.board[to].slot;
        if (rankOf(to) == promotionRank[side]) addPromotions<Known>(pos, side, move, sink, lineKing, before);
        else offerMove<Known>(pos, side, move, sink, lineKing, before);
    }

    // 3. En passant, beside the pawn that has just stepped two squares.
    const int32_t ep = pos.state.epSquare;
    if (ep == -1) return;
    if ((ep == from - 1 || ep == from + 1) && pos.board[ep].side == opp)
        sink = offerEnPassant(pos, side, sink, from, ep, before);
}

// The generators of a man other than the king take the test that
// lineKingFor, or the side-wide loop, decided for all its moves.
template <class Sink>
void pawnMoves(Position& pos, int32_t side, Sink& sink, int32_t from, int32_t lineKing, const PositionState& before) {
    if (lineKing == KNOWN_LEGAL) pawnMovesAs<true>(pos, side, sink, from, lineKing, before);
    else pawnMovesAs<false>(pos, side, sink, from, lineKing, before);
}

template <bool Known, class Sink>
void knightMovesAs(Position& pos, int32_t side, Sink& sink, int32_t from, int32_t lineKing, const PositionState& before) {
    Move move{KNIGHT, pos.board[from].slot, from, 0, 0, -1, 0, 0};
    for (int i = KNIGHT_STEPS; i < KNIGHT_STEPS + 8; ++i)
        addStep<Known>(pos, side, move, sink, from + stepTable[i], lineKing, before);
}

template <class Sink>
void knightMoves(Position& pos, int32_t side, Sink& sink, int32_t from, int32_t lineKing, const PositionState& before) {
    if (lineKing == KNOWN_LEGAL) knightMovesAs<true>(pos, side, sink, from, lineKing, before);
    else knightMovesAs<false>(pos, side, sink, from, lineKing, before);
}

template <class Sink>
void kingMoves(Position& pos, int32_t side, Sink& sink, int32_t from, const KingSafety* safety,
               const PositionState& before) {
    Move move{KING, pos.board[from].slot, from, 0, 0, -1, 0, 0};
    // The filter tests the king on its destination against every enemy man.
    for (int i = KING_STEPS; i < KING_STEPS + 8; ++i) addStep<false>(pos, side, move, sink, from + stepTable[i], VIRTUAL_TEST, before);

    // Castling: the right stands for king and rook on their home squares.
    // The squares are tested with the king still at home; the destination is
    // tested once more by the legality filter.
    move.captured = 0;
    move.capturedSlot = -1;
    const int32_t k = pos.pieceList[side][0];
    int32_t inCheck = safety ? safety->inCheck : -1;  // tested once, when first needed
    if (pos.state.castleKingside[side] && pos.board[k + 1].kind == 0 && pos.board[k + 2].kind == 0) {
        if (inCheck == -1) inCheck = squareAttacked(pos, side, k);
        if (!inCheck && !squareAttacked(pos, side, k + 1) && !squareAttacked(pos, side, k + 2)) {
            move.to = k + 2;
            filterMove(pos, side, move, sink, FULL_TEST, before);
        }
    }
    if (pos.state.castleQueenside[side] && pos.board[k - 1].kind == 0 && pos.board[k - 2].kind == 0 &&
        pos.board[k - 3].kind == 0) {
        if (inCheck == -1) inCheck = squareAttacked(pos, side, k);
        if (!inCheck && !squareAttacked(pos, side, k - 1) && !squareAttacked(pos, side, k - 2)) {
            move.to = k - 2;
            filterMove(pos, side, move, sink, FULL_TEST, before);
        }
    }
}

template <class Sink>
void diagonalMoves(Position& pos, int32_t side, Sink& sink, int32_t from, int32_t lineKing, const PositionState& before) {
    addSlides(pos, side, sink, from, BISHOP_STEPS, lineKing, before);
}

template <class Sink>
void straightMoves(Position& pos, int32_t side, Sink& sink, int32_t from, int32_t lineKing, const PositionState& before) {
    addSlides(pos, side, sink, from, ROOK_STEPS, lineKing, before);
}

}  // namespace

// The public generators take the state block to restore from the position
// as it stands; generateMoves takes it once for all its men.
void generatePawnMoves(Position& pos, int32_t side, MoveList& list, int32_t from, const KingSafety* safety) {
    const PositionState before = pos.state;
    ListSink sink(list, pos.history);
    pawnMoves(pos, side, sink, from, lineKingFor(pos, side, safety, from), before);
}

void generateKnightMoves(Position& pos, int32_t side, MoveList& list, int32_t from, const KingSafety* safety) {
    const PositionState before = pos.state;
    ListSink sink(list, pos.history);
    knightMoves(pos, side, sink, from, lineKingFor(pos, side, safety, from), before);
}

void generateKingMoves(Position& pos, int32_t side, MoveList& list, int32_t from, const KingSafety* safety) {
    const PositionState before = pos.state;
    ListSink sink(list, pos.history);
    kingMoves(pos, side, sink, from, safety, before);
}

void generateDiagonalMoves(Position& pos, int32_t side, MoveList& list, int32_t from, const KingSafety* safety) {
    const PositionState before = pos.state;
    ListSink sink(list, pos.history);
    diagonalMoves(pos, side, sink, from, lineKingFor(pos, side, safety, from), before);
}

void generateStraightMoves(Position& pos, int32_t side, MoveList& list, int32_t from, const KingSafety* safety) {
    const PositionState before = pos.state;
    ListSink sink(list, pos.history);
    straightMoves(pos, side, sink, from, lineKingFor(pos, side, safety, from), before);
}

namespace {

// The moves of a man other than the king whose moves need a test: a pinned
// man, or any man when the king stands in check. Out of line, since most
// positions have none: the known-legal generators of the side-wide loop
// stay small, and keep their values in registers.
template <class Sink>
OUT_OF_LINE INLINE_CALLEES Sink testedMoves(Position& pos, int32_t side, Sink sink, int32_t sq, int32_t lineKing,
                                            const PositionState& before) {
    switch (pos.board[sq].kind) {
    case PAWN: pawnMovesAs<false>(pos, side, sink, sq, lineKing, before); break;
    case KNIGHT: knightMovesAs<false>(pos, side, sink, sq, lineKing, before); break;
    case BISHOP: slideLines<false>(pos, side, sink, sq, BISHOP_STEPS, lineKing, before); break;
    case ROOK: slideLines<false>(pos, side, sink, sq, ROOK_STEPS, lineKing, before); break;
    case QUEEN:
        slideLines<false>(pos, side, sink, sq, BISHOP_STEPS, lineKing, before);
        slideLines<false>(pos, side, sink, sq, ROOK_STEPS, lineKing, before);
        break;
    default: break;
    }
    return sink;
}

// The king's moves, which are always tested: out of line like testedMoves,
// and on their own, since a function that holds only the king's generator
// saves fewer registers than one that holds them all.
template <class Sink>
OUT_OF_LINE INLINE_CALLEES Sink ownKingMoves(Position& pos, int32_t side, Sink sink, int32_t sq, const KingSafety& safety,
                                             const PositionState& before) {
    kingMoves(pos, side, sink, sq, &safety, before);
    return sink;
}

// The squares on which a man other than the king can end a check on the
// king at k, one bit each: the checking man's and those between it and the
// king when it is a slider; none when two men give check.
struct EvasionSquares {
    uint64_t bits[2] = {0, 0};
    bool has(int32_t sq) const { return ((bits[sq >> 6] >> (sq & 63)) & 1u) != 0; }
    void add(int32_t sq) { bits[sq >> 6] |= uint64_t{1} << (sq & 63); }
};

inline EvasionSquares evasionSquares(const Position& pos, int32_t side, int32_t k) {
    const int32_t opp = otherSide[side];
    int32_t checker = -1, checkers = 0;
    const int32_t ahead = k + pawnForward[side];
    for (const int32_t p : {ahead - 1, ahead + 1}) {
        if (onBoard(p) && pos.board[p].side == opp && pos.board[p].kind == PAWN) {
            checker = p;
            ++checkers;
        }
    }
    const int32_t* slots = pos.pieceList[opp];
    for (uint32_t aligned = alignedSlots(pos, opp, k); aligned != 0; aligned &= aligned - 1) {
        const int32_t a = slots[std::countr_zero(aligned)];
        if (kindAttacks(pos, pos.board[a].kind, a, k)) {
            checker = a;
            ++checkers;
        }
    }
    EvasionSquares squares;
    if (checkers != 1) return squares;
    squares.add(checker);
    const int32_t kind = pos.board[checker].kind;
    if (kind == BISHOP || kind == ROOK || kind == QUEEN) {
        const int32_t step = attackEntry(checker - k).step;
        for (int32_t s = k + step; s != checker; s += step) squares.add(s);
    }
    return squares;
}

// Where the moves of the men other than the king go while the king stands
// in check: a move that neither takes the checking man nor steps between it
// and the king leaves the check standing, and is dropped before any test;
// the others take the test against every enemy man (a pinned man's among
// them). En passant reaches it tested in full already, and passes: the pawn
// it takes beside `to` may be the one that checks.
template <class Sink>
struct EvasionSink {
    Sink inner;
    Position* pos;
    int32_t side;
    EvasionSquares squares;
    void add(Move& move) {
        if (move.special == -1) {
            inner.add(move);
            return;
        }
        if (squares.has(move.to) && !attackedAfter(*pos, side, move)) inner.add(move);
    }
};

// The side-wide loop: every man of `side` by slot, each by its generators.
// It walks the occupied slots only; slot 0 holds the king, so the king,
// whose moves are always tested, comes first.
template <class Sink>
INLINE_CALLEES inline void generateAll(Position& pos, int32_t side, Sink& sink, const KingWatch watch) {
    const PositionState before = pos.state;
    const KingSafety safety{watch.king, watch.inCheck};
    const int32_t* slots = pos.pieceList[side];
    uint32_t men = occupiedSlots(pos, side);
    if (men & 1u) sink = ownKingMoves(pos, side, sink, slots[0], safety, before);
    men &= ~1u;
    if (watch.inCheck) {
        EvasionSink<Sink> evading{sink, &pos, side, evasionSquares(pos, side, watch.king)};
        for (; men != 0; men &= men - 1)
            evading = testedMoves(pos, side, evading, slots[std::countr_zero(men)], KNOWN_LEGAL, before);
        sink = evading.inner;
        return;
    }
    // Out of check a man's moves are known legal unless it stands pinned.
    for (; men != 0; men &= men - 1) {
        const int slot = std::countr_zero(men);
        const int32_t sq = slots[slot];
        if ((watch.pinned >> slot) & 1u) {
            sink = testedMoves(pos, side, sink, sq, watch.king, before);
            continue;
        }
        switch (pos.board[sq].kind) {
        case PAWN: pawnMovesAs<true>(pos, side, sink, sq, KNOWN_LEGAL, before); break;
        case KNIGHT: knightMovesAs<true>(pos, side, sink, sq, KNOWN_LEGAL, before); break;
        case BISHOP: slideLines<true>(pos, side, sink, sq, BISHOP_STEPS, KNOWN_LEGAL, before); break;
        case ROOK: slideLines<true>(pos, side, sink, sq, ROOK_STEPS, KNOWN_LEGAL, before); break;
        case QUEEN:
            slideLines<true>(pos, side, sink, sq, BISHOP_STEPS, KNOWN_LEGAL, before);
            slideLines<true>(pos, side, sink, sq, ROOK_STEPS, KNOWN_LEGAL, before);
            break;
        default: break;
        }
    }
}

}  // namespace

// The hot path of the whole engine: one list per node of every search.
INLINE_CALLEES void generateMoves(Position& pos, int32_t side, MoveList& list) {
    list.last = -1;
    ListSink sink(list, pos.history);
    generateAll(pos, side, sink, watchKing<true>(pos, side, pos.pieceList[side][0]));
}

INLINE_CALLEES void generateMoves(Position& pos, int32_t side, MoveList& list, const KingSafety& kingNow) {
    list.last = -1;
    ListSink sink(list, pos.history);
    const KingWatch watch = kingNow.inCheck ? KingWatch{kingNow.king, 1, 0} : watchKing<false>(pos, side, kingNow.king);
    generateAll(pos, side, sink, watch);
}

INLINE_CALLEES int32_t countMoves(Position& pos, int32_t side) {
    CountSink sink;
    generateAll(pos, side, sink, watchKing<true>(pos, side, pos.pieceList[side][0]));
    return sink.count;
}

// ---- The sorted capture list ----

namespace {

// An own man that takes something: the squares of the men it takes, as a
// set, and whether it is a pawn that may take en passant.
struct Taker {
    int32_t from;
    uint64_t targets;
    bool enPassant;
};

// The 0x88 square of a set's bit.
constexpr int32_t squareOfBit(int32_t bit) { return (bit & 7) << 4 | bit >> 3; }

// The men of `side` of the kinds from pawn to `lastKind`, as one set.
uint64_t menOf(const Position& pos, int32_t side, int32_t lastKind) {
    uint64_t set = 0;
    for (int32_t kind = PAWN; kind <= lastKind; ++kind) set |= pos.men[side][kind];
    return set;
}

// The squares the man of `kind` on a takes on: a pawn the two ahead of it
// beside its file, any other man those it reaches; of them, those where a
// man of `prey` stands.
uint64_t targetsOf(int32_t side, int32_t kind, int32_t a, uint64_t prey, uint64_t occupied) {
    const int32_t bit = reach::fileRankBit(a);
    switch (kind) {
    case PAWN: {
        const int32_t ahead = a + pawnForward[side];
        uint64_t squares = 0;
        for (const int32_t t : {ahead - 1, ahead + 1})
            if (onBoard(t)) squares |= reach::squareBit(t);
        return squares & prey;
    }
    case KNIGHT: return reach::SQUARE_SETS.knight[bit] & prey;
    case BISHOP: return reach::diagonalReach(bit, occupied) & prey;
    case ROOK: return reach::straightReach(bit, occupied) & prey;
    case QUEEN: return (reach::diagonalReach(bit, occupied) | reach::straightReach(bit, occupied)) & prey;
    default: return reach::SQUARE_SETS.kingZone[bit] & prey;
    }
}

// Puts captures through the legality filter with the test each needs: the
// king's and en passant's always, a pinned man's along its line, and
// (out of check) none for any other.
struct CaptureFilter {
    Position& pos;
    int32_t side;
    ListSink sink;
    KingWatch watch;
    PositionState before;

    void offer(Move& m) {
        int32_t test = KNOWN_LEGAL;
        if (m.special == -1) {
            test = FULL_TEST;
        } else if (watch.inCheck || m.piece == KING) {
            test = VIRTUAL_TEST;
        } else if ((watch.pinned >> m.slot) & 1u) {
            test = watch.king;
        }
        offerMove<false>(pos, side, m, sink, test, before);
    }
    void take(int32_t from, int32_t t, int32_t special) {
        const Square& man = pos.board[from];
        Move m{man.kind, man.slot, from, t, pos.board[t].kind, pos.board[t].slot, special, 0};
        offer(m);
    }
};

// The pawn on `from` taking men of `kind`: the square to its left, then to
// its right, each capture on the last rank as the four promotions, knight
// first; then, taking a pawn, en passant.
void pawnTakes(CaptureFilter& filter, int32_t from, int32_t kind) {
    const Position& pos = filter.pos;
    const int32_t side = filter.side;
    const int32_t opp = otherSide[side];
    const int32_t ahead = from + pawnForward[side];
    for (const int32_t t : {ahead - 1, ahead + 1}) {
        if (!onBoard(t) || pos.board[t].side != opp || pos.board[t].kind != kind) continue;
        if (rankOf(t) == promotionRank[side]) {
            for (int32_t promoted = KNIGHT; promoted <= QUEEN; ++promoted) filter.take(from, t, promoted);
        } else {
            filter.take(from, t, 0);
        }
    }
    const int32_t ep = pos.state.epSquare;
    if (kind == PAWN && (ep == from - 1 || ep == from + 1) && pos.board[ep].side == opp) {
        Move m{PAWN, pos.board[from].slot, from, ahead + (ep - from), PAWN, pos.board[ep].slot, -1, 0};
        filter.offer(m);
    }
}

}  // namespace

void generateSortedCaptures(Position& pos, int32_t side, MoveList& list, const KingSafety& kingNow) {
    list.last = -1;
    const int32_t opp = otherSide[side];
    const uint64_t prey = menOf(pos, opp, QUEEN);
    const uint64_t occupied = prey | menOf(pos, side, KING) | pos.men[opp][KING];
    const int32_t ep = pos.state.epSquare;
    // Whether any pawn takes: the squares ahead beside the file of each,
    // by shifts of the whole set (a step north adds 1, a file 8).
    const uint64_t pawns = pos.men[side][PAWN];
    const uint64_t pawnReach = side == WHITE ? pawns << 9 | pawns >> 7 : pawns << 7 | pawns >> 9;
    const bool pawnsTake = (pawnReach & prey) != 0 || ep >= 0;
    Taker takers[16];
    int32_t count = 0;
    for (uint32_t live = occupiedSlots(pos, side); live != 0; live &= live - 1) {
        const int32_t a = pos.pieceList[side][std::countr_zero(live)];
        const int32_t kind = pos.board[a].kind;
        if (kind == PAWN && !pawnsTake) continue;
        const uint64_t targets = targetsOf(side, kind, a, prey, occupied);
        const bool enPassant = kind == PAWN && (ep == a - 1 || ep == a + 1) && pos.board[ep].side == opp;
        if (targets != 0 || enPassant) takers[count++] = {a, targets, enPassant};
    }
    if (count == 0) return;
    const KingWatch watch = kingNow.inCheck ? KingWatch{kingNow.king, 1, 0} : watchKing<false>(pos, side, kingNow.king);
    CaptureFilter filter{pos, side, ListSink(list, pos.history), watch, pos.state};
    // Kind taken by kind taken, each by the taker's slot and then the
    // target's: the order in which a by-slot generation, sorted stably by
    // the kind taken, would stand.
    for (int32_t kind = QUEEN; kind >= PAWN; --kind) {
        const uint64_t ofKind = pos.men[opp][kind];
        for (int32_t i = 0; i < count; ++i) {
            const Taker& taker = takers[i];
            const uint64_t hits = taker.targets & ofKind;
            if (pos.board[taker.from].kind == PAWN) {
                if (hits != 0 || (kind == PAWN && taker.enPassant)) pawnTakes(filter, taker.from, kind);
                continue;
            }
            uint32_t slots = 0;
            for (uint64_t left = hits; left != 0; left &= left - 1)
                slots |= 1u << pos.board[squareOfBit(std::countr_zero(left))].slot;
            for (; slots != 0; slots &= slots - 1) filter.take(taker.from, pos.pieceList[opp][std::countr_zero(slots)], 0);
        }
    }
    // Equal kinds taken go by their history scores.
    sortByCaptureThenScore(list);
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

uint64_t perft(Position& pos, int32_t side, int32_t depth) {
    if (depth <= 0) return 1;
    // The leaves under the last ply are its legal moves: counted, not listed.
    if (depth == 1) return static_cast<uint64_t>(countMoves(pos, side));
    MoveList list;
    generateMoves(pos, side, list);
    uint64_t leaves = 0;
    for (int i = 0; i <= list.last; ++i) {
        const PositionState saved = pos.state;
        makeMove(pos, side, list.moves[i]);
        leaves += perft(pos, otherSide[side], depth - 1);
        unmakeMove(pos, side, list.moves[i]);
        pos.state = saved;
    }
    return leaves;
}
