/*
 * Plays chess by the plain rules on a 64-character board, as a yardstick for testing move
 * generation. A FEN text is checked and turned into a board; candidate moves are generated from
 * it, each is tried on a copy, and those that leave the mover's king attacked are dropped. Text
 * moves are matched against that legal list before they are played. The game class keeps a board
 * together with a snapshot of each position since its start, and reads mate, stalemate and
 * repetitions from them. Squares run from a1 = 0 along the ranks to h8 = 63, and several steps
 * rely on that numbering.
 */
#include "reference_rules.h"

#include <cctype>
#include <cstdlib>

namespace reference {

namespace {

// A character outside both letter ranges, so belongsTo is false for an empty cell whichever side
// is asked about.
constexpr char EMPTY = '.';
// Index into castleRight_.
constexpr int WHITE_SHORT = 0, WHITE_LONG = 1, BLACK_SHORT = 2, BLACK_LONG = 3;

bool isWhiteMan(char c) { return c >= 'A' && c <= 'Z'; }
bool isBlackMan(char c) { return c >= 'a' && c <= 'z'; }
bool belongsTo(char c, Color side) { return side == Color::White ? isWhiteMan(c) : isBlackMan(c); }
// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF. An empty cell comes back unchanged and so matches no kind.
char kindOf(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
// The kind must be given in lower case: for Black it is returned as it stands.
char manOf(char kind, Color side) {
    return side == Color::White ? static_cast<char>(std::toupper(static_cast<unsigned char>(kind))) : kind;
}
// Callers test this before squareAt, since a file of 8 or -1 would otherwise turn into a square on
// a neighbouring rank or an index off the board.
bool inside(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

struct Step {
    int df;
    int dr;
};
// For each step the table also holds its opposite, so the same tables serve to generate moves from
// a square and to look back from a target for its attackers.
constexpr Step knightSteps[8] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr Step kingSteps[8] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
constexpr Step straightSteps[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
constexpr Step diagonalSteps[4] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};

// Reads the first two characters and ignores what follows, so callers check the length themselves.
// On failure *sq keeps its old value.
bool parseSquare(std::string_view text, int* sq) {
    if (text.size() < 2) return false;
    int file = text[0] - 'a';
    int rank = text[1] - '1';
    if (!inside(file, rank)) return false;
    *sq = squareAt(file, rank);
    return true;
}

bool parseCount(std::string_view text, int lowest, int* out) {
    // Six digits at most keep the value at 999999 or less, so the sum below cannot overflow an
    // int. Signs fail the digit test.
    if (text.empty() || text.size() > 6) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < lowest) return false;
    *out = value;
    return true;
}

// Runs of spaces count as one separator and never give an empty field. The views point into the
// caller's text, which must outlive them.
std::vector<std::string_view> splitFields(std::string_view text) {
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > start) fields.push_back(text.substr(start, i - start));
    }
    return fields;
}

}  // namespace

std::string squareName(int sq) {
    std::string s;
    s += static_cast<char>('a' + fileOfSquare(sq));
    s += static_cast<char>('1' + rankOfSquare(sq));
    return s;
}

std::string moveText(const RefMove& m) {
    std::string s = squareName(m.from) + squareName(m.to);
    if (m.promotion != 0) s += m.promotion;
    return s;
}

RefBoard::RefBoard() { setFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"); }

// Everything is parsed into locals and then into a copy, and the board itself is assigned only
// after the last check, so a refused text leaves it unchanged. The error text is written only on
// failure, and only when a place for it is given.
bool RefBoard::setFen(std::string_view fen, std::string* error) {
    auto fail = [error](const char* why) {
        if (error) *error = why;
        return false;
    };
    std::vector<std::string_view> fields = splitFields(fen);
    if (fields.size() < 4 || fields.size() > 6) return fail("a FEN text has four to six fields");

    std::array<char, 64> cells;
    cells.fill(EMPTY);
    int rank = 7, file = 0;
    int kings[2] = {0, 0};
    for (char c : fields[0]) {
        if (c == '/') {
            // A slash is accepted only after a full rank, and not after the last one, which
            // refuses a ninth rank.
            if (file != 8 || rank == 0) return fail("a rank does not hold eight squares");
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8) return fail("a rank holds more than eight squares");
        } else {
            const std::string_view men = "pnbrqkPNBRQK";
            if (men.find(c) == std::string_view::npos) return fail("unknown letter in the placement");
            // Must come before the cell is written: on the top rank, file 8 would give index 64,
            // one past the array.
            if (file >= 8) return fail("a rank holds more than eight squares");
            if (kindOf(c) == 'p' && (rank == 0 || rank == 7)) return fail("a pawn on the first or last rank");
            if (c == 'K') ++kings[0];
            if (c == 'k') ++kings[1];
            cells[squareAt(file, rank)] = c;
            ++file;
        }
    }
    // A text that ends early stops at a higher rank or in the middle of one: "8/8" ends with rank
    // 6 and file 8.
    if (rank != 0 || file != 8) return fail("the placement does not cover eight ranks");
    // kingSquare returns the first king it meets, so check detection depends on there being
    // exactly one for each side.
    if (kings[0] != 1 || kings[1] != 1) return fail("each side needs exactly one king");

    Color toMove;
    if (fields[1] == "w") {
        toMove = Color::White;
    } else if (fields[1] == "b") {
        toMove = Color::Black;
    } else {
        return fail("the side to move is w or b");
    }

    bool rights[4] = {false, false, false, false};
    if (fields[2] != "-") {
        // The letters may come in any order and may repeat; castlingField later writes them in one
        // fixed order.
        for (char c : fields[2]) {
            switch (c) {
                case 'K': rights[WHITE_SHORT] = true; break;
                case 'Q': rights[WHITE_LONG] = true; break;
                case 'k': rights[BLACK_SHORT] = true; break;
                case 'q': rights[BLACK_LONG] = true; break;
                default: return fail("unknown castling letter");
            }
        }
    }
    // A right without its king and rook at home could never be used; drop it
    // so that repetition keys stay honest.
    if (cells[4] != 'K') rights[WHITE_SHORT] = rights[WHITE_LONG] = false;
    if (cells[7] != 'R') rights[WHITE_SHORT] = false;
    if (cells[0] != 'R') rights[WHITE_LONG] = false;
    if (cells[60] != 'k') rights[BLACK_SHORT] = rights[BLACK_LONG] = false;
    if (cells[63] != 'r') rights[BLACK_SHORT] = false;
    if (cells[56] != 'r') rights[BLACK_LONG] = false;

    int ep = -1;
    if (fields[3] != "-") {
        if (fields[3].size() != 2 || !parseSquare(fields[3], &ep)) return fail("bad en-passant square");
        // The target is the square a pawn has just jumped over. With White to move that was a
        // black pawn, so the square lies on the sixth rank, index 5; with Black to move it lies on
        // the third, index 2.
        int expectedRank = toMove == Color::White ? 5 : 2;
        if (rankOfSquare(ep) != expectedRank) return fail("en-passant square on the wrong rank");
    }

    // These defaults stand when the text has only four or five fields.
    int halfmove = 0, fullmove = 1;
    if (fields.size() >= 5 && !parseCount(fields[4], 0, &halfmove)) return fail("bad halfmove clock");
    if (fields.size() >= 6 && !parseCount(fields[5], 1, &fullmove)) return fail("bad move number");

    RefBoard next = *this;
    next.cells_ = cells;
    next.toMove_ = toMove;
    for (int i = 0; i < 4; ++i) next.castleRight_[i] = rights[i];
    next.epTarget_ = ep;
    next.halfmoveClock_ = halfmove;
    next.fullmove_ = fullmove;
    // The mover could take the king in such a position. The test needs the new placement in a
    // board, which is why it runs on the copy and comes last.
    if (next.inCheck(opponent(toMove))) return fail("the side not to move is in check");
    *this = next;
    return true;
}

// The fixed order matters beyond the FEN text: the result becomes part of the strict repetition
// key, where equal rights must give equal text.
std::string RefBoard::castlingField() const {
    std::string s;
    if (castleRight_[WHITE_SHORT]) s += 'K';
    if (castleRight_[WHITE_LONG]) s += 'Q';
    if (castleRight_[BLACK_SHORT]) s += 'k';
    if (castleRight_[BLACK_LONG]) s += 'q';
    return s.empty() ? "-" : s;
}

std::string RefBoard::fen() const {
    std::string s;
    for (int rank = 7; rank >= 0; --rank) {
        // Counts the empty squares since the last man. A rank with one white pawn on the e-file
        // gives "4P3": the 4 is written when the pawn is met, the 3 after the loop.
        int gap = 0;
        for (int file = 0; file < 8; ++file) {
            char c = cells_[squareAt(file, rank)];
            if (c == EMPTY) {
                ++gap;
                continue;
            }
            if (gap) s += static_cast<char>('0' + gap);
            gap = 0;
            s += c;
        }
        if (gap) s += static_cast<char>('0' + gap);
        if (rank) s += '/';
    }
    s += toMove_ == Color::White ? " w " : " b ";
    s += castlingField();
    s += ' ';
    // The target is written whenever it is set, even if no pawn can capture there. The repetition
    // key in snapshotOf is stricter about this.
    s += epTarget_ < 0 ? std::string("-") : squareName(epTarget_);
    s += ' ' + std::to_string(halfmoveClock_) + ' ' + std::to_string(fullmove_);
    return s;
}

int RefBoard::kingSquare(Color side) const {
    char king = manOf('k', side);
    for (int sq = 0; sq < 64; ++sq)
        if (cells_[sq] == king) return sq;
    // inCheck tests for this value before it uses the square as an index.
    return -1;
}

// Looks outwards from the square for men of `by` that could reach it. Whose turn it is, what
// stands on the square and whether an attacker is pinned play no part, so castling can ask about
// empty squares too.
bool RefBoard::attackedBy(int sq, Color by) const {
    const int f = fileOfSquare(sq), r = rankOfSquare(sq);
    auto manAt = [this](int file, int rank) { return cells_[squareAt(file, rank)]; };

    // A pawn of `by` attacks from one rank behind it, as seen from `by`.
    const int pawnRank = by == Color::White ? r - 1 : r + 1;
    // For e4 and White these are d3 and f3. The test of inside also covers a pawnRank off the
    // board, as for a square on the first rank asked about White.
    for (int df : {-1, 1})
        if (inside(f + df, pawnRank) && manAt(f + df, pawnRank) == manOf('p', by)) return true;

    for (const Step& s : knightSteps)
        if (inside(f + s.df, r + s.dr) && manAt(f + s.df, r + s.dr) == manOf('n', by)) return true;
    for (const Step& s : kingSteps)
        if (inside(f + s.df, r + s.dr) && manAt(f + s.df, r + s.dr) == manOf('k', by)) return true;

    // Walk each ray to the first man; only the right sliders of `by` count.
    auto rayHits = [&](const Step* steps, char slider) {
        for (int i = 0; i < 4; ++i) {
            int file = f + steps[i].df, rank = r + steps[i].dr;
            while (inside(file, rank)) {
                char c = manAt(file, rank);
                if (c != EMPTY) {
                    if (c == manOf(slider, by) || c == manOf('q', by)) return true;
                    // The first man met hides whatever stands behind it, whichever side it belongs
                    // to.
                    break;
                }
                file += steps[i].df;
                rank += steps[i].dr;
            }
        }
        return false;
    };
    return rayHits(straightSteps, 'r') || rayHits(diagonalSteps, 'b');
}

bool RefBoard::inCheck(Color side) const {
    int k = kingSquare(side);
    return k >= 0 && attackedBy(k, opponent(side));
}

// Appends moves that fit the way each man moves but may leave the mover's own king attacked;
// legalMoves removes those. Castling is tested for attacks here, because that later filter sees
// only the king's final square and would miss an attack on the square it crosses.
void RefBoard::addPseudoLegal(std::vector<RefMove>& out) const {
    const Color us = toMove_;
    const Color them = opponent(us);
    auto targetOk = [&](int sq) { return !belongsTo(cells_[sq], us); };

    for (int from = 0; from < 64; ++from) {
        char man = cells_[from];
        if (!belongsTo(man, us)) continue;
        const int f = fileOfSquare(from), r = rankOfSquare(from);
        switch (kindOf(man)) {
            case 'p': {
                const int dir = us == Color::White ? 1 : -1;
                const int homeRank = us == Color::White ? 1 : 6;
                const int lastRank = us == Color::White ? 7 : 0;
                // A pawn reaching the last rank gives four moves, one for each promotion: from a7
                // to a8 come a7a8q, a7a8r, a7a8b and a7a8n.
                auto addPawnMove = [&](int to) {
                    if (rankOfSquare(to) == lastRank) {
                        for (char p : {'q', 'r', 'b', 'n'}) out.push_back({from, to, p});
                    } else {
                        out.push_back({from, to, 0});
                    }
                };
                if (inside(f, r + dir) && cells_[squareAt(f, r + dir)] == EMPTY) {
                    addPawnMove(squareAt(f, r + dir));
                    // Nested in the single step, so a man directly in front blocks the double step
                    // as well. From the home rank two steps always stay on the board, so no bounds
                    // test is needed.
                    if (r == homeRank && cells_[squareAt(f, r + 2 * dir)] == EMPTY)
                        out.push_back({from, squareAt(f, r + 2 * dir), 0});
                }
                for (int df : {-1, 1}) {
                    if (!inside(f + df, r + dir)) continue;
                    int to = squareAt(f + df, r + dir);
                    // The en-passant target is an empty square, so the test for an enemy man alone
                    // would miss it. With no target epTarget_ is -1, which equals no square.
                    if (belongsTo(cells_[to], them) || to == epTarget_) addPawnMove(to);
                }
                break;
            }
            case 'n':
                for (const Step& s : knightSteps)
                    if (inside(f + s.df, r + s.dr) && targetOk(squareAt(f + s.df, r + s.dr)))
                        out.push_back({from, squareAt(f + s.df, r + s.dr), 0});
                break;
            case 'k':
                for (const Step& s : kingSteps)
                    if (inside(f + s.df, r + s.dr) && targetOk(squareAt(f + s.df, r + s.dr)))
                        out.push_back({from, squareAt(f + s.df, r + s.dr), 0});
                break;
            // Only bishops, rooks and queens are left. The queen passes both tests below and
            // slides along both sets of steps.
            default: {
                const char kind = kindOf(man);
                auto slide = [&](const Step* steps) {
                    for (int i = 0; i < 4; ++i) {
                        int file = f + steps[i].df, rank = r + steps[i].dr;
                        while (inside(file, rank)) {
                            int to = squareAt(file, rank);
                            // One's own man ends the ray before its square is added; an enemy man
                            // ends it after, so that it can be captured but not jumped over.
                            if (belongsTo(cells_[to], us)) break;
                            out.push_back({from, to, 0});
                            if (cells_[to] != EMPTY) break;
                            file += steps[i].df;
                            rank += steps[i].dr;
                        }
                    }
                };
                if (kind == 'r' || kind == 'q') slide(straightSteps);
                if (kind == 'b' || kind == 'q') slide(diagonalSteps);
                break;
            }
        }
    }

    // Castling: rights, empty squares between king and rook, and no attack
    // on the king's square or the squares it crosses or lands on.
    const int home = us == Color::White ? 0 : 7;
    const int shortRight = us == Color::White ? WHITE_SHORT : BLACK_SHORT;
    const int longRight = us == Color::White ? WHITE_LONG : BLACK_LONG;
    const int k = squareAt(4, home);
    if (cells_[k] == manOf('k', us) && !attackedBy(k, them)) {
        if (castleRight_[shortRight] && cells_[squareAt(7, home)] == manOf('r', us) &&
            cells_[squareAt(5, home)] == EMPTY && cells_[squareAt(6, home)] == EMPTY &&
            !attackedBy(squareAt(5, home), them) && !attackedBy(squareAt(6, home), them))
            out.push_back({k, squareAt(6, home), 0});
        // On the long side the b-file square must be empty for the rook to pass, but it may be
        // attacked, because the king crosses only the d-file and stops on the c-file.
        if (castleRight_[longRight] && cells_[squareAt(0, home)] == manOf('r', us) &&
            cells_[squareAt(1, home)] == EMPTY && cells_[squareAt(2, home)] == EMPTY &&
            cells_[squareAt(3, home)] == EMPTY && !attackedBy(squareAt(3, home), them) &&
            !attackedBy(squareAt(2, home), them))
            out.push_back({k, squareAt(2, home), 0});
    }
}

std::vector<RefMove> RefBoard::legalMoves() const {
    std::vector<RefMove> candidates;
    candidates.reserve(64);
    addPseudoLegal(candidates);
    std::vector<RefMove> legal;
    legal.reserve(candidates.size());
    for (const RefMove& m : candidates) {
        // Playing the whole move on a copy catches pins, king steps into attack, and en-passant
        // captures that open a line by removing two pawns at once. After play the copy has the
        // other side to move, so the mover is taken from this board.
        RefBoard next = *this;
        next.play(m);
        if (!next.inCheck(toMove_)) legal.push_back(m);
    }
    return legal;
}

// Does not test legality: the move must come from legalMoves or findMove for this very position.
// The man, its kind and whether the target is occupied are read first, because the cells are
// overwritten further down.
void RefBoard::play(const RefMove& m) {
    const Color us = toMove_;
    const char man = cells_[m.from];
    const char kind = kindOf(man);
    const bool capture = cells_[m.to] != EMPTY;
    const int home = us == Color::White ? 0 : 7;

    // For e5 to d6 the target is empty and the cell cleared is d5: file d from the target, rank 5
    // from the origin. It has to run before epTarget_ is reset below.
    if (kind == 'p' && m.to == epTarget_ && !capture) {
        // The pawn taken en passant stands beside the origin, on the target's file.
        cells_[squareAt(fileOfSquare(m.to), rankOfSquare(m.from))] = EMPTY;
    }
    // No king step covers two files, so this distance identifies castling. The rook goes from the
    // h-file to the f-file, or from the a-file to the d-file.
    if (kind == 'k' && std::abs(fileOfSquare(m.to) - fileOfSquare(m.from)) == 2) {
        const bool shortSide = fileOfSquare(m.to) == 6;
        const int rookFrom = squareAt(shortSide ? 7 : 0, home);
        const int rookTo = squareAt(shortSide ? 5 : 3, home);
        cells_[rookTo] = cells_[rookFrom];
        cells_[rookFrom] = EMPTY;
    }
    // Promotions are held in lower case for both sides, so manOf gives the letter its colour: 'q'
    // becomes 'Q' for White.
    cells_[m.to] = m.promotion ? manOf(m.promotion, us) : man;
    cells_[m.from] = EMPTY;

    // Any move from or to a corner or the king's home ends the rights tied
    // to that square, whoever moves or is taken there.
    auto touch = [this](int sq) {
        if (sq == 4) castleRight_[WHITE_SHORT] = castleRight_[WHITE_LONG] = false;
        if (sq == 7) castleRight_[WHITE_SHORT] = false;
        if (sq == 0) castleRight_[WHITE_LONG] = false;
        if (sq == 60) castleRight_[BLACK_SHORT] = castleRight_[BLACK_LONG] = false;
        if (sq == 63) castleRight_[BLACK_SHORT] = false;
        if (sq == 56) castleRight_[BLACK_LONG] = false;
    };
    touch(m.from);
    // A rook captured on h8, square 63, ends Black's short right for good, even if another rook
    // reaches that corner later.
    touch(m.to);

    epTarget_ = -1;
    // The midpoint is the square jumped over: e2 to e4 is (12 + 28) / 2 = 20, e3. It is set after
    // each double step, whether or not an enemy pawn stands ready to take.
    if (kind == 'p' && std::abs(rankOfSquare(m.to) - rankOfSquare(m.from)) == 2)
        epTarget_ = (m.from + m.to) / 2;

    // An en-passant capture finds its target empty, so `capture` is false for it, but the pawn
    // test resets the clock all the same.
    halfmoveClock_ = (kind == 'p' || capture) ? 0 : halfmoveClock_ + 1;
    if (us == Color::Black) ++fullmove_;
    toMove_ = opponent(us);
}

// Accepts text such as "g1f3" or "a7a8q" and succeeds only if the move is in the legal list.
// Castling is written as the king's own move, e1g1. `out` may be null and is left alone on
// failure.
bool RefBoard::findMove(std::string_view text, RefMove* out) const {
    if (text.size() != 4 && text.size() != 5) return false;
    RefMove wanted;
    if (!parseSquare(text.substr(0, 2), &wanted.from) || !parseSquare(text.substr(2, 2), &wanted.to))
        return false;
    if (text.size() == 5) {
        // Lowered first, so "a7a8Q" and "a7a8q" name the same move.
        wanted.promotion = kindOf(text[4]);
        if (std::string_view("qrbn").find(wanted.promotion) == std::string_view::npos) return false;
    }
    for (const RefMove& m : legalMoves()) {
        if (m == wanted) {
            if (out) *out = m;
            return true;
        }
    }
    return false;
}

// Counts the move sequences of exactly `depth` plies; lines that end earlier in mate or stalemate
// add nothing. At depth 1 the length of the list is the answer, so the last ply is never played:
// from the starting position depth 2 adds 20 replies for each of 20 moves, 400.
uint64_t RefBoard::perft(int depth) const {
    std::vector<RefMove> moves = legalMoves();
    if (depth <= 1) return depth == 1 ? moves.size() : 1;
    uint64_t total = 0;
    for (const RefMove& m : moves) {
        RefBoard next = *this;
        next.play(m);
        total += next.perft(depth - 1);
    }
    return total;
}

// The history starts with the initial position, so it always holds one snapshot more than there
// are moves, and its last entry is the current position.
RefGame::RefGame() { history_.push_back(snapshotOf(board_, true)); }

bool RefGame::start(std::string_view fen, std::string* error) {
    RefBoard b;
    // Parsed into a separate board, so a bad text leaves the running game as it was.
    if (!b.setFen(fen, error)) return false;
    board_ = b;
    moves_.clear();
    history_.clear();
    history_.push_back(snapshotOf(board_, true));
    return true;
}

RefGame::Snapshot RefGame::snapshotOf(const RefBoard& b, bool irreversible) {
    Snapshot s;
    s.placement = b.placement();
    s.toMove = b.sideToMove();
    s.irreversible = irreversible;
    // The strict key adds the castling rights to placement and side to move. The two move counters
    // stay out, since they would make repeated positions look different.
    s.strictKey = s.placement + (s.toMove == Color::White ? 'w' : 'b') + b.castlingField();
    // The en-passant square matters only when a capture there is legal.
    if (b.enPassantTarget() >= 0) {
        for (const RefMove& m : b.legalMoves()) {
            // Another man may move to the target square as an ordinary move, so only a pawn
            // counts. Going through the legal moves also leaves out a pinned pawn: after e2e4 the
            // key gains "e3" only if Black can really take there.
            if (m.to == b.enPassantTarget() && kindOf(b.at(m.from)) == 'p') {
                s.strictKey += squareName(m.to);
                break;
            }
        }
    }
    return s;
}

bool RefGame::playText(std::string_view text) {
    RefMove m;
    if (!board_.findMove(text, &m)) return false;
    play(m);
    return true;
}

void RefGame::play(const RefMove& m) {
    // Read before the board changes, since it needs the man on the origin and the target's old
    // content. En passant is covered by the pawn test.
    const bool irreversible = board_.at(m.to) != EMPTY || kindOf(board_.at(m.from)) == 'p';
    board_.play(m);
    moves_.push_back(m);
    history_.push_back(snapshotOf(board_, irreversible));
}

GameStatus RefGame::status() const {
    GameStatus st;
    const bool noMoves = board_.legalMoves().empty();
    // Having no legal move means mate only if the side to move is in check.
    if (noMoves) st.outcome = board_.inCheck(board_.sideToMove()) ? Outcome::Checkmate : Outcome::Stalemate;
    st.halfmoveClock = board_.halfmoveClock();
    const Snapshot& now = history_.back();
    st.placementRepetitions = 0;
    st.strictRepetitions = 0;
    // Walks back from the current position, which counts itself, so a first occurrence gives 1.
    // After both sides bring a knight out and back from the start both counts are 2; if rooks had
    // moved instead and lost castling rights, only the placement count would be 2.
    for (size_t i = history_.size(); i-- > 0;) {
        const Snapshot& s = history_[i];
        if (s.toMove == now.toMove && s.placement == now.placement) ++st.placementRepetitions;
        if (s.strictKey == now.strictKey) ++st.strictRepetitions;
        // Placed after the comparisons: the position right after a capture or pawn move can come
        // back, but those before it cannot.
        if (s.irreversible) break;
    }
    return st;
}

bool isLegalMoveText(std::string_view fen, std::string_view text) {
    RefBoard b;
    // A refused FEN gives false before findMove runs, so the move is not looked up in the starting
    // position that the constructor set.
    return b.setFen(fen) && b.findMove(text);
}

}  // namespace reference
