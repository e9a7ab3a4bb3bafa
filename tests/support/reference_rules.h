// A second, deliberately plain implementation of the rules of chess, used only
// by the tests, the fuzz harness and the self-play checker to judge the
// engine. It shares nothing with the engine: a 64-cell mailbox of letters
// (upper case White, lower case Black, '.' empty), moves found as pseudo-legal
// candidates and kept when a ray-scanning attack test finds the own king safe
// on a copy of the board. Speed does not matter here; being obviously right
// does.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace reference {

// Square numbers: rank * 8 + file, a1 = 0, h1 = 7, a8 = 56.
constexpr int squareAt(int file, int rank) { return rank * 8 + file; }
constexpr int fileOfSquare(int sq) { return sq % 8; }
constexpr int rankOfSquare(int sq) { return sq / 8; }

enum class Color { White, Black };
constexpr Color opponent(Color c) { return c == Color::White ? Color::Black : Color::White; }

struct RefMove {
    int from = 0;
    int to = 0;
    char promotion = 0;  // 0, or 'q', 'r', 'b', 'n'
};
inline bool operator==(const RefMove& a, const RefMove& b) {
    return a.from == b.from && a.to == b.to && a.promotion == b.promotion;
}

// Coordinate text: e2e4, e7e8q.
std::string moveText(const RefMove& m);
// "e4" for square 28.
std::string squareName(int sq);

class RefBoard {
public:
    // The initial position.
    RefBoard();

    // Replaces the position with the one the FEN text describes. The move
    // counters may be left out. On failure leaves the board alone and says
    // why in *error when it is given.
    bool setFen(std::string_view fen, std::string* error = nullptr);
    std::string fen() const;

    char at(int sq) const { return cells_[sq]; }
    Color sideToMove() const { return toMove_; }
    int halfmoveClock() const { return halfmoveClock_; }
    // Square a pawn could take on en passant, or -1.
    int enPassantTarget() const { return epTarget_; }
    // 'K', 'Q', 'k', 'q' rights as a FEN field ("-" when none).
    std::string castlingField() const;

    // Placement only: 64 letters from a1 to h8.
    std::string placement() const { return std::string(cells_.begin(), cells_.end()); }

    std::vector<RefMove> legalMoves() const;
    // Plays a move of legalMoves(); anything else gives an unspecified board.
    void play(const RefMove& m);

    bool inCheck(Color side) const;
    // True when any man of `by` attacks `sq` (pawns by their capture
    // direction, whatever stands on sq).
    bool attackedBy(int sq, Color by) const;

    // Finds the legal move named by coordinate text. The promotion letter
    // may be either case and must be present exactly for promotions.
    bool findMove(std::string_view text, RefMove* out = nullptr) const;

    uint64_t perft(int depth) const;

private:
    void addPseudoLegal(std::vector<RefMove>& out) const;
    int kingSquare(Color side) const;

    std::array<char, 64> cells_{};
    Color toMove_ = Color::White;
    // Which castlings are still allowed: White short, White long, Black
    // short, Black long.
    bool castleRight_[4] = {};
    int epTarget_ = -1;
    int halfmoveClock_ = 0;
    int fullmove_ = 1;
};

enum class Outcome { Ongoing, Checkmate, Stalemate };

struct GameStatus {
    Outcome outcome = Outcome::Ongoing;
    // Plies since the last capture or pawn move.
    int halfmoveClock = 0;
    // How often the current placement with the same side to move has stood
    // since the last capture or pawn move, this occurrence included.
    // Castling rights and en passant are ignored: the count a program that
    // keys positions by placement alone would make.
    int placementRepetitions = 1;
    // The same with castling rights and en-passant possibility compared too.
    int strictRepetitions = 1;
};

// A game: a start position and the moves played from it.
class RefGame {
public:
    RefGame();
    bool start(std::string_view fen, std::string* error = nullptr);

    const RefBoard& board() const { return board_; }
    int plies() const { return static_cast<int>(moves_.size()); }
    const std::vector<RefMove>& moves() const { return moves_; }

    // Plays the move named by the text when it is legal; otherwise changes
    // nothing and returns false.
    bool playText(std::string_view text);
    void play(const RefMove& m);

    GameStatus status() const;

private:
    struct Snapshot {
        std::string placement;
        std::string strictKey;
        Color toMove;
        bool irreversible;  // reached by a capture or a pawn move
    };
    static Snapshot snapshotOf(const RefBoard& b, bool irreversible);

    RefBoard board_;
    std::vector<RefMove> moves_;
    std::vector<Snapshot> history_;  // one per position, the start included
};

// True when the text names a legal move in the position of the FEN text.
bool isLegalMoveText(std::string_view fen, std::string_view text);

}  // namespace reference
