#include <cstdio>
#include <cstring>
#include <memory>

#include "bench.h"
#include "driver/driver.h"

namespace {

// "larkspur bench [DEPTH]", as testing frameworks call it: the bench of
// larkspur-bench with the search UCI plays by default, the full one, ending
// with the line "N nodes M nps" that they read.
int runBench(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    int32_t depth = FULL_BENCH_DEPTH;
    if (argc > 2) {
        const char* p = argv[2];
        if (!parseNumber(&p, &depth) || *p != '\0' || depth < 1 || depth > MAX_SEARCH_DEPTH) {
            printf("usage: larkspur bench [depth 1..%d]\n", MAX_SEARCH_DEPTH);
            return 2;
        }
    }
    const std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    const std::unique_ptr<Position> root = std::make_unique<Position>();
    engine->setSearch(SearchKind::FULL);
    int64_t nodes = 0;
    double seconds = 0;
    for (int32_t i = 0; i < benchPositionCount; ++i) {
        const BenchResult r = runBenchPosition(*engine, *root, i, depth);
        nodes += r.nodes;
        seconds += r.seconds;
    }
    printf("%lld nodes %lld nps\n", static_cast<long long>(nodes),
           static_cast<long long>(seconds > 0 ? static_cast<double>(nodes) / seconds : 0));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Every other first argument keeps its meaning for the program.
    if (argc > 1 && strcmp(argv[1], "bench") == 0) return runBench(argc, argv);
    return runProgram(argc, argv);
}
