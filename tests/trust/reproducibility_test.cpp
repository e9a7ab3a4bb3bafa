// With a fixed seed the engine must search the same tree every time. The
// bench test repeats single searches; these tests put a whole game between
// the two searches, and run the program itself twice with "new" in the
// middle. A difference means some table outlives the set-up (history
// counters, the transposition table, the game phase, the search's own
// statics) or something reads uninitialised or clock-dependent data.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/game.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "position/geometry.h"
#include "position/position.h"
#include "search/search.h"
#include "support/reference_rules.h"

namespace {

constexpr int64_t SEED = 77031;

struct Outcome {
    int32_t nodes;
    std::string move;
};

std::string moveName(const Move& m) {
    char buf[8];
    formatMove(m, buf);
    return buf;
}

// The program's set-up at start and on "new".
void newGameWithSeed() {
    fixedRandomSeed = SEED;
    setUpTables();
    gamePosition().state.ply = 0;
    currentGame.over = 0;
    thinking.resignCount = 0;
}

// The game's search of `side` to `depth`, as the console runs it.
SearchResult searchGame(int32_t side, int32_t depth) {
    SearchRequest request{&gamePosition(), side, consoleLimits(NO_TIME_LIMIT, depth)};
    return engine().go(request);
}

Outcome searchFrom(const char* fen, int32_t depth) {
    int32_t side = WHITE;
    if (fen) {
        char error[256];
        EXPECT_TRUE(setupFromFen(gamePosition(), fen, &side, error, sizeof error)) << error;
    }
    const SearchResult result = searchGame(side, depth);
    return {result.nodeCount, moveName(result.move)};
}

// Plays `plies` engine moves for both sides at a small depth, so that the
// history counters, the transposition table and the game phase are all
// well used before the next "new".
void playEngineGame(int plies) {
    int32_t side = WHITE;
    Position& pos = gamePosition();
    for (int i = 0; i < plies; ++i) {
        const SearchResult result = searchGame(side, 3);
        const Move chosen = result.move;
        if (chosen.from == chosen.to) break;
        pos.record[pos.state.ply] = chosen;
        pos.plyHistory[pos.state.ply] = pos.state;
        makeMove(pos, side, chosen);
        side = otherSide[side];
    }
}

const struct {
    const char* fen;  // nullptr: the initial position
    int32_t depth;
} roots[] = {
    {nullptr, 5},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 6},
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 5},  // mate in one on the back rank
};

}  // namespace

TEST(Reproducibility, NewGameForgetsThePreviousGame) {
    for (const auto& root : roots) {
        SCOPED_TRACE(root.fen ? root.fen : "initial position");
        ASSERT_TRUE(!root.fen || reference::RefBoard().setFen(root.fen));
        newGameWithSeed();
        Outcome fresh = searchFrom(root.fen, root.depth);
        newGameWithSeed();
        playEngineGame(30);
        newGameWithSeed();
        Outcome afterGame = searchFrom(root.fen, root.depth);
        EXPECT_EQ(fresh.nodes, afterGame.nodes);
        EXPECT_EQ(fresh.move, afterGame.move);
    }
}

namespace {

// Runs the whole program on `script` with standard output caught, and
// returns the "Nodes = ..." and "move ..." lines it printed, in order.
std::vector<std::string> programLines(const std::string& script) {
    fixedRandomSeed = SEED;
    std::vector<char> input(script.begin(), script.end());
    FILE* in = fmemopen(input.data(), input.size(), "r");
    EXPECT_NE(in, nullptr);
    FILE* out = tmpfile();
    EXPECT_NE(out, nullptr);
    fflush(stdout);
    int savedStdout = dup(STDOUT_FILENO);
    dup2(fileno(out), STDOUT_FILENO);
    commandInput = in;
    char arg0[] = "larkspur";
    char* argv[] = {arg0, nullptr};
    runProgram(1, argv);
    fflush(stdout);
    dup2(savedStdout, STDOUT_FILENO);
    close(savedStdout);
    commandInput = nullptr;
    fclose(in);

    std::vector<std::string> lines;
    rewind(out);
    char line[4096];
    while (fgets(line, sizeof line, out)) {
        if (std::strncmp(line, "Nodes = ", 8) == 0 || std::strncmp(line, "move ", 5) == 0) lines.push_back(line);
    }
    fclose(out);
    return lines;
}

}  // namespace

// The program's own "new": the same reply to 1.e4 after a game as at the
// start, and the same again in a second run.
TEST(Reproducibility, ProgramRepeatsItselfAfterNew) {
    const std::string game = "sd 4\ne2e4\nd2d4\ng1f3\nb1c3\nf1c4\n";
    const std::string script = game + "new\n" + game + "quit\n";
    std::vector<std::string> first = programLines(script);
    std::vector<std::string> second = programLines(script);
    ASSERT_GE(first.size(), 4u) << "the engine made no moves";
    EXPECT_EQ(first, second) << "two runs with the same seed differ";
    // Each engine move prints a move line and a node line; the first game's
    // lines must come again after "new".
    ASSERT_EQ(first.size() % 2, 0u);
    size_t half = first.size() / 2;
    std::vector<std::string> beforeNew(first.begin(), first.begin() + half);
    std::vector<std::string> afterNew(first.begin() + half, first.end());
    EXPECT_EQ(beforeNew, afterNew);
}
