// larkspur-perft FEN DEPTH [--divide]: counts the leaves of the legal-move
// tree with the engine's own generator, makeMove and unmakeMove.
#include <chrono>
#include <memory>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "position/geometry.h"
#include "position/position.h"

namespace {

int usage() {
    fprintf(stderr, "usage: larkspur-perft FEN DEPTH [--divide]   (DEPTH 1 to 12; FEN in one argument)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) return usage();
    bool divide = false;
    if (argc == 4) {
        if (std::strcmp(argv[3], "--divide") != 0) return usage();
        divide = true;
    }
    int32_t depth = 0;
    for (const char* p = argv[2]; *p; ++p) {
        if (*p < '0' || *p > '9' || depth > 12) return usage();
        depth = depth * 10 + (*p - '0');
    }
    if (depth < 1 || depth > 12) return usage();

    // No engine: a perft probes no transposition table, and clearing the
    // table's 24 MB would cost more than a shallow count itself. The key
    // addends stay zero, and makeMove updates the keys all the same; no count
    // depends on them.
    const std::unique_ptr<Position> position = std::make_unique<Position>();
    Position& pos = *position;
    int32_t side = WHITE;
    char error[128];
    if (!setupFromFen(pos, argv[1], &side, error, sizeof error)) {
        fprintf(stderr, "larkspur-perft: FEN refused: %s\n", error);
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    uint64_t total = 0;
    if (divide) {
        MoveList list;
        generateMoves(pos, side, list);
        for (int i = 0; i <= list.last; ++i) {
            const Move& m = list.moves[i];
            const PositionState saved = pos.state;
            makeMove(pos, side, m);
            const uint64_t n = perft(pos, otherSide[side], depth - 1);
            unmakeMove(pos, side, m);
            pos.state = saved;
            char text[8];
            formatMove(m, text);
            printf("%s: %" PRIu64 "\n", text, n);
            total += n;
        }
    } else {
        total = perft(pos, side, depth);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("Nodes searched: %" PRIu64 "\n", total);
    printf("Time: %.3f s, %.0f leaves per second\n", seconds, seconds > 0 ? total / seconds : 0.0);
    return 0;
}
