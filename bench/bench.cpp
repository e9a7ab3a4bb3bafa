// larkspur-bench [full] [depth [threads]]: searches the bench positions to a
// fixed depth and prints each one's nodes and time, then the total, which is
// the search's signature at one thread, and the speed. On several threads
// the nodes are summed over them and change from run to run. The written
// search is benched unless the first argument is "full".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bench.h"
#include "movegen/movegen.h"

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    const bool full = argc > 1 && std::strcmp(argv[1], "full") == 0;
    if (full) {
        --argc;
        ++argv;
    }
    int32_t depth = full ? FULL_BENCH_DEPTH : BENCH_DEFAULT_DEPTH;
    int32_t threads = 1;
    // Reads argument i into *out when it is a whole number in [low, high].
    const auto readArgument = [&](int i, long low, long high, int32_t* out) {
        char* end = nullptr;
        const long value = std::strtol(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || value < low || value > high) return false;
        *out = static_cast<int32_t>(value);
        return true;
    };
    if (argc > 3 || (argc > 1 && !readArgument(1, 1, MAX_SEARCH_DEPTH, &depth)) ||
        (argc > 2 && !readArgument(2, 1, MAX_SEARCH_THREADS, &threads))) {
        printf("usage: %s [full] [depth 1..%d [threads 1..%d]]\n", argv[0], MAX_SEARCH_DEPTH, MAX_SEARCH_THREADS);
        return 2;
    }
    const std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    const std::unique_ptr<Position> root = std::make_unique<Position>();
    engine->setSearch(full ? SearchKind::FULL : SearchKind::CLASSIC);
    if (!engine->setThreads(threads)) {
        printf("%s: cannot start %d threads\n", argv[0], threads);
        return 1;
    }
    int64_t total = 0;
    double totalSeconds = 0;
    for (int32_t i = 0; i < benchPositionCount; ++i) {
        const BenchResult r = runBenchPosition(*engine, *root, i, depth);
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
