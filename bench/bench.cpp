// larkspur-bench [depth]: searches the bench positions to a fixed depth and
// prints each one's nodes and time, then the total, which is the search's
// signature, and the speed.
#include <cstdio>
#include <cstdlib>

#include "bench.h"
#include "movegen/movegen.h"

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    int32_t depth = BENCH_DEFAULT_DEPTH;
    if (argc > 1) {
        char* end = nullptr;
        const long value = std::strtol(argv[1], &end, 10);
        if (end == argv[1] || *end != '\0' || value < 1 || value > 31) {
            printf("usage: %s [depth 1..31]\n", argv[0]);
            return 2;
        }
        depth = static_cast<int32_t>(value);
    }
    int64_t total = 0;
    double totalSeconds = 0;
    for (int32_t i = 0; i < benchPositionCount; ++i) {
        const BenchResult r = runBenchPosition(i, depth);
        total += r.nodes;
        totalSeconds += r.seconds;
        char move[8];
        formatMove(r.move, move);
        printf("%2d %-22s %-6s %6d %10lld nodes %8.3f s\n", i + 1, benchPositions[i].name, move, r.move.score,
               static_cast<long long>(r.nodes), r.seconds);
    }
    printf("Time: %.3f s\n", totalSeconds);
    printf("Nodes searched: %lld\n", static_cast<long long>(total));
    printf("Nodes per second: %lld\n", static_cast<long long>(totalSeconds > 0 ? total / totalSeconds : 0));
    return 0;
}
