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
    const int32_t movesLeft =
        clock.movesToGo > 0 ? std::min(clock.movesToGo, DEFAULT_MOVES_LEFT) : DEFAULT_MOVES_LEFT;
    int64_t target = usable / movesLeft + increment / 4 * 3;
    if (target == 0 && usable > 0) target = 1;
    // Never more than half of what is left, whatever the increment: it is
    // added only after the move is made.
    const int64_t hard = std::min(target * HARD_LIMIT_FACTOR, usable / 2);
    return {std::min(target, hard), hard};
}

SearchLimits consoleLimits(int32_t secondsPerMove, int32_t depth) {
    SearchLimits limits{false, clockMs(), -1, -1, 0};
    limits.secondsPerMove = secondsPerMove;
    limits.depth = depth;
    return limits;
}

SearchLimits clockLimits(const MoveBudget& budget) { return {true, clockMs(), budget.targetMs, budget.hardMs, 0}; }

bool deeperIterationFits(const SearchLimits& limits, int64_t elapsedMs) {
    if (!limits.milliseconds || limits.targetMs < 0 || limits.hardMs == limits.targetMs) return true;
    return elapsedMs * 2 < limits.targetMs;
}
