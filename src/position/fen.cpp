// Set-up of a position from FEN text, for tests, tools and benchmarks.
#include <cstdio>
#include <cstring>

#include "position/geometry.h"
#include "position/position.h"

namespace {

struct Placed {
    int32_t kind;
    int32_t side;
    int32_t sq;
};

int32_t kindOfLetter(char c) {
    switch (c | 0x20) {
    case 'p': return PAWN;
    case 'n': return KNIGHT;
    case 'b': return BISHOP;
    case 'r': return ROOK;
    case 'q': return QUEEN;
    case 'k': return KING;
    default: return 0;
    }
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// One blank-separated field of the text.
struct Field {
    const char* text;
    int length;
};

// Six fields and one more, to tell text after the last field.
constexpr int MAX_FIELDS = 7;

// Splits the text at blanks; a line end may close it. Returns the number of
// fields, or -1 when anything else follows a line end.
int splitFields(const char* p, Field* fields) {
    int count = 0;
    for (;;) {
        while (isBlank(*p)) ++p;
        if (*p == '\0') return count;
        if (*p == '\n' || *p == '\r') {
            if (*p == '\r' && p[1] == '\n') ++p;
            ++p;
            while (isBlank(*p)) ++p;
            return *p == '\0' ? count : -1;
        }
        const char* start = p;
        while (*p && !isBlank(*p) && *p != '\n' && *p != '\r') ++p;
        if (count == MAX_FIELDS) return count;
        fields[count++] = {start, static_cast<int>(p - start)};
    }
}

// Reads a field of decimal digits alone, of at most `maxValue`, into *out.
bool readNumber(const Field& f, int32_t maxValue, int32_t* out) {
    if (f.length == 0) return false;
    int64_t value = 0;
    for (int i = 0; i < f.length; ++i) {
        const char c = f.text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        if (value > maxValue) return false;
    }
    *out = static_cast<int32_t>(value);
    return true;
}

bool fail(char* error, int errorSize, const char* message) {
    if (error && errorSize > 0) snprintf(error, static_cast<size_t>(errorSize), "%s", message);
    return false;
}

// Initial numbers of each kind, by which missing and promoted men are told.
//                                  -  P  N  B  R  Q  K
constexpr int32_t initialCount[7] = {0, 8, 2, 2, 2, 1, 1};
// The slots a man of each kind takes first, as in a new game, by file order.
constexpr int32_t homeSlots[7][2] = {{-1, -1}, {-1, -1}, {6, 7}, {4, 5}, {2, 3}, {1, -1}, {0, -1}};

// The men of a FEN on a board of their own, so that the position can be
// judged before the real board changes.
struct Cells {
    int32_t kind[128];
    int32_t side[128];

    bool holds(int32_t sq, int32_t k, int32_t s) const { return onBoard(sq) && kind[sq] == k && side[sq] == s; }
};

// True when a man of `attacker` attacks sq on `cells`.
bool attackedOn(const Cells& cells, int32_t attacker, int32_t sq) {
    const int32_t pawnFrom = sq - pawnForward[attacker];
    if (cells.holds(pawnFrom - 1, PAWN, attacker) || cells.holds(pawnFrom + 1, PAWN, attacker)) return true;
    for (int i = 0; i < 8; ++i) {
        if (cells.holds(sq + stepTable[KNIGHT_STEPS + i], KNIGHT, attacker)) return true;
        if (cells.holds(sq + stepTable[KING_STEPS + i], KING, attacker)) return true;
    }
    // Straight lines first, then diagonals: the first man met decides.
    for (int i = 0; i < 8; ++i) {
        const int32_t step = i < 4 ? stepTable[ROOK_STEPS + i] : stepTable[BISHOP_STEPS + i - 4];
        const int32_t slider = i < 4 ? ROOK : BISHOP;
        int32_t t = sq + step;
        while (onBoard(t) && cells.kind[t] == 0) t += step;
        if (cells.holds(t, slider, attacker) || cells.holds(t, QUEEN, attacker)) return true;
    }
    return false;
}

}  // namespace

bool setupFromFen(Position& pos, const char* fen, Side* sideToMove, char* error, int errorSize) {
    if (fen == nullptr) return fail(error, errorSize, "no fen text");
    Field fields[MAX_FIELDS];
    const int fieldCount = splitFields(fen, fields);
    if (fieldCount < 0 || fieldCount > 6) return fail(error, errorSize, "text after the last field");
    if (fieldCount == 0) return fail(error, errorSize, "no placement field");
    if (fieldCount == 1) return fail(error, errorSize, "no side to move");
    if (fieldCount == 2) return fail(error, errorSize, "no castling field");
    if (fieldCount == 3) return fail(error, errorSize, "no en-passant field");
    // Four fields are the form without clocks that front ends also send.
    if (fieldCount == 5) return fail(error, errorSize, "half-move clock without a move number");

    // 1. Placement, rank 8 first. Men are gathered before anything changes.
    Placed men[3][16];
    int32_t menCount[3] = {0, 0, 0};
    Cells cells;
    for (int sq = 0; sq < 128; ++sq) cells.kind[sq] = cells.side[sq] = 0;
    {
        const Field& f = fields[0];
        int i = 0;
        for (int rank = 7; rank >= 0; --rank) {
            int file = 0;
            while (i < f.length && f.text[i] != '/') {
                const char c = f.text[i++];
                if (c >= '1' && c <= '8') {
                    file += c - '0';
                    if (file > 8) return fail(error, errorSize, "a rank with more than eight files");
                    continue;
                }
                const int32_t kind = kindOfLetter(c);
                if (kind == 0) return fail(error, errorSize, "bad piece letter");
                if (file > 7) return fail(error, errorSize, "a rank with more than eight files");
                const int32_t side = (c >= 'a') ? BLACK : WHITE;
                if (kind == PAWN && (rank == 0 || rank == 7))
                    return fail(error, errorSize, "pawn on the first or last rank");
                if (menCount[side] == 16) return fail(error, errorSize, "more than 16 men of a side");
                const int32_t sq = rank * 16 + file;
                men[side][menCount[side]++] = {kind, side, sq};
                cells.kind[sq] = kind;
                cells.side[sq] = side;
                ++file;
            }
            if (file != 8) return fail(error, errorSize, "a rank with fewer than eight files");
            if (rank > 0) {
                if (i == f.length) return fail(error, errorSize, "fewer than eight ranks");
                ++i;  // the '/'
            }
        }
        if (i != f.length) return fail(error, errorSize, "more than eight ranks");
    }

    // 2. Side to move.
    if (fields[1].length != 1 || (fields[1].text[0] != 'w' && fields[1].text[0] != 'b'))
        return fail(error, errorSize, "side to move must be w or b");
    const int32_t side = fields[1].text[0] == 'w' ? WHITE : BLACK;
    const int32_t mover = otherSide[side];  // the side that made the last move

    // 3. Castling rights; a right without king and rook at home is dropped
    // at the commit below.
    int32_t kingside[3] = {0, 0, 0}, queenside[3] = {0, 0, 0};
    if (!(fields[2].length == 1 && fields[2].text[0] == '-')) {
        for (int i = 0; i < fields[2].length; ++i) {
            int32_t* right = nullptr;
            switch (fields[2].text[i]) {
            case 'K': right = &kingside[WHITE]; break;
            case 'Q': right = &queenside[WHITE]; break;
            case 'k': right = &kingside[BLACK]; break;
            case 'q': right = &queenside[BLACK]; break;
            default: return fail(error, errorSize, "bad castling rights");
            }
            if (*right) return fail(error, errorSize, "bad castling rights");
            *right = 1;
        }
    }

    // 4. En-passant target square.
    int32_t epTarget = -1;
    const Field& ep = fields[3];
    if (!(ep.length == 1 && ep.text[0] == '-')) {
        if (ep.length != 2 || ep.text[0] < 'a' || ep.text[0] > 'h' || ep.text[1] < '1' || ep.text[1] > '8')
            return fail(error, errorSize, "bad en-passant square");
        epTarget = (ep.text[1] - '1') * 16 + (ep.text[0] - 'a');
    }

    // 5. Half-move clock and move number, both or neither.
    int32_t halfMoves = 0, moveNumber = 1;
    if (fieldCount == 6) {
        if (!readNumber(fields[4], 1000, &halfMoves)) return fail(error, errorSize, "bad half-move clock");
        if (!readNumber(fields[5], 5000, &moveNumber) || moveNumber < 1)
            return fail(error, errorSize, "bad move number");
    }

    // 6. The position itself: what no game can reach is refused.
    int32_t kindCount[3][7] = {};
    int32_t kingSquare[3] = {-1, -1, -1};
    for (int s = WHITE; s <= BLACK; ++s) {
        for (int i = 0; i < menCount[s]; ++i) {
            ++kindCount[s][men[s][i].kind];
            if (men[s][i].kind == KING) kingSquare[s] = men[s][i].sq;
        }
        if (kindCount[s][KING] != 1) return fail(error, errorSize, "each side needs exactly one king");
        if (kindCount[s][PAWN] > 8) return fail(error, errorSize, "more than 8 pawns of a side");
        // Each man beyond a kind's initial number was a pawn once.
        int32_t promoted = 0;
        for (int32_t kind = KNIGHT; kind <= QUEEN; ++kind)
            if (kindCount[s][kind] > initialCount[kind]) promoted += kindCount[s][kind] - initialCount[kind];
        if (kindCount[s][PAWN] + promoted > 8) return fail(error, errorSize, "more promoted men than missing pawns");
    }
    if (attackedOn(cells, side, kingSquare[mover])) return fail(error, errorSize, "side not to move is in check");
    if (epTarget >= 0) {
        // The pawn of the last move stepped from behind the target to beyond it.
        if (rankOf(epTarget) != (side == WHITE ? 5 : 2))
            return fail(error, errorSize, "en-passant square on the wrong rank");
        if (cells.kind[epTarget] != 0) return fail(error, errorSize, "en-passant square is not empty");
        if (!cells.holds(epTarget + pawnForward[mover], PAWN, mover))
            return fail(error, errorSize, "no pawn beyond the en-passant square");
        if (cells.kind[epTarget - pawnForward[mover]] != 0)
            return fail(error, errorSize, "en-passant pawn's start square is not empty");
    }

    // 7. Slots: home slots first, pawns on their file's slot, then any
    // further man in a free slot, pawn slots first.
    int32_t slotSquare[3][16];
    for (int s = WHITE; s <= BLACK; ++s) {
        for (int32_t& sq : slotSquare[s]) sq = -1;
        bool placed[16] = {};
        for (int32_t kind = KNIGHT; kind <= KING; ++kind) {
            int used = 0;
            for (int file = 0; file < 8 && used < 2; ++file)
                for (int i = 0; i < menCount[s] && used < 2; ++i) {
                    const Placed& m = men[s][i];
                    if (m.kind != kind || fileOf(m.sq) != file || placed[i]) continue;
                    if (homeSlots[kind][used] < 0) break;
                    slotSquare[s][homeSlots[kind][used++]] = m.sq;
                    placed[i] = true;
                }
        }
        for (int i = 0; i < menCount[s]; ++i) {
            const Placed& m = men[s][i];
            if (m.kind == PAWN && !placed[i] && slotSquare[s][8 + fileOf(m.sq)] < 0) {
                slotSquare[s][8 + fileOf(m.sq)] = m.sq;
                placed[i] = true;
            }
        }
        for (int i = 0; i < menCount[s]; ++i) {
            if (placed[i]) continue;
            int slot = 8;
            while (slot < 16 && slotSquare[s][slot] >= 0) ++slot;
            if (slot == 16) {
                slot = 1;
                while (slot < 8 && slotSquare[s][slot] >= 0) ++slot;
            }
            slotSquare[s][slot] = men[s][i].sq;
            placed[i] = true;
        }
    }

    // 8. Commit: board, lists, counts and the state block.
    Square* board = pos.board;
    int32_t (*pieceList)[16] = pos.pieceList;
    int32_t (*pawnFileCount)[8] = pos.pawnFileCount;
    PositionState& state = pos.state;
    for (Square& cell : pos.board) cell = emptySquare;
    for (int s = WHITE; s <= BLACK; ++s) {
        for (int f = 0; f < 8; ++f) pawnFileCount[s][f] = 0;
        for (int slot = 0; slot < 16; ++slot) {
            const int32_t sq = slotSquare[s][slot];
            pieceList[s][slot] = sq;
            if (sq < 0) continue;
            for (int i = 0; i < menCount[s]; ++i)
                if (men[s][i].sq == sq) board[sq] = {men[s][i].kind, slot, s};
            if (board[sq].kind == PAWN) ++pawnFileCount[s][fileOf(sq)];
        }
        // Material as makeMove would have counted it: captured men by their
        // value, promoted men by their value less a pawn.
        int32_t material = 3900;
        int32_t promoted = 0;
        for (int32_t kind = KNIGHT; kind <= QUEEN; ++kind) {
            const int32_t extra = kindCount[s][kind] - initialCount[kind];
            if (extra > 0) {
                promoted += extra;
                material += extra * (pieceValue[kind] - 100);
            } else {
                material += extra * pieceValue[kind];
            }
        }
        const int32_t capturedPawns = 8 - kindCount[s][PAWN] - promoted;
        if (capturedPawns > 0) material -= capturedPawns * pieceValue[PAWN];
        state.material[s] = material;
        state.placementScore[s] = 0;
    }
    for (int s = WHITE; s <= BLACK; ++s) {
        const int32_t home = s == WHITE ? 4 : 116;
        const bool kingHome = board[home] == Square{KING, 0, s};
        state.castleKingside[s] = kingside[s] && kingHome && board[home + 3].kind == ROOK && board[home + 3].side == s;
        state.castleQueenside[s] = queenside[s] && kingHome && board[home - 4].kind == ROOK && board[home - 4].side == s;
    }
    state.castleKingside[0] = state.castleQueenside[0] = 0;
    state.material[0] = state.placementScore[0] = 0;

    // This program keeps the square of the pawn that stepped, one rank
    // beyond the target square.
    state.epSquare = epTarget >= 0 ? epTarget + pawnForward[mover] : -1;

    // The ply counter follows the move number; the plies before it hold no
    // position, so no repetition scan can match them.
    int32_t ply = 2 * (moveNumber - 1) + (side == BLACK ? 1 : 0);
    if (ply < halfMoves) ply = halfMoves;
    state.ply = ply;
    state.lastIrreversiblePly = ply - halfMoves;
    computeKeys(pos);
    PositionState blank = state;
    blank.transKey = -1;
    blank.boardHash = -1;
    for (int32_t i = 0; i < ply; ++i) pos.plyHistory[i] = blank;
    pos.plyHistory[ply] = state;
    if (sideToMove) *sideToMove = side;
    return true;
}
