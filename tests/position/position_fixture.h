// A fresh game from a fixed seed, FEN set-up, and the full-sum keys of the
// current board, for the position and move-generation tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "position/geometry.h"
#include "position/position.h"
#include "position/position_image.h"

class PositionTest : public ::testing::Test {
public:
    void SetUp() override {
        fixedRandomSeed = 2024;
        drawHashRandoms(newGameSeed());
        setUpInitialPosition(pos);
        fillPlacementTables();
        pos.placement = &placementTable;
        current = &pos;
    }

    // The position of the running test, for the helpers outside the fixture.
    static inline Position* current = nullptr;

    std::unique_ptr<Position> owned = std::make_unique<Position>();
    Position& pos = *owned;
    PlacementTable placementTable{};

    // Distinct placement values for every side, kind and square, from a fixed
    // seed, and Black's not White's turned round: with the tables at zero a
    // move could add the wrong side's, the wrong kind's or the wrong
    // square's value and no test would see it.
    void fillPlacementTables() {
        uint32_t seed = 20240611u;
        for (int side = 0; side < 3; ++side)
            for (int kind = 0; kind < 8; ++kind)
                for (int sq = 0; sq < 128; ++sq) {
                    seed = seed * 1664525u + 1013904223u;
                    const bool used = side != 0 && kind >= PAWN && kind <= KING && onBoard(sq);
                    placementTable[side][kind][sq] = used ? static_cast<int32_t>((seed >> 16) % 401) - 200 : 0;
                }
    }

    // Sets up `fen` and returns the side to move.
    static int32_t setUp(const char* fen) {
        Position& pos = *current;
        int32_t side = 0;
        char error[160];
        EXPECT_TRUE(setupFromFen(pos, fen, &side, error, sizeof error)) << fen << ": " << error;
        return side;
    }

    static std::string text(const Move& m) {
        char buf[8];
        formatMove(m, buf);
        return buf;
    }

    // The legal moves of `side` in generation order, as "e2e4 e2e3 ...".
    static std::string movesText(int32_t side) {
        Position& pos = *current;
        MoveList list;
        generateMoves(pos, side, list);
        return listText(list);
    }

    static std::string listText(const MoveList& list) {
        std::string out;
        for (int i = 0; i <= list.last; ++i) {
            if (i > 0) out += ' ';
            out += text(list.moves[i]);
        }
        return out;
    }

    // The legal move of `side` written `move`; fails the test when none.
    static Move find(int32_t side, const char* move) {
        Position& pos = *current;
        MoveList list;
        generateMoves(pos, side, list);
        for (int i = 0; i <= list.last; ++i)
            if (text(list.moves[i]) == move) return list.moves[i];
        ADD_FAILURE() << "no legal move " << move;
        return noMove;
    }

    // One key summed over the board, as newGame forms it.
    static int32_t fullSum(int key) {
        const Position& pos = *current;
        int32_t sum = 0;
        for (int sq = 0; sq < 128; ++sq)
            if (onBoard(sq)) sum += hashRandoms[key][pieceCode(pos.board[sq])][sq];
        return sum % KEY_MODULUS;
    }
};
