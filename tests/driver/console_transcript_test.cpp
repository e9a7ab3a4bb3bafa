// The built program at the console, with scripted standard input: the texts
// it prints, byte for byte where they do not depend on the keys or the
// search, and whole games played to their end.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "driver/driver_support.h"
#include "support/reference_rules.h"
#include "version.h"

namespace {

using drivertest::banner;
using drivertest::engineMoves;
using drivertest::fitsPattern;
using drivertest::initialGrid;
using drivertest::maskKeys;
using drivertest::prompt;
using drivertest::runBinary;
using drivertest::splitLines;

const std::string featureLine = drivertest::consoleFeatureLine;

const std::string header = "Trans Table = # Board Hash = #\n";

const std::string gridAfterE4 =
    "-----------------\n"
    "|r|n|b|q|k|b|n|r|\n"
    "-----------------\n"
    "|p|p|p|p|p|p|p|p|\n"
    "-----------------\n"
    "| | | | | | | | |\n"
    "-----------------\n"
    "| | | | | | | | |\n"
    "-----------------\n"
    "| | | | |P| | | |\n"
    "-----------------\n"
    "| | | | | | | | |\n"
    "-----------------\n"
    "|P|P|P|P| |P|P|P|\n"
    "-----------------\n"
    "|R|N|B|Q|K|B|N|R|\n"
    "-----------------\n";

TEST(ConsoleTranscript, BannerThenThePromptAndStatusZeroAtTheEnd) {
    for (const char* input : {"", "quit\n", "quit\ne2e4\n", "\n   \n"}) {
        int status = -1;
        std::string out = runBinary({}, input, &status);
        std::string expected = std::string(banner) + prompt;
        if (std::string(input) == "\n   \n") expected += std::string(prompt) + prompt;
        EXPECT_EQ(out, expected) << input;
        EXPECT_EQ(status, 0) << input;
    }
}

// --help and --version answer and end the run; broken, both started a game
// in silence. The version is CMake's one number, which the man page made at
// build time carries too.
TEST(ConsoleTranscript, HelpAndVersionAnswerWithoutAGame) {
    for (const char* option : {"--help", "-h", "--version"}) {
        SCOPED_TRACE(option);
        int status = -1;
        const std::string out = runBinary({"-x", option}, "e2e4\n", &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out.find(banner), std::string::npos) << out;
        if (std::string(option) == "--version") {
            EXPECT_EQ(out, "Larkspur Chess " LARKSPUR_VERSION "\n");
            continue;
        }
        for (const char* told : {"usage: larkspur", "-pW", "-pC", "-pS", "-tSECONDS", "bench", "xboard", "uci",
                                 "man 6 larkspur", "README.md"})
            EXPECT_NE(out.find(told), std::string::npos) << told << " in:\n" << out;
        // The synopsis shows each option as it is typed.
        for (const char* shown : {"[-pW | -pC | -pS]", "[-tSECONDS]", "[-x]", "[-S]", "[-s]", "[-f | -c]",
                                  "larkspur bench [DEPTH]", "larkspur --help | -h | --version"})
            EXPECT_NE(out.find(shown), std::string::npos) << shown << " in:\n" << out;
        // Each option heads a line of its own in the list, as it is typed.
        for (const char* listed : {"\n  -pW ", "\n  -pC ", "\n  -pS ", "\n  -tSECONDS ", "\n  -x ", "\n  -S, -s ",
                                   "\n  -f, -c ", "\n  bench ", "\n  --version "})
            EXPECT_NE(out.find(listed), std::string::npos) << listed << " in:\n" << out;
    }
    std::ifstream manPage(LARKSPUR_MAN_PAGE);
    std::string title;
    std::getline(manPage, title);
    EXPECT_NE(title.find("\"Larkspur Chess " LARKSPUR_VERSION "\""), std::string::npos) << title;
}

TEST(ConsoleTranscript, RepliesToCommandsAndTheErrorReply) {
    const std::string script =
        "ping 7\nprotover 2\nset_depth 40\nset_depth 0\nset_depth -3\neasy\nhard\ne2e5\n"
        "result 1-0 {White mates}\nresult *\nxboard\nping 3\ne2e5\nquit\n";
    const std::string expected =
        std::string(banner) + prompt + "pong 7\n" + prompt + featureLine + prompt +
        "maximum search depth is 25 plies\n" + prompt + "maximum search depth is 1 plies\n" +
        prompt + "maximum search depth is 1 plies\n" + prompt + "easy (ponder off)\n" + prompt +
        "hard (ponder not implemented)\n" + prompt + "Error (unknown command): e2e5\n" + prompt +
        "1-0 {White Mates}\n" + prompt + "* {Game unfinished}\n" + prompt + "feature done=0\n" +
        "\n" + "pong 3\n" + "\n" + "Illegal move: e2e5\n" + "\n";
    EXPECT_EQ(runBinary({}, script), expected);
}

TEST(ConsoleTranscript, ListAtTheStartShowsTwentyMoves) {
    std::vector<std::string> out = splitLines(runBinary({}, "list\nquit\n"));
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[3], "");
    std::string twenty;
    for (int i = 0; i < 20; i++) twenty += "@@ ";
    EXPECT_TRUE(fitsPattern(out[4], twenty)) << out[4];
}

TEST(ConsoleTranscript, TheBoardAfterEachTypedMove) {
    // -pS: the engine plays neither side, so the transcript is fixed.
    std::string out = maskKeys(runBinary({"-pS"}, "e2e4\ne7e5\ng1f3\nquit\n"));
    std::string first = std::string(banner) + prompt + "Move No:1\n" + header + gridAfterE4 + prompt;
    ASSERT_GE(out.size(), first.size());
    EXPECT_EQ(out.substr(0, first.size()), first);
    std::vector<std::string> moveNumbers;
    for (const std::string& line : splitLines(out))
        if (line.rfind("Move No:", 0) == 0) moveNumbers.push_back(line);
    EXPECT_EQ(moveNumbers, (std::vector<std::string>{"Move No:1", "Move No:1", "Move No:2"}));
    EXPECT_EQ(engineMoves(out), std::vector<std::string>{});
}

TEST(ConsoleTranscript, UndoAfterEFourEFive) {
    std::string out = maskKeys(runBinary({"-pS"}, "e2e4\ne7e5\nundo\ngo\nquit\n"));
    // The board after the take-back is the one after 1.e4 and the engine,
    // now playing neither side, waits: "go" stays blocked at the console.
    std::string tail = "Move No:1\n" + header + gridAfterE4 + prompt + prompt;
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    EXPECT_EQ(engineMoves(out), std::vector<std::string>{});
}

TEST(ConsoleTranscript, BothSideOptionsTogetherPlayNeitherSide) {
    std::string out = maskKeys(runBinary({"-pC", "-pS"}, "e2e4\ne7e5\nquit\n"));
    EXPECT_EQ(engineMoves(out), std::vector<std::string>{});
    EXPECT_EQ(out.find("Nodes"), std::string::npos);
}

const std::string gridAfterE4E5 =
    "-----------------\n"
    "|r|n|b|q|k|b|n|r|\n"
    "-----------------\n"
    "|p|p|p|p| |p|p|p|\n"
    "-----------------\n"
    "| | | | | | | | |\n"
    "-----------------\n"
    "| | | | |p| | | |\n"
    "-----------------\n"
    "| | | | |P| | | |\n"
    "-----------------\n"
    "| | | | | | | | |\n"
    "-----------------\n"
    "|P|P|P|P| |P|P|P|\n"
    "-----------------\n"
    "|R|N|B|Q|K|B|N|R|\n"
    "-----------------\n";

// The statistics of a typed move: nothing was searched since the loop began.
const std::string zeroStatistics = "Nodes = 0 Hits = 0 Adds = 0\nNodes per second = 0\n";

// The statistics follow a move exactly when, at that moment, the side to
// move is the side the engine plays: "white", "black" and "force" typed
// before a move decide it for that move, whoever made it.
TEST(ConsoleTranscript, StatisticsFollowATypedMoveOfTheEngineSide) {
    const std::string afterE4 = "Move No:1\n" + header + gridAfterE4;
    const std::string afterE5 = "Move No:1\n" + header + gridAfterE4E5;
    struct { std::vector<std::string> args; const char* input; std::string expected; } cases[] = {
        // "white" makes the engine White's: the typed e2e4 is its side's move,
        // and Black, to move next, is the person's.
        {{}, "white\ne2e4\nquit\n", prompt + std::string(prompt) + zeroStatistics + afterE4 + prompt},
        // "force" alone: the engine plays the side not to move at each turn.
        {{}, "force\ne2e4\ne7e5\nquit\n", prompt + std::string(prompt) + afterE4 + prompt + afterE5 + prompt},
        // "force" takes effect at the next turn; the move after it is still
        // the engine side's.
        {{}, "white\nforce\ne2e4\ne7e5\nquit\n",
         std::string(prompt) + prompt + prompt + zeroStatistics + afterE4 + prompt + afterE5 + prompt},
        // With -pS the engine plays neither side, until "white" or "black"
        // names the side of the move typed next.
        {{"-pS"}, "white\ne2e4\ne7e5\nquit\n",
         std::string(prompt) + prompt + zeroStatistics + afterE4 + prompt + afterE5 + prompt},
        {{"-pS"}, "e2e4\nblack\ne7e5\nquit\n",
         std::string(prompt) + afterE4 + prompt + prompt + zeroStatistics + afterE5 + prompt},
        {{"-pS"}, "e2e4\nwhite\ne7e5\nquit\n",
         std::string(prompt) + afterE4 + prompt + prompt + afterE5 + prompt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(maskKeys(runBinary(c.args, c.input)), banner + c.expected) << c.input;
    }
}

TEST(ConsoleTranscript, StatisticsAfterTheEngineMoveAndAfterATypedMoveForItsNewSide) {
    // The engine opens as White; "black" then gives it Black, so the typed
    // g8f6 is its side's move, and White, to move next, waits for the person.
    const std::string out = maskKeys(runBinary({"-pW"}, "black\ng8f6\nquit\n"));
    EXPECT_EQ(engineMoves(out).size(), 1u);
    std::vector<std::string> l = splitLines(out);
    std::vector<size_t> statistics;
    for (size_t i = 0; i < l.size(); i++)
        if (l[i].rfind("Nodes = ", 0) == 0) statistics.push_back(i);
    ASSERT_EQ(statistics.size(), 2u);
    const size_t first = statistics[0], second = statistics[1];
    ASSERT_GE(first, 1u);
    EXPECT_TRUE(fitsPattern(l[first - 1], "move @@")) << l[first - 1];
    EXPECT_TRUE(fitsPattern(l[first], "Nodes = # Hits = # Adds = #")) << l[first];
    EXPECT_NE(l[first], "Nodes = 0 Hits = 0 Adds = 0");
    EXPECT_TRUE(fitsPattern(l[first + 1], "Nodes per second = #")) << l[first + 1];
    ASSERT_LT(second + 2, l.size());
    EXPECT_EQ(l[second - 1] + "\n", prompt);
    EXPECT_EQ(l[second] + "\n" + l[second + 1] + "\n", zeroStatistics);
    EXPECT_EQ(l[second + 2], "Move No:1");
}

// Lines of the search that carry no fixed text: thinking and exit lines.
bool isSearchLine(const std::string& line) {
    if (fitsPattern(line, "Exit move = #.#")) return true;
    // Depth, score, seconds, nodes, then the line of moves.
    std::string pattern = "# # # # ";
    while (pattern.size() < line.size() + 5) {
        if (fitsPattern(line, pattern)) return true;
        pattern += "@@ ";
    }
    return false;
}

TEST(ConsoleTranscript, TheEngineAnswersAsBlackWithBoardsMoveLineAndStatistics) {
    std::string out = maskKeys(runBinary({}, "sd 2\ne2e4\nquit\n"));
    std::vector<std::string> l = splitLines(out);
    // Banner, prompts, the board after e2e4 and again before the search.
    std::string start = std::string(banner) + prompt + prompt + "Move No:1\n" + header +
                        gridAfterE4 + "Move No:1\n" + header + gridAfterE4;
    ASSERT_GE(out.size(), start.size());
    ASSERT_EQ(out.substr(0, start.size()), start);
    size_t i = 4 + 2 * 19;
    size_t searchLines = 0;
    while (i < l.size() && isSearchLine(l[i])) i++, searchLines++;
    EXPECT_GE(searchLines, 3u);  // depths 1 and 2, and the exit line
    ASSERT_LT(i + 4, l.size());
    EXPECT_EQ(l[i], "");
    EXPECT_TRUE(fitsPattern(l[i + 1], "move @@")) << l[i + 1];
    EXPECT_TRUE(fitsPattern(l[i + 2], "Nodes = # Hits = # Adds = #")) << l[i + 2];
    EXPECT_TRUE(fitsPattern(l[i + 3], "Nodes per second = #")) << l[i + 3];
    EXPECT_EQ(l[i + 4], "Move No:1");
    EXPECT_TRUE(reference::isLegalMoveText(
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", l[i + 1].substr(5)));
    EXPECT_EQ(out.substr(out.size() - std::string(prompt).size()), prompt);
}

TEST(ConsoleTranscript, TheEngineOpensAsWhiteWithTheBoardBeforeTheFirstMove) {
    std::string out = maskKeys(runBinary({"-pW"}, "quit\n"));
    std::string start = std::string(banner) + "Move No:0\n" + header + initialGrid;
    ASSERT_GE(out.size(), start.size());
    EXPECT_EQ(out.substr(0, start.size()), start);
    std::vector<std::string> moves = engineMoves(out);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_TRUE(reference::isLegalMoveText(
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", moves[0]));
}

TEST(ConsoleTranscript, UndoTakesBackTheEngineMoveUntilGo) {
    // After the take-back the engine plays neither side; "white" unblocks
    // "go", which makes it play the side to move, here Black again.
    std::string out = runBinary({}, "sd 2\ne2e4\nundo\nlist\nwhite\ngo\nquit\n");
    std::vector<std::string> moves = engineMoves(out);
    ASSERT_EQ(moves.size(), 2u);
    const char* afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
    EXPECT_TRUE(reference::isLegalMoveText(afterE4, moves[0]));
    EXPECT_TRUE(reference::isLegalMoveText(afterE4, moves[1]));
    // "list" between them shows Black's moves.
    EXPECT_NE(out.find("e7e5 "), std::string::npos);
}

bool isVerdict(const std::string& line) {
    return line == "computer mates" || line == "draw" || line == "Claim a draw!" ||
           line == "LarkspurChess resigns";
}

// Which verdict the console printed, checked against the game it ends.
void expectTrueVerdict(const std::string& verdict, const reference::RefGame& game) {
    reference::GameStatus st = game.status();
    if (verdict == "computer mates") {
        EXPECT_EQ(st.outcome, reference::Outcome::Checkmate);
    } else if (verdict == "draw") {
        EXPECT_EQ(st.outcome, reference::Outcome::Stalemate);
    } else if (verdict == "Claim a draw!") {
        EXPECT_TRUE(st.halfmoveClock >= 100 || st.placementRepetitions >= 3);
    } else {
        EXPECT_EQ(verdict, "LarkspurChess resigns");
    }
}

TEST(ConsoleTranscript, SelfPlayRunsToAVerdictThenTheEndOfInput) {
    // Both sides by the engine at depth 2: -pS holds it back until "go".
    int status = -1;
    std::string out = runBinary({"-pC", "-pS"}, "sd 2\nwhite\ngo\n", &status);
    EXPECT_EQ(status, 0);
    reference::RefGame game;
    std::string verdict;
    for (const std::string& line : splitLines(out)) {
        if (line.rfind("move ", 0) == 0) {
            ASSERT_TRUE(verdict.empty()) << "a move after the verdict: " << line;
            ASSERT_TRUE(game.playText(line.substr(5))) << "illegal " << line << " at ply " << game.plies();
        } else if (isVerdict(line) && verdict.empty()) {
            verdict = line;
        }
    }
    ASSERT_FALSE(verdict.empty());
    expectTrueVerdict(verdict, game);
    // After the verdict the loop waits for commands; the input then ends.
    EXPECT_EQ(out.substr(out.size() - std::string(prompt).size()), prompt);
}

TEST(ConsoleTranscript, APersonPlaysAGameAgainstTheEngine) {
    // The person's moves are drawn from the legal moves with a fixed seed;
    // each is followed by a ping so that the reply can be awaited.
    drivertest::Session engine({});
    engine.send("sd 2\n");
    reference::RefGame game;
    uint32_t seed = 12345;
    std::string verdict;
    for (int turn = 1; turn <= 150 && verdict.empty(); turn++) {
        std::vector<reference::RefMove> legal = game.board().legalMoves();
        ASSERT_FALSE(legal.empty());
        seed = seed * 1103515245u + 12345u;
        std::string mine = reference::moveText(legal[(seed >> 8) % legal.size()]);
        game.playText(mine);
        engine.send(mine + "\nping " + std::to_string(turn) + "\n");
        std::string chunk = engine.readUntil("pong " + std::to_string(turn) + "\n");
        ASSERT_NE(chunk.find("pong " + std::to_string(turn)), std::string::npos) << "no answer";
        EXPECT_EQ(chunk.find("Error"), std::string::npos) << chunk;
        // A verdict that comes before any move line ended the game with the
        // person's move, and the engine must not answer it.
        std::vector<std::string> replies;
        size_t repliesBeforeVerdict = 0;
        for (const std::string& line : splitLines(chunk)) {
            if (line.rfind("move ", 0) == 0) replies.push_back(line.substr(5));
            if (isVerdict(line) && verdict.empty()) {
                verdict = line;
                repliesBeforeVerdict = replies.size();
            }
        }
        if (!verdict.empty() && repliesBeforeVerdict == 0) {
            EXPECT_TRUE(replies.empty()) << chunk;
            break;
        }
        ASSERT_EQ(replies.size(), 1u) << chunk;
        ASSERT_TRUE(game.playText(replies[0])) << "illegal " << replies[0];
    }
    if (!verdict.empty()) expectTrueVerdict(verdict, game);
    engine.send("quit\n");
    int status = -1;
    engine.finish(&status);
    EXPECT_EQ(status, 0);
}

}  // namespace
