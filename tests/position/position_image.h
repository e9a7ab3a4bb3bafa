// Everything a move or a search may change in the position, taken whole,
// for exact before-and-after comparison in tests.
#pragma once

#include <cstring>

#include "position/position.h"

struct PositionImage {
    Square cells[128];
    int32_t slots[3][16];
    int32_t pawns[3][8];
    PositionState words;

    static PositionImage take() {
        PositionImage image;
        std::memcpy(image.cells, board, sizeof board);
        std::memcpy(image.slots, pieceList, sizeof pieceList);
        std::memcpy(image.pawns, pawnFileCount, sizeof pawnFileCount);
        image.words = state;
        return image;
    }

    bool operator==(const PositionImage& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }
};
