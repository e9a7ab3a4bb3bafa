// The choice of a playing level among the root lines: low levels spread
// their choice over several good lines, the top level plays the best, a
// forced mate is kept above the lowest level, and a fixed seed repeats.
#include <gtest/gtest.h>

#include <set>

#include "search/levels.h"
#include "search/search.h"

namespace {

LevelLine line(int32_t score) {
    LevelLine l{};
    l.score = score;
    return l;
}

constexpr SearchKind CLASSIC = SearchKind::CLASSIC;
constexpr SearchKind FULL = SearchKind::FULL;

// How often each of four lines is drawn in 2000 draws at a fixed seed.
std::multiset<int32_t> draws(const LevelLine* lines, int32_t elo, SearchKind kind = CLASSIC) {
    LevelDraws levels;
    levels.seed(12345);
    std::multiset<int32_t> picked;
    for (int i = 0; i < 2000; ++i) picked.insert(pickLevelLine(lines, 4, elo, kind, levels));
    return picked;
}

TEST(Levels, PlansGrowWithTheLevelAndTheTopIsFullStrength) {
    for (const SearchKind kind : {CLASSIC, FULL}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const int32_t top = levelMaxElo(kind);
        LevelPlan previous = planForLevel(LEVEL_MIN_ELO, kind);
        EXPECT_GT(previous.nodeLimit, 0u);
        EXPECT_GT(previous.lines, 1);
        for (int32_t elo = LEVEL_MIN_ELO + 1; elo < top; ++elo) {
            const LevelPlan plan = planForLevel(elo, kind);
            EXPECT_GE(plan.nodeLimit, previous.nodeLimit) << elo;
            // No jumps where the calibration's straight pieces meet.
            EXPECT_LE(plan.nodeLimit, previous.nodeLimit + previous.nodeLimit / 20 + 1) << elo;
            EXPECT_LE(plan.spread, previous.spread) << elo;
            EXPECT_GT(plan.spread, 0) << elo;
            EXPECT_EQ(plan.lines, previous.lines) << elo;
            previous = plan;
        }
        EXPECT_GT(planForLevel(LEVEL_MIN_ELO + 100, kind).nodeLimit, planForLevel(LEVEL_MIN_ELO, kind).nodeLimit);
        EXPECT_LT(planForLevel(LEVEL_MIN_ELO + 100, kind).spread, planForLevel(LEVEL_MIN_ELO, kind).spread);
        for (const int32_t elo : {top, LEVEL_MAX_ELO}) {
            const LevelPlan full = planForLevel(elo, kind);
            EXPECT_EQ(full.nodeLimit, 0u) << elo;
            EXPECT_EQ(full.lines, 1) << elo;
        }
    }
    // The written search's top lies inside the full search's range.
    EXPECT_LT(CLASSIC_LEVEL_MAX_ELO, LEVEL_MAX_ELO);
    EXPECT_GT(planForLevel(CLASSIC_LEVEL_MAX_ELO, FULL).nodeLimit, 0u);
}

// The calibrated range: the lowest level searches about a thousand nodes
// and draws freely, the middle of the range is a search of some ten
// thousand nodes, and just below full strength the limit is near the
// largest search, a little over a million nodes, with almost no spread.
// Below the range is the lowest level.
TEST(Levels, TheCalibrationSpansABeginnersSearchToNearlyFullStrength) {
    struct Case {
        int32_t elo;
        uint64_t fewestNodes, mostNodes;
        int32_t leastSpread, mostSpread;
    };
    const Case cases[] = {
        {LEVEL_MIN_ELO, 800, 1300, 70, 90},
        {1200, 12000, 25000, 25, 35},
        {1450, 50000, 200000, 2, 20},
        {CLASSIC_LEVEL_MAX_ELO - 1, 1000000, 1200000, 1, 1},
    };
    for (const Case& c : cases) {
        const LevelPlan plan = planForLevel(c.elo, CLASSIC);
        EXPECT_GE(plan.nodeLimit, c.fewestNodes) << c.elo;
        EXPECT_LE(plan.nodeLimit, c.mostNodes) << c.elo;
        EXPECT_GE(plan.spread, c.leastSpread) << c.elo;
        EXPECT_LE(plan.spread, c.mostSpread) << c.elo;
    }
    const LevelPlan below = planForLevel(LEVEL_MIN_ELO - 300, CLASSIC);
    const LevelPlan lowest = planForLevel(LEVEL_MIN_ELO, CLASSIC);
    EXPECT_EQ(below.nodeLimit, lowest.nodeLimit);
    EXPECT_EQ(below.spread, lowest.spread);
}

TEST(Levels, LowLevelsDrawAmongGoodLinesAndTheTopPlaysTheBest) {
    const LevelLine close[4] = {line(40), line(0), line(-60), line(-150)};
    const std::multiset<int32_t> low = draws(close, LEVEL_MIN_ELO);
    EXPECT_EQ(std::set<int32_t>(low.begin(), low.end()).size(), 4u);
    // The best line is drawn most often, the worst least.
    EXPECT_GT(low.count(0), low.count(1));
    EXPECT_GT(low.count(2), low.count(3));
    const std::multiset<int32_t> middle = draws(close, (LEVEL_MIN_ELO + CLASSIC_LEVEL_MAX_ELO) / 2);
    EXPECT_GT(middle.count(0), low.count(0));
    EXPECT_EQ(draws(close, CLASSIC_LEVEL_MAX_ELO).count(0), 2000u);
    EXPECT_EQ(draws(close, LEVEL_MAX_ELO, FULL).count(0), 2000u);
}

TEST(Levels, AMateIsKeptAndAHeavyLossIsNeverDrawn) {
    const LevelLine mate[4] = {line(MATE_SCORE), line(MATE_SCORE - 1), line(0), line(-5)};
    EXPECT_EQ(draws(mate, LEVEL_MIN_ELO + 1).count(0), 2000u);
    // The full search's mate in five, scored by its distance.
    const LevelLine mateInFive[4] = {line(MATE_SCORE - 9), line(MATE_SCORE - 19), line(0), line(-5)};
    EXPECT_EQ(draws(mateInFive, LEVEL_MIN_ELO + 1, FULL).count(0), 2000u);
    EXPECT_LT(draws(mateInFive, LEVEL_MIN_ELO + 1, CLASSIC).count(0), 2000u);
    const LevelLine blunder[4] = {line(500), line(480), line(-600), line(-700)};
    const std::multiset<int32_t> low = draws(blunder, LEVEL_MIN_ELO);
    EXPECT_EQ(low.count(2) + low.count(3), 0u);
    EXPECT_GT(low.count(1), 0u);
}

// The ten-pawn cut, over enough draws to see lines of tiny weight: a line
// exactly ten pawns (1060) behind the best is still drawn now and then, one
// further behind never, however close it is to the line above it.
TEST(Levels, TheLossIsMeasuredFromTheBestLineUpToTenPawns) {
    const LevelLine lines[4] = {line(1000), line(-60), line(-61), line(-62)};
    LevelDraws levels;
    levels.seed(777);
    int32_t picked[4] = {0, 0, 0, 0};
    for (int i = 0; i < 200000; ++i) ++picked[pickLevelLine(lines, 4, LEVEL_MIN_ELO, CLASSIC, levels)];
    EXPECT_GT(picked[1], 0);
    EXPECT_EQ(picked[2] + picked[3], 0);
}

TEST(Levels, TheSameSeedDrawsTheSameMoves) {
    const LevelLine close[4] = {line(40), line(30), line(10), line(-20)};
    LevelDraws levels;
    levels.seed(1);
    int32_t first[20];
    for (int32_t& i : first) i = pickLevelLine(close, 4, 1000, CLASSIC, levels);
    levels.seed(1);
    for (int32_t i : first) EXPECT_EQ(pickLevelLine(close, 4, 1000, CLASSIC, levels), i);
}

}  // namespace
