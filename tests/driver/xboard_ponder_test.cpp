// Thinking on the opponent's time and analysis in xboard mode, on the built
// program: after its move the engine (with "hard") searches the position
// after the reply its line expects; the expected reply is answered from that
// search, any other reply is searched afresh; "analyze" searches without end
// and never plays.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "driver/driver_support.h"
#include "driver/game.h"
#include "support/reference_rules.h"

namespace {

using drivertest::engineMoves;
using drivertest::fitsPattern;
using drivertest::Session;
using drivertest::splitLines;

// The moves of a thinking line ("depth score time nodes moves..."), or
// nothing when the line is not one.
std::vector<std::string> thinkingMoves(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at <= line.size()) {
        const size_t end = line.find(' ', at);
        words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    if (words.size() < 5) return {};
    for (int i = 0; i < 4; ++i)
        if (!fitsPattern(words[static_cast<size_t>(i)], "#")) return {};
    return {words.begin() + 4, words.end()};
}

// The thinking lines of the text.
std::vector<std::vector<std::string>> thinkingLines(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    for (const std::string& line : splitLines(text))
        if (std::vector<std::string> moves = thinkingMoves(line); !moves.empty()) lines.push_back(moves);
    return lines;
}

// The engine plays Black at depth 4 after 1. e2e4 and prints its thinking;
// returns the output up to its move.
std::string firstReply(Session& engine, const std::string& ponderWord) {
    engine.send("xboard\nprotover 2\nnew\n" + ponderWord + "\npost\nsd 4\ne2e4\n");
    return engine.readUntil("\nmove ");
}

// The reply the engine's last line expects after its own move.
std::string expectedReply(const std::string& beforeMove) {
    const auto lines = thinkingLines(beforeMove);
    if (lines.empty() || lines.back().size() < 2) return "";
    return lines.back()[1];
}

// A ponder hit starts the clock of the move; the search then plays once its
// budget is spent, not at the hard limit: it is caught in an iteration it
// began without a clock. A search without a limit keeps none.
TEST(PonderHit, TheBudgetEndsTheSearch) {
    struct Case {
        MoveBudget budget;
        int64_t hardMs;
    } cases[] = {{{300, 1200}, 300}, {{300, 300}, 300}, {{-1, -1}, -1}, {{0, 40}, 0}};
    for (const Case& c : cases) {
        startSearchClock(c.budget);
        const SearchLimits& limits = engine().control().limits();
        EXPECT_EQ(limits.targetMs, c.budget.targetMs);
        EXPECT_EQ(limits.hardMs, c.hardMs) << c.budget.targetMs << " " << c.budget.hardMs;
        EXPECT_TRUE(limits.milliseconds);
    }
}

TEST(XboardPonder, TheExpectedReplyIsAnsweredFromThePonderSearch) {
    Session engine({});
    const std::string before = firstReply(engine, "hard");
    const std::string reply = expectedReply(before);
    ASSERT_FALSE(reply.empty()) << before;
    // The ponder search runs to its depth on the position after the reply:
    // its lines are Black's moves there, printed before the reply comes.
    const std::string moveLine = engine.readUntil("\n");
    const std::string pondering = engine.readUntil("\n4 ");
    ASSERT_NE(pondering.find("\n4 "), std::string::npos) << pondering;
    const std::string ponderLine = pondering.substr(pondering.rfind('\n', pondering.size() - 4) + 1);
    engine.send(reply + "\nping 1\n");
    const std::string after = engine.readUntil("pong 1\n");
    const std::vector<std::string> moves = engineMoves("\nmove " + moveLine + after);
    ASSERT_EQ(moves.size(), 2u) << after;

    reference::RefGame game;
    ASSERT_TRUE(game.start("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    ASSERT_TRUE(game.playText("e2e4"));
    ASSERT_TRUE(game.playText(moves[0]));
    ASSERT_TRUE(game.playText(reply));
    EXPECT_TRUE(game.playText(moves[1])) << after;
    // The hit keeps the search: no fresh depth-1 line comes after the reply.
    EXPECT_EQ(after.find("\n1 "), std::string::npos) << after;
    int status = -1;
    engine.finish(&status);
    EXPECT_EQ(status, 0);
}

TEST(XboardPonder, AnotherReplyIsSearchedAfresh) {
    Session engine({});
    const std::string before = firstReply(engine, "hard");
    const std::string expected = expectedReply(before);
    ASSERT_FALSE(expected.empty()) << before;
    const std::string moveLine = engine.readUntil("\n");
    ASSERT_NE(engine.readUntil("\n2 ").find("\n2 "), std::string::npos);
    const std::string reply = expected == "d2d4" ? "g1f3" : "d2d4";
    engine.send(reply + "\nping 1\n");
    const std::string after = engine.readUntil("pong 1\n");
    const std::vector<std::string> moves = engineMoves("\nmove " + moveLine + after);
    ASSERT_EQ(moves.size(), 2u) << after;
    reference::RefGame game;
    ASSERT_TRUE(game.start("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    for (const std::string& m : {std::string("e2e4"), moves[0], reply, moves[1]})
        EXPECT_TRUE(game.playText(m)) << m << " in " << after;
    // The real position gets a search of its own, from depth 1.
    EXPECT_NE(after.find("\n1 "), std::string::npos) << after;
}

TEST(XboardPonder, EasyAndForceLeaveTheEngineIdleOnTheOpponentsTime) {
    for (const char* setting : {"easy", "hard\nforce"}) {
        SCOPED_TRACE(setting);
        Session engine({});
        if (std::string(setting) == "easy") {
            firstReply(engine, setting);
            engine.readUntil("\n");
        } else {
            engine.send("xboard\nprotover 2\nnew\nhard\npost\nsd 4\nforce\ne2e4\n");
        }
        engine.send("ping 1\n");
        const std::string idle = engine.readUntil("pong 1\n");
        EXPECT_TRUE(thinkingLines(idle).empty()) << idle;
    }
}

// The commands that end pondering are carried out as at rest: "new" starts a
// fresh game in which the engine, as Black, waits for White's move.
TEST(XboardPonder, NewDuringPonderingStartsAFreshGame) {
    Session engine({});
    firstReply(engine, "hard");
    engine.readUntil("\n");
    ASSERT_NE(engine.readUntil("\n2 ").find("\n2 "), std::string::npos);
    engine.send("new\nsd 3\nd2d4\nping 1\n");
    const std::string after = engine.readUntil("pong 1\n");
    const std::vector<std::string> moves = engineMoves(after);
    ASSERT_EQ(moves.size(), 1u) << after;
    reference::RefGame game;
    ASSERT_TRUE(game.start("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    ASSERT_TRUE(game.playText("d2d4"));
    EXPECT_TRUE(game.playText(moves[0])) << after;
}

TEST(XboardAnalysis, FollowsTheGameAndNeverPlays) {
    Session engine({});
    engine.send("xboard\nprotover 2\nnew\nforce\ne2e4\npost\nanalyze\n");
    // Black's moves are analysed, without end.
    const std::string first = engine.readUntil("\n5 ");
    ASSERT_NE(first.find("\n5 "), std::string::npos) << first;
    reference::RefGame game;
    ASSERT_TRUE(game.start("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    ASSERT_TRUE(game.playText("e2e4"));
    for (const auto& line : thinkingLines(first)) EXPECT_TRUE(reference::RefGame(game).playText(line[0])) << first;

    // "." is answered at once with the status line.
    engine.send(".\n");
    std::string status = engine.readUntil("stat01:");
    ASSERT_NE(status.find("stat01:"), std::string::npos) << status;
    status += engine.readUntil("\n");
    const std::string statusLine = status.substr(status.find("stat01:"));
    EXPECT_TRUE(fitsPattern(statusLine, "stat01: # # # # #\n")) << status;
    // The depth being searched, and the moves of it left among Black's 20.
    std::istringstream fields(statusLine.substr(8));
    int64_t time = -1, nodes = -1, ply = -1, left = -1, total = -1;
    fields >> time >> nodes >> ply >> left >> total;
    EXPECT_GE(ply, 5) << statusLine;
    EXPECT_GE(left, 0) << statusLine;
    EXPECT_LE(left, 20) << statusLine;
    EXPECT_EQ(total, 20) << statusLine;

    // A move restarts the analysis with White to move; undo goes back.
    engine.send("e7e5\n");
    std::string second = "\n" + engine.readUntil("\n3 ");
    ASSERT_NE(second.find("\n1 "), std::string::npos) << second;
    second = second.substr(second.find("\n1 "));
    ASSERT_TRUE(game.playText("e7e5"));
    for (const auto& line : thinkingLines(second)) EXPECT_TRUE(reference::RefGame(game).playText(line[0])) << second;

    engine.send("undo\nexit\nping 3\n");
    const std::string rest = engine.readUntil("pong 3\n");
    ASSERT_NE(rest.find("pong 3\n"), std::string::npos) << rest;
    // After exit the engine is back in force mode: the game goes on with
    // Black's move entered, and still nothing is played.
    engine.send("d7d5\nping 4\n");
    const std::string after = engine.readUntil("pong 4\n");
    EXPECT_EQ(after.find("Illegal"), std::string::npos) << after;
    EXPECT_TRUE(engineMoves(first + status + second + rest + after).empty());
}

// Commands in the wrong order change nothing: "exit" and "." at rest,
// "analyze" twice, options by name with values in and out of range (held
// at the end) or missing (told to the person).
TEST(XboardAnalysis, OutOfOrderCommandsAndOptionsAreHarmless) {
    Session engine({});
    engine.send(
        "xboard\nprotover 2\nnew\nexit\n.\noption MultiPV=0\noption Move Overhead=999999\noption Nonsense=4\n"
        "option Clear Hash\noption MultiPV\nforce\nanalyze\nanalyze\nexit\nexit\nsd 2\ngo\nping 9\n");
    const std::string out = engine.readUntil("pong 9\n");
    EXPECT_EQ(engineMoves(out).size(), 1u) << out;
    std::vector<std::string> told;
    for (const std::string& line : splitLines(out))
        if (line.rfind("tellusererror", 0) == 0) told.push_back(line);
    EXPECT_EQ(told, std::vector<std::string>{"tellusererror MultiPV: bad value"}) << out;
    int status = -1;
    engine.finish(&status);
    EXPECT_EQ(status, 0);
}

}  // namespace
