#include "search/levels.h"

#include <cmath>

#include "search/search.h"

uint64_t LevelDraws::next() {
    // xorshift64*: small, fast, and good enough for choosing among a few lines.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1DULL;
}

namespace {

// The calibration of the levels: the strength measured for a place in the
// range of searches (0 the smallest, 1 the largest), in matches at 10+0.1
// against opponents of known strength (doc/levels/ has the matches), one
// table for each search. A level plays the place that its search's table
// gives its number, by straight lines between the measured points; each
// table starts at LEVEL_MIN_ELO and ends at its search's top, both rising.
struct LevelPoint {
    int32_t elo;
    double place;
};
constexpr LevelPoint CLASSIC_TABLE[] = {
    {LEVEL_MIN_ELO, 0.29}, {1050, 0.485}, {1250, 0.6}, {1400, 0.74}, {1550, 0.88}, {CLASSIC_LEVEL_MAX_ELO, 1.0},
};
constexpr LevelPoint FULL_TABLE[] = {
    {LEVEL_MIN_ELO, 0.10}, {1100, 0.33}, {1400, 0.46}, {1700, 0.665}, {1850, 0.75}, {LEVEL_MAX_ELO, 1.0},
};

struct LevelTable {
    const LevelPoint* points;
    int32_t count;
};
template <size_t N>
constexpr LevelTable tableOf(const LevelPoint (&points)[N]) {
    return {points, static_cast<int32_t>(N)};
}
constexpr LevelTable CLASSIC_LEVELS = tableOf(CLASSIC_TABLE);
constexpr LevelTable FULL_LEVELS = tableOf(FULL_TABLE);
static_assert(CLASSIC_TABLE[0].elo == LEVEL_MIN_ELO && CLASSIC_TABLE[CLASSIC_LEVELS.count - 1].elo == CLASSIC_LEVEL_MAX_ELO);
static_assert(FULL_TABLE[0].elo == LEVEL_MIN_ELO && FULL_TABLE[FULL_LEVELS.count - 1].elo == LEVEL_MAX_ELO);
static_assert(CLASSIC_TABLE[CLASSIC_LEVELS.count - 1].place == 1.0 && FULL_TABLE[FULL_LEVELS.count - 1].place == 1.0);

// Where a level lies in the range of searches.
double rangePlace(int32_t elo, const LevelTable& table) {
    const LevelPoint* points = table.points;
    if (elo <= points[0].elo) return points[0].place;
    for (int32_t i = 1; i < table.count; ++i) {
        const LevelPoint& low = points[i - 1];
        const LevelPoint& high = points[i];
        if (elo <= high.elo)
            return low.place + (high.place - low.place) * (elo - low.elo) / (high.elo - low.elo);
    }
    return 1.0;
}

// Lines from which the lower levels draw their move.
constexpr int32_t LEVEL_LINES = 4;
// Nodes at place 0, and the factor up to place 1.
constexpr double LOWEST_NODES = 60.0;
constexpr double NODE_RANGE = 20000.0;
// The spread at place 0, in score units (106 a pawn); it falls to none at 1.
constexpr double LOWEST_SPREAD = 160.0;

}  // namespace

LevelPlan planForLevel(int32_t elo, SearchKind kind) {
    if (elo >= levelMaxElo(kind)) return {0, 1, 0};
    const double t = rangePlace(elo, kind == SearchKind::FULL ? FULL_LEVELS : CLASSIC_LEVELS);
    const double nodes = LOWEST_NODES * std::pow(NODE_RANGE, t);
    const double spread = LOWEST_SPREAD * (1.0 - t) * (1.0 - t);
    return {static_cast<uint64_t>(nodes), LEVEL_LINES, static_cast<int32_t>(spread) + 1};
}

int32_t pickLevelLine(const LevelLine* lines, int32_t count, int32_t elo, SearchKind kind, LevelDraws& draws) {
    if (count <= 1) return 0;
    // A mate the search has seen is played, except at the very lowest level.
    // The written search scores every mate alike, the full one by its distance.
    const int32_t mate = kind == SearchKind::FULL ? FULL_MATE_BOUND : MATE_SCORE;
    if (lines[0].score >= mate && elo > LEVEL_MIN_ELO) return 0;
    const LevelPlan plan = planForLevel(elo, kind);
    if (plan.lines <= 1 || plan.spread <= 0) return 0;
    if (count > plan.lines) count = plan.lines;
    // Weights halve with every `spread` units lost against the best line;
    // a line that loses a mate or more than ten pawns is never drawn.
    double weights[LEVEL_LINES];
    double total = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t loss = lines[0].score - lines[i].score;
        weights[i] = loss > 1060 ? 0.0 : std::exp2(-static_cast<double>(loss) / plan.spread);
        total += weights[i];
    }
    double r = static_cast<double>(draws.next() >> 11) * 0x1.0p-53 * total;
    for (int32_t i = 0; i < count; ++i) {
        if (r < weights[i]) return i;
        r -= weights[i];
    }
    return 0;
}

void LevelDraws::seed(uint64_t seed) {
    // One splitmix64 step spreads a small seed over all the bits.
    uint64_t z = seed + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    state = z != 0 ? z : 0x9E3779B97F4A7C15ULL;
}
