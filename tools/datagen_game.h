// One self-play game of larkspur-datagen and the rules it ends by, kept
// apart from the tool's options and threads so that the tests can play a
// game and judge its end.
//
// A game starts from an opening position, takes a few random legal plies
// from a seeded generator, then the full search plays both sides at a node
// limit until the rules or the adjudicator end the game. The positions worth
// fitting an evaluation to are kept as FEN text; the game's result labels
// them once it is known.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "position/geometry.h"
#include "position/position.h"
#include "search/engine.h"
#include "search/fullsearch.h"

namespace datagen {

// The result from White's point of view.
enum class Result { BLACK_WINS, DRAW, WHITE_WINS };

// What ended the game; NONE while it goes on.
enum class GameEnd {
    NONE,
    CHECKMATE,
    STALEMATE,
    FIFTY_MOVES,
    REPETITION,
    MATERIAL,
    WIN_ADJUDICATED,
    DRAW_ADJUDICATED,
    LENGTH,
    ABANDONED  // a search ran away: the game has no result and keeps nothing
};

// The label written after each position of the game.
inline const char* resultLabel(Result result) {
    switch (result) {
    case Result::WHITE_WINS: return " [1.0]";
    case Result::DRAW: return " [0.5]";
    case Result::BLACK_WINS: return " [0.0]";
    }
    return " [0.5]";
}

inline const char* endName(GameEnd end) {
    switch (end) {
    case GameEnd::NONE: return "ongoing";
    case GameEnd::CHECKMATE: return "checkmate";
    case GameEnd::STALEMATE: return "stalemate";
    case GameEnd::FIFTY_MOVES: return "fifty moves";
    case GameEnd::REPETITION: return "repetition";
    case GameEnd::MATERIAL: return "insufficient material";
    case GameEnd::WIN_ADJUDICATED: return "win adjudicated";
    case GameEnd::DRAW_ADJUDICATED: return "draw adjudicated";
    case GameEnd::LENGTH: return "length";
    case GameEnd::ABANDONED: return "abandoned";
    }
    return "?";
}

// ---- Adjudication ----

// A win: WIN_PLIES searches in a row (three moves of each side) whose
// scores, seen from White, lie beyond WIN_SCORE on the same side.
constexpr int32_t WIN_SCORE = 1000;
constexpr int32_t WIN_PLIES = 6;
// A draw: from move DRAW_FROM_MOVE on, DRAW_PLIES searches in a row (eight
// moves of each side) within DRAW_SCORE of 0.
constexpr int32_t DRAW_SCORE = 10;
constexpr int32_t DRAW_PLIES = 16;
constexpr int32_t DRAW_FROM_MOVE = 80;
// A game this long, or one whose record would leave the search no room,
// is stopped as a draw; the fifty-move rule ends every real game long
// before.
constexpr int32_t MAX_PLAYED_PLIES = 2000;

class Adjudicator {
public:
    // Takes the score of the search at full move `moveNumber`, from White's
    // point of view; returns the end it decides, with *result, or NONE.
    GameEnd record(int32_t whiteScore, int32_t moveNumber, Result* result) {
        const int32_t sign = whiteScore > WIN_SCORE ? 1 : whiteScore < -WIN_SCORE ? -1 : 0;
        winRun_ = sign != 0 && sign == winSign_ ? winRun_ + 1 : sign != 0 ? 1 : 0;
        winSign_ = sign;
        const bool quiet = moveNumber >= DRAW_FROM_MOVE && std::abs(whiteScore) <= DRAW_SCORE;
        drawRun_ = quiet ? drawRun_ + 1 : 0;
        if (winRun_ >= WIN_PLIES) {
            *result = winSign_ > 0 ? Result::WHITE_WINS : Result::BLACK_WINS;
            return GameEnd::WIN_ADJUDICATED;
        }
        if (drawRun_ >= DRAW_PLIES) {
            *result = Result::DRAW;
            return GameEnd::DRAW_ADJUDICATED;
        }
        return GameEnd::NONE;
    }

private:
    int32_t winRun_ = 0;
    int32_t winSign_ = 0;
    int32_t drawRun_ = 0;
};

// ---- The position as text ----

inline bool enPassantPossible(const MoveList& legal) {
    for (int32_t i = 0; i <= legal.last; ++i)
        if (legal.moves[i].special == -1) return true;
    return false;
}

// The first four FEN fields: placement, side, castling rights and the
// en-passant target, given only when a capture there is legal. Two
// positions are the same for the repetition rule when these agree.
inline std::string fenIdentity(const Position& pos, Side side, const MoveList& legal) {
    static constexpr char letters[] = " PNBRQKpnbrqk";
    std::string fen;
    for (int32_t rank = 7; rank >= 0; --rank) {
        int32_t empty = 0;
        for (int32_t file = 0; file < 8; ++file) {
            const int32_t code = pieceCode(pos.board[rank * 16 + file]);
            if (code == 0) {
                ++empty;
                continue;
            }
            if (empty > 0) fen += static_cast<char>('0' + empty);
            empty = 0;
            fen += letters[code];
        }
        if (empty > 0) fen += static_cast<char>('0' + empty);
        if (rank > 0) fen += '/';
    }
    fen += side == WHITE ? " w " : " b ";
    const PositionState& s = pos.state;
    const size_t before = fen.size();
    if (s.castleKingside[WHITE]) fen += 'K';
    if (s.castleQueenside[WHITE]) fen += 'Q';
    if (s.castleKingside[BLACK]) fen += 'k';
    if (s.castleQueenside[BLACK]) fen += 'q';
    if (fen.size() == before) fen += '-';
    if (s.epSquare >= 0 && enPassantPossible(legal)) {
        // The program keeps the square of the pawn that stepped; FEN names
        // the square it passed over.
        const int32_t target = s.epSquare - pawnForward[otherSide[side]];
        fen += ' ';
        fen += static_cast<char>('a' + fileOf(target));
        fen += static_cast<char>('1' + rankOf(target));
    } else {
        fen += " -";
    }
    return fen;
}

// All six fields.
inline std::string fenText(const Position& pos, Side side, const MoveList& legal) {
    const int32_t halfMoves = pos.state.ply - pos.state.lastIrreversiblePly;
    return fenIdentity(pos, side, legal) + ' ' + std::to_string(halfMoves) + ' ' +
           std::to_string(pos.state.ply / 2 + 1);
}

// ---- The rules ----

// Neither side can ever mate: no pawn, rook or queen, and at most one minor
// piece, or bishops alone, all on squares of one colour.
inline bool insufficientMaterial(const Position& pos) {
    int32_t minors = 0, knights = 0, bishopColours = 0;
    for (int32_t sq = 0; sq < 128; ++sq) {
        if (!onBoard(sq)) continue;
        const int32_t kind = pos.board[sq].kind;
        if (kind == PAWN || kind == ROOK || kind == QUEEN) return false;
        if (kind == KNIGHT) ++knights;
        if (kind == BISHOP) bishopColours |= 1 << ((fileOf(sq) + rankOf(sq)) & 1);
        if (kind == KNIGHT || kind == BISHOP) ++minors;
    }
    return minors <= 1 || (knights == 0 && bishopColours != 3);
}

// The positions of a game since its last capture or pawn move, for the
// repetition rule.
class RepetitionRecord {
public:
    // Adds the position reached; `irreversible` when the move that reached
    // it was a capture or a pawn move (or it is the first). Returns how
    // often the position has now occurred.
    int32_t add(std::string identity, bool irreversible) {
        if (irreversible) seen_.clear();
        int32_t count = 1;
        for (const std::string& earlier : seen_) count += earlier == identity ? 1 : 0;
        seen_.push_back(std::move(identity));
        return count;
    }

private:
    std::vector<std::string> seen_;
};

// How the rules end the game with `side` to move in `pos`: `legal` its
// moves, `occurrences` how often the position has occurred.
inline GameEnd ruleEnd(Position& pos, Side side, const MoveList& legal, int32_t occurrences) {
    if (legal.last < 0) return kingSafety(pos, side).inCheck ? GameEnd::CHECKMATE : GameEnd::STALEMATE;
    if (pos.state.ply - pos.state.lastIrreversiblePly >= 100) return GameEnd::FIFTY_MOVES;
    if (occurrences >= 3) return GameEnd::REPETITION;
    if (insufficientMaterial(pos)) return GameEnd::MATERIAL;
    return GameEnd::NONE;
}

// ---- Random plies ----

// splitmix64: a game's draws come from the run's seed and the game's number
// alone, whatever thread plays it.
class GameRandom {
public:
    GameRandom(uint64_t seed, uint64_t game) : state_(seed ^ (game + 1) * 0xD1B54A32D192ED03ull) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int32_t below(int32_t n) { return static_cast<int32_t>(next() % static_cast<uint64_t>(n)); }

private:
    uint64_t state_;
};

// ---- A game ----

// A search that has counted this many times its node limit has run away
// (its first iteration, which a node limit cannot cut, does not end): it is
// abandoned, and its game with it. Counted in nodes, not time, so that the
// same games are abandoned on every run.
constexpr uint64_t RUNAWAY_FACTOR = 64;

inline void abandonRunaway(SearchControl& control) {
    const uint64_t limit = control.limits().nodeLimit;
    if (limit > 0 && control.nodes() > limit * RUNAWAY_FACTOR + POLL_INTERVAL) control.stop(STOP_AND_DISCARD);
}

struct GameSettings {
    uint64_t nodes = 5000;     // node limit of each search
    int32_t randomPlies = 4;   // random legal plies after the opening
};

struct GameRecord {
    Result result = Result::DRAW;
    GameEnd end = GameEnd::NONE;
    int32_t plies = 0;  // plies played from the opening, random ones included
    // The positions kept, six FEN fields each, without the label.
    std::vector<std::string> positions;
};

inline bool isCaptureOrPromotion(const Move& m) { return m.captured != 0 || m.special == -1 || m.special >= 2; }

// A position is worth fitting when `side` to move is not in check, the move
// the search chose is quiet and its score is no mate.
inline bool worthKeeping(Position& pos, Side side, const Move& chosen, int32_t score) {
    if (kingSafety(pos, side).inCheck || isCaptureOrPromotion(chosen)) return false;
    return score < FULL_MATE_BOUND && score > -FULL_MATE_BOUND;
}

// Plays games on one engine and one position, both its own. The process's
// keys (drawHashRandoms) must be drawn first, once, before any thread
// searches: with none, every position shares one key.
class SelfPlay {
public:
    SelfPlay(Engine& engine, Position& pos) : engine_(engine), pos_(pos) {
        engine_.setSearch(SearchKind::FULL);
    }

    // Plays game `game` of the run seeded `seed` from `openingFen`; false,
    // with nothing played, when the FEN is refused.
    bool play(const std::string& openingFen, uint64_t seed, uint64_t game, const GameSettings& settings,
              GameRecord& out) {
        out = GameRecord{};
        char error[160];
        if (!setupFromFen(pos_, openingFen.c_str(), &side_, error, sizeof error)) return false;
        forgetLastGame();
        GameRandom random(seed, game);
        RepetitionRecord repetitions;
        Adjudicator adjudicator;
        bool irreversible = true;
        for (;;) {
            MoveList legal;
            generateMoves(pos_, side_, legal);
            const int32_t occurrences = repetitions.add(fenIdentity(pos_, side_, legal), irreversible);
            const GameEnd end = ruleEnd(pos_, side_, legal, occurrences);
            if (end != GameEnd::NONE) return finish(out, end, ruleResult(end));
            if (out.plies >= MAX_PLAYED_PLIES || pos_.state.ply >= MAX_GAME_PLIES - 2 * MAX_SEARCH_PLY)
                return finish(out, GameEnd::LENGTH, Result::DRAW);
            Move move = legal.moves[0];
            if (out.plies < settings.randomPlies)
                move = legal.moves[random.below(legal.last + 1)];
            else if (searchMove(settings.nodes, legal, adjudicator, out, &move))
                return true;
            irreversible = move.piece == PAWN || move.captured != 0;
            pos_.record[pos_.state.ply] = move;
            makeMove(pos_, side_, move);
            side_ = otherSide[side_];
            ++out.plies;
        }
    }

private:
    // Each game starts from empty tables and memories. (Engine::newGame
    // would draw the process's keys again under the other threads'
    // searches.) The full table's count of searches, which ages its
    // entries, goes on from the last game: a game depends on the games the
    // engine played before it.
    void forgetLastGame() {
        engine_.clearHash();
        initEvalTables(engine_.evalTables());
        Worker& w = engine_.worker(0);
        w.clearHistory();
        w.full.clear();
        w.eval.random = Random{};
    }

    // Searches the move to play into *move, keeps the position when it is
    // worth fitting and lets the adjudicator judge the score; true when it
    // ends the game.
    bool searchMove(uint64_t nodes, const MoveList& legal, Adjudicator& adjudicator, GameRecord& out, Move* move) {
        SearchRequest request{&pos_, side_, clockLimits(MoveBudget{-1, -1})};
        request.limits.nodeLimit = nodes;
        request.lookAtInput = abandonRunaway;
        const SearchResult searched = engine_.go(request);
        if (searched.stop == STOP_AND_DISCARD) {
            out.positions.clear();
            return finish(out, GameEnd::ABANDONED, Result::DRAW);
        }
        *move = matchLegal(legal, searched.move);
        if (worthKeeping(pos_, side_, *move, searched.score)) out.positions.push_back(fenText(pos_, side_, legal));
        Result verdict = Result::DRAW;
        const int32_t whiteScore = side_ == WHITE ? searched.score : -searched.score;
        const GameEnd adjudged = adjudicator.record(whiteScore, pos_.state.ply / 2 + 1, &verdict);
        return adjudged != GameEnd::NONE && finish(out, adjudged, verdict);
    }

    // The legal move the search chose (its first one should it name none).
    static Move matchLegal(const MoveList& legal, const Move& chosen) {
        for (int32_t i = 0; i <= legal.last; ++i) {
            const Move& m = legal.moves[i];
            if (m.from == chosen.from && m.to == chosen.to && m.special == chosen.special) return m;
        }
        return legal.moves[0];
    }

    // The result of a game the rules ended with side_ to move.
    Result ruleResult(GameEnd end) const {
        if (end != GameEnd::CHECKMATE) return Result::DRAW;
        return side_ == WHITE ? Result::BLACK_WINS : Result::WHITE_WINS;
    }

    static bool finish(GameRecord& out, GameEnd end, Result result) {
        out.end = end;
        out.result = result;
        return true;
    }

    Engine& engine_;
    Position& pos_;
    Side side_ = WHITE;
};

}  // namespace datagen
