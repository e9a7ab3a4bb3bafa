// UCI dialogues as front ends and match runners hold them: the handshake,
// position lines good and bad, searches under every kind of limit, the
// commands that must be answered while the engine thinks, and the scores
// the info lines carry. Every bestmove is checked for legality on the
// separate reference rules in the position the dialogue should have reached.
#include <gtest/gtest.h>

#include <cctype>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../bench/bench.h"
#include "driver/driver_support.h"
#include "driver/game.h"
#include "position/position.h"
#include "support/reference_rules.h"
#include "version.h"

namespace {

using drivertest::banner;
using drivertest::fitsPattern;
using drivertest::prompt;
using drivertest::runBinary;
using drivertest::runInProcess;
using drivertest::Session;
using drivertest::splitLines;

const std::string startFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const std::string handshake =
    "id name Larkspur Chess " LARKSPUR_VERSION "\n"
    "id author Quorvath\n"
    "option name Hash type spin default 24 min 1 max 1048576\n"
    "option name Threads type spin default 1 min 1 max 1024\n"
    "option name Ponder type check default false\n"
    "option name MultiPV type spin default 1 min 1 max 64\n"
    "option name Move Overhead type spin default 50 min 0 max 5000\n"
    "option name UCI_AnalyseMode type check default false\n"
    "option name UCI_LimitStrength type check default false\n"
    "option name UCI_Elo type spin default 2100 min 800 max 2100\n"
    "option name Clear Hash type button\n"
    "option name Search type combo default full var classic var full\n"
    "uciok\n";
// What the program prints before it has read a first command and so before
// it knows the protocol.
const std::string beforeFirstCommand = std::string(banner) + prompt;

// The output from the answer to "uci" on.
std::string afterHandshake(const std::string& out) {
    const size_t at = out.find(handshake);
    return at == std::string::npos ? "no handshake in:\n" + out : out.substr(at + handshake.size());
}

int countLines(const std::string& out, const std::string& start) {
    int n = 0;
    for (const std::string& line : splitLines(out))
        if (line.rfind(start, 0) == 0) n++;
    return n;
}

std::vector<std::string> linesStarting(const std::string& out, const std::string& start) {
    std::vector<std::string> found;
    for (const std::string& line : splitLines(out))
        if (line.rfind(start, 0) == 0) found.push_back(line);
    return found;
}

// The position a FEN and a move list make on the reference board.
reference::RefBoard referencePosition(const std::string& fen, const std::vector<std::string>& moves) {
    reference::RefGame game;
    EXPECT_TRUE(game.start(fen)) << fen;
    for (const std::string& m : moves) EXPECT_TRUE(game.playText(m)) << m;
    return game.board();
}

// The move of a "bestmove M [ponder P]" line, empty when there is none.
std::string bestMoveOf(const std::string& line) {
    if (line.rfind("bestmove ", 0) != 0) return "";
    const size_t end = line.find(' ', 9);
    return line.substr(9, end == std::string::npos ? std::string::npos : end - 9);
}

// Exactly one bestmove in the output, a legal move of `position`.
void expectOneLegalBestMove(const std::string& out, const reference::RefBoard& position) {
    const std::vector<std::string> best = linesStarting(out, "bestmove ");
    ASSERT_EQ(best.size(), 1u) << out;
    EXPECT_TRUE(position.findMove(bestMoveOf(best[0]))) << best[0] << " in " << position.fen();
}

// The game the in-process run left behind is `position`: the same men on
// the same squares and the same side to move.
void expectEngineGameIs(const reference::RefBoard& position) {
    std::string engine;
    for (int rank = 0; rank < 8; rank++) {
        for (int file = 0; file < 8; file++) {
            const Square& cell = gamePosition().board[rank * 16 + file];
            const char letter = ".pnbrqk"[cell.side == 0 ? 0 : cell.kind];
            engine += cell.side == WHITE ? static_cast<char>(letter - 'a' + 'A') : letter;
        }
    }
    EXPECT_EQ(engine, position.placement()) << position.fen();
    EXPECT_EQ(currentGame.sideToMove == WHITE, position.sideToMove() == reference::Color::White) << position.fen();
}

std::string repeated(const std::string& text, int times) {
    std::string s;
    for (int i = 0; i < times; i++) s += text;
    return s;
}

TEST(UciTranscript, HandshakeAndReadyAreAnsweredExactly) {
    int status = -1;
    const std::string out = runBinary({}, "uci\nisready\nuci\nquit\n", &status);
    // Nothing but the handshake and the replies follows the first command.
    EXPECT_EQ(out, beforeFirstCommand + handshake + "readyok\n" + handshake);
    EXPECT_EQ(status, 0);
}

TEST(UciTranscript, InfoLinesAndBestMoveHaveTheirForm) {
    const std::string out = afterHandshake(runInProcess({}, "uci\nposition startpos\ngo depth 3\n"));
    const std::vector<std::string> lines = splitLines(out);
    ASSERT_GE(lines.size(), 4u) << out;
    for (size_t i = 0; i + 1 < lines.size(); i++) {
        const std::string& line = lines[i];
        const std::string head = "info depth " + std::to_string(i + 1) + " score cp ";
        EXPECT_EQ(line.rfind(head, 0), 0u) << line;
        // The values are plain integers and the line ends on its pv.
        const size_t pv = line.find(" pv ");
        ASSERT_NE(pv, std::string::npos) << line;
        std::string pattern = "info depth # score cp # nodes # nps # time #";
        EXPECT_TRUE(fitsPattern(line.substr(0, pv), pattern)) << line;
        EXPECT_EQ(std::count(line.begin() + static_cast<long>(pv), line.end(), ' ') - 1, static_cast<long>(i + 1))
            << "a depth-" << i + 1 << " line: " << line;
    }
    EXPECT_TRUE(fitsPattern(lines.back(), "bestmove @@ ponder @@")) << out;
    expectOneLegalBestMove(out, referencePosition(startFen, {}));
}

// A position line, then "go depth 3": what the position must be afterwards
// (the one before the line when the FEN is refused) and the complaint the
// line earns, if any.
struct PositionCase {
    const char* name;
    std::string line;
    std::string fen;
    std::vector<std::string> moves;
    std::string complaint;
};

// HEAD, spaces, then TAIL: a line of exactly `length` characters.
std::string paddedTo(const std::string& head, const std::string& tail, size_t length) {
    return head + std::string(length - head.size() - tail.size(), ' ') + tail;
}

TEST(UciTranscript, PositionLinesGoodAndBad) {
    const std::string shuffle = "g1f3 g8f6 f3g1 f6g8 ";
    const std::string before = "position startpos moves e2e4 c7c5\n";
    const std::vector<std::string> afterBefore = {"e2e4", "c7c5"};
    const std::vector<PositionCase> cases = {
        {"a game from the start with castling both ways, en passant and a promotion",
         "position startpos moves e2e4 d7d5 e4e5 f7f5 e5f6 b8c6 f6g7 c6d4 g7h8q d8d6 g1f3 c8g4 f1e2 e8c8 e1g1",
         startFen,
         {"e2e4", "d7d5", "e4e5", "f7f5", "e5f6", "b8c6", "f6g7", "c6d4", "g7h8q", "d8d6", "g1f3", "c8g4", "f1e2",
          "e8c8", "e1g1"},
         ""},
        {"castling both ways, en passant and an under-promotion",
         "position fen r3k2r/1P6/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1 moves e5d6 e8g8 e1c1 f8f7 b7a8n",
         "r3k2r/1P6/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1", {"e5d6", "e8g8", "e1c1", "f8f7", "b7a8n"}, ""},
        {"startpos with a line", "position startpos moves e2e4 e7e5 g1f3", startFen, {"e2e4", "e7e5", "g1f3"}, ""},
        {"tabs around the words", "position\tfen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\tmoves\te2e4\t",
         "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", {"e2e4"}, ""},
        {"four-field FEN", "position fen 4k3/8/8/8/8/8/4P3/4K3 b - -", "4k3/8/8/8/8/8/4P3/4K3 b - -", {}, ""},
        {"ten thousand moves", "position startpos moves " + repeated(shuffle, 2500), startFen, {}, ""},
        // Longer than the game record: the record keeps the plies the rules
        // still look at, and the game goes on to the end of the line.
        {"twelve thousand four hundred moves", "position startpos moves e2e4 " + repeated("g8f6 g1f3 f6g8 f3g1 ", 3100) + "d7d5",
         startFen, {"e2e4", "d7d5"}, ""},
        {"bad FEN keeps the old position", "position fen rnbqkbnr/pppppppp/8/8 w KQkq - 0 1", startFen, afterBefore,
         "info string bad position: "},
        {"FEN with a bad side", "position fen 4k3/8/8/8/8/8/8/4K3 x - - 0 1", startFen, afterBefore,
         "info string bad position: "},
        {"impossible position: the side not to move in check", "position fen 4k3/8/8/8/8/8/4R3/4K3 w - - 0 1",
         startFen, afterBefore, "info string bad position: side not to move is in check"},
        {"no kind of position", "position middlegame", startFen, afterBefore,
         "info string bad position: expected startpos or fen"},
        {"illegal move", "position startpos moves e2e4 e7e5 e1e3 g1f3", startFen, {"e2e4", "e7e5"},
         "info string bad position: illegal move e1e3"},
        {"unreadable move", "position startpos moves d2d4 d7d5 xyzzy", startFen, {"d2d4", "d7d5"},
         "info string bad position: illegal move xyzzy"},
        {"a promotion letter that names no kind", "position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7b8k",
         "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", {}, "info string bad position: illegal move b7b8k"},
        {"a move for the side not to move", "position startpos moves e7e5", startFen, {},
         "info string bad position: illegal move e7e5"},
        {"a word of 10,000 letters", "position startpos moves e2e4 " + std::string(10000, 'a') + " e7e5",
         startFen, {"e2e4"}, "info string bad position: illegal move aaaaaaaaaaaaaaaa\n"},
        {"an empty FEN", "position fen   ", startFen, afterBefore, "info string bad position: no placement field"},
        {"an empty FEN before the moves", "position fen moves e2e4", startFen, afterBefore,
         "info string bad position: no placement field"},
        {"a FEN of 1,000 characters", "position fen " + std::string(1000, '8'), startFen, afterBefore,
         "info string bad position: the FEN is too long"},
        // Longer than the program reads: cut, it would set up a position
        // the front end never sent (here with White to move, not Black).
        {"a line of 40,000 plies", "position startpos moves " + repeated(shuffle, 10000), startFen, afterBefore,
         "info string position refused: the line has 200024 characters, more than the 79999 this program reads"},
        {"a word of 100,000 letters", "position startpos moves e2e4 " + std::string(100000, 'a'), startFen,
         afterBefore, "info string position refused: "},
        // At the edge: the longest line the program reads is taken whole, one
        // character more is refused (cut, its last move would read "e7e").
        {"a line of 79,999 characters", paddedTo("position startpos moves e2e4", " e7e5", 79999), startFen,
         {"e2e4", "e7e5"}, ""},
        {"a line of 80,000 characters", paddedTo("position startpos moves e2e4", " e7e5", 80000), startFen,
         afterBefore, "info string position refused: the line has 80000 characters"},
    };
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = afterHandshake(runInProcess({}, "uci\n" + before + c.line + "\ngo depth 3\n"));
        const std::vector<std::string> complaints = linesStarting(out, "info string");
        if (c.complaint.empty()) {
            EXPECT_TRUE(complaints.empty()) << out;
        } else {
            ASSERT_EQ(complaints.size(), 1u) << out;
            EXPECT_EQ((complaints[0] + "\n").rfind(c.complaint, 0), 0u) << complaints[0];
        }
        const reference::RefBoard expected = referencePosition(c.fen, c.moves);
        expectOneLegalBestMove(out, expected);
        expectEngineGameIs(expected);
    }
}

// go's numbers are range-checked: each line must end in one bestmove after
// iterations up to the depth given.
TEST(UciTranscript, GoLimitsAtTheirEnds) {
    struct {
        const char* go;
        int deepest;  // depth of the last info line
    } cases[] = {
        {"go depth 0", 1},
        {"go depth -7", 1},
        {"go depth 2", 2},
        {"go nodes 1", 1},
        {"go nodes 0", 1},
        {"go depth 3 nodes 100000000", 3},
        // A number past 64 bits is no number: the word is passed over.
        {"go depth 2 wtime 99999999999999999999 btime 5", 2},
        {"go depth 2 movestogo -4 winc -9", 2},
        {"go depth 2 searchmoves a2a3 e7e5 depth 1", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.go);
        const std::string out = afterHandshake(runInProcess({}, std::string("uci\n") + c.go + "\n"));
        const std::vector<std::string> info = linesStarting(out, "info depth ");
        ASSERT_FALSE(info.empty()) << out;
        EXPECT_EQ(info.back().rfind("info depth " + std::to_string(c.deepest) + " ", 0), 0u) << out;
        expectOneLegalBestMove(out, referencePosition(startFen, {}));
    }
    // The root keeps to the moves named, as far as they are legal.
    const std::string out = afterHandshake(runInProcess({}, "uci\ngo depth 2 searchmoves a2a3 e7e5 depth 1\n"));
    EXPECT_NE(out.find("bestmove a2a3"), std::string::npos) << out;
    // b1a3 is the first move the generator gives at the start.
    const std::string first = afterHandshake(runInProcess({}, "uci\ngo depth 2 searchmoves b1a3\n"));
    EXPECT_NE(first.find("bestmove b1a3"), std::string::npos) << first;
}

TEST(UciTranscript, ScoresOfMatesAndQuietPositions) {
    struct {
        const char* fen;
        const char* lastScore;  // of the last info line
        const char* best;       // empty: any legal move
    } cases[] = {
        // Ra7, Kg8, Rb8 mate: the table cuts the line after Ra7.
        {"7k/8/8/8/8/8/R7/1R4K1 w - - 0 1", " score mate 2 ", "a2a7"},
        {"7k/R7/8/8/8/8/8/1R4K1 b - - 0 1", " score mate -1 ", "h8g8"},
        {"1r4k1/r7/8/8/8/8/8/7K w - - 0 1", " score mate -", ""},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", " score cp ", ""},
        // Checkmated and stalemated at the root.
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", " score mate 0", "0000"},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", " score cp 0", "0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const std::string out =
            afterHandshake(runInProcess({"-c"}, std::string("uci\nposition fen ") + c.fen + "\ngo depth 6\n"));
        const std::vector<std::string> info = linesStarting(out, "info depth");
        ASSERT_FALSE(info.empty()) << out;
        EXPECT_NE((info.back() + " ").find(c.lastScore), std::string::npos) << out;
        const std::vector<std::string> best = linesStarting(out, "bestmove ");
        ASSERT_EQ(best.size(), 1u) << out;
        if (std::string(c.best) == "0000") {
            EXPECT_EQ(best[0], "bestmove 0000");
            EXPECT_EQ(info.size(), 1u) << out;
        } else if (c.best[0] != '\0') {
            EXPECT_EQ(bestMoveOf(best[0]), c.best) << out;
        } else {
            expectOneLegalBestMove(out, referencePosition(c.fen, {}));
        }
    }
}

// "score cp" is the engine's score in pawns of 106 units, times 100, as
// xboard's thinking lines show it unconverted: a late endgame, scored
// without noise, gives the same search in both.
TEST(UciTranscript, CentipawnsAreTheScoreTimes100Over106) {
    const std::string fen = "7k/8/8/8/3K4/8/8/RQ6 w - - 0 1";
    const std::string uci = afterHandshake(runInProcess({}, "uci\nposition fen " + fen + "\ngo depth 2\n"));
    const std::string xboard = runInProcess({}, "xboard\nforce\nsetboard " + fen + "\npost\nsd 2\ngo\n");
    std::vector<std::string> converted, shown;
    for (const std::string& line : splitLines(xboard)) {
        std::istringstream fields(line);
        int depth = 0, score = 0;
        if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0])) || !(fields >> depth >> score)) continue;
        converted.push_back("info depth " + std::to_string(depth) + " score cp " + std::to_string(score * 100 / 106));
    }
    for (const std::string& line : linesStarting(uci, "info depth ")) shown.push_back(line.substr(0, line.find(" nodes")));
    ASSERT_FALSE(converted.empty()) << xboard;
    EXPECT_EQ(shown, converted) << uci << xboard;
}

TEST(UciTranscript, QuietCommandsAndUnknownWordsChangeNothing) {
    // ucinewgame and Clear Hash empty the table: the same search then counts
    // the same nodes as the first; unknown commands and go's unknown words
    // are passed over without a word, and an unknown option is named.
    const std::string search = "position fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3\n";
    const std::string out = afterHandshake(
        runInProcess({}, "uci\nstop\nponderhit\nfoo bar\ndebug on\nregister later\nucinewgame\n" + search +
                             "go depth 4\nsetoption name Nonsense value 3\nucinewgame\n" + search +
                             "go wibble 7 depth 4 depth\nsetoption name Clear Hash\n" + search + "go depth 4\n" +
                             search + "go depth 4\nisready\n"));
    std::vector<std::string> nodes;
    for (const std::string& line : linesStarting(out, "info depth 4 "))
        nodes.push_back(line.substr(0, line.find(" nps")));
    ASSERT_EQ(nodes.size(), 4u) << out;
    EXPECT_EQ(nodes[0], nodes[1]) << "the new game kept what the last search learned";
    // Without anything emptied the table helps the same search along.
    EXPECT_NE(nodes[2], nodes[3]);
    EXPECT_EQ(countLines(out, "bestmove "), 4);
    EXPECT_EQ(linesStarting(out, "info string"), std::vector<std::string>{"info string unknown option Nonsense"});
    EXPECT_EQ(countLines(out, "readyok"), 1);
}

TEST(UciTranscript, TwoGoInARowGetOneBestMoveEach) {
    int status = -1;
    const std::string out =
        afterHandshake(runBinary({}, "uci\nposition startpos moves e2e4\ngo depth 3\ngo depth 3\n", &status));
    EXPECT_EQ(countLines(out, "bestmove "), 2) << out;
    EXPECT_EQ(status, 0);
}

using Clock = std::chrono::steady_clock;

int64_t msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(UciTranscript, MoveTimeIsKept) {
    Session engine({});
    engine.send("uci\nisready\n");
    engine.readUntil("readyok\n");
    const Clock::time_point start = Clock::now();
    engine.send("position startpos\ngo movetime 200\n");
    const std::string out = engine.readUntil("bestmove ");
    const int64_t ms = msSince(start);
    EXPECT_NE(out.find("bestmove "), std::string::npos) << out;
    // Generous: a loaded machine may be slow to switch, never by seconds.
    EXPECT_LT(ms, 3000);
    EXPECT_GE(ms, 100);
    engine.send("quit\n");
    int status = -1;
    engine.finish(&status);
    EXPECT_EQ(status, 0);
}

TEST(UciTranscript, InfiniteSearchAnswersReadyAndEndsOnStop) {
    Session engine({});
    engine.send("uci\nposition startpos moves d2d4\ngo infinite\n");
    engine.readUntil("info depth 3 ");
    // isready is answered while the search goes on, and no bestmove yet.
    engine.send("isready\n");
    const Clock::time_point asked = Clock::now();
    std::string out = engine.readUntil("readyok\n");
    EXPECT_LT(msSince(asked), 2000);
    EXPECT_NE(out.find("readyok\n"), std::string::npos);
    EXPECT_EQ(out.find("bestmove"), std::string::npos) << out;
    // A new position waits for the bestmove of the old.
    engine.send("position startpos\nstop\n");
    out = engine.readUntil("bestmove ");
    out += engine.readUntil("\n");
    expectOneLegalBestMove(out, referencePosition(startFen, {"d2d4"}));
    engine.send("go depth 2\n");
    out = engine.readUntil("bestmove ");
    out += engine.readUntil("\n");
    expectOneLegalBestMove(out, referencePosition(startFen, {}));
    engine.send("stop\nisready\nquit\n");
    int status = -1;
    out = engine.finish(&status);
    EXPECT_EQ(out, "readyok\n") << "a stop with no search must be passed over";
    EXPECT_EQ(status, 0);
}

// "quit" ends the run at once, also behind lines that wait for the next
// search: the search it comes during is the last.
TEST(UciTranscript, QuitDuringASearchEndsAtOnce) {
    for (const char* behind : {"", "go movetime 20000\nisready\n"}) {
        SCOPED_TRACE(behind);
        Session engine({});
        engine.send("uci\nposition startpos\ngo movetime 20000\n");
        engine.readUntil("info depth 2 ");
        const Clock::time_point asked = Clock::now();
        engine.send(std::string(behind) + "quit\n");
        int status = -1;
        const std::string rest = engine.finish(&status);
        EXPECT_LT(msSince(asked), 2000);
        EXPECT_EQ(rest.find("bestmove"), std::string::npos) << rest;
        EXPECT_EQ(status, 0);
    }
}

// A front end that goes away leaves no one to send stop: a search without a
// limit of its own plays what it has when the input ends.
TEST(UciTranscript, TheEndOfInputEndsASearchWithoutLimit) {
    // The last: lines that wait for the bestmove do not hold the search up.
    for (const char* go : {"go infinite", "go ponder", "go", "go winc 100 movestogo 5 searchmoves e2e4 d2d4",
                           "go infinite\nsetoption name MultiPV value 2\nisready"}) {
        SCOPED_TRACE(go);
        Session engine({});
        engine.send(std::string("uci\nposition startpos\n") + go + "\n");
        engine.readUntil("info depth 2 ");
        const Clock::time_point closed = Clock::now();
        int status = -1;
        const std::string rest = engine.finish(&status);
        EXPECT_LT(msSince(closed), 3000);
        expectOneLegalBestMove(rest, referencePosition(startFen, {}));
        if (std::string(go).find("searchmoves") != std::string::npos) {
            EXPECT_TRUE(rest.find("bestmove e2e4") != std::string::npos ||
                        rest.find("bestmove d2d4") != std::string::npos)
                << rest;
        }
        EXPECT_EQ(status, 0);
    }
}

// Lines that wait for the end of a search can fill the input buffer, so that
// the stop behind them could never be read: the search then plays what it
// has, and every waiting line is carried out after the bestmove.
TEST(UciTranscript, AFullInputBufferEndsAnInfiniteSearch) {
    Session engine({});
    engine.send("uci\nposition startpos\ngo infinite\n");
    engine.readUntil("info depth 2 ");
    std::string flood;
    for (int i = 0; i < 400; ++i) flood += "setoption name Clear Hash\n";
    engine.send(flood + "isready\nstop\n");
    const Clock::time_point sent = Clock::now();
    std::string out = engine.readUntil("readyok\n");
    EXPECT_LT(msSince(sent), 5000);
    expectOneLegalBestMove(out, referencePosition(startFen, {}));
    EXPECT_LT(out.find("bestmove"), out.find("readyok")) << out;
    engine.send("quit\n");
    int status = -1;
    EXPECT_EQ(engine.finish(&status), "");
    EXPECT_EQ(status, 0);
}

// A mate found ends the search: its depth's last line is exact, with the
// mate's distance and a line that starts with the move played. Broken, the
// last line was "score mate N lowerbound" without a line, after a depth-1
// line of a losing move.
TEST(UciTranscript, AMateFoundEndsWithTheExactLineOfItsDepth) {
    // The written search's line stops at the mate's first move, the full
    // search's runs to the mate and names the reply it expects.
    const struct {
        const char* fen;
        const char* mate;
        const char* score;
        const char* search;
        const char* bestmove;
    } cases[] = {{"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8", "score mate 1 ", "-c", "bestmove d1d8"},
                 {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", "d5f6", "score mate 2 ", "-c",
                  "bestmove d5f6"},
                 {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8", "score mate 1 ", "-f", "bestmove d1d8"},
                 {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", "d5f6", "score mate 2 ", "-f",
                  "bestmove d5f6 ponder g7f6"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.search);
        const std::string out =
            afterHandshake(runBinary({c.search}, std::string("uci\nposition fen ") + c.fen + "\ngo depth 6\n"));
        const std::vector<std::string> infos = linesStarting(out, "info depth");
        ASSERT_FALSE(infos.empty()) << out;
        const std::string& last = infos.back();
        EXPECT_NE(last.find(c.score), std::string::npos) << last;
        EXPECT_EQ(last.find("bound"), std::string::npos) << last;
        EXPECT_NE(last.find(std::string(" pv ") + c.mate), std::string::npos) << last;
        EXPECT_EQ(linesStarting(out, "bestmove "), std::vector<std::string>{c.bestmove}) << out;
    }
}

// A client that writes ahead sends a search and the lines of the next in
// one write: each search takes only the lines before the next one's set-up,
// so that a stop or ponderhit queued for a later search is left to it, and
// every go gets its bestmove at once. Broken, the second infinite or ponder
// search ran for ever and the later timed searches their full two seconds.
TEST(UciTranscript, EachSearchTakesOnlyTheLinesBeforeTheNextOne) {
    struct Case {
        const char* lines;
        int searches;
    };
    const Case cases[] = {
        {"go infinite\nstop\ngo infinite\nstop\n", 2},
        {"setoption name Ponder value true\ngo ponder wtime 2000 btime 2000\nstop\nposition startpos moves d2d4\n"
         "go ponder wtime 2000 btime 2000\nponderhit\n",
         2},
        {"go movetime 2000\nstop\ngo movetime 2000\nstop\ngo movetime 2000\nstop\ngo movetime 2000\nstop\n"
         "go movetime 2000\nstop\ngo movetime 2000\nstop\n",
         6},
        // No legal move, so no search: the stop is still looked for.
        {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\ngo infinite\nstop\n", 1},
        {"go depth 2\nposition fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\ngo infinite\nstop\n", 2},
    };
    for (const int threads : {1, 8}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(threads) + " threads: " + c.lines);
            Session engine({});
            engine.send("uci\nsetoption name Threads value " + std::to_string(threads) + "\nisready\n");
            engine.readUntil("readyok\n");
            const Clock::time_point sent = Clock::now();
            engine.send(std::string("position startpos\n") + c.lines);
            const std::string out = engine.readUntilWithin("bestmove ", c.searches, 8000);
            EXPECT_EQ(countLines(out, "bestmove "), c.searches) << out;
            // Each search is stopped by its own line; broken, 10 s or never.
            EXPECT_LT(msSince(sent), 8000);
            // Nothing searches any more: the next line is answered at rest.
            engine.send("isready\n");
            EXPECT_EQ(countLines(engine.readUntil("readyok\n"), "bestmove "), 0);
            engine.send("quit\n");
            int status = -1;
            engine.finish(&status);
            EXPECT_EQ(status, 0);
        }
    }
}

// The helpers start on their own and stop by the deadline themselves, so the
// most threads a user may ask for keep a move time and answer isready while
// they search. Broken, 256 threads took 4 to 11 s for "go movetime 100".
TEST(UciTranscript, TheMostThreadsKeepAShortMoveTime) {
    Session engine({});
    engine.send("uci\nsetoption name Threads value 1024\nisready\n");
    const std::string set = engine.readUntil("readyok\n");
    EXPECT_EQ(set.find("info string"), std::string::npos) << set;
    for (int i = 0; i < 2; ++i) {
        const Clock::time_point sent = Clock::now();
        engine.send("position startpos\ngo movetime 100\nisready\n");
        const std::string out = engine.readUntil("bestmove ");
        const int64_t ms = msSince(sent);
        EXPECT_NE(out.find("readyok"), std::string::npos) << "isready is answered during the search:\n" << out;
        EXPECT_NE(out.find("bestmove "), std::string::npos) << out;
        // A correctness bound, loose enough for a sanitizer build on a
        // loaded machine: the deadline is never missed by seconds.
        EXPECT_LT(ms, 3000);
    }
    engine.send("quit\n");
    int status = -1;
    engine.finish(&status);
    EXPECT_EQ(status, 0);
}

// The words of an info line, split at blanks.
std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        const size_t end = line.find(' ', at);
        words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return words;
}

// The number after `key` in an info line, or -1000000 when it is missing.
int64_t fieldOf(const std::vector<std::string>& words, const std::string& key) {
    for (size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == key) return std::stoll(words[i + 1]);
    return -1000000;
}

// With MultiPV 3 every depth gives three lines, numbered 1 to 3 in order of
// score, each with its own first move, every line legal; the bestmove is the
// first move of line 1 of the last depth. Bounds never reach these lines.
TEST(UciTranscript, SeveralLinesComeInOrderOfScoreAtEveryDepth) {
    const std::string fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    const std::string out =
        runInProcess({}, "uci\nsetoption name MultiPV value 3\nposition fen " + fen + "\ngo depth 5\nisready\n");
    const std::vector<std::string> infos = linesStarting(afterHandshake(out), "info depth ");
    ASSERT_EQ(infos.size(), 15u) << out;
    for (size_t i = 0; i < infos.size(); ++i) {
        SCOPED_TRACE(infos[i]);
        const std::vector<std::string> words = wordsOf(infos[i]);
        EXPECT_EQ(fieldOf(words, "depth"), static_cast<int64_t>(i / 3 + 1));
        EXPECT_EQ(fieldOf(words, "multipv"), static_cast<int64_t>(i % 3 + 1));
        EXPECT_EQ(infos[i].find("bound"), std::string::npos);
        const size_t pv = infos[i].find(" pv ");
        ASSERT_NE(pv, std::string::npos);
        reference::RefGame game;
        ASSERT_TRUE(game.start(fen));
        for (const std::string& m : wordsOf(infos[i].substr(pv + 4))) EXPECT_TRUE(game.playText(m)) << m;
        if (i % 3 > 0) {
            const std::vector<std::string> above = wordsOf(infos[i - 1]);
            EXPECT_LE(fieldOf(words, "cp"), fieldOf(above, "cp"));
            EXPECT_NE(infos[i].substr(pv, 9), infos[i - 1].substr(infos[i - 1].find(" pv "), 9));
        }
    }
    const std::string last1 = infos[12];
    EXPECT_EQ(bestMoveOf(linesStarting(out, "bestmove ").at(0)), last1.substr(last1.find(" pv ") + 4, 4));
}

// One line: a failed aspiration window shows as a bound without a line of
// play, and each depth has one exact line.
TEST(UciTranscript, AFailedWindowIsABoundAndEachDepthHasOneLine) {
    // A position whose score leaps out of the window at depths 2 and 7.
    const std::string fen = "5rk1/1ppb3p/p1pb4/6q1/3P1p1r/2P1R2P/PP1BQ1P1/5RKN w - - 0 1";
    // Input stays open until the bestmove: its end would stop the search.
    // The position and its depths are those of the written search.
    Session engine({"-c"});
    engine.send("uci\nposition fen " + fen + "\ngo depth 7\n");
    std::string out = engine.readUntil("bestmove ");
    out += engine.readUntil("\n");
    engine.send("quit\n");
    int status = -1;
    engine.finish(&status);
    EXPECT_EQ(status, 0);
    std::vector<int64_t> exactDepths;
    int bounds = 0;
    for (const std::string& line : linesStarting(afterHandshake(out), "info depth ")) {
        const bool bound = line.find("lowerbound") != std::string::npos || line.find("upperbound") != std::string::npos;
        EXPECT_EQ(line.find(" pv ") == std::string::npos, bound) << line;
        EXPECT_EQ(line.find("multipv"), std::string::npos) << line;
        if (bound) ++bounds;
        else exactDepths.push_back(fieldOf(wordsOf(line), "depth"));
    }
    EXPECT_EQ(exactDepths, (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7})) << out;
    EXPECT_GT(bounds, 0) << "the position should fail a window somewhere: " << out;
}

// "go ponder" searches without a clock and answers nothing until the front
// end says how the opponent played: "ponderhit" starts the clock of that
// go, and the search then ends by itself; "stop" ends it at once. Either
// way one bestmove, legal in the position pondered on.
TEST(UciTranscript, PonderEndsOnPonderhitUnderItsClockOrOnStop) {
    for (const char* end : {"ponderhit", "stop"}) {
        SCOPED_TRACE(end);
        Session engine({});
        engine.send("uci\nsetoption name Ponder value true\nposition startpos moves e2e4 e7e5\n"
                    "go ponder wtime 3000 btime 3000 winc 0 binc 0\n");
        const std::string thinking = engine.readUntil("info depth 4 ");
        // Far past the clock's budget of a move: the search has no clock yet.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        engine.send("isready\n");
        std::string out = thinking + engine.readUntil("readyok\n");
        EXPECT_EQ(out.find("bestmove"), std::string::npos) << out;
        engine.send(std::string(end) + "\n");
        out += engine.readUntil("bestmove ");
        out += engine.readUntil("\n");
        expectOneLegalBestMove(out, referencePosition(startFen, {"e2e4", "e7e5"}));
        engine.send("quit\n");
        int status = -1;
        engine.finish(&status);
        EXPECT_EQ(status, 0);
    }
}

// The info lines of a run with the time and speed left out: what a search
// found, node for node.
std::vector<std::string> searchFigures(const std::string& out) {
    std::vector<std::string> lines;
    for (const std::string& line : linesStarting(out, "info depth ")) {
        std::string kept;
        const std::vector<std::string> words = wordsOf(line);
        for (size_t i = 0; i < words.size(); ++i) {
            if ((words[i] == "time" || words[i] == "nps") && i + 1 < words.size()) {
                ++i;
                continue;
            }
            kept += words[i] + " ";
        }
        lines.push_back(kept);
    }
    return lines;
}

// UCI_Elo alone sets no level: the search is node for node the one of full
// strength, until UCI_LimitStrength is set.
TEST(UciTranscript, UciEloWithoutLimitStrengthChangesNothing) {
    const std::string go = "position startpos moves e2e4 e7e5\ngo depth 5\nisready\n";
    for (const char* search : {"-c", "-f"}) {
        SCOPED_TRACE(search);
        const std::vector<std::string> full = searchFigures(runInProcess({search}, "uci\n" + go));
        ASSERT_GE(full.size(), 5u);
        EXPECT_EQ(searchFigures(runInProcess({search}, "uci\nsetoption name UCI_Elo value 800\n" + go)), full);
        EXPECT_NE(searchFigures(runInProcess({search}, "uci\nsetoption name UCI_Elo value 800\n"
                                                       "setoption name UCI_LimitStrength value true\n" + go)),
                  full);
    }
}

// The moves of the line of each exact info line, by depth.
std::vector<std::pair<int64_t, size_t>> lineLengths(const std::string& out) {
    std::vector<std::pair<int64_t, size_t>> lengths;
    for (const std::string& line : linesStarting(out, "info depth ")) {
        const size_t pv = line.find(" pv ");
        if (pv == std::string::npos) continue;
        lengths.push_back({fieldOf(wordsOf(line), "depth"), wordsOf(line.substr(pv + 4)).size()});
    }
    return lengths;
}

// In analysis every line runs at least as deep as its depth; a game's search
// may end a line early where the table gave a score, as it does in the
// second search of a position here.
TEST(UciTranscript, AnalyseModeShowsFullLines) {
    const std::string go = "position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1\ngo depth 6\nisready\n"
                           "go depth 6\nisready\n";
    bool shortLine = false;
    // The written search's table cuts its lines; the full search's never
    // cuts a line of the principal variation.
    for (const auto& [depth, length] : lineLengths(runInProcess({"-c"}, "uci\n" + go)))
        shortLine = shortLine || static_cast<int64_t>(length) < depth;
    EXPECT_TRUE(shortLine) << "the position should show a short line outside analysis";
    const auto lengths = lineLengths(runInProcess({"-c"}, "uci\nsetoption name UCI_AnalyseMode value true\n" + go));
    ASSERT_FALSE(lengths.empty());
    for (const auto& [depth, length] : lengths) EXPECT_GE(static_cast<int64_t>(length), depth);
}

// At every level "stop" ends an endless search and a clock is kept: one
// legal bestmove each, and the search at a level ends of itself under a
// clock however small the level's node count.
TEST(UciTranscript, EveryLevelObeysStopAndTheClock) {
    for (const char* elo : {"800", "1200", "1650", "1700", "2100"}) {
        SCOPED_TRACE(elo);
        Session engine({});
        engine.send(std::string("uci\nsetoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value ") +
                    elo + "\nposition startpos moves d2d4\ngo infinite\n");
        std::string out = engine.readUntil("info depth 1 ");
        engine.send("isready\n");
        out += engine.readUntil("readyok\n");
        EXPECT_EQ(out.find("bestmove"), std::string::npos) << out;
        engine.send("stop\n");
        out += engine.readUntil("bestmove ");
        out += engine.readUntil("\n");
        expectOneLegalBestMove(out, referencePosition(startFen, {"d2d4"}));
        engine.send("position startpos moves d2d4 d7d5\ngo wtime 400 btime 400\n");
        out = engine.readUntil("bestmove ");
        out += engine.readUntil("\n");
        expectOneLegalBestMove(out, referencePosition(startFen, {"d2d4", "d7d5"}));
        engine.send("quit\n");
        int status = -1;
        engine.finish(&status);
        EXPECT_EQ(status, 0);
    }
}

// "larkspur bench" benches the full search, the one UCI plays by default.
TEST(UciTranscript, BenchEndsWithItsSignature) {
    int status = -1;
    const std::vector<std::string> lines = splitLines(runBinary({"bench", "3"}, "", &status));
    ASSERT_FALSE(lines.empty());
    const std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    const std::unique_ptr<Position> root = std::make_unique<Position>();
    engine->setSearch(SearchKind::FULL);
    int64_t nodes = 0;
    for (int32_t i = 0; i < benchPositionCount; ++i) nodes += runBenchPosition(*engine, *root, i, 3).nodes;
    EXPECT_TRUE(fitsPattern(lines.back(), std::to_string(nodes) + " nodes # nps")) << lines.back();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(splitLines(runBinary({"bench", "0"}, "", &status)).back(), "usage: larkspur bench [depth 1..31]");
    EXPECT_EQ(status, 2);
}

}  // namespace
