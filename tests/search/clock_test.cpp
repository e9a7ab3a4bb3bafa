// The budget of one move: what planMoveBudget makes of the clock left, the
// increment, the moves to the next control and a fixed move time, down to
// the millisecond, with the edges where a clock is empty, huge or absurd.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "search/clock.h"

namespace {

ClockInput clockOf(int64_t left, int64_t increment = 0, int32_t togo = 0, int64_t moveTime = -1) {
    ClockInput in;
    in.timeLeftMs = left;
    in.incrementMs = increment;
    in.movesToGo = togo;
    in.moveTimeMs = moveTime;
    return in;
}

TEST(MoveBudget, TargetAndHardLimitOfEachClock) {
    struct Case {
        const char* what;
        ClockInput clock;
        int64_t target, hard;
    };
    // A clock of L ms: usable U = L - min(50, L/10); target U/moves + 3/4 of
    // the increment; hard limit 4 x target, at most U/2; target <= hard.
    const Case cases[] = {
        {"no clock, no move time", clockOf(-1), -1, -1},
        {"an increment without a clock", clockOf(-1, 5000, 40), -1, -1},
        // 39150 / 39: about a second, never the 0 of a whole-second rule.
        {"39.2 s left", clockOf(39200), 1003, 4012},
        {"38 s left", clockOf(38000), 973, 3892},
        {"0.5 s left", clockOf(500), 11, 44},
        {"0.1 s left: a tenth kept back", clockOf(100), 2, 8},
        {"2 ms left", clockOf(2), 1, 1},
        {"1 ms left: half of it is nothing", clockOf(1), 0, 0},
        {"0 ms left", clockOf(0), 0, 0},
        {"0 ms left with an increment", clockOf(0, 5000), 0, 0},
        {"5 min sudden death", clockOf(300000), 7691, 30764},
        {"40 moves to go spread over 39", clockOf(300000, 0, 40), 7691, 30764},
        {"10 moves to go", clockOf(10000, 0, 10), 995, 3980},
        {"2 moves to go: half the clock", clockOf(10000, 0, 2), 4975, 4975},
        {"1 move to go: still half the clock", clockOf(10000, 0, 1), 4975, 4975},
        {"moves to go below zero is sudden death", clockOf(39200, 0, -3), 1003, 4012},
        {"moves to go at its largest", clockOf(39200, 0, INT32_MAX), 1003, 4012},
        {"1 min + 2 s", clockOf(60000, 2000), 3037, 12148},
        {"1 min + 1 s", clockOf(60000, 1000), 2287, 9148},
        {"0:30 + 0.5 s", clockOf(30000, 500), 1142, 4568},
        {"increment larger than the clock", clockOf(1000, 5000), 475, 475},
        {"negative increment counts as none", clockOf(39200, -5000), 1003, 4012},
        {"the largest clock", clockOf(MAX_CLOCK_MS), 25641025639, 102564102556},
        {"past the largest clock", clockOf(INT64_MAX), 25641025639, 102564102556},
        {"largest clock and increment", clockOf(INT64_MAX, INT64_MAX, 1), 499999999975, 499999999975},
        {"huge increment on a small clock", clockOf(60000, INT64_MAX), 29975, 29975},
        // A fixed move time: that long less the margin, target and hard alike.
        {"st 2", clockOf(-1, 0, 0, 2000), 1950, 1950},
        {"0.3 s a move: a tenth kept back", clockOf(-1, 0, 0, 300), 270, 270},
        {"0 ms a move", clockOf(-1, 0, 0, 0), 0, 0},
        {"move time wins over the clock", clockOf(60000, 1000, 5, 1000), 950, 950},
        {"the largest move time", clockOf(-1, 0, 0, MAX_CLOCK_MS), 999999999950, 999999999950},
        {"past the largest move time", clockOf(-1, 0, 0, INT64_MAX), 999999999950, 999999999950},
    };
    for (const Case& c : cases) {
        const MoveBudget b = planMoveBudget(c.clock);
        EXPECT_EQ(b.targetMs, c.target) << c.what;
        EXPECT_EQ(b.hardMs, c.hard) << c.what;
    }
}

// The full search's target: the usable time over 26 moves when no control
// is near, else as the written target, never past the hard limit; none of
// its own for a fixed move time or no clock.
TEST(MoveBudget, TheFullSearchsTargetSpendsMoreEarly) {
    struct Case {
        const char* what;
        ClockInput clock;
        int64_t fullTarget;
    };
    const Case cases[] = {
        {"no clock", clockOf(-1), -1},
        {"st 2", clockOf(-1, 0, 0, 2000), -1},
        {"39.2 s left", clockOf(39200), 1505},
        {"8 s + 0.08 s", clockOf(8000, 80), 365},
        {"1 min + 1 s", clockOf(60000, 1000), 3055},
        {"40 moves to go spread over 26", clockOf(300000, 0, 40), 11536},
        {"26 moves to go", clockOf(300000, 0, 26), 11536},
        {"10 moves to go: as the written target", clockOf(10000, 0, 10), 995},
        {"2 moves to go: the hard limit", clockOf(10000, 0, 2), 4975},
        {"0.5 s left", clockOf(500), 17},
        {"1 ms left", clockOf(1), 0},
        {"increment larger than the clock: the hard limit", clockOf(1000, 5000), 475},
    };
    for (const Case& c : cases) EXPECT_EQ(planMoveBudget(c.clock).fullTargetMs, c.fullTarget) << c.what;
}

// Over a grid of clocks: the target never passes the hard limit, the hard
// limit never reaches the clock left, and any clock of 2 ms or more gives
// the move some time; the full search's target lies between the two.
TEST(MoveBudget, NeverMoreThanTheClockAllows) {
    for (int64_t left : {INT64_C(0), INT64_C(1), INT64_C(2), INT64_C(49), INT64_C(50), INT64_C(51), INT64_C(499),
                         INT64_C(1000), INT64_C(39200), INT64_C(3600000), MAX_CLOCK_MS}) {
        for (int64_t increment : {INT64_C(0), INT64_C(100), INT64_C(30000), MAX_CLOCK_MS}) {
            for (int32_t togo : {0, 1, 2, 38, 39, 40, 1000}) {
                const MoveBudget b = planMoveBudget(clockOf(left, increment, togo));
                SCOPED_TRACE(testing::Message() << left << " ms + " << increment << ", " << togo << " to go");
                EXPECT_GE(b.targetMs, 0);
                EXPECT_LE(b.targetMs, b.hardMs);
                EXPECT_LE(b.hardMs, left / 2);
                EXPECT_GE(b.fullTargetMs, b.targetMs);
                EXPECT_LE(b.fullTargetMs, b.hardMs);
                if (left >= 2) {
                    EXPECT_GE(b.targetMs, 1);
                }
            }
        }
    }
}

// A deeper iteration starts only before half the target is spent, and only
// where the budget has room beyond its target: a fixed time a move, no
// budget at all and the console's seconds rule start every depth.
TEST(IterationRule, ADeeperIterationStartsBeforeHalfTheTarget) {
    struct Case {
        const char* what;
        SearchLimits limits;
        int64_t elapsedMs;
        bool starts;
    };
    const Case cases[] = {
        {"clock, well inside", {true, 0, 1000, 4000, 0}, 100, true},
        {"clock, just before half", {true, 0, 1000, 4000, 0}, 499, true},
        {"clock, at half", {true, 0, 1000, 4000, 0}, 500, false},
        {"clock, past the target", {true, 0, 1000, 4000, 0}, 1200, false},
        {"clock, odd target", {true, 0, 1001, 4004, 0}, 500, true},
        {"zero target", {true, 0, 0, 0, 0}, 0, true},
        {"fixed time a move", {true, 0, 2000, 2000, 0}, 1900, true},
        {"no budget", {true, 0, -1, -1, 0}, 1000000, true},
        {"console seconds", {false, 0, 1000, 4000, 0}, 900, true},
    };
    for (const Case& c : cases) EXPECT_EQ(deeperIterationFits(c.limits, c.elapsedMs), c.starts) << c.what;
}

}  // namespace

namespace {

// The margin kept back is the front end's "Move Overhead": the same rule with
// another number, and a tenth of a short clock still the most it takes.
TEST(MoveBudget, TheMarginIsTheMoveOverhead) {
    struct Case {
        int64_t margin;
        ClockInput clock;
        int64_t target, hard;
    };
    const Case cases[] = {
        {0, clockOf(39200), 1005, 4020},
        {1000, clockOf(39200), 979, 3916},
        {5000, clockOf(10000), 230, 920},
        {0, clockOf(-1, 0, 0, 2000), 2000, 2000},
        {5000, clockOf(-1, 0, 0, 2000), 1800, 1800},
        {LAG_MARGIN_MS, clockOf(39200), 1003, 4012},
    };
    for (const Case& c : cases) {
        lagMarginMs = c.margin;
        const MoveBudget b = planMoveBudget(c.clock);
        EXPECT_EQ(b.targetMs, c.target) << "margin " << c.margin;
        EXPECT_EQ(b.hardMs, c.hard) << "margin " << c.margin;
    }
    lagMarginMs = LAG_MARGIN_MS;
}

}  // namespace
