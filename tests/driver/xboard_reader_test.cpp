// xboard's command reader, run in this process on scripted lines: what each
// command answers and sets, the clock the front end's time commands give the
// next search, and positions set up with "setboard".
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/driver_support.h"
#include "movegen/movegen.h"
#include "position/position.h"
#include "position/position_image.h"
#include "search/search.h"

namespace {

using drivertest::captureOutput;
using drivertest::runInProcess;

const std::string features = drivertest::xboardFeatures;

class XboardReader : public ::testing::Test {
protected:
    void SetUp() override {
        savedSeed_ = fixedRandomSeed;
        fixedRandomSeed = 99;
        resetSettings();
        startFreshGame();
    }
    void TearDown() override {
        commandInput = nullptr;
        fixedRandomSeed = savedSeed_;
    }

    // Runs readXboardCommand again and again on the script until the input
    // ends; returns the results before the end, the output in output_.
    std::vector<Move> readAll(const std::string& script) {
        std::string text = script;
        FILE* in = text.empty() ? fopen("/dev/null", "r") : fmemopen(text.data(), text.size(), "r");
        commandInput = in;
        startInput(in);
        inputEnded = 0;
        std::vector<Move> results;
        output_ = captureOutput([&] {
            for (int i = 0; i < 100; i++) {
                Move m = readXboardCommand();
                if (inputEnded) break;
                results.push_back(m);
            }
        });
        commandInput = nullptr;
        fclose(in);
        return results;
    }

    // Plays the legal move of the side to move named in coordinates.
    void play(const char* text) {
        MoveList list;
        listGameMoves(list);
        const int32_t index = matchMoveText(text, list);
        ASSERT_GE(index, 0) << text;
        playGameMove(list.moves[index]);
    }

    std::string output_;
    int64_t savedSeed_ = -1;
};

// The move of the side to move from `from` to `to` (0x88 squares).
Move legalMove(int32_t from, int32_t to, int32_t special = 0) {
    MoveList list;
    listGameMoves(list);
    for (int32_t i = 0; i <= list.last; i++) {
        const Move& m = list.moves[i];
        if (m.from == from && m.to == to && m.special == special) return m;
    }
    return noMove;
}

TEST_F(XboardReader, OnlyMoveShapedWordsAreRefused) {
    struct Case {
        const char* word;
        const char* reply;
    };
    const Case cases[] = {
        {"e2e5", "Illegal move: e2e5\n"},   {"e7e8q", "Illegal move: e7e8q\n"},
        {"a1h8", "Illegal move: a1h8\n"},   {"E2E4", ""},
        {"e2e5qq", ""},                     {"computer", ""},
        {"random", ""},                     {"accepted", ""},
        {"e9e4", ""},                       {"name Someone Else", ""},
    };
    for (const Case& c : cases) {
        SetUp();
        std::vector<Move> got = readAll(std::string(c.word) + "\n");
        EXPECT_TRUE(got.empty()) << c.word;
        EXPECT_EQ(output_, std::string("\n") + c.reply + "\n") << c.word;
    }
}

TEST_F(XboardReader, RepliesOfTheCommandsThatKeepReading) {
    struct Case {
        const char* line;
        std::string reply;
    };
    const Case cases[] = {
        {"ping 7", "pong 7\n"},
        {"ping -5", "pong -5\n"},
        {"ping 2147483647", "pong 2147483647\n"},
        {"ping", ""},
        {"ping x", ""},
        {"ping 7x", ""},
        {"ping 2147483648", "pong 2147483648\n"},
        {"ping -9223372036854775808", "pong -9223372036854775808\n"},
        {"ping 9223372036854775808", ""},
        {"protover 2", features},
        {"xboard", "feature done=0\n"},
        // Pondering is switched without a word.
        {"easy", ""},
        {"hard", ""},
        {"result 1-0 {White mates}", "1-0 {White Mates}\n"},
        {"result 0-1 {Black mates}", "0-1 {Black Mates}\n"},
        {"result 1/2-1/2 {Draw by repetition}", "1/2-1/2 {Draw}\n"},
        {"result *", "* {Game unfinished}\n"},
        {"result 2-0", ""},
        {"?", ""},
        {"otim 3000", ""},
        {"time 3000", ""},
        {"level 40 5 0", ""},
        {"st 5", ""},
        {"sd 3", ""},
        {"post", ""},
        {"nopost", ""},
        {"black", ""},
        {"white", ""},
        {"force", ""},
        {"   ", ""},
    };
    for (const Case& c : cases) {
        SetUp();
        std::vector<Move> got = readAll(std::string(c.line) + "\n");
        EXPECT_TRUE(got.empty()) << c.line;
        EXPECT_EQ(output_, "\n" + c.reply + "\n") << c.line;
    }
}

TEST_F(XboardReader, SettingsTheCommandsLeave) {
    struct Case {
        const char* script;
        int32_t engineSide, force, stats, depth;
    };
    const Case cases[] = {
        {"black\n", BLACK, 0, 1, 4},
        {"white\n", WHITE, 0, 1, 4},
        {"white\nblack\n", BLACK, 0, 1, 4},
        {"force\n", BLACK, 1, 1, 4},
        // The front end has ended the game: the engine plays no side.
        {"result 1-0 {White mates}\n", BLACK, 1, 1, 4},
        {"result *\n", BLACK, 1, 1, 4},
        {"nopost\n", BLACK, 0, 0, 4},
        {"nopost\npost\n", BLACK, 0, 1, 4},
        {"sd 40\n", BLACK, 0, 1, 40},
        // A depth that does not read, or is no depth, changes nothing.
        {"sd 0\n", BLACK, 0, 1, 4},
        {"sd -7\n", BLACK, 0, 1, 4},
        {"sd\n", BLACK, 0, 1, 4},
        {"sd 3x\n", BLACK, 0, 1, 4},
        {"sd 99999999999\n", BLACK, 0, 1, 4},
        {"sd 3\nset_depth 9\n", BLACK, 0, 1, 3},
        // A time control searches as deep as the clock allows, or as "sd" says.
        {"level 40 5 0\n", BLACK, 0, 1, FULL_SEARCH_DEPTH},
        {"sd 3\nlevel 40 5 0\nst 10\n", BLACK, 0, 1, 3},
    };
    for (const Case& c : cases) {
        SetUp();
        std::vector<Move> got = readAll(c.script);
        EXPECT_TRUE(got.empty()) << c.script;
        EXPECT_EQ(::play.computerSide, c.engineSide) << c.script;
        EXPECT_EQ(::play.forceMode, c.force) << c.script;
        EXPECT_EQ(::play.showStats, c.stats) << c.script;
        EXPECT_EQ(::play.maxDepth, c.depth) << c.script;
    }
}

TEST_F(XboardReader, CommandsThatHandControlBack) {
    struct Case {
        const char* word;
        int32_t result;
    };
    play("e2e4");
    play("e7e5");
    const Case cases[] = {
        {"go", CMD_GO},     {"self", CMD_SELF},   {"undo", CMD_UNDO}, {"back", CMD_UNDO},
        {"remove", CMD_REMOVE}, {"quit", CMD_QUIT}, {"new", -1},      {"setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1", -1},
    };
    for (const Case& c : cases) {
        const PositionImage before = PositionImage::take(gamePosition());
        std::vector<Move> got = readAll(std::string(c.word) + "\n");
        ASSERT_EQ(got.size(), 1u) << c.word;
        EXPECT_EQ(got[0].from, c.result) << c.word;
        EXPECT_EQ(got[0].to, -1) << c.word;
        EXPECT_EQ(output_, "\n\n") << c.word;
        // Only new and setboard change the game here; take-backs are the loop's.
        if (c.result != -1) {
            EXPECT_TRUE(PositionImage::take(gamePosition()) == before) << c.word;
            EXPECT_EQ(currentGame.sideToMove, WHITE) << c.word;
        }
        SetUp();
        play("e2e4");
        play("e7e5");
    }
}

TEST_F(XboardReader, NothingToTakeBackIsPassedOverInSilence) {
    std::vector<Move> got = readAll("undo\nback\nremove\n");
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(output_, "\n\n\n\n");
    // "remove" takes back a move of each side, so it needs two.
    play("e2e4");
    got = readAll("remove\nundo\n");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].from, CMD_UNDO);
    play("e7e5");
    got = readAll("remove\n");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].from, CMD_REMOVE);
}

TEST_F(XboardReader, AFullRecordRefusesMoves) {
    gamePosition().state.ply = MAX_GAME_PLIES;
    std::vector<Move> got = readAll("e2e4\n");
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(output_, "\nIllegal move (game record full): e2e4\n\n");
}

TEST_F(XboardReader, AnOverlongLineIsOneCommandCutAt255AndSilent) {
    struct Case {
        std::string line;
        bool move;  // the line is read as e2e4
    };
    // Built by appending: GCC's overflow warning misfires on long + chains here.
    const auto line = [](size_t fill, char c, const char* tail = "", size_t gap = 0, const char* end = "") {
        std::string s(fill, c);
        s.append(tail).append(gap, ' ').append(end);
        return s;
    };
    const Case cases[] = {
        {line(300, 'x'), false},
        // The dropped rest is no command: "quit" there ends nothing.
        {line(295, 'x', " quit"), false},
        {line(251, ' ', "e2e4"), true},
        {line(252, ' ', "e2e4"), false},
        {line(251, ' ', "e2e4", 100, "quit"), true},
    };
    for (const Case& c : cases) {
        SetUp();
        std::vector<Move> got = readAll(c.line + "\ne2e4\n");
        ASSERT_EQ(got.size(), c.move ? 2u : 1u) << c.line.size();
        for (const Move& m : got) EXPECT_EQ(m, legalMove(20, 52)) << c.line.size();
        EXPECT_EQ(output_, "\n\n\n") << c.line.size();
    }
}

// ---- setboard ----

TEST_F(XboardReader, SetboardSetsUpTheGameTheFenDescribes) {
    struct Case {
        const char* fen;
        const char* legal;    // a move the position allows
        const char* illegal;  // a move text the position refuses
        int32_t side;
        int32_t halfmoves;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "e2e4", WHITE, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qk - 3 20", "e1c1", "e1g1", WHITE, 3},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQk - 5 9", "e8g8", "e8c8", BLACK, 5},
        {"4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 2", "d5e6", "d5c6", WHITE, 0},
        {"4k3/8/8/3Pp3/8/8/8/4K3 w - - 0 2", "d5d6", "d5e6", WHITE, 0},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "d4e3", "e1d1", BLACK, 0},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "e7e5", "e2e4", BLACK, 0},
        {"4k3/8/8/8/8/8/8/4K2R w K - 42 70", "e1g1", "e8d8", WHITE, 42},
    };
    for (const Case& c : cases) {
        SetUp();
        play("e2e4");
        std::vector<Move> got = readAll(std::string("setboard ") + c.fen + "\n" + c.illegal + "\n" + c.legal + "\n");
        EXPECT_EQ(output_, std::string("\n\nIllegal move: ") + c.illegal + "\n\n\n") << c.fen;
        ASSERT_EQ(got.size(), 2u) << c.fen;
        EXPECT_EQ(got[0], noMove) << c.fen;
        EXPECT_GE(got[1].from, 0) << c.fen;
        EXPECT_EQ(currentGame.sideToMove, c.side) << c.fen;
        EXPECT_EQ(gamePosition().state.ply - gamePosition().state.lastIrreversiblePly, c.halfmoves) << c.fen;
        EXPECT_EQ(currentGame.startPly, gamePosition().state.ply) << c.fen;
        // The record starts at the FEN: there is nothing to take back.
        got = readAll("undo\nremove\n");
        EXPECT_TRUE(got.empty()) << c.fen;
    }
}

TEST_F(XboardReader, ARefusedFenLeavesTheGameAsItWas) {
    const char* const fens[] = {
        "",
        "garbage",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1",
        // Impossible positions.
        "8/8/8/8/8/8/8/4K3 w - - 0 1",
        // The probe PyChess sends to end an analysis.
        "8/8/8/8/8/8/8/8 w - - 0 1",
        "4k3/8/8/8/8/8/8/4K1K1 w - - 0 1",
        "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/p3K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1 extra",
        "4k3/8/8/8/8/8/8/4K3 w - e9 0 1",
        "4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1 x",
    };
    play("e2e4");
    play("e7e5");
    const PositionImage before = PositionImage::take(gamePosition());
    for (const char* fen : fens) {
        std::vector<Move> got = readAll(std::string("setboard ") + fen + "\n");
        // The refused FEN is named: PyChess passes over the message of the
        // empty board it sends itself.
        const std::string named = fen[0] == '\0' ? "" : std::string(": ") + fen;
        EXPECT_EQ(output_, "\ntellusererror Illegal position" + named + "\n\n") << fen;
        EXPECT_TRUE(PositionImage::take(gamePosition()) == before) << fen;
        EXPECT_EQ(currentGame.sideToMove, WHITE) << fen;
        EXPECT_EQ(currentGame.startPly, 0) << fen;
        EXPECT_TRUE(positionConsistent(gamePosition())) << fen;
    }
    // Blanks around the FEN are left out of its name.
    for (const char* padded : {"setboard   garbage  \t \n", "setboard \t 8/8/8/8/8/8/8/4K3 w - - 0 1 \t\n"}) {
        readAll(padded);
        const std::string fen = std::string(padded).find("garbage") != std::string::npos ? "garbage" : "8/8/8/8/8/8/8/4K3 w - - 0 1";
        EXPECT_EQ(output_, "\ntellusererror Illegal position: " + fen + "\n\n") << padded;
    }
    // The game goes on where it stood.
    std::vector<Move> got = readAll("g1f3\nundo\n");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], legalMove(6, 37));
    EXPECT_EQ(got[1].from, CMD_UNDO);
}

// The fifty-move count runs on from the FEN's clock: the hundredth quiet ply
// is claimed, the ninety-ninth is not.
TEST(XboardSetboard, TheFiftyMoveCountStartsAtTheFensClock) {
    struct Case {
        int halfmoves;
        bool claimed;
    };
    for (const Case& c : {Case{99, true}, Case{98, false}, Case{0, false}}) {
        std::string out = runInProcess({}, "xboard\nforce\nsetboard 4k3/8/8/8/8/8/8/R3K3 w - - " +
                                               std::to_string(c.halfmoves) + " 80\na1a2\n");
        EXPECT_EQ(out.find("1/2-1/2 {Draw by fifty move rule}") != std::string::npos, c.claimed)
            << c.halfmoves << "\n" << out;
        EXPECT_EQ(gamePosition().state.ply - gamePosition().state.lastIrreversiblePly, c.halfmoves + 1);
    }
}

// ---- The clock of the next search ----

// A position where White mates at once: the search ends at its first
// iteration, whatever clock it was given.
const char* const mateInOne = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";

ClockInput clockOf(int64_t left, int64_t increment, int32_t togo, int64_t moveTime = -1) {
    ClockInput in;
    in.timeLeftMs = left;
    in.incrementMs = increment;
    in.movesToGo = togo;
    in.moveTimeMs = moveTime;
    return in;
}

TEST(XboardClock, TimeCommandsSetTheBudgetOfTheNextSearch) {
    struct Case {
        const char* script;  // sent before the position is set up
        const char* moves;   // played in force mode before "go"
        bool clock;          // false: no time limit at all
        ClockInput expected;
        int32_t depth;
    };
    const ClockInput none = clockOf(-1, 0, 0);
    const Case cases[] = {
        {"level 40 5 0\n", "", true, clockOf(300000, 0, 40), FULL_SEARCH_DEPTH},
        // "time" is in centiseconds; the opponent's clock plays no part.
        {"level 40 5 0\ntime 12345\notim 999\n", "", true, clockOf(123450, 0, 40), FULL_SEARCH_DEPTH},
        {"level 0 2:30 0\n", "", true, clockOf(150000, 0, 0), FULL_SEARCH_DEPTH},
        {"level 0 1 2.5\n", "", true, clockOf(60000, 2500, 0), FULL_SEARCH_DEPTH},
        {"level 0 1 0.125\n", "", true, clockOf(60000, 125, 0), FULL_SEARCH_DEPTH},
        {"level 0 1 3.14159\n", "", true, clockOf(60000, 3141, 0), FULL_SEARCH_DEPTH},
        {"level 0 0:30 12\n", "", true, clockOf(30000, 12000, 0), FULL_SEARCH_DEPTH},
        {"level 0 0:30 0.5\n", "", true, clockOf(30000, 500, 0), FULL_SEARCH_DEPTH},
        {"level 0 1 1\n", "", true, clockOf(60000, 1000, 0), FULL_SEARCH_DEPTH},
        // 39.2 s left, in centiseconds.
        {"level 0 1 0\ntime 3920\n", "", true, clockOf(39200, 0, 0), FULL_SEARCH_DEPTH},
        {"level 0 1 0\ntime 50\notim 50\n", "", true, clockOf(500, 0, 0), FULL_SEARCH_DEPTH},
        {"level 0 1 0\ntime 0\n", "", true, clockOf(0, 0, 0), FULL_SEARCH_DEPTH},
        {"level 0 1 0\ntime 2147483647\n", "", true, clockOf(21474836470, 0, 0), FULL_SEARCH_DEPTH},
        {"level 0 1 0\ntime -2147483648\n", "", true, clockOf(0, 0, 0), FULL_SEARCH_DEPTH},
        // "time" alone is the clock, without a level.
        {"time 3920\n", "", true, clockOf(39200, 0, 0), FULL_SEARCH_DEPTH},
        {"otim 3920\n", "", false, none, 4},
        // Moves made since the start count towards the control.
        {"level 40 5 0\n", "g1h1\ng8h8\nh1g1\nh8g8\n", true, clockOf(300000, 0, 38), FULL_SEARCH_DEPTH},
        {"level 2 5 0\n", "g1h1\ng8h8\nh1g1\nh8g8\n", true, clockOf(300000, 0, 2), FULL_SEARCH_DEPTH},
        {"level 3 5 0\n", "g1h1\ng8h8\nh1g1\nh8g8\n", true, clockOf(300000, 0, 1), FULL_SEARCH_DEPTH},
        // A clock run past zero has nothing left.
        {"level 40 5 0\ntime -5\n", "", true, clockOf(0, 0, 40), FULL_SEARCH_DEPTH},
        // Bad and out-of-range numbers leave the setting as it was.
        {"level 40 5 0\ntime x\n", "", true, clockOf(300000, 0, 40), FULL_SEARCH_DEPTH},
        {"level 40 5 0\nlevel 40 5\n", "", true, clockOf(300000, 0, 40), FULL_SEARCH_DEPTH},
        {"level 40 5 0\nlevel 40 5:60 0\n", "", true, clockOf(300000, 0, 40), FULL_SEARCH_DEPTH},
        {"level 40 5 0\nlevel x 5 0\n", "", true, clockOf(300000, 0, 40), FULL_SEARCH_DEPTH},
        {"level 40 5 0\nlevel 40 5 -1\n", "", true, clockOf(300000, 0, 40), FULL_SEARCH_DEPTH},
        // A clock beyond the range holds at its end, and one past zero at none.
        {"level 40 5 0\ntime 99999999999\n", "", true, clockOf(999999999990, 0, 40), FULL_SEARCH_DEPTH},
        {"level 40 5 0\ntime 2147483648\n", "", true, clockOf(21474836480, 0, 40), FULL_SEARCH_DEPTH},
        {"level 40 5 0\ntime 99999999999999999999999\n", "", true, clockOf(MAX_CLOCK_MS / 10 * 10, 0, 40), FULL_SEARCH_DEPTH},
        {"level 40 5 0\ntime -2147483649\n", "", true, clockOf(0, 0, 40), FULL_SEARCH_DEPTH},
        {"level 40 5 0\ntime 5x\n", "", true, clockOf(300000, 0, 40), FULL_SEARCH_DEPTH},
        {"level 40 5 0\ntime\n", "", true, clockOf(300000, 0, 40), FULL_SEARCH_DEPTH},
        {"level 40 5 0\ntime 1e5\n", "", true, clockOf(300000, 0, 40), FULL_SEARCH_DEPTH},
        {"level 40 5 0\ntime 30.5\n", "", true, clockOf(300000, 0, 40), FULL_SEARCH_DEPTH},
        {"level 40 5 0\notim x\n", "", true, clockOf(300000, 0, 40), FULL_SEARCH_DEPTH},
        {"level 40 5 0\nlevel 100001 5 0\n", "", true, clockOf(300000, 0, 40), FULL_SEARCH_DEPTH},
        {"level 40 5 0\nlevel 0 1000001 0\n", "", true, clockOf(300000, 0, 40), FULL_SEARCH_DEPTH},
        {"level 40 5 0\nlevel 0 5 1.5x\n", "", true, clockOf(300000, 0, 40), FULL_SEARCH_DEPTH},
        {"level 40 5 0\nlevel 0 5 .5\n", "", true, clockOf(300000, 0, 40), FULL_SEARCH_DEPTH},
        {"level 40 5 0\nlevel 0 -5 0\n", "", true, clockOf(300000, 0, 40), FULL_SEARCH_DEPTH},
        {"level 40 5 0\nlevel 0 99999999999999999999 0\n", "", true, clockOf(300000, 0, 40), FULL_SEARCH_DEPTH},
        {"level 40 5\n", "", false, none, 4},
        // "st" is seconds a move and replaces the control; "level" replaces it again.
        {"st 5\n", "", true, clockOf(-1, 0, 0, 5000), FULL_SEARCH_DEPTH},
        {"level 40 5 0\nst 5\n", "", true, clockOf(-1, 0, 0, 5000), FULL_SEARCH_DEPTH},
        {"st 5\nlevel 40 5 0\n", "", true, clockOf(300000, 0, 40), FULL_SEARCH_DEPTH},
        {"st 5\nst -1\n", "", true, clockOf(-1, 0, 0, 5000), FULL_SEARCH_DEPTH},
        {"st 5\nst 99999999999999\n", "", true, clockOf(-1, 0, 0, 5000), FULL_SEARCH_DEPTH},
        // The longest the clock holds is taken, a second more is not.
        {"st 5\nst 999999999\n", "", true, clockOf(-1, 0, 0, MAX_CLOCK_MS - 1000), FULL_SEARCH_DEPTH},
        {"st 5\nst 1000000000\n", "", true, clockOf(-1, 0, 0, 5000), FULL_SEARCH_DEPTH},
        // Seconds with a fraction, as python-chess and "level" write them.
        {"st 5\nst 2.5\n", "", true, clockOf(-1, 0, 0, 2500), FULL_SEARCH_DEPTH},
        {"st 1.0\n", "", true, clockOf(-1, 0, 0, 1000), FULL_SEARCH_DEPTH},
        {"st 0.25\n", "", true, clockOf(-1, 0, 0, 250), FULL_SEARCH_DEPTH},
        {"st 5\nst 1.5x\n", "", true, clockOf(-1, 0, 0, 5000), FULL_SEARCH_DEPTH},
        {"st 5\nst .5\n", "", true, clockOf(-1, 0, 0, 5000), FULL_SEARCH_DEPTH},
        {"st 5\nst\n", "", true, clockOf(-1, 0, 0, 5000), FULL_SEARCH_DEPTH},
        {"st 2\n", "", true, clockOf(-1, 0, 0, 2000), FULL_SEARCH_DEPTH},
        // A fixed time a move stands whatever the clocks say.
        {"st 2\ntime 100\notim 100\n", "", true, clockOf(-1, 0, 0, 2000), FULL_SEARCH_DEPTH},
        // "sd" fixes the depth and lifts the clock until the next time command.
        {"sd 3\n", "", false, none, 3},
        {"level 40 5 0\nsd 3\n", "", false, none, 3},
        {"sd 3\nlevel 40 5 0\n", "", true, clockOf(300000, 0, 40), 3},
        {"st 5\nsd 3\nst 2\n", "", true, clockOf(-1, 0, 0, 2000), 3},
        {"level 40 5 0\nsd 3\ntime 6000\n", "", true, clockOf(60000, 0, 40), 3},
        {"level 40 5 0\nsd 0\n", "", true, clockOf(300000, 0, 40), FULL_SEARCH_DEPTH},
        // "new" puts the clock back to the base and forgets the depth.
        {"level 40 5 0\ntime 6000\nnew\n", "", true, clockOf(300000, 0, 40), FULL_SEARCH_DEPTH},
        {"sd 3\nnew\nlevel 40 5 0\n", "", true, clockOf(300000, 0, 40), FULL_SEARCH_DEPTH},
        // With neither a clock nor a depth a move is thought on as after "st 5".
        {"sd 3\nnew\n", "", true, clockOf(-1, 0, 0, 5000), FULL_SEARCH_DEPTH},
        {"new\n", "", true, clockOf(-1, 0, 0, 5000), FULL_SEARCH_DEPTH},
        {"sd 40\n", "", true, clockOf(-1, 0, 0, 5000), 40},
        {"level 40 5 0\nsd 3\nnew\n", "", true, clockOf(300000, 0, 40), FULL_SEARCH_DEPTH},
    };
    for (const Case& c : cases) {
        const std::string script = std::string("xboard\n") + c.script + "force\nsetboard " + mateInOne + "\n" +
                                   c.moves + "go\n";
        std::string out = runInProcess({}, script);
        SCOPED_TRACE(script);
        ASSERT_FALSE(drivertest::engineMoves(out).empty()) << out;
        const SearchLimits& searchLimits = engine().control().limits();
        EXPECT_TRUE(searchLimits.milliseconds);
        const MoveBudget want = c.clock ? planMoveBudget(c.expected) : MoveBudget{-1, -1};
        EXPECT_EQ(searchLimits.targetMs, want.targetMs);
        EXPECT_EQ(searchLimits.hardMs, want.hardMs);
        EXPECT_EQ(play.maxDepth, c.depth);
    }
}

}  // namespace
