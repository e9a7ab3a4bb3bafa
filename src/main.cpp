#include <cstdio>
#include <cstring>
#include <memory>

#include "bench.h"
#include "driver/driver.h"
#include "version.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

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

constexpr const char* USAGE =
    "usage: larkspur [-pW | -pC | -pS] [-tSECONDS] [-x] [-S] [-s] [-f | -c]\n"
    "       larkspur bench [DEPTH]\n"
    "       larkspur --help | -h | --version\n"
    "\n"
    "Plays chess at the console: type moves such as e2e4, or \"list\", \"go\",\n"
    "\"undo\", \"new\", \"quit\". Front ends speak the xboard protocol (\"xboard\"\n"
    "as the first command) or UCI (\"uci\" as the first command) on standard\n"
    "input and output.\n"
    "\n"
    "  -pW        the engine plays White and moves first (default: Black)\n"
    "  -pC        the engine plays both sides\n"
    "  -pS        the engine plays neither side until \"go\"\n"
    "  -tSECONDS  the engine may think SECONDS a move (default: no limit)\n"
    "  -x         ignore Ctrl-C (it is harmless anyway)\n"
    "  -S, -s     draw the board and print statistics (both are on anyway)\n"
    "  -f, -c     play the full search or the written one, in every mode\n"
    "             (default: the written one at the console, the full one in\n"
    "             xboard and UCI)\n"
    "  bench      search the bench positions to DEPTH (11) with the full\n"
    "             search and print the nodes\n"
    "  --version  print the version\n"
    "\n"
    "The commands, the clocks, both protocols and their options are described\n"
    "in the man page (man 6 larkspur) and in README.md in the source.\n";

// "--help", "-h" and "--version" among the leading options: they answer
// and end the run instead of starting a game.
int answersAndEnds(int argc, char** argv) {
    for (int i = 1; i < argc && argv[i][0] == '-'; ++i) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            fputs(USAGE, stdout);
            return 0;
        }
        if (strcmp(argv[i], "--version") == 0) {
            fputs("Larkspur Chess " LARKSPUR_VERSION "\n", stdout);
            return 0;
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    // Every other first argument keeps its meaning for the program.
    if (argc > 1 && strcmp(argv[1], "bench") == 0) return runBench(argc, argv);
    if (const int status = answersAndEnds(argc, argv); status >= 0) return status;
    const int status = runProgram(argc, argv);
#if defined(__EMSCRIPTEN__)
    // The host's input keeps a WebAssembly program alive after main: end it.
    emscripten_force_exit(status);
#endif
    return status;
}
