// Everything a move or a search may change in a position, taken whole,
// for exact before-and-after comparison in tests.
#pragma once

#include <cstring>

#include "position/position.h"

struct PositionImage {
    Square cells[128];
    int32_t slots[3][16];
    int32_t pawns[3][8];
    uint64_t men[3][8];
    PositionState words;

    static PositionImage take(const Position& pos) {
        PositionImage image;
        // The sets' alignment leaves padding at the end, which the
        // comparison reads: zero it.
        std::memset(&image, 0, sizeof image);
        std::memcpy(image.cells, pos.board, sizeof pos.board);
        std::memcpy(image.slots, pos.pieceList, sizeof pos.pieceList);
        std::memcpy(image.pawns, pos.pawnFileCount, sizeof pos.pawnFileCount);
        std::memcpy(image.men, pos.men, sizeof pos.men);
        image.words = pos.state;
        return image;
    }

    bool operator==(const PositionImage& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }
};
