// The end of the program as front ends and match runners meet it: "quit"
// with any number of lines behind it, and the end of the input, end the
// process at once in every mode, at rest and during a search; a stop that
// came before "quit" still gets its move out. And every line reaches the
// pipe whole, so that a client reading chunk by chunk never sees half a line.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "driver/driver_support.h"

namespace {

using drivertest::runBinary;
using drivertest::Session;
using drivertest::splitLines;
using Clock = std::chrono::steady_clock;

// "At once" as a sanitizer build on a loaded machine can show it: the end
// waits half a second for a search with a limit of its own, and a program
// that waited for a deep search would take minutes.
constexpr std::chrono::seconds GENEROUS{3};

std::string lines(const std::string& line, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += line + "\n";
    return text;
}

int countLinesStarting(const std::string& out, const std::string& start) {
    int n = 0;
    for (const std::string& line : splitLines(out))
        if (line.rfind(start, 0) == 0) ++n;
    return n;
}

const std::string xboardDeepSearch = "xboard\nprotover 2\nnew\npost\nsd 30\ngo\n";

TEST(ProgramEnd, QuitWithManyLinesBehindItEndsAtOnce) {
    struct Case {
        const char* name;
        std::string input;
    };
    const Case cases[] = {
        {"UCI, go infinite", "uci\nposition startpos\ngo infinite\nquit\n" + lines("isready", 300)},
        {"UCI, go infinite, lines that wait", "uci\ngo infinite\nquit\n" + lines("position startpos", 300)},
        {"UCI at rest", "uci\nquit\n" + lines("isready", 300)},
        {"xboard, sd 30", xboardDeepSearch + "quit\n" + lines("ping 1", 300)},
        {"xboard at rest", "xboard\nprotover 2\nquit\n" + lines("ping 1", 300)},
        {"console at rest", "quit\n" + lines("list", 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session engine({});
        engine.send(c.input);
        const Clock::time_point sent = Clock::now();
        int status = -1;
        EXPECT_TRUE(engine.endsWithin(3000, &status));
        EXPECT_LT(Clock::now() - sent, GENEROUS);
        EXPECT_EQ(status, 0);
    }
}

TEST(ProgramEnd, TheEndOfInputEndsTheProgramAtOnce) {
    const std::string cases[] = {
        "uci\nposition startpos\ngo infinite\n",
        "uci\n",
        xboardDeepSearch,
        "xboard\nprotover 2\n",
        "",
    };
    for (const std::string& input : cases) {
        SCOPED_TRACE(input);
        const Clock::time_point start = Clock::now();
        int status = -1;
        runBinary({}, input, &status);
        EXPECT_LT(Clock::now() - start, GENEROUS);
        EXPECT_EQ(status, 0);
    }
}

TEST(ProgramEnd, AStopBeforeQuitGetsItsMoveOut) {
    struct Case {
        const char* start;
        const char* wait;
        const char* stop;
        const char* moveLine;
    };
    const Case cases[] = {
        {"uci\nposition startpos\ngo infinite\n", "info depth 3 ", "stop\nquit\n", "bestmove "},
        {"xboard\nprotover 2\nnew\npost\nsd 30\ngo\n", "\n3 ", "?\nquit\n", "move "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stop);
        Session engine({});
        engine.send(c.start);
        engine.readUntil(c.wait);
        engine.send(c.stop);
        int status = -1;
        std::string rest;
        EXPECT_TRUE(engine.endsWithin(3000, &status, &rest));
        EXPECT_EQ(countLinesStarting(rest, c.moveLine), 1) << rest;
        EXPECT_EQ(status, 0);
    }
}

TEST(ProgramOutput, EveryLineReachesThePipeWhole) {
    struct Case {
        const char* input;
        const char* until;
    };
    const Case cases[] = {
        {"uci\nposition startpos\ngo depth 7\n", "bestmove"},
        {"xboard\nprotover 2\nnew\npost\nsd 6\ngo\n", "\nmove "},
        // The console's replies to a result.
        {"result 1-0 {White mates}\nresult 0-1\nresult *\nping 5\n", "pong 5\n"},
        // Three hopeless searches: the resignation's constant lines.
        {"xboard\nprotover 2\nnew\npost\nforce\nsetboard 4k3/8/8/8/8/8/qq6/7K w - - 0 1\nsd 2\ngo\nforce\nundo\n"
         "go\nforce\nundo\ngo\n",
         "\nresign\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Session engine({});
        engine.send(c.input);
        const std::vector<std::string> chunks = engine.readChunksUntil(c.until);
        for (const std::string& chunk : chunks) {
            ASSERT_FALSE(chunk.empty());
            // The banner and prompt come before a protocol is known; every
            // later read ends where a line ends.
            EXPECT_EQ(chunk.back(), '\n') << "a read ended inside a line: [" << chunk << "]";
        }
        const std::string all = [&] {
            std::string s;
            for (const std::string& chunk : chunks) s += chunk;
            return s;
        }();
        // Many iterations, so that many lines were written while the test read.
        EXPECT_GE(static_cast<int>(splitLines(all).size()), 6) << all;
        engine.send("quit\n");
        int status = -1;
        engine.finish(&status);
    }
}

}  // namespace
