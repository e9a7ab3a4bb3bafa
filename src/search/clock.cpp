#include "search/clock.h"

#include <algorithm>
#include <chrono>

int64_t lagMarginMs = LAG_MARGIN_MS;

namespace {

// Past the target the root still finishes its move, a fail-low re-search may
// run on, and a deeper subtree may take longer than the ones before: the
// tree is let run to a few times the target before it is cut.
constexpr int64_t HARD_LIMIT_FACTOR = 4;

int64_t inRange(int64_t v) { return std::clamp<int64_t>(v, 0, MAX_CLOCK_MS); }

// What a clock of `ms` may really be spent: the lag margin, or a tenth of a
// clock too short for it, is never touched.
int64_t usableTime(int64_t ms) { return ms - std::min(lagMarginMs, ms / 10); }

// The time left spread over the moves to the next control, or over
// `movesLeft` when none is near, and 3/4 of the increment; some time on
// any clock that has some.
int64_t clockTarget(int64_t usable, int64_t increment, int32_t movesToGo, int32_t movesLeft) {
    const int32_t moves = movesToGo > 0 ? std::min(movesToGo, movesLeft) : movesLeft;
    const int64_t target = usable / moves + increment / 4 * 3;
    return target == 0 && usable > 0 ? 1 : target;
}

}  // namespace

int64_t clockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

MoveBudget planMoveBudget(const ClockInput& clock) {
    if (clock.moveTimeMs >= 0) {
        const int64_t t = usableTime(inRange(clock.moveTimeMs));
        return {t, t};
    }
    if (clock.timeLeftMs < 0) return {-1, -1};
    const int64_t usable = usableTime(inRange(clock.timeLeftMs));
    const int64_t increment = inRange(clock.incrementMs);
    const int64_t target = clockTarget(usable, increment, clock.movesToGo, DEFAULT_MOVES_LEFT);
    // Never more than half of what is left, whatever the increment: it is
    // added only after the move is made.
    const int64_t hard = std::min(target * HARD_LIMIT_FACTOR, usable / 2);
    const int64_t fullTarget = clockTarget(usable, increment, clock.movesToGo, FULL_MOVES_LEFT);
    return {std::min(target, hard), hard, std::min(fullTarget, hard)};
}

SearchLimits consoleLimits(int32_t secondsPerMove, int32_t depth) {
    SearchLimits limits{false, clockMs(), -1, -1, 0};
    limits.secondsPerMove = secondsPerMove;
    limits.depth = depth;
    return limits;
}

SearchLimits clockLimits(const MoveBudget& budget) {
    SearchLimits limits{true, clockMs(), budget.targetMs, budget.hardMs, 0};
    limits.fullTargetMs = budget.fullTargetMs;
    return limits;
}

bool deeperIterationFits(const SearchLimits& limits, int64_t elapsedMs) {
    if (!limits.milliseconds || limits.targetMs < 0 || limits.hardMs == limits.targetMs) return true;
    return elapsedMs * 2 < limits.targetMs;
}
