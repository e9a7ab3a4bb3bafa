// xboard input while the engine thinks, on the built program: "?" moves at
// once; commands that change the game stop the search without a move and
// are then carried out; everything else waits until the move is out and is
// then carried out in order. Each search runs with "sd 30" and no clock, so
// only the input can end it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "driver/driver_support.h"
#include "support/reference_rules.h"

namespace {

using drivertest::engineMoves;
using drivertest::Session;
using drivertest::splitLines;

// White, the engine, has only its king and pawns: it cannot give check for
// a few plies, so Black's h7h6 stays legal whatever White plays first.
const char* const endgame = "7k/6pp/8/8/8/8/PPP5/4K3 w - - 0 1";
const char* const mateInOne = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";

int64_t msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// Sets up the endgame with c2c3 g7g6 played, starts the engine thinking as
// White, and waits until its third iteration is out.
void startLongSearch(Session& engine) {
    engine.send(std::string("xboard\nprotover 2\nnew\nforce\nsetboard ") + endgame +
                "\nc2c3\ng7g6\nsd 30\npost\nping 1\n");
    ASSERT_NE(engine.readUntil("pong 1\n").find("pong 1\n"), std::string::npos);
    engine.send("go\n");
    const std::string thinking = engine.readUntil("\n3 ");
    ASSERT_NE(thinking.find("\n3 "), std::string::npos) << thinking;
    ASSERT_TRUE(engineMoves(thinking).empty()) << thinking;
}

// A thinking line: depth, score, centiseconds and nodes, then the moves.
bool isThinkingLine(const std::string& line) {
    size_t at = 0;
    for (int field = 0; field < 4; ++field) {
        const size_t end = line.find(' ', at);
        if (end == std::string::npos || !drivertest::fitsPattern(line.substr(at, end - at), "#")) return false;
        at = end + 1;
    }
    return true;
}

// "?" makes the engine move at once; everything else sent during the search
// waits, and after the move is carried out in order: the switches of the
// thinking lines, the clock (the next search plans 1/39 of 5 s), the
// opponent's move typed early (the engine answers it), an unknown word, and
// the ping, answered after both moves.
TEST(XboardSearch, QueryMovesAtOnceAndTheRestFollowsTheMoveInOrder) {
    struct Case {
        const char* switches;
        bool thinking;  // the next search prints its budget and thinking lines
    };
    for (const Case& c : {Case{"nopost\npost\n", true}, Case{"post\nnopost\n", false}}) {
        SCOPED_TRACE(c.switches);
        Session engine({});
        startLongSearch(engine);
        if (testing::Test::HasFatalFailure()) return;
        engine.send(std::string(c.switches) + "time 500\notim 600\nxyzzy\nh7h6\nping 5\n");
        const auto asked = std::chrono::steady_clock::now();
        engine.send("?\n");
        const std::string before = engine.readUntil("\nmove ");
        // Loose enough for a sanitizer build on a loaded machine: a search
        // that missed the "?" would run on for minutes.
        EXPECT_LT(msSince(asked), 3000);
        ASSERT_NE(before.find("\nmove "), std::string::npos) << before;
        EXPECT_EQ(before.find("pong"), std::string::npos) << before;
        const std::string after = engine.readUntil("pong 5\n");
        ASSERT_NE(after.find("pong 5\n"), std::string::npos) << after;
        const std::vector<std::string> moves = engineMoves("move " + after);
        ASSERT_EQ(moves.size(), 2u) << after;

        reference::RefGame game;
        ASSERT_TRUE(game.start(endgame));
        for (const char* m : {"c2c3", "g7g6"}) ASSERT_TRUE(game.playText(m));
        EXPECT_TRUE(game.playText(moves[0])) << moves[0];
        EXPECT_TRUE(game.playText("h7h6"));
        EXPECT_TRUE(game.playText(moves[1])) << moves[1];

        // Everything after the first move line belongs to the second search.
        const std::vector<std::string> lines = splitLines(after.substr(after.find('\n') + 1));
        int thinkingLines = 0;
        bool budget = false;
        for (const std::string& line : lines) {
            if (line == "# budget 126 ms, hard limit 504 ms") budget = true;
            if (isThinkingLine(line)) ++thinkingLines;
            EXPECT_EQ(line.rfind("Illegal", 0), std::string::npos) << line;
        }
        EXPECT_EQ(budget, c.thinking) << after;
        EXPECT_EQ(thinkingLines > 0, c.thinking) << after;
        EXPECT_LT(after.find("\nmove "), after.find("pong 5")) << after;
        engine.send("quit\n");
        int status = -1;
        engine.finish(&status);
        EXPECT_EQ(status, 0);
    }
}

// Commands that change the game stop the search without a move, and are then
// carried out. The "?" sent after them would make a search that still ran
// move; the ping must come back soon, with no move before it.
TEST(XboardSearch, CommandsThatChangeTheGameStopTheSearchWithoutAMove) {
    struct Case {
        const char* line;
        const char* reply;     // what the command itself answers, or ""
        const char* moves;     // the engine's moves after it: only a new search's
        const char* followUp;  // sent next: a move that needs the command carried out
    };
    const Case cases[] = {
        {"force", "", "", "a2a3\n"},
        {"new", "", "", "force\ne2e4\n"},
        {"undo", "", "", "g7g5\n"},
        {"result 1-0 {White mates}", "1-0 {White Mates}\n", "", ""},
        {"setboard 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "1-0 {White mates}\n", "a1a8", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Session engine({});
        startLongSearch(engine);
        if (testing::Test::HasFatalFailure()) return;
        const auto sent = std::chrono::steady_clock::now();
        engine.send(std::string(c.line) + "\nping 8\n?\n");
        const std::string chunk = engine.readUntil("pong 8\n");
        EXPECT_LT(msSince(sent), 2000);
        ASSERT_NE(chunk.find("pong 8\n"), std::string::npos) << chunk;
        const std::vector<std::string> moves = engineMoves(chunk);
        EXPECT_EQ(moves.size(), c.moves[0] ? 1u : 0u) << chunk;
        if (c.moves[0] && !moves.empty()) {
            EXPECT_EQ(moves[0], c.moves) << chunk;
        }
        EXPECT_NE(chunk.find(c.reply), std::string::npos) << chunk;

        engine.send(std::string(c.followUp) + "ping 9\n");
        const std::string next = engine.readUntil("pong 9\n");
        ASSERT_NE(next.find("pong 9\n"), std::string::npos) << next;
        EXPECT_TRUE(engineMoves(next).empty()) << next;
        // Each follow-up move is legal only once the command is carried out.
        EXPECT_EQ(next.find("Illegal move"), std::string::npos) << next;
        engine.send("quit\n");
        int status = -1;
        engine.finish(&status);
        EXPECT_EQ(status, 0);
    }
}

// "remove" stops the search without a move and takes back a move of each
// side; the engine, still White and on move, thinks again from there.
TEST(XboardSearch, RemoveDuringTheSearchTakesBackAndThinksAgain) {
    Session engine({});
    startLongSearch(engine);
    if (testing::Test::HasFatalFailure()) return;
    engine.send("remove\n");
    // The new search's first iteration: the old one never prints depth 1 again.
    const std::string stopped = engine.readUntil("\n1 ");
    ASSERT_NE(stopped.find("\n1 "), std::string::npos) << stopped;
    EXPECT_TRUE(engineMoves(stopped).empty()) << stopped;
    engine.send("?\n");
    const std::string moved = engine.readUntil("\nmove ");
    ASSERT_NE(moved.find("\nmove "), std::string::npos) << moved;
    engine.send("force\ng7g5\nping 9\n");
    const std::string rest = engine.readUntil("pong 9\n");
    const std::vector<std::string> moves = engineMoves("move " + rest);
    ASSERT_EQ(moves.size(), 1u) << rest;
    reference::RefGame game;
    ASSERT_TRUE(game.start(endgame));
    EXPECT_TRUE(game.playText(moves[0])) << moves[0];
    // g6 was taken back with c3: the pawn is on g7 again.
    EXPECT_EQ(rest.find("Illegal move"), std::string::npos) << rest;
    engine.send("quit\n");
    int status = -1;
    engine.finish(&status);
    EXPECT_EQ(status, 0);
}

TEST(XboardSearch, QuitDuringTheSearchEndsTheProgramAtOnce) {
    Session engine({});
    startLongSearch(engine);
    if (testing::Test::HasFatalFailure()) return;
    const auto sent = std::chrono::steady_clock::now();
    engine.send("quit\n");
    int status = -1;
    const std::string rest = engine.finish(&status);
    EXPECT_LT(msSince(sent), 2000);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(engineMoves(rest).empty()) << rest;
}

}  // namespace

namespace {

// A move sent early belongs to the next turn, and so does the "?" behind it:
// the engine plays what it has, plays the early move, and the "?" makes its
// reply at once, though "sd 30" and no clock would let that search run on.
// Broken, the "?" was used up by the search it came during.
TEST(XboardSearch, AQueryBehindAnEarlyMoveIsForTheReply) {
    Session engine({});
    startLongSearch(engine);
    if (testing::Test::HasFatalFailure()) return;
    const auto sent = std::chrono::steady_clock::now();
    engine.send("h7h6\n?\nping 2\n");
    const std::string out = engine.readUntil("pong 2\n");
    EXPECT_LT(msSince(sent), 10000);
    const std::vector<std::string> moves = engineMoves(out);
    ASSERT_EQ(moves.size(), 2u) << out;
    reference::RefGame game;
    ASSERT_TRUE(game.start(endgame));
    for (const std::string& m : {std::string("c2c3"), std::string("g7g6"), moves[0], std::string("h7h6"), moves[1]})
        EXPECT_TRUE(game.playText(m)) << m << " in " << out;
    engine.send("quit\n");
    int status = -1;
    engine.finish(&status);
    EXPECT_EQ(status, 0);
}

// The most threads a user may ask for keep a short fixed time a move, and
// the ping behind the search comes right after the move. Broken, "cores
// 9999" (held at 256) took seconds a move, and the ping waited as long.
TEST(XboardSearch, TheMostThreadsKeepAShortFixedTime) {
    Session engine({});
    engine.send("xboard\nprotover 2\nnew\ncores 1024\nst 0.1\nforce\nping 1\n");
    ASSERT_NE(engine.readUntil("pong 1\n").find("pong 1\n"), std::string::npos);
    const auto sent = std::chrono::steady_clock::now();
    engine.send("go\nping 2\n");
    const std::string out = engine.readUntil("pong 2\n");
    // A correctness bound, loose enough for a sanitizer build on a loaded
    // machine.
    EXPECT_LT(msSince(sent), 3000);
    EXPECT_EQ(engineMoves(out).size(), 1u) << out;
    EXPECT_LT(out.find("\nmove "), out.find("pong 2")) << out;
    engine.send("quit\n");
    int status = -1;
    engine.finish(&status);
    EXPECT_EQ(status, 0);
}

}  // namespace
