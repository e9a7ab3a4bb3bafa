// A fresh game from a fixed seed for evaluation and search tests, FEN set-up,
// and a snapshot of the whole position to prove a search leaves it as found.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "position/geometry.h"
#include "position/position.h"
#include "position/position_image.h"
#include "search/search.h"

// Every cell, slot, pawn count and state word equal; rootSearch zeroes the
// two placementScore words, which `comparePlacement` false leaves out.
// Whether `m` is one of the legal moves of `side` now, by from, to and
// special.
inline bool isLegalMove(int32_t side, const Move& m) {
    MoveList list;
    generateMoves(side, list);
    for (int32_t i = 0; i <= list.last; ++i)
        if (list.moves[i].from == m.from && list.moves[i].to == m.to && list.moves[i].special == m.special)
            return true;
    return false;
}

inline void expectSamePosition(const PositionImage& before, bool comparePlacement = true) {
    const PositionImage after = PositionImage::take();
    for (int sq = 0; sq < 128; ++sq) EXPECT_EQ(before.cells[sq], after.cells[sq]) << "cell " << sq;
    EXPECT_EQ(0, std::memcmp(before.slots, after.slots, sizeof before.slots));
    EXPECT_EQ(0, std::memcmp(before.pawns, after.pawns, sizeof before.pawns));
    PositionState a = before.words;
    PositionState b = after.words;
    if (!comparePlacement) {
        a.placementScore[1] = b.placementScore[1] = 0;
        a.placementScore[2] = b.placementScore[2] = 0;
    }
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a)) << "a state word changed";
}

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixedRandomSeed = 12345;
        initHashTables();
        newGame();
        initEvalTables();
        buildGeometryTables();
        // As at program start, so no test sees tables an earlier one prepared.
        std::memset(placementTable, 0, sizeof placementTable);
        std::memset(squareBonus, 0, sizeof squareBonus);
        // The console's limits: a protocol test before may have left its own.
        searchLimits = consoleLimits();
        stopRequest = STOP_NONE;
        searchOutput = {printThinkingLine, printExitLine};
        rootMoveFilter.count = 0;
        timePerMove = NO_TIME_LIMIT;
        maxDepth = 4;
        showStats = 0;
        searchActive = 1;
        gameOver = 0;
        resignCount = 0;
        nodeCount = hitCount = addCount = 0;
    }
    void TearDown() override {
        timePerMove = NO_TIME_LIMIT;
        showStats = 1;
        maxDepth = 4;
        gameOver = 0;
        resignCount = 0;
    }

    // Sets up `fen` as a fresh game in phase 0 and returns the side to move.
    static int32_t setUpFen(const char* fen) {
        int32_t side = 0;
        char error[160];
        EXPECT_TRUE(setupFromFen(fen, &side, error, sizeof error)) << fen << ": " << error;
        gamePhase = 0;
        return side;
    }

    // Plays a move given in coordinates (e2e4) as the game loop would.
    static void playMove(int32_t side, const char* text) {
        MoveList list;
        generateMoves(side, list);
        for (int32_t i = 0; i <= list.last; ++i) {
            char buf[8];
            formatMove(list.moves[i], buf);
            if (std::strcmp(buf, text) == 0) {
                makeMove(side, list.moves[i]);
                return;
            }
        }
        ADD_FAILURE() << "no legal move " << text;
    }

    static std::string moveText(const Move& m) {
        char buf[8];
        formatMove(m, buf);
        return buf;
    }

    // Runs rootSearch with the thinking lines on and returns what it printed.
    static std::string rootSearchOutput(int32_t side) {
        showStats = 1;
        fflush(stdout);
        ::testing::internal::CaptureStdout();
        rootSearch(side);
        fflush(stdout);
        showStats = 0;
        return ::testing::internal::GetCapturedStdout();
    }
};
