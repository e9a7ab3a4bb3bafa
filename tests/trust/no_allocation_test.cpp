// The engine keeps every table in fixed globals so that play can never fail
// for want of memory. These tests replace the global allocation functions of
// the test binary with counting ones and require that a whole search and a
// game's moves allocate nothing. Only allocations inside the measured window
// count: the test framework allocates freely around it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "driver/driver.h"
#include "driver/game.h"
#include "search/engine.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "position/geometry.h"
#include "position/position.h"
#include "search/levels.h"
#include "search/search.h"
#include "support/reference_rules.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* countedAllocate(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) throw std::bad_alloc();
    return p;
}

void* countedAllocateAligned(std::size_t size, std::align_val_t align) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    std::size_t a = static_cast<std::size_t>(align);
    if (a < sizeof(void*)) a = sizeof(void*);
    void* p = nullptr;
    if (posix_memalign(&p, a, size == 0 ? a : size) != 0) throw std::bad_alloc();
    return p;
}

// Counts the allocations made between construction and count().
class AllocationWindow {
public:
    AllocationWindow() {
        allocations.store(0);
        counting.store(true);
    }
    ~AllocationWindow() { counting.store(false); }
    long count() {
        counting.store(false);
        return allocations.load();
    }
};

}  // namespace

void* operator new(std::size_t size) { return countedAllocate(size); }
void* operator new[](std::size_t size) { return countedAllocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return countedAllocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return countedAllocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t align) { return countedAllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return countedAllocateAligned(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

// The set-up the program runs at start and on "new".
void setUpGame() { setUpTables(); }

// The game's search of `side`, as the console runs it.
SearchResult searchGame(int32_t side) {
    SearchRequest request{&gamePosition(), side, consoleLimits(NO_TIME_LIMIT, play.maxDepth)};
    request.lines = play.multiPv;
    request.level = play.strengthLevel;
    return engine().go(request);
}

// Finds the legal move of `side` written as `text` (e2e4, e7e8q) without
// allocating: a fixed list and a fixed buffer.
bool findEngineMove(int32_t side, const char* text, Move* out) {
    Position& pos = gamePosition();
    MoveList list;
    generateMoves(pos, side, list);
    for (int i = 0; i <= list.last; ++i) {
        char buf[8];
        formatMove(list.moves[i], buf);
        if (std::strcmp(buf, text) == 0) {
            *out = list.moves[i];
            return true;
        }
    }
    return false;
}

// Records and plays a move the way the game loop does.
void playGameMove(int32_t side, const Move& m) {
    Position& pos = gamePosition();
    pos.record[pos.state.ply] = m;
    pos.plyHistory[pos.state.ply] = pos.state;
    makeMove(pos, side, m);
}

class NoAllocation : public ::testing::Test {
protected:
    void SetUp() override {
        fixedRandomSeed = 4242;
        play.showStats = 0;
        play.timePerMove = NO_TIME_LIMIT;
        currentGame.over = 0;
    }
};

}  // namespace

// Without this the other tests could pass because the counting functions
// were never linked in.
TEST_F(NoAllocation, WindowSeesAnAllocation) {
    AllocationWindow window;
    int* p = new int(7);
    long seen = window.count();
    delete p;
    EXPECT_EQ(seen, 1);
}

TEST_F(NoAllocation, WholeSearchFromSetUpAllocatesNothing) {
    struct Root {
        const char* fen;  // nullptr: the initial position
        int32_t depth;
    };
    const Root roots[] = {
        {nullptr, 4},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
        {"8/2P5/8/8/3k4/8/5p2/1K6 b - - 0 1", 4},  // both sides about to promote
    };
    for (const SearchKind kind : {SearchKind::CLASSIC, SearchKind::FULL})
    for (const Root& root : roots) {
        SCOPED_TRACE(root.fen ? root.fen : "initial position");
        SCOPED_TRACE(kind == SearchKind::FULL ? "full search" : "written search");
        engine().setSearch(kind);
        // The engine takes any placement; a broken one would test nothing.
        ASSERT_TRUE(!root.fen || reference::RefBoard().setFen(root.fen));
        int32_t side = WHITE;
        char error[256];
        AllocationWindow window;
        setUpGame();
        if (root.fen && !setupFromFen(gamePosition(), root.fen, &side, error, sizeof error)) {
            window.count();
            FAIL() << error;
        }
        play.maxDepth = root.depth;
        const SearchResult result = searchGame(side);
        long seen = window.count();
        engine().setSearch(SearchKind::CLASSIC);
        EXPECT_EQ(seen, 0);
        EXPECT_GT(result.nodeCount, 0);
        EXPECT_NE(result.move.from, result.move.to) << "the search chose no move";
    }
}

// The table and the threads are made when they are set; the searches after
// that, on four threads, with several lines and at a level, make nothing.
TEST_F(NoAllocation, SearchesAfterTheTableAndThreadsAreSetAllocateNothing) {
    ASSERT_TRUE(engine().setHash(3));
    ASSERT_TRUE(engine().setThreads(4));
    struct Setting {
        int32_t lines, level;
        SearchKind kind;
    };
    for (const Setting& setting : {Setting{1, 0, SearchKind::CLASSIC}, Setting{3, 0, SearchKind::CLASSIC},
                                   Setting{1, 1200, SearchKind::CLASSIC}, Setting{1, 0, SearchKind::FULL},
                                   Setting{3, 0, SearchKind::FULL}}) {
        SCOPED_TRACE(testing::Message() << setting.lines << " lines, level " << setting.level
                                        << (setting.kind == SearchKind::FULL ? ", full search" : ", written search"));
        engine().setSearch(setting.kind);
        setUpGame();
        play.multiPv = setting.lines;
        play.strengthLevel = setting.level;
        play.maxDepth = 5;
        AllocationWindow window;
        const SearchResult result = searchGame(WHITE);
        const long seen = window.count();
        play.multiPv = 1;
        play.strengthLevel = 0;
        engine().setSearch(SearchKind::CLASSIC);
        EXPECT_EQ(seen, 0);
        EXPECT_NE(result.move.from, result.move.to);
    }
    EXPECT_TRUE(engine().setThreads(1));
    EXPECT_TRUE(engine().setHash(TRANS_DEFAULT_MB));
}

// Games with every kind of move: castling both ways, en passant, captures,
// promotion with and without capture, each move generated, matched, recorded
// and made, then tried and taken back as the search does.
TEST_F(NoAllocation, GameMovesAllocateNothing) {
    struct Game {
        const char* fen;  // nullptr: the initial position
        const char* moves[40];
    };
    const Game games[] = {
        {nullptr,
         {"e2e4", "d7d5", "e4e5", "f7f5", "e5f6", "g8f6", "g1f3", "b8c6", "f1b5", "c8d7", "e1g1",
          "e7e6", "d2d4", "d8e7", "b1c3", "e8c8", "b5c6", "d7c6", "f3e5", "g7g5", "e5c6", "b7c6",
          "c1g5", "h7h5", "g5f6", "e7f6", "d1h5", "h8h5", "c3e4", "f6f2", "f1f2", "d5e4"}},
        {"r3k3/1P6/8/8/8/8/6p1/4K2R w K - 0 1",
         {"b7a8q", "e8e7", "h1h7", "e7e6", "e1d2", "g2g1n", "a8a7", "g1f3", "d2e3", "f3g5"}},
    };
    for (const Game& game : games) {
        SCOPED_TRACE(game.fen ? game.fen : "initial position");
        ASSERT_TRUE(!game.fen || reference::RefBoard().setFen(game.fen));
        setUpGame();
        Position& pos = gamePosition();
        int32_t side = WHITE;
        char error[256];
        if (game.fen) {
            ASSERT_TRUE(setupFromFen(pos, game.fen, &side, error, sizeof error)) << error;
        }
        int played = 0;
        const char* refused = nullptr;
        AllocationWindow window;
        for (const char* text : game.moves) {
            if (!text) break;
            Move m;
            if (!findEngineMove(side, text, &m)) {
                refused = text;
                break;
            }
            // Try it and take it back first, as a search would.
            PositionState saved = pos.state;
            makeMove(pos, side, m);
            unmakeMove(pos, side, m);
            pos.state = saved;
            playGameMove(side, m);
            side = otherSide[side];
            ++played;
        }
        uint64_t leaves = perft(pos, side, 2);
        long seen = window.count();
        ASSERT_TRUE(refused == nullptr) << "the engine refused " << refused << " after " << played << " moves";
        EXPECT_EQ(seen, 0);
        EXPECT_GT(leaves, 0u);
        EXPECT_TRUE(positionConsistent(pos));
    }
}

// The whole program, game loop and command readers included, over a dialogue
// with engine moves, typed moves, take-backs, "new", set-up and the xboard
// commands. A script's lines all wait at once, as a front end's that wrote
// ahead would: the one search comes last, so that nothing after it abandons it,
// and the lines after its "go" are read while it thinks.
TEST_F(NoAllocation, ProgramDialogueAllocatesNothing) {
    char script[] =
        "sd 3\ne2e4\nlist\nd2d4\nundo\nundo\ngo\nself\ne7e5\nping 3\nnew\n"
        "xboard\nprotover 2\nnew\nlevel 40 5 0\nsd 2\nforce\ne2e4\ne7e5\nremove\n"
        "setboard 4k3/8/8/8/8/8/8/4K3 z - - 0 1\n"
        "setboard r3k2r/pppq1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPQ1PPP/R3K2R w KQkq - 0 1\n"
        "e1c1\ne8g8\nundo\nresult 1-0 {White mates}\ntime 3000\notim 3000\nwhite\ngo\n"
        "post\nping 4\n";
    FILE* in = fmemopen(script, sizeof script - 1, "r");
    ASSERT_NE(in, nullptr);
    fflush(stdout);
    const int savedStdout = dup(STDOUT_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    ASSERT_GE(devNull, 0);
    dup2(devNull, STDOUT_FILENO);
    commandInput = in;
    char arg0[] = "larkspur";
    char* argv[] = {arg0, nullptr};
    long seen;
    int status;
    {
        AllocationWindow window;
        status = runProgram(1, argv);
        seen = window.count();
    }
    fflush(stdout);
    dup2(savedStdout, STDOUT_FILENO);
    close(savedStdout);
    close(devNull);
    commandInput = nullptr;
    fclose(in);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(seen, 0);
    EXPECT_GT(gamePosition().state.ply, 0) << "the dialogue should end with moves on the board";
}
