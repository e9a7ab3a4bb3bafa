// The bench signature: the same build searches the bench positions to the
// same node counts on every run, whatever was searched before.
#include <gtest/gtest.h>

#include <memory>

#include "../../bench/bench.h"
#include "driver/game.h"

namespace {

// Any change to the search, the evaluation, the move order or the random
// sequence changes this number: update it together with the README.
constexpr int64_t SIGNATURE_AT_DEPTH_3 = 28546;
// The full search's own, at a depth where every pruning, reduction and
// extension of it takes part (the null move's own tests among them, which
// shallower benches never reach): any change to the full search, its table
// or its evaluation changes this number.
constexpr int64_t FULL_SIGNATURE_AT_DEPTH_10 = 281782;

// The bench's own engine and root, as larkspur-bench makes them.
struct BenchRun {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::unique_ptr<Position> root = std::make_unique<Position>();
    BenchResult operator()(int32_t index, int32_t depth) { return runBenchPosition(*engine, *root, index, depth); }
};

TEST(BenchTest, SignatureAtDepthThree) {
    BenchRun runBenchPosition;
    int64_t total = 0;
    for (int32_t i = 0; i < benchPositionCount; ++i) total += runBenchPosition(i, 3).nodes;
    EXPECT_EQ(SIGNATURE_AT_DEPTH_3, total);
}

TEST(BenchTest, FullSignatureAtDepthTen) {
    BenchRun runBenchPosition;
    runBenchPosition.engine->setSearch(SearchKind::FULL);
    int64_t total = 0;
    for (int32_t i = 0; i < benchPositionCount; ++i) total += runBenchPosition(i, 10).nodes;
    EXPECT_EQ(FULL_SIGNATURE_AT_DEPTH_10, total);
}

TEST(BenchTest, SearchingAPositionAgainGivesTheSameNodesAndMove) {
    BenchRun runBenchPosition;
    for (int32_t i : {0, 4, 7, 10}) {
        const BenchResult first = runBenchPosition(i, 4);
        runBenchPosition((i + 1) % benchPositionCount, 3);
        const BenchResult again = runBenchPosition(i, 4);
        EXPECT_EQ(first.nodes, again.nodes) << benchPositions[i].name;
        EXPECT_EQ(first.move, again.move) << benchPositions[i].name;
        EXPECT_GT(first.nodes, 0) << benchPositions[i].name;
    }
}

TEST(BenchTest, EveryPositionSetsUpAndFindsTheMates) {
    BenchRun runBenchPosition;
    Position& pos = *runBenchPosition.root;
    for (int32_t i = 0; i < benchPositionCount; ++i) {
        int32_t side = 0;
        char error[160];
        EXPECT_TRUE(setupFromFen(pos, benchPositions[i].fen, &side, error, sizeof error)) << benchPositions[i].name;
    }
    for (int32_t i : {6, 7, 8}) EXPECT_EQ(10000, runBenchPosition(i, 4).move.score) << benchPositions[i].name;
    // Leave the program's defaults for the tests that follow.
    play.showStats = 1;
    play.maxDepth = 4;
}

}  // namespace
