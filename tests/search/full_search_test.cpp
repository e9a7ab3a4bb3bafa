// The full search and its parts: mates by distance with the shortest line,
// a zugzwang, the exchange evaluator, the evaluation's symmetry, the table's
// moves, and the written search left as it was.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../bench/bench.h"
#include "eval/fulleval.h"
#include "search/engine.h"
#include "search/fullsearch.h"
#include "search/fulltable.h"
#include "search/see.h"
#include "search/search_fixture.h"
#include "support/reference_rules.h"

namespace {

class FullSearchTest : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        engine->setSearch(SearchKind::FULL);
    }

    // Searches `fen` with the full search to `depth` and returns the side
    // that moved at the root.
    int32_t searchFen(const char* fen, int32_t depth) {
        const int32_t side = setUpFen(fen);
        play.maxDepth = depth;
        rootSearch(side);
        return side;
    }

    // The line of the last root search, root move first, in coordinates.
    std::vector<std::string> lastLine() {
        std::vector<std::string> moves;
        for (int32_t i = lastRootLine.count; i >= 1; --i) moves.push_back(moveText(lastRootLine.moves[i]));
        return moves;
    }
};

// The colour mirror of a FEN: ranks upside down, colours and the side to
// move exchanged.
std::string mirrorFen(const std::string& fen) {
    std::istringstream in(fen);
    std::string placement, side, castling, ep, halfmove, fullmove;
    in >> placement >> side >> castling >> ep >> halfmove >> fullmove;
    std::vector<std::string> ranks;
    std::stringstream rows(placement);
    for (std::string r; std::getline(rows, r, '/');) ranks.push_back(r);
    std::string out;
    for (auto r = ranks.rbegin(); r != ranks.rend(); ++r) {
        for (char c : *r) out += static_cast<char>(std::isalpha(static_cast<unsigned char>(c)) ? (std::isupper(c) ? std::tolower(c) : std::toupper(c)) : c);
        if (r + 1 != ranks.rend()) out += '/';
    }
    std::string rights;
    for (char c : castling) rights += c == '-' ? c : static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c));
    // Upper case first, as a FEN writes them.
    std::string ordered;
    for (char c : std::string("KQkq"))
        if (rights.find(c) != std::string::npos) ordered += c;
    if (ordered.empty()) ordered = "-";
    if (ep != "-") ep[1] = static_cast<char>('1' + ('8' - ep[1]));
    return out + (side == "w" ? " b " : " w ") + ordered + " " + ep + " " + (halfmove.empty() ? "0" : halfmove) + " " +
           (fullmove.empty() ? "1" : fullmove);
}

TEST(FullSearchHelpers, MirrorFenTurnsTheBoardAndTheColours) {
    EXPECT_EQ(mirrorFen("r3k2r/8/8/3pP3/8/8/8/R3K2R w Kq d6 0 1"), "r3k2r/8/8/8/3Pp3/8/8/R3K2R b Qk d3 0 1");
}

// A mate in N is scored as the mate at its distance, and the line shown is
// the shortest mate, ending in the mate on the board.
TEST_F(FullSearchTest, MatesAreFoundAtTheirDistanceWithTheShortestLine) {
    const struct {
        const char* fen;
        int32_t plies;  // to the mate
    } cases[] = {
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", 1},
        {"r1b2k1r/ppp1bppp/8/1B1Q4/5q2/2P5/PPP2PPP/R3R1K1 w - - 1 1", 3},
        {"8/8/8/8/8/5K2/6R1/7k w - - 0 1", 5},
        // The side to move is mated in one whatever it does.
        {"7k/R7/8/8/8/8/8/1R4K1 b - - 0 1", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        searchFen(c.fen, 8);
        const int32_t expected = c.plies % 2 == 1 ? MATE_SCORE - c.plies : -(MATE_SCORE - c.plies);
        EXPECT_EQ(lastResult.score, expected);
        const std::vector<std::string> line = lastLine();
        ASSERT_EQ(static_cast<int32_t>(line.size()), c.plies);
        reference::RefGame game;
        ASSERT_TRUE(game.start(c.fen));
        for (const std::string& m : line) ASSERT_TRUE(game.playText(m)) << m;
        EXPECT_EQ(game.status().outcome, reference::Outcome::Checkmate);
    }
}

// After Kh6 Black must move and every move loses: a null move, which lets
// Black pass, would hide the point. Ten plies: at eight the exchange of
// rooks, into a level ending of queens, still looks as good.
TEST_F(FullSearchTest, AZugzwangIsSolved) {
    searchFen("1q1k4/2Rr4/8/2Q3K1/8/8/8/8 w - - 0 1", 10);
    EXPECT_EQ(moveText(lastResult.move), "g5h6");
}

// The exchange on the target square, least valuable man first, with men
// behind a slider joining in.
TEST_F(FullSearchTest, ExchangeValuesOfCaptures) {
    const struct {
        const char* fen;
        const char* move;
        int32_t value;
    } cases[] = {
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 100},             // a free pawn
        {"4k3/8/5n2/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 0},             // pawn for pawn
        {"4k3/8/5n2/3p4/8/8/3Q4/4K3 w - - 0 1", "d2d5", 100 - 950},     // the queen lost for a pawn
        {"4k3/3r4/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 100},          // the rook behind decides
        {"4k3/3r4/3r4/3p4/8/8/3R4/4K3 w - - 0 1", "d2d5", 100 - 500},   // two rooks defend
        {"4k3/8/4p3/3b4/8/4N3/8/4K3 w - - 0 1", "e3d5", 330 - 320},     // knight for bishop
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},             // en passant
        {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8q", 320 + 950 - 100}, // taking and promoting
        {"4k3/8/8/3p4/4K3/8/8/8 w - - 0 1", "e4d5", 100},               // the king takes a free pawn
        {"4k3/8/4p3/3p4/8/8/6B1/4K3 w - - 0 1", "g2d5", 100 - 330},     // the bishop for a pawn
        {"3k4/8/8/3r4/8/8/8/3QK3 b - - 0 1", "d5d1", 950 - 500},        // the queen for the rook: the king takes back
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        const int32_t side = setUpFen(c.fen);
        MoveList list;
        generateMoves(pos, side, list);
        const Move* found = nullptr;
        for (int32_t i = 0; i <= list.last; ++i)
            if (moveText(list.moves[i]) == c.move) found = &list.moves[i];
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(staticExchange(pos, side, *found), c.value);
    }
}

// Of two men alike the one in the lower slot takes first, as the search's
// tree was made with. Here it decides the value: the rook stands behind
// the queen on d1, and joins before the queen on h6 only if d1's goes first.
TEST_F(FullSearchTest, AlikeMenTakeInSlotOrder) {
    const int32_t side = setUpFen("2r3k1/2q2ppp/7Q/8/8/5N2/5PPP/q1BQ1RK1 b - - 0 1");
    MoveList list;
    generateMoves(pos, side, list);
    const Move* takes = nullptr;
    for (int32_t i = 0; i <= list.last; ++i)
        if (moveText(list.moves[i]) == "a1c1") takes = &list.moves[i];
    ASSERT_NE(takes, nullptr);
    const int32_t d1 = 0x03, h6 = 0x57;
    const int32_t first = pos.board[d1].slot, second = pos.board[h6].slot;
    ASSERT_LT(first, second);
    EXPECT_EQ(staticExchange(pos, side, *takes), 330 - 950 + 950 - 950 + 500);
    std::swap(pos.board[d1].slot, pos.board[h6].slot);
    std::swap(pos.pieceList[WHITE][first], pos.pieceList[WHITE][second]);
    EXPECT_EQ(staticExchange(pos, side, *takes), -170);
}

// A position and its colour mirror score the same for the side to move:
// every term counts both sides alike.
TEST_F(FullSearchTest, TheEvaluationIsSymmetricUnderTheColourMirror) {
    std::vector<std::string> fens;
    for (const BenchPosition& p : benchPositions) fens.push_back(p.fen);
    std::ifstream positions(std::string(LARKSPUR_TEST_DATA) + "/perft-positions.tsv");
    std::string row;
    std::getline(positions, row);
    while (std::getline(positions, row)) {
        std::istringstream fields(row);
        std::string name, fen;
        std::getline(fields, name, '\t');
        std::getline(fields, fen, '\t');
        fens.push_back(fen);
    }
    ASSERT_GT(fens.size(), 30u);
    int32_t unequalSides = 0;
    for (const std::string& fen : fens) {
        SCOPED_TRACE(fen);
        const int32_t side = setUpFen(fen.c_str());
        const int32_t score = fullEvaluate(pos, side);
        const int32_t other = fullEvaluate(pos, otherSide[side]);
        const std::string mirrored = mirrorFen(fen);
        const int32_t mirrorSide = setUpFen(mirrored.c_str());
        EXPECT_EQ(fullEvaluate(pos, mirrorSide), score) << mirrored;
        EXPECT_EQ(fullEvaluate(pos, otherSide[mirrorSide]), other) << mirrored;
        unequalSides += score != 0 ? 1 : 0;
    }
    // The positions are not all level: the test compares real scores.
    EXPECT_GT(unequalSides, 20);
}

// The pawn cache changes no score: over the positions of seeded random games,
// many more pawn placements than the cache has entries (so that entries are
// replaced and slots shared), each scored with the cache as the search
// keeps it equals the score made afresh, pawnless ends included.
TEST_F(FullSearchTest, ThePawnCacheChangesNoScore) {
    auto cache = std::make_unique<PawnCache>();
    Random random;
    random.state = 2024;
    int32_t positions = 0, pawnless = 0;
    for (int32_t game = 0; game < 60; ++game) {
        int32_t side = setUpFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
        for (int32_t ply = 0; ply < 400; ++ply) {
            MoveList list;
            generateMoves(pos, side, list);
            if (list.last < 0) break;
            const int32_t cached = fullEvaluate(pos, side, cache.get());
            ASSERT_EQ(cached, fullEvaluate(pos, side)) << "game " << game << " ply " << ply;
            // The same pawns again, now found in the cache.
            ASSERT_EQ(fullEvaluate(pos, otherSide[side], cache.get()), fullEvaluate(pos, otherSide[side]));
            ++positions;
            bool anyPawn = false;
            for (int32_t f = 0; f < 8; ++f) anyPawn |= pos.pawnFileCount[WHITE][f] + pos.pawnFileCount[BLACK][f] > 0;
            pawnless += anyPawn ? 0 : 1;
            makeMove(pos, side, list.moves[random.next() % (list.last + 1)]);
            side = otherSide[side];
        }
    }
    EXPECT_GT(positions, 4 * (1 << PawnCache::BITS));
    EXPECT_GT(pawnless, 0);
}

// Terms that make a position better for a side raise its score: one test a
// term, so that a sign turned the wrong way shows.
TEST_F(FullSearchTest, EachTermPointsTheRightWay) {
    const struct {
        const char* what;
        const char* better;
        const char* worse;
    } cases[] = {
        // The kings stand as far from the square ahead of the pawn in both
        // (four squares each), so that their term leaves both alike.
        {"a passed pawn further up", "8/7k/3P4/8/7K/8/8/8 w - - 0 1", "8/7k/8/8/7K/3P4/8/8 w - - 0 1"},
        {"pawns side by side rather than doubled", "4k3/8/8/8/8/8/3PP3/4K3 w - - 0 1",
         "4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1"},
        {"the bishop pair", "4k3/8/8/8/8/8/8/2BBK3 w - - 0 1", "4k3/8/8/8/8/8/8/2BNK3 w - - 0 1"},
        {"a rook on the open file", "4k3/pp6/8/8/8/8/PP6/3RK3 w - - 0 1", "4k3/pp6/8/8/8/8/PP6/R3K3 w - - 0 1"},
        {"a knight in the centre", "4k3/8/8/8/3N4/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/N3K3 w - - 0 1"},
        {"the king behind its pawns", "3q2k1/8/8/8/8/8/5PPP/3Q2K1 w - - 0 1", "3q2k1/8/8/8/8/8/PPP5/3Q2K1 w - - 0 1"},
        // Three men bearing on the squares by the king, or the queen alone.
        {"attackers near the enemy king", "6k1/5ppp/8/4N3/8/3B4/7Q/6K1 w - - 0 1",
         "6k1/5ppp/8/1N6/8/B7/7Q/6K1 w - - 0 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t side = setUpFen(c.better);
        const int32_t better = fullEvaluate(pos, side);
        setUpFen(c.worse);
        EXPECT_GT(better, fullEvaluate(pos, side));
    }
}

// Pairs of self-play positions whose two position keys agree under the
// draws of seed 1 get different node keys. With the position keys as node
// keys a table of millions of entries met such a pair once in a few
// thousand searches, and a node in check lent its entry (its static score
// "none") to one that was not: the root then saw a score past mate and
// widened its window for ever.
TEST_F(FullSearchTest, NodeKeysTellApartPositionsThePositionKeysConfuse) {
    drawHashRandoms(1);
    const std::pair<const char*, const char*> pairs[] = {
        {"4n3/3B4/8/8/1k3p2/2pK1P2/8/8 b - - 19 72", "8/1R6/5k2/8/7r/8/4K3/8 b - - 3 124"},
        {"8/8/7k/2R5/6p1/5r2/6K1/8 w - - 70 87", "8/8/8/1P6/8/1K6/4k3/8 w - - 1 70"},
    };
    for (const auto& [first, second] : pairs) {
        SCOPED_TRACE(first);
        const int32_t firstSide = setUpFen(first);
        const PositionState firstState = pos.state;
        const uint64_t firstKey = fullNodeKey(pos, firstSide);
        const int32_t secondSide = setUpFen(second);
        ASSERT_EQ(firstSide, secondSide);
        ASSERT_EQ(firstState.transKey, pos.state.transKey);
        ASSERT_EQ(firstState.boardHash, pos.state.boardHash);
        EXPECT_NE(firstKey, fullNodeKey(pos, secondSide));
    }
    drawHashRandoms(newGameSeed());
}

// Every move the table keeps for a position is legal there: at the root,
// after each root move, and along the line found.
TEST_F(FullSearchTest, TheTableMovesAreLegalWhereTheyArePlayed) {
    int32_t checked = 0;
    for (const char* fen : {benchPositions[1].fen, benchPositions[4].fen, benchPositions[9].fen}) {
        SCOPED_TRACE(fen);
        const int32_t side = searchFen(fen, 7);
        const auto expectLegalTableMove = [&](int32_t toMove) {
            FullEntry entry{};
            if (!engine->fullTable().probe(fullNodeKey(pos, toMove), entry) || entry.move == NO_PACKED_MOVE) return;
            MoveList list;
            generateMoves(pos, toMove, list);
            bool legal = false;
            for (int32_t i = 0; i <= list.last; ++i) legal = legal || packMove(list.moves[i]) == entry.move;
            EXPECT_TRUE(legal) << "table move " << entry.move;
            ++checked;
        };
        expectLegalTableMove(side);
        MoveList roots;
        generateMoves(pos, side, roots);
        for (int32_t i = 0; i <= roots.last; ++i) {
            const PositionState saved = pos.state;
            makeMove(pos, side, roots.moves[i]);
            expectLegalTableMove(otherSide[side]);
            unmakeMove(pos, side, roots.moves[i]);
            pos.state = saved;
        }
    }
    EXPECT_GT(checked, 20);
}

// The full search leaves the position as it found it and plays a legal move.
TEST_F(FullSearchTest, TheSearchLeavesThePositionAndPlaysALegalMove) {
    for (int32_t i = 0; i < benchPositionCount; ++i) {
        SCOPED_TRACE(benchPositions[i].name);
        const int32_t side = setUpFen(benchPositions[i].fen);
        const PositionImage before = PositionImage::take(pos);
        play.maxDepth = 6;
        rootSearch(side);
        expectSamePosition(pos, before, false);
        EXPECT_TRUE(isLegalMove(pos, side, lastResult.move)) << moveText(lastResult.move);
    }
}

// The principal line holds legal moves only, played one after the other, at a
// depth where null moves, their verification searches and reduced searches
// re-searched at full depth have all passed through the nodes of the line.
TEST_F(FullSearchTest, ThePrincipalLineIsLegalMoveByMove) {
    int32_t movesPlayed = 0;
    for (int32_t i = 0; i < benchPositionCount; ++i) {
        SCOPED_TRACE(benchPositions[i].name);
        int32_t side = searchFen(benchPositions[i].fen, 10);
        const PvLine line = lastRootLine;
        ASSERT_GT(line.count, 0);
        movesPlayed += line.count;
        for (int32_t k = line.count; k >= 1; --k) {
            const Move& m = line.moves[k];
            MoveList list;
            generateMoves(pos, side, list);
            const Move* legal = nullptr;
            for (int32_t j = 0; j <= list.last; ++j)
                if (list.moves[j].from == m.from && list.moves[j].to == m.to && list.moves[j].special == m.special)
                    legal = &list.moves[j];
            ASSERT_NE(legal, nullptr) << "move " << line.count - k + 1 << ": " << moveText(m);
            makeMove(pos, side, *legal);
            side = otherSide[side];
        }
    }
    // Lines run well past the root move: most reach the horizon.
    EXPECT_GT(movesPlayed, 6 * benchPositionCount);
}

// A line reported runs no further than the move that brings a position
// about for the third time, the game's moves before the root counted: the
// capture search looks for no repetition, and front ends check the lines.
TEST_F(FullSearchTest, ALineEndsAtTheThirdRepetition) {
    setUpFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    playMove(WHITE, "g1f3");
    playMove(BLACK, "g8f6");
    playMove(WHITE, "f3g1");
    playMove(BLACK, "f6g8");
    // The moves of a line from here, found move by move and taken back.
    const auto lineOf = [this](std::vector<const char*> texts) {
        std::vector<Move> line;
        std::vector<PositionState> before;
        int32_t side = WHITE;
        for (const char* text : texts) {
            MoveList list;
            generateMoves(pos, side, list);
            for (int32_t i = 0; i <= list.last; ++i)
                if (moveText(list.moves[i]) == text) line.push_back(list.moves[i]);
            before.push_back(pos.state);
            makeMove(pos, side, line.back());
            side = otherSide[side];
        }
        unmakeMoves(pos, side, line.data(), before.data(), static_cast<int32_t>(line.size()));
        return line;
    };
    const PositionImage start = PositionImage::take(pos);
    struct {
        std::vector<const char*> moves;
        int32_t kept;
    } cases[] = {
        // The start stands for the third time after four moves.
        {{"g1f3", "g8f6", "f3g1", "f6g8", "e2e4", "e7e5"}, 4},
        // Twice is not yet the draw.
        {{"g1f3", "g8f6", "f3g1", "e7e5"}, 4},
        {{"b1c3", "b8c6", "c3b1", "c6b8", "b1c3"}, 4},
        {{"e2e4"}, 1},
    };
    for (const auto& c : cases) {
        const std::vector<Move> line = lineOf(c.moves);
        EXPECT_EQ(c.kept, lineToThirdRepetition(pos, WHITE, line.data(), static_cast<int32_t>(line.size())))
            << c.moves.size() << " moves from " << c.moves[0];
        expectSamePosition(pos, start);
    }
}

// Every move here is the hundredth half-move without a capture or a pawn
// move: a draw, and the line ends with it, at the horizon as well as above
// it. A mate on that move stands.
TEST_F(FullSearchTest, TheFiftyMovePointEndsTheLineUnlessItMates) {
    for (const int32_t depth : {1, 4}) {
        SCOPED_TRACE(depth);
        searchFen("8/8/8/4k3/8/8/8/3QK3 w - - 99 100", depth);
        EXPECT_EQ(lastResult.score, 0);
        EXPECT_EQ(lastRootLine.count, 1);
        searchFen("7k/8/6K1/8/8/8/8/1Q6 w - - 99 100", depth);
        EXPECT_EQ(lastResult.score, MATE_SCORE - 1);
        EXPECT_EQ(lastLine(), std::vector<std::string>{"b1b8"});
    }
}

// A node whose side has more quiet moves than the node remembers (64, for
// the history's penalties after a cut-off): White's eight men have some
// seventy. Searched after a like position, as in a game, the table leaves
// principal nodes at ply 1 and 3 that try every one of them (the sanitizer
// build reports a list that overflows). Black is mated in four plies
// whatever it does.
TEST_F(FullSearchTest, NodesWithMoreQuietMovesThanItKeeps) {
    const char* fen = "7k/8/8/8/3N4/8/R1Q1Q3/K1Q1Q2R b - - 0 1";
    for (const int32_t depth : {2, 4, 6}) searchFen("7k/8/8/8/8/8/2QQQQ2/K1QQQQ2 b - - 0 1", depth);
    ASSERT_EQ(lastResult.score, -(MATE_SCORE - 2));
    for (const int32_t depth : {2, 4, 6}) {
        SCOPED_TRACE(depth);
        const int32_t side = searchFen(fen, depth);
        EXPECT_TRUE(isLegalMove(pos, side, lastResult.move)) << moveText(lastResult.move);
        if (depth >= 4) {
            EXPECT_EQ(lastResult.score, -(MATE_SCORE - 4));
        }
    }
}

// A side that is mated or stalemated gets no move, though the search before
// left its root moves behind.
TEST_F(FullSearchTest, ASideWithoutAMoveGetsNone) {
    for (const char* fen : {"R6k/6pp/8/8/8/8/8/6K1 b - - 0 1", "7k/5Q2/8/8/8/8/8/6K1 b - - 0 1"}) {
        SCOPED_TRACE(fen);
        searchFen(benchPositions[0].fen, 3);
        ASSERT_NE(lastResult.move.piece, 0);
        searchFen(fen, 3);
        EXPECT_EQ(lastResult.move.piece, 0) << moveText(lastResult.move);
        EXPECT_EQ(lastResult.move.from, lastResult.move.to);
    }
}

// The full bench gives the same nodes on every run, and the written search's
// signature stays what it was after the full search has run in the process.
TEST(FullBenchTest, TheFullBenchRepeatsAndTheWrittenSignatureStays) {
    const std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    const std::unique_ptr<Position> root = std::make_unique<Position>();
    engine->setSearch(SearchKind::FULL);
    int64_t first = 0, again = 0;
    for (int32_t i = 0; i < benchPositionCount; ++i) first += runBenchPosition(*engine, *root, i, 5).nodes;
    for (int32_t i = 0; i < benchPositionCount; ++i) again += runBenchPosition(*engine, *root, i, 5).nodes;
    EXPECT_EQ(first, again);
    EXPECT_GT(first, 0);
    engine->setSearch(SearchKind::CLASSIC);
    int64_t written = 0;
    for (int32_t i = 0; i < benchPositionCount; ++i) written += runBenchPosition(*engine, *root, i, 3).nodes;
    EXPECT_EQ(written, 28546);
}

}  // namespace
