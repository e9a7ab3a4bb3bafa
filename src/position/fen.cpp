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

// What a FEN says, read and judged before the position changes.
struct FenParts {
    Placed men[3][16];
    int32_t menCount[3] = {0, 0, 0};
    Cells cells;
    int32_t side = WHITE;
    int32_t kingside[3] = {0, 0, 0};
    int32_t queenside[3] = {0, 0, 0};
    int32_t epTarget = -1;
    int32_t halfMoves = 0;
    int32_t moveNumber = 1;
    int32_t kindCount[3][7] = {};
    int32_t slotSquare[3][16];
};

// The number of fields a FEN must have, or why it has not.
const char* fieldCountError(int fieldCount) {
    if (fieldCount < 0 || fieldCount > 6) return "text after the last field";
    if (fieldCount == 0) return "no placement field";
    if (fieldCount == 1) return "no side to move";
    if (fieldCount == 2) return "no castling field";
    if (fieldCount == 3) return "no en-passant field";
    // Four fields are the form without clocks that front ends also send.
    if (fieldCount == 5) return "half-move clock without a move number";
    return nullptr;
}

// One man of the placement field at `rank` and `file`.
const char* placeMan(FenParts& f, char c, int32_t rank, int32_t file) {
    const int32_t kind = kindOfLetter(c);
    if (kind == 0) return "bad piece letter";
    if (file > 7) return "a rank with more than eight files";
    const int32_t side = (c >= 'a') ? BLACK : WHITE;
    if (kind == PAWN && (rank == 0 || rank == 7)) return "pawn on the first or last rank";
    if (f.menCount[side] == 16) return "more than 16 men of a side";
    const int32_t sq = rank * 16 + file;
    f.men[side][f.menCount[side]++] = {kind, side, sq};
    f.cells.kind[sq] = kind;
    f.cells.side[sq] = side;
    return nullptr;
}

// The placement, rank 8 first. Men are gathered before anything changes.
const char* readPlacement(const Field& field, FenParts& f) {
    for (int sq = 0; sq < 128; ++sq) f.cells.kind[sq] = f.cells.side[sq] = 0;
    int i = 0;
    for (int rank = 7; rank >= 0; --rank) {
        int file = 0;
        while (i < field.length && field.text[i] != '/') {
            const char c = field.text[i++];
            if (c >= '1' && c <= '8') {
                file += c - '0';
                if (file > 8) return "a rank with more than eight files";
                continue;
            }
            if (const char* error = placeMan(f, c, rank, file)) return error;
            ++file;
        }
        if (file != 8) return "a rank with fewer than eight files";
        if (rank > 0) {
            if (i == field.length) return "fewer than eight ranks";
            ++i;  // the '/'
        }
    }
    return i != field.length ? "more than eight ranks" : nullptr;
}

const char* readSideToMove(const Field& field, FenParts& f) {
    if (field.length != 1 || (field.text[0] != 'w' && field.text[0] != 'b')) return "side to move must be w or b";
    f.side = field.text[0] == 'w' ? WHITE : BLACK;
    return nullptr;
}

// Castling rights; a right without king and rook at home is dropped at
// the commit.
const char* readCastling(const Field& field, FenParts& f) {
    if (field.length == 1 && field.text[0] == '-') return nullptr;
    for (int i = 0; i < field.length; ++i) {
        int32_t* right = nullptr;
        switch (field.text[i]) {
        case 'K': right = &f.kingside[WHITE]; break;
        case 'Q': right = &f.queenside[WHITE]; break;
        case 'k': right = &f.kingside[BLACK]; break;
        case 'q': right = &f.queenside[BLACK]; break;
        default: return "bad castling rights";
        }
        if (*right) return "bad castling rights";
        *right = 1;
    }
    return nullptr;
}

// The en-passant target square.
const char* readEnPassant(const Field& ep, FenParts& f) {
    if (ep.length == 1 && ep.text[0] == '-') return nullptr;
    if (ep.length != 2 || ep.text[0] < 'a' || ep.text[0] > 'h' || ep.text[1] < '1' || ep.text[1] > '8')
        return "bad en-passant square";
    f.epTarget = (ep.text[1] - '1') * 16 + (ep.text[0] - 'a');
    return nullptr;
}

// The half-move clock and the move number, both or neither.
const char* readClocks(const Field* fields, int fieldCount, FenParts& f) {
    if (fieldCount != 6) return nullptr;
    if (!readNumber(fields[4], 1000, &f.halfMoves)) return "bad half-move clock";
    if (!readNumber(fields[5], 5000, &f.moveNumber) || f.moveNumber < 1) return "bad move number";
    return nullptr;
}

// The men of each side: one king, at most eight pawns, and no more
// promoted men than missing pawns.
const char* countMen(FenParts& f, int32_t* kingSquare) {
    for (int s = WHITE; s <= BLACK; ++s) {
        for (int i = 0; i < f.menCount[s]; ++i) {
            ++f.kindCount[s][f.men[s][i].kind];
            if (f.men[s][i].kind == KING) kingSquare[s] = f.men[s][i].sq;
        }
        if (f.kindCount[s][KING] != 1) return "each side needs exactly one king";
        if (f.kindCount[s][PAWN] > 8) return "more than 8 pawns of a side";
        // Each man beyond a kind's initial number was a pawn once.
        int32_t promoted = 0;
        for (int32_t kind = KNIGHT; kind <= QUEEN; ++kind)
            if (f.kindCount[s][kind] > initialCount[kind]) promoted += f.kindCount[s][kind] - initialCount[kind];
        if (f.kindCount[s][PAWN] + promoted > 8) return "more promoted men than missing pawns";
    }
    return nullptr;
}

// The position itself: what no game can reach is refused.
const char* judgePosition(FenParts& f) {
    int32_t kingSquare[3] = {-1, -1, -1};
    if (const char* error = countMen(f, kingSquare)) return error;
    const int32_t mover = otherSide[f.side];  // the side that made the last move
    if (attackedOn(f.cells, f.side, kingSquare[mover])) return "side not to move is in check";
    if (f.epTarget < 0) return nullptr;
    // The pawn of the last move stepped from behind the target to beyond it.
    if (rankOf(f.epTarget) != (f.side == WHITE ? 5 : 2)) return "en-passant square on the wrong rank";
    if (f.cells.kind[f.epTarget] != 0) return "en-passant square is not empty";
    if (!f.cells.holds(f.epTarget + pawnForward[mover], PAWN, mover)) return "no pawn beyond the en-passant square";
    if (f.cells.kind[f.epTarget - pawnForward[mover]] != 0) return "en-passant pawn's start square is not empty";
    return nullptr;
}

// Slots of one side: home slots first, pawns on their file's slot, then any
// further man in a free slot, pawn slots first.
void assignSlots(FenParts& f, int32_t s) {
    int32_t* slotSquare = f.slotSquare[s];
    for (int32_t slot = 0; slot < 16; ++slot) slotSquare[slot] = -1;
    bool placed[16] = {};
    for (int32_t kind = KNIGHT; kind <= KING; ++kind) {
        int used = 0;
        for (int file = 0; file < 8 && used < 2; ++file)
            for (int i = 0; i < f.menCount[s] && used < 2; ++i) {
                const Placed& m = f.men[s][i];
                if (m.kind != kind || fileOf(m.sq) != file || placed[i]) continue;
                if (homeSlots[kind][used] < 0) break;
                slotSquare[homeSlots[kind][used++]] = m.sq;
                placed[i] = true;
            }
    }
    for (int i = 0; i < f.menCount[s]; ++i) {
        const Placed& m = f.men[s][i];
        if (m.kind == PAWN && !placed[i] && slotSquare[8 + fileOf(m.sq)] < 0) {
            slotSquare[8 + fileOf(m.sq)] = m.sq;
            placed[i] = true;
        }
    }
    for (int i = 0; i < f.menCount[s]; ++i) {
        if (placed[i]) continue;
        int slot = 8;
        while (slot < 16 && slotSquare[slot] >= 0) ++slot;
        if (slot == 16) {
            slot = 1;
            while (slot < 8 && slotSquare[slot] >= 0) ++slot;
        }
        slotSquare[slot] = f.men[s][i].sq;
        placed[i] = true;
    }
}

// Material as makeMove would have counted it: captured men by their value,
// promoted men by their value less a pawn.
int32_t materialOf(const FenParts& f, int32_t s) {
    int32_t material = 3900;
    int32_t promoted = 0;
    for (int32_t kind = KNIGHT; kind <= QUEEN; ++kind) {
        const int32_t extra = f.kindCount[s][kind] - initialCount[kind];
        if (extra > 0) {
            promoted += extra;
            material += extra * (pieceValue[kind] - 100);
        } else {
            material += extra * pieceValue[kind];
        }
    }
    const int32_t capturedPawns = 8 - f.kindCount[s][PAWN] - promoted;
    if (capturedPawns > 0) material -= capturedPawns * pieceValue[PAWN];
    return material;
}

// The board, the lists and the counts of one side, and its material.
void commitSide(Position& pos, const FenParts& f, int32_t s) {
    for (int fl = 0; fl < 8; ++fl) pos.pawnFileCount[s][fl] = 0;
    for (int slot = 0; slot < 16; ++slot) {
        const int32_t sq = f.slotSquare[s][slot];
        pos.pieceList[s][slot] = sq;
        if (sq < 0) continue;
        for (int i = 0; i < f.menCount[s]; ++i)
            if (f.men[s][i].sq == sq) pos.board[sq] = {f.men[s][i].kind, slot, s};
        if (pos.board[sq].kind == PAWN) ++pos.pawnFileCount[s][fileOf(sq)];
    }
    pos.state.material[s] = materialOf(f, s);
    pos.state.placementScore[s] = 0;
}

// Commit: board, lists, counts and the state block.
void commit(Position& pos, const FenParts& f) {
    const Square* board = pos.board;
    PositionState& state = pos.state;
    for (Square& cell : pos.board) cell = emptySquare;
    for (int s = WHITE; s <= BLACK; ++s) commitSide(pos, f, s);
    computeMenSets(pos);
    for (int s = WHITE; s <= BLACK; ++s) {
        const int32_t home = s == WHITE ? 4 : 116;
        const bool kingHome = board[home] == Square{KING, 0, s};
        state.castleKingside[s] =
            f.kingside[s] && kingHome && board[home + 3].kind == ROOK && board[home + 3].side == s;
        state.castleQueenside[s] =
            f.queenside[s] && kingHome && board[home - 4].kind == ROOK && board[home - 4].side == s;
    }
    state.castleKingside[0] = state.castleQueenside[0] = 0;
    state.material[0] = state.placementScore[0] = 0;

    // This program keeps the square of the pawn that stepped, one rank
    // beyond the target square.
    state.epSquare = f.epTarget >= 0 ? f.epTarget + pawnForward[otherSide[f.side]] : -1;

    // The ply counter follows the move number; the plies before it hold no
    // position, so no repetition scan can match them.
    int32_t ply = 2 * (f.moveNumber - 1) + (f.side == BLACK ? 1 : 0);
    if (ply < f.halfMoves) ply = f.halfMoves;
    state.ply = ply;
    state.lastIrreversiblePly = ply - f.halfMoves;
    computeKeys(pos);
    PositionState blank = state;
    blank.transKey = -1;
    blank.boardHash = -1;
    for (int32_t i = 0; i < ply; ++i) pos.plyHistory[i] = blank;
    pos.plyHistory[ply] = state;
}

// Reads and judges every field; null when the position may be set up.
const char* readFen(const char* fen, FenParts& f) {
    Field fields[MAX_FIELDS];
    const int fieldCount = splitFields(fen, fields);
    const char* error = fieldCountError(fieldCount);
    if (!error) error = readPlacement(fields[0], f);
    if (!error) error = readSideToMove(fields[1], f);
    if (!error) error = readCastling(fields[2], f);
    if (!error) error = readEnPassant(fields[3], f);
    if (!error) error = readClocks(fields, fieldCount, f);
    if (!error) error = judgePosition(f);
    return error;
}

}  // namespace

bool setupFromFen(Position& pos, const char* fen, Side* sideToMove, char* error, int errorSize) {
    if (fen == nullptr) return fail(error, errorSize, "no fen text");
    FenParts parts;
    if (const char* refusal = readFen(fen, parts)) return fail(error, errorSize, refusal);
    for (int s = WHITE; s <= BLACK; ++s) assignSlots(parts, s);
    commit(pos, parts);
    if (sideToMove) *sideToMove = parts.side;
    return true;
}
