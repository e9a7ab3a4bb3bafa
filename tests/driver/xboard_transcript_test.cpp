// The built program driven the way real front ends drive it: the command
// sequences xboard, match mode and other front ends send, with a ping after
// each step so that every engine move can be placed: it must come exactly
// when the engine is on move, be legal, and never come out of turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver_support.h"
#include "support/reference_rules.h"

namespace {

using drivertest::banner;
using drivertest::engineMoves;
using drivertest::prompt;
using drivertest::runBinary;
using drivertest::Session;
using drivertest::splitLines;

const std::string features = drivertest::xboardFeatures;

// What xboard 4.9 sends at the start of every process; sd keeps the tests fast.
const std::string xboardStart =
    "xboard\nprotover 2\nnew\nrandom\nlevel 40 5 0\npost\nhard\neasy\nsd 2\nping 1\n";

TEST(XboardTranscript, StartUpIsAnsweredWithTheFeatures) {
    int status = -1;
    std::string out = runBinary({}, xboardStart + "quit\n", &status);
    const std::string expected = std::string(banner) + prompt + "feature done=0\n" + "\n" +
                                 features + "\n" + "\n" + "\n" + "\n" + "\n" + "\n" +
                                 "\n" + "\n" + "pong 1\n" + "\n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(status, 0);
}

// An empty or blank line, and the words that only mean something while the
// engine thinks or analyses, get the prompt line of the next read alone.
TEST(XboardTranscript, EmptyLinesAndIdleWordsAtRestAreReadAndPassedOver) {
    int status = -1;
    const std::string out = runBinary({}, "xboard\n\n  \n.\n?\nexit\nping 1\nquit\n", &status);
    const std::string expected = std::string(banner) + prompt + "feature done=0\n" + "\n" + "\n" + "\n" + "\n" +
                                 "\n" + "\n" + "pong 1\n" + "\n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(status, 0);
}

// Told to move where it has no move, mated or stalemated, the engine plays
// nothing and goes on reading.
TEST(XboardTranscript, NoMoveWhereTheEngineHasNone) {
    for (const char* fen : {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}) {
        SCOPED_TRACE(fen);
        const std::string out =
            runBinary({}, "xboard\nprotover 2\nnew\nforce\nsetboard " + std::string(fen) + "\ngo\nping 1\nquit\n");
        EXPECT_TRUE(engineMoves(out).empty()) << out;
        EXPECT_NE(out.find("pong 1\n"), std::string::npos) << out;
    }
}

// One step of a front end's dialogue: the lines it sends, then how many
// engine moves must follow before the step's pong.
struct Step {
    std::string lines;
    int engineMoves;
};

// Replays the steps, each closed by a ping, and checks every engine move
// for its moment and its legality on a reference board that also takes the
// front end's own moves.
void replay(const std::vector<Step>& steps) {
    Session engine({});
    engine.send(xboardStart);
    std::string start = engine.readUntil("pong 1\n");
    ASSERT_NE(start.find("pong 1\n"), std::string::npos);
    reference::RefGame game;
    int ping = 100;
    for (const Step& step : steps) {
        for (const std::string& line : splitLines(step.lines)) {
            if (line == "remove") {
                std::vector<reference::RefMove> kept = game.moves();
                kept.resize(kept.size() - 2);
                game = reference::RefGame();
                for (const reference::RefMove& m : kept) game.play(m);
            } else if (reference::RefMove m; game.board().findMove(line, &m)) {
                game.play(m);
            }
        }
        ping++;
        engine.send(step.lines + "ping " + std::to_string(ping) + "\n");
        std::string chunk = engine.readUntil("pong " + std::to_string(ping) + "\n");
        ASSERT_NE(chunk.find("pong " + std::to_string(ping)), std::string::npos)
            << "no pong after:\n" << step.lines;
        std::vector<std::string> moves = engineMoves(chunk);
        ASSERT_EQ(static_cast<int>(moves.size()), step.engineMoves) << step.lines << chunk;
        for (const std::string& m : moves)
            ASSERT_TRUE(game.playText(m)) << "illegal " << m << " after:\n" << step.lines;
        EXPECT_EQ(chunk.find("Illegal move"), std::string::npos) << chunk;
        EXPECT_EQ(chunk.find("Error"), std::string::npos) << chunk;
    }
    engine.send("quit\n");
    int status = -1;
    engine.finish(&status);
    EXPECT_EQ(status, 0);
}

TEST(XboardTranscript, EnginePlaysBlackFromTheStart) {
    replay({
        {"time 30000\notim 30000\ne2e4\n", 1},
        {"time 29000\notim 29500\nd2d4\n", 1},
    });
}

TEST(XboardTranscript, EnginePlaysWhiteFromTheStart) {
    replay({
        {"black\ntime 30000\notim 30000\nwhite\ngo\n", 1},
        // The opponent's reply is not known in advance: the engine's own
        // first move decides which black moves are legal, so answer with a
        // knight move that is always possible.
        {"time 29000\notim 29500\ng8f6\n", 1},
    });
}

TEST(XboardTranscript, MachineBlackAfterAForcedLine) {
    replay({
        {"force\ne2e4\ne7e5\ng1f3\n", 0},
        {"white\ntime 30000\notim 30000\nblack\ngo\n", 1},
    });
}

TEST(XboardTranscript, MatchGameAsWhite) {
    replay({
        {"force\ncomputer\nname Opponent\n", 0},
        {"black\ntime 2000\notim 2000\nwhite\ngo\n", 1},
        {"time 1900\notim 1950\nb8c6\n", 1},
    });
}

TEST(XboardTranscript, MatchGameAsBlack) {
    replay({
        {"force\ncomputer\nname Opponent\n", 0},
        {"time 2000\notim 2000\ne2e4\nblack\ngo\n", 1},
        {"time 1900\notim 1950\nb1c3\n", 1},
    });
}

TEST(XboardTranscript, OpeningFedInForceModeThenGo) {
    replay({
        {"force\ne2e4\ne7e5\ng1f3\nb8c6\nf1b5\n", 0},
        {"go\n", 1},
        {"time 29000\notim 29500\nb1c3\n", 1},
    });
}

TEST(XboardTranscript, FrontEndsThatNeverSendColours) {
    // As another front end starts an engine: new, force, the clock, then go
    // on the engine's turn; afterwards the opponent's moves alone.
    replay({
        {"new\nforce\nst 1\nsd 2\npost\neasy\ncomputer\nname X\n", 0},
        {"time 100\notim 100\ngo\n", 1},
        {"time 100\notim 100\ng8f6\n", 1},
    });
}

TEST(XboardTranscript, RemoveTakesBackAMoveOfEachSide) {
    replay({
        {"time 30000\notim 30000\ne2e4\n", 1},
        {"remove\n", 0},
        {"d2d4\n", 1},
    });
}

// A front end that retracts the mating move and its reply goes on with the
// game: the engine must play its side again.
TEST(XboardTranscript, TakingBackAMateLetsTheGameGoOn) {
    Session engine({});
    engine.send(xboardStart + "force\nf2f3\ne7e5\ng2g4\ngo\nping 2\n");
    std::string chunk = engine.readUntil("pong 2\n");
    EXPECT_NE(chunk.find("move d8h4\n"), std::string::npos) << chunk;
    EXPECT_NE(chunk.find("0-1 {Black mates}\n"), std::string::npos) << chunk;
    engine.send("remove\ng2g3\nping 3\n");
    chunk = engine.readUntil("pong 3\n");
    EXPECT_EQ(1u, engineMoves(chunk).size()) << chunk;
    engine.send("quit\n");
    int status = -1;
    engine.finish(&status);
    EXPECT_EQ(status, 0);
}

TEST(XboardTranscript, AnIllegalMoveIsRefusedAndTheEngineWaits) {
    Session engine({});
    engine.send(xboardStart + "e2e5\nping 2\n");
    std::string chunk = engine.readUntil("pong 2\n");
    EXPECT_NE(chunk.find("Illegal move: e2e5\n"), std::string::npos) << chunk;
    EXPECT_TRUE(engineMoves(chunk).empty());
}

// Plays a whole game against the engine, the front end's moves drawn from
// the legal moves with a fixed seed, until the engine claims a result; the
// claim must be true and in a form xboard reads.
void playToTheEnd(bool engineWhite) {
    Session engine({});
    engine.send(xboardStart);
    engine.readUntil("pong 1\n");
    reference::RefGame game;
    uint32_t seed = engineWhite ? 777u : 4242u;
    std::string result;
    int ping = 1;
    auto readStep = [&](const std::string& lines, bool engineToMove) {
        ping++;
        engine.send(lines + "ping " + std::to_string(ping) + "\n");
        std::string chunk = engine.readUntil("pong " + std::to_string(ping) + "\n");
        ASSERT_NE(chunk.find("pong " + std::to_string(ping)), std::string::npos) << "hang";
        std::vector<std::string> moves;
        for (const std::string& line : splitLines(chunk)) {
            if (line.rfind("move ", 0) == 0) {
                ASSERT_TRUE(result.empty()) << "a move after the result";
                moves.push_back(line.substr(5));
                ASSERT_TRUE(game.playText(moves.back())) << "illegal " << line;
            }
            if (line.rfind("1-0 ", 0) == 0 || line.rfind("0-1 ", 0) == 0 ||
                line.rfind("1/2-1/2 ", 0) == 0 || line == "resign")
                if (result.empty()) result = line;
        }
        if (engineToMove && result.empty()) {
            ASSERT_EQ(moves.size(), 1u) << chunk;
        }
        if (!engineToMove) {
            ASSERT_EQ(moves.size(), 0u) << chunk;
        }
    };
    if (engineWhite) readStep("black\ntime 30000\notim 30000\nwhite\ngo\n", true);
    for (int turn = 0; turn < 200 && result.empty() && !testing::Test::HasFatalFailure(); turn++) {
        std::vector<reference::RefMove> legal = game.board().legalMoves();
        ASSERT_FALSE(legal.empty());
        seed = seed * 1103515245u + 12345u;
        std::string mine = reference::moveText(legal[(seed >> 8) % legal.size()]);
        game.playText(mine);
        readStep("time 30000\notim 30000\n" + mine + "\n", true);
    }
    ASSERT_FALSE(result.empty()) << "no result within 200 moves";
    reference::GameStatus st = game.status();
    const bool whiteToMove = game.board().sideToMove() == reference::Color::White;
    if (result == "1-0 {White mates}") {
        EXPECT_EQ(st.outcome, reference::Outcome::Checkmate);
        EXPECT_FALSE(whiteToMove);
    } else if (result == "0-1 {Black mates}") {
        EXPECT_EQ(st.outcome, reference::Outcome::Checkmate);
        EXPECT_TRUE(whiteToMove);
    } else if (result == "1/2-1/2 {Stalemate}") {
        EXPECT_EQ(st.outcome, reference::Outcome::Stalemate);
    } else if (result == "1/2-1/2 {Draw by fifty move rule}") {
        EXPECT_GE(st.halfmoveClock, 100);
    } else if (result == "1/2-1/2 {Draw by repetition}") {
        EXPECT_GE(st.placementRepetitions, 3);
    } else {
        ADD_FAILURE() << "unexpected result line " << result;
    }
    engine.send("result " + result + "\nquit\n");
    int status = -1;
    engine.finish(&status);
    EXPECT_EQ(status, 0);
}

// Commands that wait for the move can fill the input buffer during a search
// without end (sd 30, no clock): the engine then moves, so that they are
// carried out and the lines behind them can arrive; nothing is lost.
TEST(XboardTranscript, AFullInputBufferMakesTheEngineMove) {
    Session engine({});
    engine.send("xboard\nprotover 2\nnew\npost\nsd 30\ne2e4\n");
    engine.readUntil("\n3 ");
    std::string flood;
    for (int i = 1; i <= 400; ++i) flood += "ping " + std::to_string(i) + "\n";
    engine.send(flood);
    const std::string out = engine.readUntil("pong 400\n");
    const size_t move = out.find("move ");
    ASSERT_NE(move, std::string::npos) << out;
    EXPECT_LT(move, out.find("pong 1\n"));
    size_t last = 0;
    for (int i = 1; i <= 400; ++i) {
        const size_t at = out.find("pong " + std::to_string(i) + "\n", last);
        ASSERT_NE(at, std::string::npos) << "pong " << i;
        last = at;
    }
    reference::RefGame game;
    ASSERT_TRUE(game.playText("e2e4"));
    ASSERT_EQ(engineMoves(out).size(), 1u);
    EXPECT_TRUE(game.playText(engineMoves(out)[0]));
    engine.send("quit\n");
    int status = -1;
    engine.finish(&status);
    EXPECT_EQ(status, 0);
}

TEST(XboardTranscript, AGameToItsEndWithTheEngineAsBlack) { playToTheEnd(false); }

TEST(XboardTranscript, AGameToItsEndWithTheEngineAsWhite) { playToTheEnd(true); }

}  // namespace
