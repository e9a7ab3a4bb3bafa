// Time: the monotonic millisecond clock, the budget a move may spend, and
// the limits one search runs under, checked at the root and every few
// thousand nodes inside the tree. Every protocol plans its moves here.
#pragma once

#include <cstdint>

// ---- The clock ----

// Milliseconds on a clock that never steps back; only differences mean anything.
int64_t clockMs();

// ---- The budget of one move ----

// What a front end says about the time of the side to move. A value of -1
// means "not given".
struct ClockInput {
    int64_t timeLeftMs = -1;  // the side's own clock
    int64_t incrementMs = 0;  // added to the clock after each move
    int32_t movesToGo = 0;    // moves to the next time control; 0 in sudden death
    int64_t moveTimeMs = -1;  // exactly this long for the move
};

// How long the move should take (soft: the root breaks off between root
// moves past it) and the point at which the tree itself unwinds. -1: no limit.
struct MoveBudget {
    int64_t targetMs;
    int64_t hardMs;
    // The full search's own target on a game clock, at most hardMs; -1:
    // the same as targetMs (a fixed move time, no clock).
    int64_t fullTargetMs = -1;
};

// Kept back from every clock for the front end's own reading and writing:
// the start value of lagMarginMs, and the largest a front end may set.
constexpr int64_t LAG_MARGIN_MS = 50;
constexpr int64_t MAX_LAG_MARGIN_MS = 5000;
// The margin in force (the "Move Overhead" of front ends), 0..MAX_LAG_MARGIN_MS.
extern int64_t lagMarginMs;
// Moves the time left is spread over when no time control is near: 1/39 of
// the clock, as the engine's seconds rule always spent.
constexpr int32_t DEFAULT_MOVES_LEFT = 39;
// The full search's share: its iterations are short and each adds more
// than the written search's, so it spends more of the clock early, 1/26.
constexpr int32_t FULL_MOVES_LEFT = 26;
// Largest time a front end may give, in ms (about 31 years); beyond it a
// number is taken as out of range.
constexpr int64_t MAX_CLOCK_MS = INT64_C(1000000000000);

// The budget for a move under `clock`: no limit when neither a clock nor a
// move time is given.
MoveBudget planMoveBudget(const ClockInput& clock);

// ---- The limits of one search ----

// How a search was asked to stop: not at all, by playing the best move found
// so far (deadline, "move now", a node limit), or by abandoning it because
// the game changed under it and no move may be played.
enum StopRequest : int32_t { STOP_NONE = 0, STOP_AND_PLAY = 1, STOP_AND_DISCARD = 2 };

// The deepest iteration a search may run: in practice, no depth limit.
constexpr int32_t MAX_SEARCH_DEPTH = 31;

// The limits of one search, as a protocol asks for them.
struct SearchLimits {
    bool milliseconds;      // the soft rule and the deadline run on clockMs
    int64_t startMs;        // clockMs() when the search was asked for
    int64_t targetMs;       // soft budget, -1 for none
    int64_t hardMs;         // the tree unwinds past it, -1 for none
    uint64_t nodeLimit;     // stop once this many nodes are counted, 0 for none
    // The console's rule, when `milliseconds` is off: whole seconds of the
    // calendar clock for a move.
    int32_t secondsPerMove = 0;
    // The deepest iteration, 1..MAX_SEARCH_DEPTH.
    int32_t depth = MAX_SEARCH_DEPTH;
    // Exact table scores that would join the principal line are searched
    // instead of taken, so that the lines reach their full length (analysis).
    bool fullLines = false;
    // The full search's target (MoveBudget::fullTargetMs), -1 for targetMs.
    int64_t fullTargetMs = -1;

    // Milliseconds since the search was asked for.
    int64_t elapsedMs() const { return clockMs() - startMs; }
    // With no time at all the first quiet horizon ends the search. On the
    // clock that means a budget of 0 ms, not a budget below one second.
    bool noTimeAtAll() const { return milliseconds ? targetMs == 0 : secondsPerMove <= 0; }
};

// Limits for a search under the console's own rules: the whole-second rule
// on `secondsPerMove` alone, no deadline, no node limit.
SearchLimits consoleLimits(int32_t secondsPerMove, int32_t depth);
// Limits for a search planned in milliseconds from `budget`, starting now.
SearchLimits clockLimits(const MoveBudget& budget);
// Whether a search `elapsedMs` into its budget starts one more depth. On a
// clock with room beyond its target, an iteration started past half the
// target would end far beyond it (each takes several times the one before),
// so none is; a fixed time per move (target = hard limit) runs to its end,
// and the console's seconds rule is its own.
bool deeperIterationFits(const SearchLimits& limits, int64_t elapsedMs);
