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

// Reads a decimal field of at most `maxValue` into *out; false when the text
// is not digits alone or the value is out of range.
bool readNumber(const char*& p, int32_t maxValue, int32_t* out) {
    if (*p < '0' || *p > '9') return false;
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        if (value > maxValue) return false;
        ++p;
    }
    *out = static_cast<int32_t>(value);
    return true;
}

void skipBlanks(const char*& p) {
    while (*p == ' ' || *p == '\t') ++p;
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

}  // namespace

bool setupFromFen(const char* fen, int32_t* sideToMove, char* error, int errorSize) {
    if (fen == nullptr) return fail(error, errorSize, "no FEN text");
    const char* p = fen;
    skipBlanks(p);

    // 1. Placement, rank 8 first. Men are gathered before anything changes.
    Placed men[3][32];
    int32_t menCount[3] = {0, 0, 0};
    for (int rank = 7; rank >= 0; --rank) {
        int file = 0;
        while (*p && *p != '/' && *p != ' ') {
            const char c = *p++;
            if (c >= '1' && c <= '8') {
                file += c - '0';
            } else {
                const int32_t kind = kindOfLetter(c);
                if (kind == 0) return fail(error, errorSize, "bad piece letter in FEN placement");
                if (file > 7) return fail(error, errorSize, "FEN rank has more than eight files");
                const int32_t side = (c >= 'a') ? BLACK : WHITE;
                if (kind == PAWN && (rank == 0 || rank == 7))
                    return fail(error, errorSize, "pawn on the first or last rank");
                if (menCount[side] == 16) return fail(error, errorSize, "more than 16 men of a side");
                men[side][menCount[side]++] = {kind, side, rank * 16 + file};
                ++file;
            }
            if (file > 8) return fail(error, errorSize, "FEN rank has more than eight files");
        }
        if (file != 8) return fail(error, errorSize, "FEN rank does not have eight files");
        if (rank > 0) {
            if (*p != '/') return fail(error, errorSize, "FEN placement needs eight ranks");
            ++p;
        }
    }

    // 2. Side to move.
    if (*p != ' ') return fail(error, errorSize, "FEN needs a side to move");
    skipBlanks(p);
    int32_t side;
    if (*p == 'w') side = WHITE;
    else if (*p == 'b') side = BLACK;
    else return fail(error, errorSize, "FEN side to move must be w or b");
    ++p;

    // 3. Castling rights, granted only with king and rook at home.
    int32_t kingside[3] = {0, 0, 0}, queenside[3] = {0, 0, 0};
    skipBlanks(p);
    if (*p == '-') {
        ++p;
    } else {
        if (*p == '\0') return fail(error, errorSize, "FEN needs castling rights");
        while (*p && *p != ' ') {
            int32_t* right = nullptr;
            switch (*p) {
            case 'K': right = &kingside[WHITE]; break;
            case 'Q': right = &queenside[WHITE]; break;
            case 'k': right = &kingside[BLACK]; break;
            case 'q': right = &queenside[BLACK]; break;
            default: return fail(error, errorSize, "bad FEN castling rights");
            }
            if (*right) return fail(error, errorSize, "bad FEN castling rights");
            *right = 1;
            ++p;
        }
    }

    // 4. En-passant target square.
    skipBlanks(p);
    int32_t epTarget = -1;
    if (*p == '-') {
        ++p;
    } else if (p[0] >= 'a' && p[0] <= 'h' && (p[1] == '3' || p[1] == '6')) {
        epTarget = (p[1] - '1') * 16 + (p[0] - 'a');
        p += 2;
    } else {
        return fail(error, errorSize, "bad FEN en-passant square");
    }

    // 5. Half-move clock and move number, both optional.
    int32_t halfMoves = 0, moveNumber = 1;
    skipBlanks(p);
    if (*p) {
        if (!readNumber(p, 1000, &halfMoves)) return fail(error, errorSize, "bad FEN half-move clock");
        skipBlanks(p);
        if (*p) {
            if (!readNumber(p, 5000, &moveNumber) || moveNumber < 1)
                return fail(error, errorSize, "bad FEN move number");
        }
    }
    skipBlanks(p);
    if (*p == '\n' || *p == '\r') ++p;
    if (*p) return fail(error, errorSize, "unexpected text after FEN");

    // 6. Slots: home slots first, pawns on their file's slot, then any
    // further man in a free slot, pawn slots first.
    int32_t slotSquare[3][16];
    int32_t kindCount[3][7] = {};
    for (int s = WHITE; s <= BLACK; ++s) {
        int kings = 0;
        for (int i = 0; i < menCount[s]; ++i) kings += men[s][i].kind == KING;
        if (kings != 1) return fail(error, errorSize, "each side needs exactly one king");
        for (int32_t& sq : slotSquare[s]) sq = -1;
        bool placed[32] = {};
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
        for (int i = 0; i < menCount[s]; ++i) ++kindCount[s][men[s][i].kind];
    }

    // 7. Commit: board, lists, counts and the state block.
    for (Square& cell : board) cell = emptySquare;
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
    // beyond the target square, and only when that pawn is there.
    state.epSquare = -1;
    if (epTarget >= 0) {
        const int32_t mover = otherSide[side];
        const int32_t pawnSq = epTarget + pawnForward[mover];
        if (rankOf(epTarget) == (side == WHITE ? 5 : 2) && board[pawnSq].kind == PAWN && board[pawnSq].side == mover)
            state.epSquare = pawnSq;
    }

    // The ply counter follows the move number; the plies before it hold no
    // position, so no repetition scan can match them.
    int32_t ply = 2 * (moveNumber - 1) + (side == BLACK ? 1 : 0);
    if (ply < halfMoves) ply = halfMoves;
    state.ply = ply;
    state.lastIrreversiblePly = ply - halfMoves;
    computeKeys();
    PositionState blank = state;
    blank.transKey = -1;
    blank.boardHash = -1;
    for (int32_t i = 0; i < ply; ++i) plyHistory[i] = blank;
    plyHistory[ply] = state;
    if (sideToMove) *sideToMove = side;
    return true;
}
