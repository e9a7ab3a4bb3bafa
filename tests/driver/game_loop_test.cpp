// The game loop run in this process: options, take-back of every kind of
// move, and runs one after another in the same process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/driver_support.h"
#include "position/position.h"
#include "position/position_image.h"
#include "search/search.h"

namespace {

using drivertest::runInProcess;

// Every row starts from reset settings, hands parseOptions a hand-built argument vector and
// compares the globals it leaves. The depth, board and statistics settings must keep their
// defaults, since no row's options touch them.
TEST(Options, AreReadUpToTheFirstWordWithoutADash) {
    struct Case {
        std::vector<std::string> args;
        int32_t engineSide, bothSides, force, seconds;
    };
    // In the second row "x" ends the reading, so the later "-pC" cannot undo side 1. A bare "-t"
    // does not take the next word as its number: it gives 0, and "5" then stops the reading before
    // "-pW". Digits beyond the 32-bit range clamp to INT32_MAX.
    const Case cases[] = {
        {{}, 2, 0, 0, NO_TIME_LIMIT},
        {{"-pW", "-t5", "x", "-pC"}, 1, 0, 0, 5},
        {{"-t", "5", "-pW"}, 2, 0, 0, 0},
        {{"-pC", "-pS"}, 2, 1, 1, NO_TIME_LIMIT},
        {{"-pX", "-q", "-", "-S", "-s"}, 2, 0, 0, NO_TIME_LIMIT},
        {{"-t-3"}, 2, 0, 0, -3},
        {{"-t 12"}, 2, 0, 0, 12},
        {{"-t99999999999999"}, 2, 0, 0, INT32_MAX},
        {{"-tx", "-pWC"}, 1, 0, 0, 0},
        {{"pW", "-pW"}, 2, 0, 0, NO_TIME_LIMIT},
    };
    for (const Case& c : cases) {
        std::vector<std::string> storage = {"larkspur"};
        storage.insert(storage.end(), c.args.begin(), c.args.end());
        // The pointers lead into the strings of storage, so storage must not grow or change once
        // they are collected. The closing null mirrors main's argv and is not counted in the size
        // passed on.
        std::vector<char*> argv;
        for (std::string& a : storage) argv.push_back(a.data());
        argv.push_back(nullptr);
        resetSettings();
        parseOptions(static_cast<int>(storage.size()), argv.data());
        std::string name = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(play.computerSide, c.engineSide) << name;
        EXPECT_EQ(play.playBothSides, c.bothSides) << name;
        EXPECT_EQ(play.forceMode, c.force) << name;
        EXPECT_EQ(play.timePerMove, c.seconds) << name;
        EXPECT_EQ(play.maxDepth, 4) << name;
        EXPECT_EQ(consoleSettings.showBoard, 1) << name;
        EXPECT_EQ(play.showStats, 1) << name;
    }
}

std::string lines(const std::vector<std::string>& moves) {
    std::string s;
    for (const std::string& m : moves) s += m + "\n";
    return s;
}

// Plays the opening moves alone and keeps an image of the result, then replays them with one more
// move and "undo". The two runs can be compared, keys included, because runInProcess fixes the
// random seed.
TEST(TakeBack, RestoresThePositionBeforeEveryKindOfMove) {
    struct Case {
        const char* name;
        std::vector<std::string> before;
        std::string move;
    };
    // The last opening move often sets up the case: d7d5 must come directly before e5d6, or there
    // is no en passant right. Undo then has to restore the pawn to d5, not to d6 where the
    // capturing pawn landed.
    const Case cases[] = {
        {"double step", {}, "e2e4"},
        {"capture", {"e2e4", "d7d5"}, "e4d5"},
        {"en passant", {"e2e4", "a7a6", "e4e5", "d7d5"}, "e5d6"},
        {"black en passant", {"a2a3", "d7d5", "a3a4", "d5d4", "e2e4"}, "d4e3"},
        {"promotion with capture",
         {"a2a4", "b7b5", "a4b5", "a7a6", "b5a6", "c8b7", "a6b7", "h7h6"}, "b7a8n"},
        {"kingside castling", {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6"}, "e1g1"},
        {"queenside castling",
         {"d2d4", "d7d5", "b1c3", "b8c6", "c1f4", "c8f5", "d1d2", "d8d7"}, "e1c1"},
        {"black queenside castling",
         {"d2d4", "d7d5", "b1c3", "b8c6", "c1f4", "c8f5", "d1d2", "d8d7", "a2a3"}, "e8c8"},
    };
    for (const Case& c : cases) {
        runInProcess({"-pS"}, lines(c.before));
        const PositionImage before = PositionImage::take(gamePosition());
        const int32_t moverBefore = currentGame.sideToMove;
        std::string out = runInProcess({"-pS"}, lines(c.before) + c.move + "\nundo\n");
        // Without this check a refused first move could pass unnoticed, as the position would
        // still equal the starting one.
        EXPECT_EQ(out.find("Error"), std::string::npos) << c.name;
        EXPECT_TRUE(PositionImage::take(gamePosition()) == before) << c.name;
        EXPECT_TRUE(positionConsistent(gamePosition())) << c.name;
        EXPECT_EQ(currentGame.sideToMove, moverBefore) << c.name;
        EXPECT_EQ(play.forceMode, 1) << c.name;
    }
}

TEST(TakeBack, UndoAfterEFourEFiveLeavesBlackToMoveAndTheEngineWaiting) {
    std::string out = runInProcess({"-pS"}, "e2e4\ne7e5\nundo\n");
    // Squares are numbered 16 * rank + file, both from zero: e7 is 6 * 16 + 4 = 100.
    EXPECT_EQ(gamePosition().board[100].kind, PAWN);  // e7
    EXPECT_EQ(gamePosition().board[100].side, BLACK);
    EXPECT_EQ(gamePosition().board[68].kind, 0);      // e5
    EXPECT_EQ(gamePosition().board[52].kind, PAWN);   // e4
    EXPECT_EQ(gamePosition().state.ply, 1);
    EXPECT_EQ(currentGame.sideToMove, BLACK);
    EXPECT_EQ(play.forceMode, 1);
    EXPECT_EQ(out.find("\nmove "), std::string::npos);
}

TEST(GameLoop, MoveLinesNameAPromotionInCapitals) {
    struct Case {
        Move move;
        const char* line;
    };
    // The third and fourth values are the from and to squares, the seventh the promotion piece;
    // both 0 and -1 there print no letter. Castling is written as the king's own step, 4 to 6
    // giving e1g1.
    const Case cases[] = {
        {{PAWN, 12, 20, 52, 0, -1, 0, 0}, "\nmove e2e4\n"},
        {{PAWN, 12, 100, 116, 0, -1, KNIGHT, 0}, "\nmove e7e8N\n"},
        {{PAWN, 12, 100, 117, ROOK, 3, QUEEN, 0}, "\nmove e7f8Q\n"},
        {{PAWN, 8, 16, 0, 0, -1, BISHOP, 0}, "\nmove a2a1B\n"},
        {{PAWN, 8, 16, 0, 0, -1, ROOK, 0}, "\nmove a2a1R\n"},
        {{PAWN, 11, 67, 84, PAWN, 12, -1, 0}, "\nmove d5e6\n"},
        {{KING, 0, 4, 6, 0, -1, 0, 0}, "\nmove e1g1\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drivertest::captureOutput([&] { printMoveLine(c.move); }), c.line);
}

TEST(GameLoop, EveryRunStartsAfresh) {
    // Settings, the side to move and the ply count left by one run must not
    // reach the next.
    runInProcess({"-pS"}, "xboard\nforce\nsd 7\ne2e4\n");
    // Shows that the first run really left a move behind; otherwise the zero ply expected below
    // would prove nothing.
    EXPECT_EQ(gamePosition().state.ply, 1);
    std::string out = runInProcess({}, "");
    EXPECT_EQ(out, std::string(drivertest::banner) + drivertest::prompt);
    EXPECT_EQ(play.forceMode, 0);
    EXPECT_EQ(play.maxDepth, 4);
    EXPECT_EQ(play.depthLimit, 0);
    EXPECT_EQ(gamePosition().state.ply, 0);
    EXPECT_EQ(currentGame.sideToMove, WHITE);
    EXPECT_EQ(consoleSettings.goBlocked, 1);
}

// The move after "quit" must stay unplayed, while a last line without a line end is still carried
// out before the input's end stops the loop.
TEST(GameLoop, QuitAndEndOfInputEndWithStatusZero) {
    int status = -1;
    runInProcess({}, "quit\ne2e4\n", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(gamePosition().state.ply, 0);
    // Set back so that the 0 from the first run cannot satisfy the second check.
    status = -1;
    runInProcess({"-pS"}, "e2e4", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(gamePosition().state.ply, 1);
}

}  // namespace
