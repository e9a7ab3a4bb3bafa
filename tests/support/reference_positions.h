// The positions of perft-positions.tsv (name, FEN, counts), read in turn:
// the move generators' tests walk the tree a few plies into each.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

// Calls visit(fen) for each position, with its name in every failure's
// trace; returns how many there were.
template <typename Visit>
int forEachReferenceFen(Visit visit) {
    std::ifstream positions(LARKSPUR_TEST_DATA "/perft-positions.tsv");
    EXPECT_TRUE(positions.good());
    std::string line;
    std::getline(positions, line);
    int count = 0;
    while (std::getline(positions, line)) {
        std::istringstream fields(line);
        std::string name, fen;
        std::getline(fields, name, '\t');
        std::getline(fields, fen, '\t');
        SCOPED_TRACE(name);
        visit(fen);
        ++count;
    }
    return count;
}
