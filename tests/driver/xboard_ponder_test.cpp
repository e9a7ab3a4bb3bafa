// Thinking on the opponent's time and analysis in xboard mode, on the built
// program: after its move the engine (with "hard") searches the position
// after the reply its line expects; the expected reply is answered from that
// search, any other reply is searched afresh; "analyze" searches without end
// and never plays.
#include <gtest/gtest.h>

#include <algorithm>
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

// "?", "hard", "random", "post" and "ping" while the engine ponders change
// nothing it searches: the expected reply after them is still a hit.
TEST(XboardPonder, WordsThatLeaveThePonderSearchAlone) {
    Session engine({});
    const std::string before = firstReply(engine, "hard");
    const std::string reply = expectedReply(before);
    ASSERT_FALSE(reply.empty()) << before;
    engine.readUntil("\n");
    ASSERT_NE(engine.readUntil("\n4 ").find("\n4 "), std::string::npos);
    engine.send("?\nhard\nrandom\npost\nping 1\n");
    const std::string during = engine.readUntil("pong 1\n");
    ASSERT_NE(during.find("pong 1\n"), std::string::npos) << during;
    engine.send(reply + "\nping 2\n");
    const std::string after = engine.readUntil("pong 2\n");
    EXPECT_EQ(engineMoves(after).size(), 1u) << after;
    EXPECT_EQ((during + after).find("\n1 "), std::string::npos) << during << after;
    int status = -1;
    engine.finish(&status);
    EXPECT_EQ(status, 0);
}

// "nopost" while the engine ponders holds for what follows: the hit and the
// ponder on the next reply print no thinking line.
TEST(XboardPonder, NopostWhilePonderingSilencesTheThinking) {
    Session engine({});
    const std::string before = firstReply(engine, "hard");
    const std::string reply = expectedReply(before);
    ASSERT_FALSE(reply.empty()) << before;
    engine.readUntil("\n");
    ASSERT_NE(engine.readUntil("\n4 ").find("\n4 "), std::string::npos);
    engine.readUntil("\n");
    engine.send("nopost\n" + reply + "\nping 1\n");
    std::string after = engine.readUntil("pong 1\n");
    EXPECT_EQ(engineMoves(after).size(), 1u) << after;
    engine.send("ping 2\n");
    after += engine.readUntil("pong 2\n");
    int status = -1;
    after += engine.finish(&status);
    EXPECT_TRUE(thinkingLines(after).empty()) << after;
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

// A ponder search abandoned in the middle of an iteration prints nothing
// more: broken, its last line came after the real reply, and xboard showed
// it as the first line of the new search.
// The written search: the full one finishes its early depths so fast that
// one of them may be printed between the test's write and the engine's read.
TEST(XboardPonder, AnAbandonedPonderSearchPrintsNothingAfterTheReply) {
    Session engine({"-c"});
    engine.send("xboard\nprotover 2\nnew\nhard\npost\nst 0.3\ne2e4\n");
    const std::string before = engine.readUntil("\nmove ");
    const std::string expected = expectedReply(before);
    ASSERT_FALSE(expected.empty()) << before;
    engine.readUntil("\n");
    // Deep enough that the next iteration is well under way when the reply comes.
    ASSERT_NE(engine.readUntil("\n6 ").find("\n6 "), std::string::npos);
    engine.readUntil("\n");
    engine.send(std::string(expected == "d2d4" ? "g1f3" : "d2d4") + "\nping 1\n");
    const std::string after = engine.readUntil("pong 1\n");
    const std::vector<std::string> lines = splitLines(after);
    const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return !thinkingMoves(l).empty(); });
    ASSERT_NE(first, lines.end()) << after;
    EXPECT_EQ(first->rfind("1 ", 0), 0u) << "the new search's depth 1 comes first:\n" << after;
}

// An analysis ended before its first depth is done shows no line of it:
// broken, a depth-1 line of the one root move searched so far came out.
TEST(XboardAnalysis, AnAnalysisEndedDuringDepthOneShowsNoLine) {
    Session engine({});
    engine.send("xboard\nprotover 2\nnew\npost\nanalyze\nexit\nping 1\n");
    const std::string out = engine.readUntil("pong 1\n");
    EXPECT_TRUE(thinkingLines(out).empty()) << out;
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

// A reply that would end the game leaves nothing to ponder on. At the 99th
// half-move of the fifty-move count the engine's line expects a king move,
// which reaches the claim; the front end plays a pawn move instead, which
// starts the count again, and the engine must answer it.
TEST(XboardPonder, AnExpectedReplyThatEndsTheGameIsNotPlayedOn) {
    const std::string fen = "3q3k/8/8/8/8/8/P7/4K3 b - - 98 80";
    Session engine({});
    engine.send("xboard\nprotover 2\nnew\nhard\npost\nsd 3\nforce\nsetboard " + fen + "\ngo\n");
    const std::string before = engine.readUntil("\nmove ");
    ASSERT_EQ(expectedReply(before).substr(0, 2), "e1") << before;
    engine.send("a2a3\nping 1\n");
    const std::string after = engine.readUntil("pong 1\n");
    const std::vector<std::string> moves = engineMoves("\nmove " + after);
    ASSERT_EQ(moves.size(), 2u) << after;
    EXPECT_EQ(after.find("1/2-1/2"), std::string::npos) << after;
    reference::RefGame game;
    ASSERT_TRUE(game.start(fen));
    for (const std::string& m : {moves[0], std::string("a2a3"), moves[1]})
        EXPECT_TRUE(game.playText(m)) << m << " in " << after;
    engine.send("quit\n");
    int status = -1;
    engine.finish(&status);
    EXPECT_EQ(status, 0);
}

// The expected reply belongs to the ply it was expected at. White's only
// move is a1b1 in both positions; after the engine's king move the engine
// expects it, then a setboard brings a position of another ply where it is
// legal as well, and the engine must not ponder on it there. Black's only
// reply to it, h8g8, keeps a ponder's first iteration to one root move, so
// that the line it prints would come before the second pong.
TEST(XboardPonder, AReplyExpectedAtAnotherPlyIsNotPonderedOn) {
    Session engine({});
    engine.send("xboard\nprotover 2\nnew\nhard\npost\nsd 2\nforce\nsetboard 6k1/7p/7P/8/8/p7/P7/K7 b - - 0 40\ngo\n");
    const std::string before = engine.readUntil("\nmove ");
    ASSERT_EQ(expectedReply(before), "a1b1") << before;
    engine.readUntil("\n");
    ASSERT_NE(engine.readUntil("\n2 ").find("\n2 "), std::string::npos);
    engine.readUntil("\n");
    engine.send("setboard 7k/7p/7P/8/8/p7/P7/K7 w - - 0 60\nping 1\n");
    std::string idle = engine.readUntil("pong 1\n");
    ASSERT_NE(idle.find("pong 1\n"), std::string::npos) << idle;
    engine.send("ping 2\n");
    idle += engine.readUntil("pong 2\n");
    engine.send("ping 3\nquit\n");
    int status = -1;
    idle += engine.finish(&status);
    EXPECT_TRUE(thinkingLines(idle).empty()) << idle;
    EXPECT_EQ(status, 0);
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
    EXPECT_TRUE(fitsPattern(statusLine, "stat01: # # # # # @@\n")) << status;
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

// A mate found ends the search with an exact line of its depth, whose move
// is the one played; broken, the last line was a bound and showed nothing,
// or showed a losing move of the depth before.
TEST(XboardAnalysis, AMateFoundIsShownWithItsMove) {
    // The written search scores every mate 10000, the full search by its
    // distance.
    const struct {
        const char* fen;
        const char* mate;
        const char* search;
        const char* score;
    } cases[] = {{"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8", "-c", " 10000 "},
                 {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", "d5f6", "-c", " 10000 "},
                 {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8", "-f", " 9999 "},
                 {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", "d5f6", "-f", " 9997 "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.search);
        Session engine({c.search});
        engine.send(std::string("xboard\nprotover 2\nnew\npost\nforce\nsetboard ") + c.fen + "\nanalyze\n");
        std::string out = engine.readUntil(c.score);
        out += engine.readUntil("\n");
        engine.send("exit\nping 1\n");
        out += engine.readUntil("pong 1\n");
        const auto lines = thinkingLines(out);
        ASSERT_FALSE(lines.empty()) << out;
        EXPECT_EQ(lines.back()[0], c.mate) << out;
        const std::vector<std::string> all = splitLines(out);
        const auto last = std::find_if(all.rbegin(), all.rend(), [](const std::string& l) { return !thinkingMoves(l).empty(); });
        EXPECT_NE(last->find(c.score), std::string::npos) << out;
    }
}

// A side with a single legal move is analysed like any other: its lines
// show that move.
TEST(XboardAnalysis, ASingleLegalMoveIsAnalysedToo) {
    Session engine({});
    engine.send("xboard\nprotover 2\nnew\npost\nforce\nsetboard 7k/8/8/8/8/8/1r6/K7 w - - 0 1\nanalyze\n");
    const std::string out = engine.readUntil(" a1b2");
    EXPECT_NE(out.find(" a1b2"), std::string::npos) << out;
    engine.send("exit\nping 1\n");
    EXPECT_NE(engine.readUntil("pong 1\n").find("pong 1\n"), std::string::npos);
}

// After an analysis the next move is read in the position the analysis
// left: a move made during it counts.
TEST(XboardAnalysis, AMoveAfterAnAnalysisIsReadWhereItLeftTheGame) {
    Session engine({});
    engine.send("xboard\nprotover 2\nnew\nforce\npost\nanalyze\ne2e4\nexit\ne7e5\nping 1\n");
    const std::string out = engine.readUntil("pong 1\n");
    ASSERT_NE(out.find("pong 1\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Illegal move"), std::string::npos) << out;
    // Black's move was played: White is to move.
    engine.send("e7e5\nping 2\n");
    EXPECT_NE(engine.readUntil("pong 2\n").find("Illegal move: e7e5"), std::string::npos);
}

// The words that mean nothing in analysis are passed over without breaking
// it off: no search starts again at depth 1; "exit" after them ends it.
TEST(XboardAnalysis, IdleWordsKeepTheSearchGoing) {
    Session engine({});
    engine.send("xboard\nprotover 2\nnew\nforce\ne2e4\npost\nanalyze\n");
    ASSERT_NE(engine.readUntil("\n3 ").find("\n3 "), std::string::npos);
    engine.send("?\nhint\nbk\npost\nnopost\nping 1\n");
    // What is read now begins with the rest of the depth-3 line, which
    // starts no line of its own: a new line of depth 1 follows a newline.
    const std::string during = engine.readUntil("pong 1\n");
    ASSERT_NE(during.find("pong 1\n"), std::string::npos) << during;
    EXPECT_EQ(during.find("\n1 "), std::string::npos) << during;
    // "exit" still ends it: the engine plays Black's move on "go".
    engine.send("exit\nsd 2\ngo\nping 2\n");
    const std::string after = engine.readUntil("pong 2\n");
    EXPECT_EQ(engineMoves(after).size(), 1u) << after;
    engine.send("quit\n");
    int status = -1;
    engine.finish(&status);
    EXPECT_EQ(status, 0);
}

// Commands in the wrong order change nothing: "exit" and "." at rest,
// "analyze" twice, options by name with values in and out of range (held
// at the end); a name not offered and a line that does not read are
// answered with the protocol's error line.
TEST(XboardAnalysis, OutOfOrderCommandsAndOptionsAreHarmless) {
    Session engine({});
    engine.send(
        "xboard\nprotover 2\nnew\nexit\n.\noption MultiPV=0\noption Move Overhead=999999\noption Nonsense=4\n"
        "option Clear Hash\noption MultiPV\noption =3\noption\noption Hash=64\nforce\nanalyze\nanalyze\nexit\nexit\nsd 2\ngo\nping 9\n");
    const std::string out = engine.readUntil("pong 9\n");
    EXPECT_EQ(engineMoves(out).size(), 1u) << out;
    std::vector<std::string> told;
    for (const std::string& line : splitLines(out))
        if (line.rfind("tellusererror", 0) == 0 || line.rfind("Error", 0) == 0) told.push_back(line);
    const std::vector<std::string> expected = {"Error (unknown option): option Nonsense=4",
                                               "Error (bad option): option MultiPV", "Error (bad option): option =3",
                                               "Error (bad option): option",
                                               // A name of UCI's that xboard is never offered.
                                               "Error (unknown option): option Hash=64"};
    EXPECT_EQ(told, expected) << out;
    int status = -1;
    engine.finish(&status);
    EXPECT_EQ(status, 0);
}

}  // namespace
