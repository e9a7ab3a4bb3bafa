// Reference leaf counts of the legal-move tree, from tests/data/perft.tsv.
// The default run takes the rows up to a node budget that suits the build;
// the Slow suite takes every row.
#include <fstream>
#include <sstream>

#include "position/position_fixture.h"

namespace {

struct PerftRow {
    std::string fen;
    int32_t depth;
    uint64_t nodes;
};

std::vector<PerftRow> readRows() {
    std::vector<PerftRow> rows;
    std::ifstream in(LARKSPUR_TEST_DATA "/perft.tsv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        PerftRow row;
        std::string depth, nodes;
        std::getline(fields, row.fen, '\t');
        std::getline(fields, depth, '\t');
        std::getline(fields, nodes, '\t');
        row.depth = std::stoi(depth);
        row.nodes = std::stoull(nodes);
        rows.push_back(row);
    }
    return rows;
}

void checkRows(uint64_t budget) {
    const std::unique_ptr<Position> position = std::make_unique<Position>();
    Position& pos = *position;
    const std::vector<PerftRow> rows = readRows();
    ASSERT_EQ(196u, rows.size());
    int checked = 0;
    for (const PerftRow& row : rows) {
        if (row.nodes > budget) continue;
        int32_t side = 0;
        char error[160];
        ASSERT_TRUE(setupFromFen(pos, row.fen.c_str(), &side, error, sizeof error)) << error;
        EXPECT_EQ(row.nodes, perft(pos, side, row.depth)) << row.fen << " depth " << row.depth;
        ++checked;
    }
    EXPECT_GT(checked, 150);
}

class PerftTest : public PositionTest {};

TEST_F(PerftTest, ReferenceCounts) {
#ifdef NDEBUG
    checkRows(5'000'000);
#else
    checkRows(200'000);  // debug builds check the position around every move
#endif
}

class SlowPerftTest : public PositionTest {};

TEST_F(SlowPerftTest, EveryReferenceCount) { checkRows(UINT64_MAX); }

}  // namespace
