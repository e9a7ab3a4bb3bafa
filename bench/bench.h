// The bench positions and the search of one of them from a fresh set-up,
// shared by larkspur-bench and the signature test.
#pragma once

#include <chrono>
#include <cstdint>

#include "movegen/move.h"
#include "position/position.h"
#include "search/engine.h"
#include "search/search.h"

struct BenchPosition {
    const char* name;
    const char* fen;
};

// Opening, middle game and endgame positions, three of them with a mate to
// find.
inline constexpr BenchPosition benchPositions[] = {
    {"initial position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
    {"open game", "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3"},
    {"queen's gambit", "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R1BQKB1R w KQ - 0 8"},
    {"sicilian", "r1b1kb1r/1pqp1ppp/p1n1pn2/8/3NP3/2N1B3/PPP1BPPP/R2QK2R w KQkq - 4 8"},
    {"tactical middle game", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"},
    {"castled middle game", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"},
    {"mate in one", "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4"},
    {"mate in two", "r1b2k1r/ppp1bppp/8/1B1Q4/5q2/2P5/PPP2PPP/R3R1K1 w - - 1 1"},
    {"rook and king mate", "3k4/8/3K4/8/8/8/8/R7 w - - 0 1"},
    {"rook endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"},
    {"pawn endgame", "8/pp3k2/2p5/3p1p2/3P1P2/2P1K3/PP6/8 w - - 0 1"},
    {"queen against rook", "8/8/3k4/8/3r4/8/3QK3/8 w - - 0 1"},
};
inline constexpr int32_t benchPositionCount = sizeof benchPositions / sizeof benchPositions[0];
inline constexpr int32_t BENCH_DEFAULT_DEPTH = 6;
// The full search's bench goes deeper: it prunes far more.
inline constexpr int32_t FULL_BENCH_DEPTH = 11;
inline constexpr int64_t BENCH_SEED = 1;
// The console's seconds rule with more seconds than any bench takes.
inline constexpr int32_t NO_SECONDS_LIMIT = 33554432;

struct BenchResult {
    int64_t nodes;   // the main thread's nodes at the end of the search; on several threads their sum
    Move move;       // the move chosen
    double seconds;  // the search alone, without the set-up
};

// Starts a new game on `engine` with the fixed seed, so no result depends on
// the positions searched before, sets the position up on `root` and
// searches it to `depth` without a time limit or thinking lines.
inline BenchResult runBenchPosition(Engine& engine, Position& root, int32_t index, int32_t depth) {
    fixedRandomSeed = BENCH_SEED;
    engine.newGame();
    int32_t side = WHITE;
    char error[160];
    setupFromFen(root, benchPositions[index].fen, &side, error, sizeof error);
    const SearchRequest request{&root, side, consoleLimits(NO_SECONDS_LIMIT, depth)};
    const auto start = std::chrono::steady_clock::now();
    const SearchResult result = engine.go(request);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    const int64_t nodes = engine.threads() > 1 ? static_cast<int64_t>(result.nodes)
                                               : static_cast<int64_t>(static_cast<uint32_t>(result.nodeCount));
    return {nodes, result.move, seconds.count()};
}
