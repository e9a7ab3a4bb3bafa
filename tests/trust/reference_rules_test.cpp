// The reference rules judge the engine elsewhere, so they must first earn
// trust on their own: perft counts from published tables, and the game-end
// and move-text rules on hand-picked positions.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/reference_rules.h"

using reference::Color;
using reference::Outcome;
using reference::RefBoard;
using reference::RefGame;

namespace {

// One line of the perft table: a position, a depth and the leaf count expected there. The fields
// follow the order of the tab-separated columns in the data file.
struct PerftRow {
    std::string fen;
    int depth;
    uint64_t nodes;
};

// Reads the table and keeps the rows whose node count lies within the two bounds, so that each
// test can choose how much work it takes on. A file that can't be opened gives an empty list, not
// an error, because the first read simply fails; callers must therefore check the size before
// trusting a pass.
std::vector<PerftRow> perftRows(uint64_t minNodes, uint64_t maxNodes) {
    std::ifstream in(std::string(LARKSPUR_TEST_DATA) + "/perft.tsv");
    std::vector<PerftRow> rows;
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        PerftRow row;
        std::string depth, nodes;
        // A blank line or one with fewer than three columns is skipped silently, and further
        // columns are ignored. A column that is present but isn't a number makes the conversion
        // below throw, which fails the test.
        if (!std::getline(fields, row.fen, '\t') || !std::getline(fields, depth, '\t') ||
            !std::getline(fields, nodes, '\t'))
            continue;
        row.depth = std::stoi(depth);
        row.nodes = std::stoull(nodes);
        // Both bounds are inclusive. The quick test ends at 50000 and the slow one starts at
        // 50001, so no row between them is lost or run twice.
        if (row.nodes >= minNodes && row.nodes <= maxNodes) rows.push_back(row);
    }
    return rows;
}

// A FEN that is refused ends this helper at once, leaving the later rows unchecked, while a wrong
// count is reported and the loop goes on. The assertion needs a function returning void.
void checkPerftRows(const std::vector<PerftRow>& rows) {
    for (const PerftRow& row : rows) {
        RefBoard b;
        std::string error;
        ASSERT_TRUE(b.setFen(row.fen, &error)) << row.fen << ": " << error;
        EXPECT_EQ(b.perft(row.depth), row.nodes) << row.fen << " depth " << row.depth;
    }
}

}  // namespace

TEST(ReferencePerft, MatchesTableUpToFiftyThousandNodes) {
    std::vector<PerftRow> rows = perftRows(0, 50000);
    // An empty list would pass the loop without testing anything, so the number of rows is checked
    // first.
    ASSERT_GT(rows.size(), 100u) << "perft.tsv missing or unreadable";
    checkPerftRows(rows);
}

// The separate suite name lets a test filter leave out these longer counts.
TEST(SlowReferencePerft, MatchesTableUpToFiveMillionNodes) {
    std::vector<PerftRow> rows = perftRows(50001, 5000000);
    ASSERT_FALSE(rows.empty());
    checkPerftRows(rows);
}

TEST(ReferenceFen, RoundTripsAndRejectsBrokenTexts) {
    const char* good[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3",
        "8/8/8/8/8/8/8/K6k b - - 57 90",
    };
    for (const char* fen : good) {
        RefBoard b;
        ASSERT_TRUE(b.setFen(fen)) << fen;
        // The text must come back character for character, which also checks the castling field,
        // the en-passant square and both move counters.
        EXPECT_EQ(b.fen(), fen);
    }
    const char* bad[] = {
        "",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",           // seven ranks
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // nine files
        "rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // unknown man
        "rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1",    // no black king
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",  // side
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkx - 0 1",  // castling letter
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e4 0 1", // en-passant rank
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - -1 1", // clock
        "4k2R/8/8/8/8/8/8/4K3 w - - 0 1",                            // the side not to move is in check
        "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",                            // pawn on the last rank
    };
    for (const char* fen : bad) {
        RefBoard b;
        // The board's text is taken before the attempt, so a parser that wrote some fields and
        // then gave up would show as a difference.
        std::string before = b.fen();
        std::string error;
        EXPECT_FALSE(b.setFen(fen, &error)) << fen;
        EXPECT_FALSE(error.empty()) << fen;
        EXPECT_EQ(b.fen(), before) << "a refused FEN changed the board: " << fen;
    }
}

// Moves are named exactly: promotions need their letter (either case),
// nothing else may carry one, and only legal moves are found.
TEST(ReferenceMoveText, NamesLegalMovesOnly) {
    struct Case {
        const char* fen;
        const char* text;
        bool legal;
    };
    // Many cases change one detail of a neighbour, so that a failure points at a single rule. In
    // the en-passant case on the fifth rank, e5d6 removes the pawns on both e5 and d5, leaving the
    // rook on h5 facing the king on a5.
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", true},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e5", false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e7e5", false},  // wrong side
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "E2E4", false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4q", false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2", false},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8", false},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", true},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8N", true},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8k", false},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8p", false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "e1g1", false},        // right gone
        {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", "e1c1", false},      // b1 occupied
        {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", "e1g1", false},     // f1 attacked
        {"r3k2r/8/8/8/8/8/1r6/R3K2R w KQkq - 0 1", "e1c1", true},      // only b1 attacked
        {"r3k2r/8/8/8/8/8/4r3/R3K2R w KQkq - 0 1", "e1g1", false},     // in check
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", true},
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", "e5d6", true},
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3", "e5d6", false},
        // En passant that would bare the king along the rank.
        {"8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", "e5d6", false},
        // A pinned knight may not move.
        {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reference::isLegalMoveText(c.fen, c.text), c.legal) << c.fen << " " << c.text;
}

TEST(ReferenceMoveText, PlayUpdatesCastlingAndEnPassant) {
    RefGame g;
    for (const char* m : {"e2e4", "d7d5", "e4e5", "f7f5"}) ASSERT_TRUE(g.playText(m)) << m;
    // Squares are given as file and rank counted from zero, so (5, 5) is f6, the square the pawn
    // passed over, not f5 where it landed.
    EXPECT_EQ(g.board().enPassantTarget(), reference::squareAt(5, 5));
    ASSERT_TRUE(g.playText("e5f6"));
    EXPECT_EQ(g.board().at(reference::squareAt(5, 4)), '.') << "the pawn taken en passant stays";
    EXPECT_EQ(g.board().at(reference::squareAt(5, 5)), 'P');
    // The pawn has left e5, so the same text no longer names a move. Black's g8f6 is accepted
    // next, which shows that the refusal did not pass the turn.
    EXPECT_FALSE(g.playText("e5f6")) << "a refused text must change nothing";
    for (const char* m : {"g8f6", "g1f3", "b8c6", "f1b5", "c8d7", "e1g1"}) ASSERT_TRUE(g.playText(m)) << m;
    EXPECT_EQ(g.board().at(reference::squareAt(5, 0)), 'R');
    EXPECT_EQ(g.board().at(reference::squareAt(6, 0)), 'K');
    // Castling costs White both rights; Black has moved neither king nor rook and keeps both.
    EXPECT_EQ(g.board().castlingField(), "kq");
}

TEST(ReferenceGameStatus, MateStalemateFiftyAndRepetition) {
    RefGame mate;
    for (const char* m : {"f2f3", "e7e5", "g2g4", "d8h4"}) ASSERT_TRUE(mate.playText(m));
    EXPECT_EQ(mate.status().outcome, Outcome::Checkmate);

    RefGame stale;
    ASSERT_TRUE(stale.start("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"));
    EXPECT_EQ(stale.status().outcome, Outcome::Stalemate);
    // In check with no move is mate, not stalemate.
    ASSERT_TRUE(stale.start("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1"));
    EXPECT_EQ(stale.status().outcome, Outcome::Checkmate);

    // The clock starts at 98 and neither move is a capture or a pawn move, so it reaches 99 and
    // then 100. The outcome is still Ongoing there: the status reports the count without ending
    // the game.
    RefGame fifty;
    ASSERT_TRUE(fifty.start("4k3/8/8/8/8/8/8/R3K3 w - - 98 80"));
    ASSERT_TRUE(fifty.playText("a1a2"));
    EXPECT_EQ(fifty.status().halfmoveClock, 99);
    ASSERT_TRUE(fifty.playText("e8d8"));
    EXPECT_EQ(fifty.status().halfmoveClock, 100);
    EXPECT_EQ(fifty.status().outcome, Outcome::Ongoing);

    RefGame shuffle;
    const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int round = 1; round <= 2; ++round)
        for (const char* m : cycle) ASSERT_TRUE(shuffle.playText(m));
    // The starting position counts as the first occurrence and each round of four moves brings it
    // back once, giving 1 + 2 = 3. No castling right changes, so both counts agree.
    EXPECT_EQ(shuffle.status().placementRepetitions, 3);
    EXPECT_EQ(shuffle.status().strictRepetitions, 3);
    ASSERT_TRUE(shuffle.playText("e2e4"));
    EXPECT_EQ(shuffle.status().placementRepetitions, 1) << "a pawn move starts the count again";
}

// Losing a castling right makes the same placement a different position
// under the strict count only.
TEST(ReferenceGameStatus, StrictRepetitionSeesCastlingRights) {
    RefGame g;
    ASSERT_TRUE(g.start("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
    for (const char* m : {"e1f1", "e8f8", "f1e1", "f8e8", "e1f1", "e8f8", "f1e1", "f8e8"})
        ASSERT_TRUE(g.playText(m)) << m;
    reference::GameStatus st = g.status();
    // The placement occurs at the start and after four and eight moves. The first e1f1 and e8f8
    // remove all castling rights, so only the last two occurrences match strictly.
    EXPECT_EQ(st.placementRepetitions, 3);
    EXPECT_EQ(st.strictRepetitions, 2);
    EXPECT_EQ(g.board().sideToMove(), Color::White);
}
