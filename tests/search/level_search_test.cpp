// The search at a level: a low level spreads its moves over several root
// moves, a high one plays the best, every level plays legal moves and
// finds a mate in one above the lowest, and the level leaves the full
// strength search alone.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>

#include "../../bench/bench.h"
#include "search/levels.h"
#include "search/search_fixture.h"

namespace {

class LevelSearchTest : public SearchTest {
protected:
    void TearDown() override {
        play.strengthLevel = 0;
        play.multiPv = 1;
        SearchTest::TearDown();
    }
    // The moves chosen at `elo` in `searches` searches of `fen` from a new
    // game each, the draws seeded once.
    // The most nodes one of those searches took.
    uint64_t mostNodes = 0;
    std::multiset<std::string> movesAt(int32_t elo, const char* fen, int32_t searches) {
        mostNodes = 0;
        engine->levelDraws().seed(2024);
        play.strengthLevel = elo;
        std::multiset<std::string> moves;
        for (int32_t i = 0; i < searches; ++i) {
            // As in a new run of the program with a fixed seed: the tables
            // of the last search's root and its draws of the evaluation's
            // small random term play no part; the levels' draws go on.
            const LevelDraws draws = engine->levelDraws();
            engine->newGame();
            engine->levelDraws() = draws;
            seedRandom(12345);
            setUpInitialPosition(pos);
            std::memset(tables.placement, 0, sizeof tables.placement);
            std::memset(tables.squareBonus, 0, sizeof tables.squareBonus);
            const int32_t side = setUpFen(fen);
            prepareEvalTables(side);
            play.maxDepth = 5;
            searchActive = 1;
            rootSearch(side);
            EXPECT_TRUE(isLegalMove(pos, side, thinking.currentMove)) << moveText(thinking.currentMove) << " at " << elo;
            moves.insert(moveText(thinking.currentMove));
            mostNodes = std::max(mostNodes, searchNodesTotal());
        }
        play.strengthLevel = 0;
        return moves;
    }
};

const char* const startPosition = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// The rook takes a queen left alone; every other move leaves it.
const char* const freeQueen = "4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1";
// Ra8 mates; the king has moves, the rook many.
const char* const mateInOne = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";

TEST_F(LevelSearchTest, ALowLevelVariesItsMovesAndAHighOnePlaysTheBest) {
    const std::multiset<std::string> low = movesAt(LEVEL_MIN_ELO, startPosition, 24);
    EXPECT_GE(std::set<std::string>(low.begin(), low.end()).size(), 3u);
    // The level's node limit, passed by a poll's worth at most.
    EXPECT_LT(mostNodes, 2 * planForLevel(LEVEL_MIN_ELO, SearchKind::CLASSIC).nodeLimit);
    const std::multiset<std::string> high = movesAt(CLASSIC_LEVEL_MAX_ELO - 100, freeQueen, 12);
    EXPECT_EQ(high.count("d2d5"), 12u);
    // The full strength search plays one move, the same every time.
    const std::multiset<std::string> full = movesAt(0, startPosition, 4);
    EXPECT_EQ(std::set<std::string>(full.begin(), full.end()).size(), 1u) << testing::PrintToString(full);
    EXPECT_GT(mostNodes, 5000u);
}

TEST_F(LevelSearchTest, EveryLevelPlaysLegallyAndAboveTheLowestMatesInOne) {
    for (int32_t elo : {LEVEL_MIN_ELO, LEVEL_MIN_ELO + 1, 1000, 1300, 1600, CLASSIC_LEVEL_MAX_ELO - 1,
                        CLASSIC_LEVEL_MAX_ELO, 1900, LEVEL_MAX_ELO}) {
        SCOPED_TRACE(elo);
        const std::multiset<std::string> moves = movesAt(elo, mateInOne, 6);
        if (elo > LEVEL_MIN_ELO) {
            EXPECT_EQ(moves.count("a1a8"), 6u);
        }
    }
}

// Several lines at a level are searched for the draw, but only as many as
// MultiPV asks for are reported.
TEST_F(LevelSearchTest, ALevelReportsOnlyTheLinesAskedFor) {
    static int32_t reports;
    static int32_t highestLine;
    reports = highestLine = 0;
    thinking.output = {[](const IterationReport& r) {
                        ++reports;
                        if (r.lineIndex > highestLine) highestLine = r.lineIndex;
                    },
                    [](int32_t, int32_t) {}};
    play.showStats = 1;
    movesAt(1200, startPosition, 1);
    EXPECT_GT(reports, 0);
    EXPECT_EQ(highestLine, 1);
    play.multiPv = 2;
    movesAt(1200, startPosition, 1);
    EXPECT_EQ(highestLine, 2);
}

// The full search plays the levels on its own calibration: a low level
// varies its moves within its node limit, a high one takes the free queen,
// and every level above the lowest plays the mate in one, which the full
// search scores by its distance.
TEST_F(LevelSearchTest, TheFullSearchPlaysTheLevelsOnItsOwnScale) {
    engine->setSearch(SearchKind::FULL);
    const std::multiset<std::string> low = movesAt(LEVEL_MIN_ELO, startPosition, 24);
    EXPECT_GE(std::set<std::string>(low.begin(), low.end()).size(), 3u);
    EXPECT_LT(mostNodes, 2 * planForLevel(LEVEL_MIN_ELO, SearchKind::FULL).nodeLimit) << mostNodes;
    EXPECT_EQ(movesAt(LEVEL_MAX_ELO - 100, freeQueen, 8).count("d2d5"), 8u);
    for (int32_t elo : {LEVEL_MIN_ELO + 1, 1200, 1700, LEVEL_MAX_ELO - 1}) {
        EXPECT_EQ(movesAt(elo, mateInOne, 4).count("a1a8"), 4u) << elo;
    }
    engine->setSearch(SearchKind::CLASSIC);
}

// Full strength, with the other settings at their defaults, is the search
// whose node counts are the bench's signature.
TEST_F(LevelSearchTest, FullStrengthKeepsTheSignature) {
    play.strengthLevel = 0;
    int64_t total = 0;
    for (int32_t i = 0; i < benchPositionCount; ++i) total += runBenchPosition(*engine, *root, i, 3).nodes;
    EXPECT_EQ(total, 28546);
}

}  // namespace
