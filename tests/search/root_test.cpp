// The root search: iterations and their lines, the windows between them,
// mates, the clock at zero, resignation, and the move chosen when no move
// has become best.
#include <sstream>
#include <vector>

#include "search/search_fixture.h"

namespace {

using RootSearchTest = SearchTest;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int32_t legalMoveCount(int32_t side) {
    Position& pos = SearchTest::current->pos;
    MoveList list;
    generateMoves(pos, side, list);
    return list.last + 1;
}

// Depth, score and moves of a thinking line.
struct ThinkingLine {
    int32_t depth, score;
    std::vector<std::string> moves;
};

ThinkingLine parseThinkingLine(const std::string& line) {
    ThinkingLine t{};
    std::istringstream in(line);
    int32_t elapsed = 0, nodes = 0;
    in >> t.depth >> t.score >> elapsed >> nodes;
    for (std::string m; in >> m;) t.moves.push_back(m);
    return t;
}

TEST_F(RootSearchTest, IterationsOneToMaxDepthThenTheExitLine) {
    setUpFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    play.maxDepth = 4;
    const std::vector<std::string> lines = linesOf(rootSearchOutput(WHITE));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ("Exit move = 5.20", lines.back());
    int32_t depth = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const ThinkingLine t = parseThinkingLine(lines[i]);
        EXPECT_TRUE(t.depth == depth || t.depth == depth + 1) << lines[i];
        depth = t.depth;
        EXPECT_EQ(' ', lines[i].back());
    }
    EXPECT_EQ(4, depth);
    // The last line leads with the move played, the root move first.
    const ThinkingLine last = parseThinkingLine(lines[lines.size() - 2]);
    ASSERT_GE(last.moves.size(), 4u);
    EXPECT_EQ(moveText(thinking.currentMove), last.moves[0]);
    EXPECT_EQ(thinking.currentMove.score, last.score);
}

TEST_F(RootSearchTest, MateInOneEndsTheSearchAfterTheFirstIteration) {
    const int32_t side = setUpFen("3k4/8/3K4/8/8/8/8/R7 w - - 0 1");
    const std::vector<std::string> lines = linesOf(rootSearchOutput(side));
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(0u, lines[0].rfind("1 10000 ", 0)) << lines[0];
    EXPECT_EQ("Exit move = 1." + std::to_string(legalMoveCount(side)), lines[1]);
    EXPECT_EQ("a1a8", moveText(thinking.currentMove));
    EXPECT_EQ(10000, thinking.currentMove.score);
}

TEST_F(RootSearchTest, MateInTwoWithChecksIsFoundAtTheSecondIteration) {
    // Qd8+ Bxd8 Re8#: both white moves check, so the extension sees the mate
    // at depth 2. Black's only reply scores -10000, no better than the start
    // value of its node, so the line ends with the root move.
    const int32_t side = setUpFen("r1b2k1r/ppp1bppp/8/1B1Q4/5q2/2P5/PPP2PPP/R3R1K1 w - - 1 1");
    const std::string out = rootSearchOutput(side);
    const std::vector<std::string> lines = linesOf(out);
    ASSERT_EQ(3u, lines.size()) << out;
    const ThinkingLine last = parseThinkingLine(lines[1]);
    EXPECT_EQ(2, last.depth);
    EXPECT_EQ(10000, last.score);
    EXPECT_EQ((std::vector<std::string>{"d5d8"}), last.moves);
    EXPECT_EQ("Exit move = 2." + std::to_string(legalMoveCount(side)), lines[2]);
    EXPECT_EQ("d5d8", moveText(thinking.currentMove));
    EXPECT_EQ(10000, thinking.currentMove.score);
}

TEST_F(RootSearchTest, QuietMateInTwoIsFoundAtTheThirdIteration) {
    // Kb6 (or Kc7) takes the last squares; the rook mates next.
    const int32_t side = setUpFen("k7/8/2K5/8/8/8/8/7R w - - 0 1");
    const std::string out = rootSearchOutput(side);
    const std::vector<std::string> lines = linesOf(out);
    ASSERT_GE(lines.size(), 4u) << out;
    const ThinkingLine last = parseThinkingLine(lines[lines.size() - 2]);
    EXPECT_EQ(3, last.depth) << out;
    EXPECT_EQ(10000, last.score);
    EXPECT_EQ(0u, lines.back().rfind("Exit move = 3.", 0)) << out;
    EXPECT_EQ(10000, thinking.currentMove.score);
    EXPECT_EQ(KING, thinking.currentMove.piece);
}

TEST_F(RootSearchTest, FirstIterationAtMinusNineHundredIsSearchedAgain) {
    // Black has no queen.
    const int32_t side = setUpFen("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    play.maxDepth = 2;
    const std::vector<std::string> lines = linesOf(rootSearchOutput(side));
    ASSERT_GE(lines.size(), 4u);
    const ThinkingLine first = parseThinkingLine(lines[0]);
    const ThinkingLine again = parseThinkingLine(lines[1]);
    EXPECT_EQ(1, first.depth);
    EXPECT_LE(first.score, -900);
    EXPECT_EQ(1, again.depth);
    EXPECT_EQ(2, parseThinkingLine(lines[2]).depth);
}

TEST_F(RootSearchTest, FailHighIsSearchedAgainAtTheSameDepth) {
    // At depth 3 the score leaves the window of depth 2 upwards.
    const int32_t side = setUpFen("4r1k1/8/8/8/8/8/8/R3K2R w KQ - 0 1");
    prepareEvalTables(side);
    const std::string out = rootSearchOutput(side);
    const std::vector<std::string> lines = linesOf(out);
    int32_t failHighs = 0;
    for (size_t i = 1; i + 2 < lines.size(); ++i) {
        const ThinkingLine before = parseThinkingLine(lines[i - 1]);
        const ThinkingLine line = parseThinkingLine(lines[i]);
        if (line.depth != before.depth + 1 || line.score < before.score + 50) continue;
        ++failHighs;
        EXPECT_EQ(line.depth, parseThinkingLine(lines[i + 1]).depth) << lines[i];
    }
    EXPECT_GE(failHighs, 1) << out;
}

TEST_F(RootSearchTest, WindowsBetweenIterations) {
    struct Case {
        const char* rule;
        SearchWindow (*window)(int32_t);
        int32_t best;
        SearchWindow expected;
    } cases[] = {
        {"fail low", failLowWindow, 100, {-10000, 102}},
        {"fail low", failLowWindow, -901, {-10000, -899}},
        {"fail low", failLowWindow, -902, {-10000, -890}},
        {"fail low", failLowWindow, -10000, {-10000, -890}},
        {"fail high", failHighWindow, 300, {298, 10000}},
        {"fail high", failHighWindow, 10001, {9999, 10000}},
        {"fail high", failHighWindow, 10002, {9990, 10000}},
        {"next depth", nextDepthWindow, 0, {-50, 50}},
        {"next depth", nextDepthWindow, 9960, {9910, 10010}},
        {"next depth", nextDepthWindow, 10050, {9990, 10100}},
        {"next depth", nextDepthWindow, -949, {-999, -899}},
        {"next depth", nextDepthWindow, -950, {-1000, -890}},
    };
    for (const Case& c : cases) {
        const SearchWindow w = c.window(c.best);
        EXPECT_EQ(c.expected.alpha, w.alpha) << c.rule << " " << c.best;
        EXPECT_EQ(c.expected.beta, w.beta) << c.rule << " " << c.best;
    }
}

// Whatever score an iteration or a root move ends with, including the
// evaluation's scores beyond the mate score, no window built at the root is
// empty, so the guard in search cannot fire from there.
TEST_F(RootSearchTest, NoRootWindowIsEverEmpty) {
    for (int32_t best = -40000; best <= 40000; ++best) {
        for (const SearchWindow w : {failLowWindow(best), failHighWindow(best), nextDepthWindow(best)}) {
            ASSERT_LT(w.alpha, w.beta) << best;
            // The raise after a root move that beats alpha keeps it below beta.
            for (int32_t score : {w.alpha + 1, w.beta - 1, w.beta, w.beta + 1, best, 40000}) {
                if (score > w.alpha) {
                    ASSERT_LT(raisedRootAlpha(score, w.beta), w.beta) << best << " " << score;
                }
            }
        }
    }
}

TEST_F(RootSearchTest, ResignsOnTheThirdSearchInARowAtMinusEightHundred) {
    struct Step {
        int32_t score;
        int32_t countAfter;
        const char* printed;
    } steps[] = {
        {-800, 1, "LarkspurChess thinking about resigning\n"},
        {-10000, 2, "LarkspurChess thinking about resigning\n"},
        {-799, 0, ""},
        {-900, 1, "LarkspurChess thinking about resigning\n"},
        {-800, 2, "LarkspurChess thinking about resigning\n"},
        {-801, 3, "LarkspurChess thinking about resigning\nLarkspurChess resigns\nresign\n"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(0, currentGame.over);
        fflush(stdout);
        ::testing::internal::CaptureStdout();
        SearchResult result{};
        result.score = s.score;
        result.hopeless = hopelessScore(s.score);
        applyResignationRule(result);
        fflush(stdout);
        EXPECT_EQ(s.printed, ::testing::internal::GetCapturedStdout()) << s.score;
        EXPECT_EQ(s.countAfter, thinking.resignCount) << s.score;
    }
    EXPECT_EQ(1, currentGame.over);
}

TEST_F(RootSearchTest, HopelessSearchesResignAndTheLastChoosesNoMove) {
    // Black has lost queen and both rooks.
    const int32_t side = setUpFen("1nb1kbn1/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQ - 0 1");
    play.maxDepth = 2;
    for (int i = 1; i <= 3; ++i) {
        thinking.currentMove = noMove;
        const std::string out = rootSearchOutput(side);
        EXPECT_NE(std::string::npos, out.find("LarkspurChess thinking about resigning\n")) << i;
        EXPECT_EQ(i == 3, out.find("LarkspurChess resigns\nresign\n") != std::string::npos) << i;
        if (i < 3) {
            EXPECT_EQ(BLACK, pos.board[thinking.currentMove.from].side) << i;
        } else {
            EXPECT_EQ(noMove, thinking.currentMove);  // resigned: no move chosen
        }
        EXPECT_EQ(i, thinking.resignCount);
    }
    EXPECT_EQ(1, currentGame.over);
}

TEST_F(RootSearchTest, FirstOrderedMoveWhenEveryMoveLosesBeyondMate) {
    // Nine black queens and all the other pieces: every white move scores
    // below -10000, so none becomes best.
    const int32_t side = setUpFen("knqqqqn1/brr5/qq6/qb6/q7/q7/8/7K w - - 0 1");
    play.maxDepth = 2;
    EXPECT_NE(std::string::npos, rootSearchOutput(side).find("LarkspurChess thinking about resigning\n"));
    EXPECT_EQ(0x07, thinking.currentMove.from);
    EXPECT_EQ(KING, thinking.currentMove.piece);
    EXPECT_LT(thinking.currentMove.score, -10000);
}

TEST_F(RootSearchTest, FirstOrderedMoveWhenNoIterationRuns) {
    const int32_t side = setUpFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    MoveList list;
    generateMoves(pos, side, list);
    sortByCaptureThenScore(list);
    play.maxDepth = 0;
    EXPECT_EQ("Exit move = 1.0\nLarkspurChess thinking about resigning\n", rootSearchOutput(side));
    EXPECT_EQ(list.moves[0], thinking.currentMove);
    // Any depth below the first, the same.
    play.maxDepth = -3;
    thinking.currentMove = noMove;
    EXPECT_EQ("Exit move = 1.0\nLarkspurChess thinking about resigning\n", rootSearchOutput(side));
    EXPECT_EQ(list.moves[0], thinking.currentMove);
}

TEST_F(RootSearchTest, NoLegalMoveRunsEveryDepthAtMinusTenThousand) {
    const int32_t side = setUpFen("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    play.maxDepth = 3;
    thinking.currentMove = noMove;
    const std::string out = rootSearchOutput(side);
    EXPECT_EQ("1 -10000 0 0 \n1 -10000 0 0 \n2 -10000 0 0 \n3 -10000 0 0 \nExit move = 4.0\n"
              "LarkspurChess thinking about resigning\n",
              out);
    EXPECT_EQ(Move{}, thinking.currentMove);
}

TEST_F(RootSearchTest, ZeroTimeEndsTheSearchAfterTheFirstRootMove) {
    const int32_t side = setUpFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    MoveList list;
    generateMoves(pos, side, list);
    sortByCaptureThenScore(list);
    play.timePerMove = 0;
    const std::vector<std::string> lines = linesOf(rootSearchOutput(side));
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("Exit move = 2.1", lines[1]);
    EXPECT_EQ(0, searchActive);
    EXPECT_EQ(list.moves[0].from, thinking.currentMove.from);
    EXPECT_EQ(list.moves[0].to, thinking.currentMove.to);
}

}  // namespace

namespace {

// What each iteration reported, in order.
std::vector<IterationReport> reports;
void keepReport(const IterationReport& r) { reports.push_back(r); }
void noExit(int32_t, int32_t) {}

class RootReportTest : public SearchTest {
protected:
    // Searches `fen` with `limits`, keeping every report.
    void searchReporting(const char* fen, int32_t depth, SearchLimits limits) {
        const int32_t side = setUpFen(fen);
        prepareEvalTables(side);
        reports.clear();
        thinking.output = {keepReport, noExit};
        play.showStats = 1;
        searchLimits = limits;
        play.maxDepth = depth;
        rootSearch(side);
        thinking.output = {printThinkingLine, printExitLine};
    }
};

// A failed window is reported as the bound it gives, and the same depth is
// then reported exactly; an iteration the node limit breaks off is reported
// cut, and only that one.
TEST_F(RootReportTest, ReportsSayWhetherTheWindowFailedAndWhetherTheIterationWasCut) {
    // Black has no queen: the first window, open from -900, fails low.
    searchReporting("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 2, consoleLimits(NO_TIME_LIMIT, 4));
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports[0].bound, BOUND_UPPER);
    EXPECT_EQ(reports[1].bound, BOUND_EXACT);
    EXPECT_EQ(reports[0].depth, reports[1].depth);

    // The score leaves the window upwards at some depth.
    searchReporting("4r1k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", 4, consoleLimits(NO_TIME_LIMIT, 4));
    int32_t lower = 0;
    for (size_t i = 0; i + 1 < reports.size(); ++i) {
        if (reports[i].bound != BOUND_LOWER) continue;
        ++lower;
        EXPECT_EQ(reports[i + 1].depth, reports[i].depth);
        EXPECT_EQ(reports[i + 1].bound, BOUND_EXACT);
    }
    EXPECT_GE(lower, 1);
    for (const IterationReport& r : reports) EXPECT_FALSE(r.cut) << r.depth;

    // Some node limit breaks an iteration off after its first root moves.
    int32_t cutRuns = 0;
    for (uint64_t nodes : {20000u, 40000u, 80000u, 160000u}) {
        SearchLimits limits = clockLimits({-1, -1});
        limits.nodeLimit = nodes;
        searchReporting("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 31, limits);
        ASSERT_GE(reports.size(), 2u);
        for (size_t i = 0; i + 1 < reports.size(); ++i) EXPECT_FALSE(reports[i].cut) << nodes;
        if (!reports.back().cut) continue;
        ++cutRuns;
        EXPECT_GT(reports.back().depth, reports[reports.size() - 2].depth) << nodes;
    }
    EXPECT_GE(cutRuns, 1);
}

}  // namespace
