// The self-play games of larkspur-datagen: the rules that end a game, the
// adjudicator, the positions kept and their FEN text, and whole games at a
// tiny node limit whose results must carry the winner's colour.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../tools/datagen_game.h"

namespace {

using datagen::GameEnd;
using datagen::Result;

// Side to move is kept beside the position, since move generation, makeMove and the datagen
// functions under test all take the two as separate arguments. find() and play() both depend on
// side being current, so moves must go through play(); calling makeMove directly would leave
// legal() generating for the wrong colour.
struct Board {
    std::unique_ptr<Position> pos = std::make_unique<Position>();
    Side side = WHITE;

    explicit Board(const char* fen) {
        char error[160];
        // A constructor cannot use the ASSERT macros, which return from the function, so a refused
        // FEN is reported here and the test runs on.
        EXPECT_TRUE(setupFromFen(*pos, fen, &side, error, sizeof error)) << fen << ": " << error;
    }
    MoveList legal() {
        MoveList list;
        generateMoves(*pos, side, list);
        return list;
    }
    Move find(const std::string& text) {
        const MoveList list = legal();
        // last is the index of the final move, not a count, hence the <=.
        for (int32_t i = 0; i <= list.last; ++i) {
            char buf[8];
            formatMove(list.moves[i], buf);
            if (text == buf) return list.moves[i];
        }
        ADD_FAILURE() << "no legal move " << text;
        // The failure is already recorded; this only gives the caller some move to return.
        return list.moves[0];
    }
    void play(const Move& m) {
        // The move is filed under the ply it is played from, so this reads state.ply before
        // makeMove runs.
        pos->record[pos->state.ply] = m;
        makeMove(*pos, side, m);
        // Flipped only after makeMove has been given the mover.
        side = otherSide[side];
    }
};

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST(DatagenRules, EndsTheGameOnlyWhereTheRulesDo) {
    struct Case {
        const char* fen;
        GameEnd end;
    };
    // The rows pair each limit with its near miss. A halfmove clock of 100 ends the game and 99
    // does not. Bishops on f8 and c1 share a colour (file plus rank, counted from 0, is 12 and 2,
    // both even), while c8 gives 9, odd, so that game goes on. Two knights, or a knight against a
    // bishop, also play on, because mate is still possible on the board.
    const Case cases[] = {
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", GameEnd::CHECKMATE},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", GameEnd::STALEMATE},
        {"8/8/4k3/8/8/3K4/8/R7 w - - 100 80", GameEnd::FIFTY_MOVES},
        {"8/8/4k3/8/8/3K4/8/R7 w - - 99 80", GameEnd::NONE},
        {"8/8/4k3/8/8/3K4/8/N7 w - - 0 1", GameEnd::MATERIAL},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", GameEnd::MATERIAL},
        {"5b2/8/4k3/8/8/3K4/8/2B5 w - - 0 1", GameEnd::MATERIAL},  // bishops on one colour
        {"2b5/8/4k3/8/8/3K4/8/2B5 w - - 0 1", GameEnd::NONE},      // on both colours
        {"8/8/4k3/8/8/3K4/8/NN6 w - - 0 1", GameEnd::NONE},
        {"8/8/4k3/8/8/3K4/8/Nb6 w - - 0 1", GameEnd::NONE},
        {"8/8/4k3/8/8/3K4/P7/8 w - - 0 1", GameEnd::NONE},
        {START, GameEnd::NONE},
    };
    for (const Case& c : cases) {
        Board b(c.fen);
        // The last argument is the occurrence count; 1 keeps repetition out of every row.
        EXPECT_EQ(datagen::ruleEnd(*b.pos, b.side, b.legal(), 1), c.end) << c.fen;
    }
}

// Knights out and back: the start position's third occurrence ends the
// game. Rooks out and back give the same placement without the castling
// rights, which is another position.
TEST(DatagenRules, CountsRepetitionsOfTheWholePosition) {
    struct Case {
        std::vector<std::string> moves;
        int32_t occurrences;
    };
    // Four knight plies return to the start position, its second occurrence, and eight make the
    // third. In the last row the king's rooks have moved, so KQkq has shrunk to Qq and the final
    // position counts as new, at 1.
    const Case cases[] = {
        {{"g1f3", "g8f6", "f3g1", "f6g8"}, 2},
        {{"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"}, 3},
        {{"g1f3", "g8f6", "h1g1", "h8g8", "g1h1", "g8h8", "f3g1", "f6g8"}, 1},
    };
    for (const Case& c : cases) {
        Board b(START);
        datagen::RepetitionRecord record;
        // The start position has to be recorded before any move, or the eight-ply row would count
        // 2 instead of 3.
        int32_t occurrences = record.add(datagen::fenIdentity(*b.pos, b.side, b.legal()), true);
        for (const std::string& text : c.moves) {
            const Move m = b.find(text);
            b.play(m);
            // Added after the move, so the identity is taken with the new side to move and its own
            // legal moves. The flag marks pawn moves and captures, after which no earlier position
            // can recur; no row here plays one.
            occurrences = record.add(datagen::fenIdentity(*b.pos, b.side, b.legal()), m.piece == PAWN || m.captured);
        }
        EXPECT_EQ(occurrences, c.occurrences) << c.moves.size() << " plies, " << c.moves.back();
        EXPECT_EQ(datagen::ruleEnd(*b.pos, b.side, b.legal(), occurrences) == GameEnd::REPETITION,
                  c.occurrences >= 3);
    }
}

TEST(DatagenAdjudicator, JudgesRunsOfScores) {
    struct Case {
        std::vector<int32_t> whiteScores;
        int32_t moveNumber;
        GameEnd end;
        Result result;
    };
    const std::vector<int32_t> six(6, 1001), sixLosing(6, -1001);
    // A win needs six scores in a row beyond 1000 for the same side: 1000 itself does not count, a
    // change of sign starts again, and a 500 between two runs of five breaks them although ten
    // scores qualify. A draw needs sixteen in a row within 10 of zero, from move 80 on: fifteen, a
    // score of 11, or forty zeros at move 79 are not enough.
    const Case cases[] = {
        {six, 20, GameEnd::WIN_ADJUDICATED, Result::WHITE_WINS},
        {sixLosing, 20, GameEnd::WIN_ADJUDICATED, Result::BLACK_WINS},
        {{1001, 1001, 1001, 1001, 1001}, 20, GameEnd::NONE, Result::DRAW},
        {std::vector<int32_t>(6, 1000), 20, GameEnd::NONE, Result::DRAW},
        {{1001, -1001, 1001, -1001, 1001, -1001, 1001}, 20, GameEnd::NONE, Result::DRAW},
        {{1001, 1001, 1001, 1001, 1001, 500, 1001, 1001, 1001, 1001, 1001}, 20, GameEnd::NONE, Result::DRAW},
        {std::vector<int32_t>(16, 10), 80, GameEnd::DRAW_ADJUDICATED, Result::DRAW},
        {std::vector<int32_t>(16, -10), 80, GameEnd::DRAW_ADJUDICATED, Result::DRAW},
        {std::vector<int32_t>(15, 0), 80, GameEnd::NONE, Result::DRAW},
        {std::vector<int32_t>(16, 11), 80, GameEnd::NONE, Result::DRAW},
        {std::vector<int32_t>(40, 0), 79, GameEnd::NONE, Result::DRAW},
    };
    for (const Case& c : cases) {
        // A new adjudicator for each row, so that no run carries over from the row before.
        datagen::Adjudicator adjudicator;
        GameEnd end = GameEnd::NONE;
        Result result = Result::DRAW;
        for (const int32_t score : c.whiteScores) {
            // Checked before each further score, so a verdict must fall exactly on the last one:
            // deciding after five winning scores would fail here on the sixth.
            ASSERT_EQ(end, GameEnd::NONE) << "decided before the last score";
            end = adjudicator.record(score, c.moveNumber, &result);
        }
        EXPECT_EQ(end, c.end) << c.whiteScores.size() << " scores from " << c.whiteScores[0];
        // While the game is undecided the result means nothing, so the DRAW in those rows is only
        // a filler.
        if (end != GameEnd::NONE) {
            EXPECT_EQ(result, c.result);
        }
    }
}

TEST(DatagenPositions, KeepsQuietPositionsWithoutMateScores) {
    struct Case {
        const char* fen;
        const char* move;
        int32_t score;
        bool kept;
    };
    // The mate bound is exclusive on both sides: one below it is kept, the bound itself is
    // dropped. The en passant row matters because d6 is empty, so a test of the target square
    // alone would miss the capture. In the e1e2 row the move is quiet and the score ordinary; only
    // the check from a1 rules the position out.
    const Case cases[] = {
        {START, "e2e4", 30, true},
        {START, "g1f3", FULL_MATE_BOUND - 1, true},
        {START, "g1f3", -(FULL_MATE_BOUND - 1), true},
        {START, "g1f3", FULL_MATE_BOUND, false},
        {START, "g1f3", -FULL_MATE_BOUND, false},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 100, false},               // a capture
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", "e5d6", 100, false},               // en passant
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", 800, false},                // a promotion
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8n", 300, false},                // to a knight
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "e1e2", -500, false},                 // out of check
        {"4k3/8/8/8/8/8/r7/7K b - - 0 1", "a2a3", 500, true},
    };
    for (const Case& c : cases) {
        Board b(c.fen);
        EXPECT_EQ(datagen::worthKeeping(*b.pos, b.side, b.find(c.move), c.score), c.kept) << c.fen << " " << c.move;
    }
}

// The FEN written reads back as the same text; the en-passant square is
// named only where the capture is legal.
TEST(DatagenPositions, WritesTheFenOfThePosition) {
    struct Case {
        const char* fen;
        const char* written;
    };
    // In the e3 row no black pawn stands on d4 or f4, so the square is written as "-". In the f6
    // and c3 rows a pawn on e5 or d4 can take, and the square stays.
    const Case cases[] = {
        {START, START},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 5 40", "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 5 40"},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
         "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"},
        {"rnbqkbnr/ppp1pppp/8/8/2Pp4/8/PP1PPPPP/RNBQKBNR b KQkq c3 0 3",
         "rnbqkbnr/ppp1pppp/8/8/2Pp4/8/PP1PPPPP/RNBQKBNR b KQkq c3 0 3"},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
        {"8/8/4k3/8/8/3K4/8/R7 b - - 17 61", "8/8/4k3/8/8/3K4/8/R7 b - - 17 61"},
    };
    for (const Case& c : cases) {
        Board b(c.fen);
        EXPECT_EQ(datagen::fenText(*b.pos, b.side, b.legal()), c.written);
    }
}

TEST(DatagenPositions, LabelsTheResultForWhite) {
    // The leading space lets the label follow the FEN text directly, giving the form the tuner's
    // parseLine accepts; it refuses a second space or a bare [1].
    EXPECT_STREQ(datagen::resultLabel(Result::WHITE_WINS), " [1.0]");
    EXPECT_STREQ(datagen::resultLabel(Result::DRAW), " [0.5]");
    EXPECT_STREQ(datagen::resultLabel(Result::BLACK_WINS), " [0.0]");
}

class DatagenGame : public ::testing::Test {
protected:
    void SetUp() override { drawHashRandoms(1); }

    datagen::GameRecord play(const char* fen, uint64_t seed, const datagen::GameSettings& settings) {
        datagen::GameRecord record;
        EXPECT_TRUE(selfPlay.play(fen, seed, 0, settings, record));
        return record;
    }

    // Members are built in the order declared, so the engine and position must stay above
    // selfPlay, which is constructed from them.
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::unique_ptr<Position> pos = std::make_unique<Position>();
    datagen::SelfPlay selfPlay{*engine, *pos};
};

// A mate in one for each side: the game ends by the rule, the result names
// the side that mated, and the mating position is not kept.
TEST_F(DatagenGame, AMateWinsForTheSideThatMates) {
    // With no random plies the first move is the engine's own, so a1a8 mate can be the whole game.
    const datagen::GameSettings settings{2000, 0};
    const datagen::GameRecord white = play("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, settings);
    EXPECT_EQ(white.end, GameEnd::CHECKMATE);
    EXPECT_EQ(white.result, Result::WHITE_WINS);
    EXPECT_EQ(white.plies, 1);
    // The rook move is quiet and White is not in check, so of the reasons worthKeeping has for
    // dropping a position, only the mate score applies.
    EXPECT_TRUE(white.positions.empty());
    const datagen::GameRecord black = play("r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", 1, settings);
    EXPECT_EQ(black.end, GameEnd::CHECKMATE);
    EXPECT_EQ(black.result, Result::BLACK_WINS);
}

// A queen and a rook up: the side ahead wins whichever colour it is, by
// mate or by adjudication.
TEST_F(DatagenGame, TheSideFarAheadWins) {
    const datagen::GameSettings settings{1000, 0};
    const datagen::GameRecord white = play("4k3/8/8/8/8/8/8/RQ2K3 w - - 0 1", 1, settings);
    // Either ending will do, since which comes first depends on how quickly the search finds a
    // mate.
    EXPECT_TRUE(white.end == GameEnd::CHECKMATE || white.end == GameEnd::WIN_ADJUDICATED) << endName(white.end);
    EXPECT_EQ(white.result, Result::WHITE_WINS);
    const datagen::GameRecord black = play("rq2k3/8/8/8/8/8/8/4K3 b - - 0 1", 1, settings);
    EXPECT_TRUE(black.end == GameEnd::CHECKMATE || black.end == GameEnd::WIN_ADJUDICATED) << endName(black.end);
    EXPECT_EQ(black.result, Result::BLACK_WINS);
}

// Games from the start with random plies: the same seed plays the same game
// on another engine, and every position kept is past the random plies, set
// up again from its text, and not in check.
TEST_F(DatagenGame, ASeedRepeatsItsGameAndKeepsOnlyPlayedPositions) {
    const datagen::GameSettings settings{500, 6};
    const datagen::GameRecord first = play(START, 11, settings);
    ASSERT_NE(first.end, GameEnd::NONE);
    // Without this the loop below could pass having checked nothing, and front() at the end needs
    // an element.
    ASSERT_FALSE(first.positions.empty());
    for (const std::string& fen : first.positions) {
        Board b(fen.c_str());
        // The ply comes back from the FEN's move number and side: White to move at move 4 is ply
        // (4 - 1) * 2 = 6, the earliest allowed here.
        EXPECT_GE(b.pos->state.ply, settings.randomPlies) << fen;
        EXPECT_FALSE(kingSafety(*b.pos, b.side).inCheck) << fen;
    }
    // A separate engine and position, so a match cannot rest on anything the first game left
    // behind.
    auto otherEngine = std::make_unique<Engine>();
    auto otherPos = std::make_unique<Position>();
    datagen::SelfPlay other(*otherEngine, *otherPos);
    datagen::GameRecord again;
    ASSERT_TRUE(other.play(START, 11, 0, settings, again));
    EXPECT_EQ(again.positions, first.positions);
    EXPECT_EQ(again.result, first.result);
    const datagen::GameRecord otherSeed = play(START, 12, settings);
    // Another seed should give other random plies, so even the first position kept differs.
    EXPECT_NE(otherSeed.positions.front(), first.positions.front());
}

}  // namespace
