// The engine as an object: two engines in one process search as each would
// alone, and a new game, asked of the engine or by a protocol's "new",
// empties the table and every worker's history at any thread count.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/driver_support.h"
#include "driver/game.h"
#include "search/engine.h"

namespace {

const char* const middlegame = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
const char* const endgame = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1";

struct Outcome {
    Move move;
    int32_t score;
    int32_t nodes;
    int32_t hits;
    bool operator==(const Outcome&) const = default;
};

// One engine's game: a position of its own, searched and then played on,
// so that its table, history and evaluation tables carry over from one
// search to the next.
struct Game {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::unique_ptr<Position> root = std::make_unique<Position>();
    Side side = WHITE;

    explicit Game(const char* fen) {
        fixedRandomSeed = 5150;
        engine->newGame();
        root->placement = &engine->evalTables().placement;
        root->history = engine->mainHistory();
        char error[160];
        EXPECT_TRUE(setupFromFen(*root, fen, &side, error, sizeof error)) << error;
    }

    // Searches to `depth` and plays the move found.
    Outcome searchAndPlay(int32_t depth) {
        const SearchRequest request{root.get(), side, consoleLimits(NO_TIME_LIMIT, depth)};
        const SearchResult r = engine->go(request);
        root->plyHistory[root->state.ply] = root->state;
        makeMove(*root, side, r.move);
        side = otherSide[side];
        return {r.move, r.score, r.nodeCount, r.hitCount};
    }
};

TEST(TwoEngines, SearchingByTurnsGivesWhatEachGivesAlone) {
    constexpr int32_t SEARCHES = 4;
    const auto alone = [](const char* fen, int32_t depth) {
        Game game(fen);
        std::vector<Outcome> outcomes;
        for (int32_t i = 0; i < SEARCHES; ++i) outcomes.push_back(game.searchAndPlay(depth));
        return outcomes;
    };
    const std::vector<Outcome> aloneA = alone(middlegame, 4);
    const std::vector<Outcome> aloneB = alone(endgame, 6);

    Game a(middlegame);
    Game b(endgame);
    for (int32_t i = 0; i < SEARCHES; ++i) {
        SCOPED_TRACE(i);
        const Outcome fromA = a.searchAndPlay(4);
        const Outcome fromB = b.searchAndPlay(6);
        EXPECT_EQ(fromA, aloneA[i]);
        EXPECT_EQ(fromB, aloneB[i]);
        EXPECT_GT(fromA.nodes, 0);
        EXPECT_GT(fromB.hits, 0);
    }
}

// Cells of the table that hold an entry.
int64_t filledSlots(TransTable& table) {
    int64_t filled = 0;
    for (int64_t i = 0; i < table.entries(); ++i) filled += decodeTransSlot(table.slot(i)).bound != 99;
    return filled;
}

int64_t historySum(const Worker& w) {
    int64_t sum = 0;
    for (int32_t cell : w.history) sum += cell;
    return sum;
}

TEST(NewGame, TheEngineClearsEveryWorkerAndTheTable) {
    for (int32_t threads : {1, 4}) {
        SCOPED_TRACE(threads);
        Game game(middlegame);
        ASSERT_TRUE(game.engine->setThreads(threads));
        game.searchAndPlay(5);
        for (int32_t t = 0; t < threads; ++t) EXPECT_GT(historySum(game.engine->worker(t)), 0) << "worker " << t;
        EXPECT_GT(filledSlots(game.engine->table()), 0);
        game.engine->newGame();
        for (int32_t t = 0; t < threads; ++t) EXPECT_EQ(historySum(game.engine->worker(t)), 0) << "worker " << t;
        EXPECT_EQ(filledSlots(game.engine->table()), 0);
    }
}

// What a search on `threads` threads leaves in the program's engine, with
// and without the protocol's new game after it.
void expectProtocolNewGameClears(const std::string& setThreads, const std::string& search, const std::string& newGame,
                                 int32_t threads) {
    for (const bool clear : {false, true}) {
        SCOPED_TRACE(clear ? newGame : "no new game");
        // The input ends after the script: a "quit" read during the search
        // would abandon it and end the run before the new game. The written
        // search's history and table are looked at: -c plays it.
        drivertest::runInProcess({"-c"}, setThreads + search + (clear ? newGame : ""));
        ASSERT_EQ(engine().threads(), threads);
        int64_t helpers = 0;
        for (int32_t t = 0; t < threads; ++t) {
            const int64_t sum = historySum(engine().worker(t));
            if (clear) {
                EXPECT_EQ(sum, 0) << "worker " << t;
            }
            if (t > 0) helpers += sum;
        }
        if (!clear) {
            EXPECT_GT(historySum(engine().worker(0)), 0);
            if (threads > 1) {
                EXPECT_GT(helpers, 0);
            }
        }
        if (clear) EXPECT_EQ(filledSlots(engine().table()), 0);
        else EXPECT_GT(filledSlots(engine().table()), 0);
    }
    // The full search's ordering memory and table, in the same way.
    for (const bool clear : {false, true}) {
        SCOPED_TRACE(clear ? newGame + " (full search)" : "no new game (full search)");
        drivertest::runInProcess({"-f"}, setThreads + search + (clear ? newGame : ""));
        int64_t memory = 0;
        for (int32_t t = 0; t < threads; ++t) memory += engine().worker(t).full.memorySum();
        if (clear) {
            EXPECT_EQ(memory, 0);
            EXPECT_EQ(engine().fullTable().filledEntries(), 0);
        } else {
            EXPECT_GT(memory, 0);
            EXPECT_GT(engine().fullTable().filledEntries(), 0);
        }
    }
    // The next run starts with one thread again.
    drivertest::runInProcess({}, "quit\n");
}

TEST(NewGame, UciNewGameClearsEveryWorkerAndTheTable) {
    for (int32_t threads : {1, 4}) {
        SCOPED_TRACE(threads);
        expectProtocolNewGameClears("uci\nsetoption name Threads value " + std::to_string(threads) + "\n",
                                    "position startpos moves e2e4\ngo depth 5\n", "ucinewgame\n", threads);
    }
}

TEST(NewGame, XboardNewClearsEveryWorkerAndTheTable) {
    for (int32_t threads : {1, 4}) {
        SCOPED_TRACE(threads);
        expectProtocolNewGameClears("xboard\nprotover 2\ncores " + std::to_string(threads) + "\n",
                                    "sd 5\ne2e4\n", "new\n", threads);
    }
}

}  // namespace
