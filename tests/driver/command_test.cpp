// The command reader, run in this process on scripted lines: what each
// command answers and sets, how move texts are matched, and what ends a read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver.h"
#include "driver/driver_support.h"
#include "movegen/movegen.h"
#include "position/position.h"
#include "search/search.h"

namespace {

using drivertest::captureOutput;
using drivertest::prompt;

const std::string featureLine = drivertest::consoleFeatureLine;

// The reader works on process-wide state: the game position, play, currentGame, commandInput and
// inputEnded. The fixture therefore puts settings and tables back before each test, and the
// helpers below feed scripts and moves through the same globals.
class CommandReader : public ::testing::Test {
protected:
    // Tests that walk a table of cases call this again at the top of their loop, so that a depth,
    // side or mode set by one case does not reach the next.
    void SetUp() override {
        savedSeed_ = fixedRandomSeed;
        fixedRandomSeed = 99;
        resetSettings();
        setUpTables();
        gamePosition().state.ply = 0;
    }
    void TearDown() override {
        commandInput = nullptr;
        fixedRandomSeed = savedSeed_;
    }

    // Runs readCommand for `side` again and again on the script until the
    // input ends; returns the results before the end, the output in output_.
    std::vector<Move> readAll(const std::string& script, int32_t side = WHITE) {
        // fmemopen reads straight from the buffer it is given, so this writable copy has to
        // outlive the stream; it does, as the stream is closed before the function returns.
        std::string text = script;
        // fmemopen may refuse a buffer of size zero, so an empty script reads from /dev/null,
        // which gives end of input at once.
        FILE* in = text.empty() ? fopen("/dev/null", "r") : fmemopen(text.data(), text.size(), "r");
        commandInput = in;
        startInput(in);
        inputEnded = 0;
        std::vector<Move> results;
        output_ = captureOutput([&] {
            // The limit of 100 reads keeps a reader that never reports the end of input from
            // hanging the test.
            for (int i = 0; i < 100; i++) {
                Move m = readCommand(side);
                // The read that meets the end goes to lastRead_ and not into the results, so a
                // test's count covers just the moves and commands handed back before it.
                if (inputEnded) {
                    lastRead_ = m;
                    break;
                }
                results.push_back(m);
            }
        });
        // Cleared before the stream is closed, so that the global does not point at a closed FILE
        // between two scripts.
        commandInput = nullptr;
        fclose(in);
        return results;
    }

    // Plays a legal move named in coordinates, as the game loop records it.
    void playGameMove(int32_t side, const char* text) {
        MoveList list;
        // last is the index of the last move, not a count: -1 means an empty list, and the loop
        // below runs up to and including last.
        list.last = -1;
        generateMoves(gamePosition(), side, list);
        for (int32_t i = 0; i <= list.last; i++) {
            char buf[8];
            formatMove(list.moves[i], buf);
            if (std::string(buf) == text) {
                // Both entries are written before makeMove, at the current ply, so that plyHistory
                // holds the state from before the move.
                gamePosition().record[gamePosition().state.ply] = list.moves[i];
                gamePosition().plyHistory[gamePosition().state.ply] = gamePosition().state;
                makeMove(gamePosition(), side, list.moves[i]);
                return;
            }
        }
        // FAIL returns from this helper alone, which is why the helper is void; the calling test
        // is marked as failed but runs on.
        FAIL() << "no legal move " << text;
    }

    std::string output_;
    Move lastRead_{};
    int64_t savedSeed_ = -1;
};

// The pieces joined.
std::string cat(std::initializer_list<std::string_view> pieces) {
    std::string s;
    for (std::string_view p : pieces) s += p;
    return s;
}

// The prompt n times over.
std::string prompts(int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += prompt;
    return s;
}

// Looks the move up in the generated list, so that a test can compare whole records without
// spelling out each field. Without a match it returns noMove. The special argument tells
// promotions apart that share their from and to squares.
Move legalMove(int32_t side, int32_t from, int32_t to, int32_t special) {
    MoveList list;
    list.last = -1;
    generateMoves(gamePosition(), side, list);
    for (int32_t i = 0; i <= list.last; i++) {
        const Move& m = list.moves[i];
        if (m.from == from && m.to == to && m.special == special) return m;
    }
    return noMove;
}

TEST_F(CommandReader, MoveTextReturnsTheLegalMoveAndEndOfInputAnAllZeroRecord) {
    std::vector<Move> got = readAll("e2e4\n");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].piece, PAWN);
    // A square is 16 times the rank, counted from 0, plus the file: e2 is 16 * 1 + 4 = 20 and e4
    // is 16 * 3 + 4 = 52.
    EXPECT_EQ(got[0].from, 20);
    EXPECT_EQ(got[0].to, 52);
    EXPECT_EQ(got[0].captured, 0);
    EXPECT_EQ(got[0].capturedSlot, -1);
    EXPECT_EQ(got[0].special, 0);
    EXPECT_EQ(got[0], legalMove(WHITE, 20, 52, 0));
    // One prompt belongs to the read that returned the move, the second to the read that found the
    // end of input.
    EXPECT_EQ(output_, prompts(2));
    EXPECT_EQ(lastRead_, (Move{0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(inputEnded, 1);
}

TEST_F(CommandReader, WordsThatAreNoLegalMoveGetTheErrorAtTheConsole) {
    // The reader is called for White, so e7e5 fails although it would be a good move text for
    // Black. E2E4 shows that the squares must be in lower case, and a bare "result" is treated
    // like any unknown word.
    for (const char* word : {"e2e5", "E2E4", "e2", "e7e5", "xyzzy", "result", "remove", "computer"}) {
        SetUp();
        std::vector<Move> got = readAll(std::string(word) + "\n");
        EXPECT_TRUE(got.empty()) << word;
        EXPECT_EQ(output_, cat({prompt, "Error (unknown command): ", word, "\n", prompt}))
            << word;
    }
    // A result with a second word that is no result is a failed move text.
    readAll("result 2-0\n");
    // The error names the first word only; the 2-0 is not repeated.
    EXPECT_EQ(output_, cat({prompt, "Error (unknown command): result\n", prompt}));
}

TEST_F(CommandReader, ListShowsTheTwentyOpeningMoves) {
    readAll("list\n");
    const std::string head = cat({prompt, "\n"});
    ASSERT_EQ(output_.substr(0, head.size()), head);
    const std::string tail = cat({"\n", prompt});
    // Checked before the subtraction below: the sizes are unsigned, and an output shorter than
    // head and tail together would wrap round to a huge length.
    ASSERT_GE(output_.size(), head.size() + tail.size());
    ASSERT_EQ(output_.substr(output_.size() - tail.size()), tail);
    std::string body = output_.substr(head.size(), output_.size() - head.size() - tail.size());
    // Each move takes four characters and a space, so twenty moves make 100 characters with no
    // line break among them.
    ASSERT_EQ(body.size(), 20u * 5);
    std::set<std::string> moves;
    for (size_t i = 0; i < body.size(); i += 5) {
        EXPECT_EQ(body[i + 4], ' ');
        moves.insert(body.substr(i, 4));
    }
    const std::set<std::string> expected = {
        "a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3", "d2d4", "e2e3", "e2e4",
        "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};
    // Comparing sets leaves the order of the list open. A move listed twice would still fail,
    // since twenty places could then not hold all twenty expected moves.
    EXPECT_EQ(moves, expected);
}

TEST_F(CommandReader, RepliesOfTheCommandsThatKeepReading) {
    struct Case {
        const char* line;
        std::string reply;
    };
    // An empty reply means that the line is taken in silence. ping answers 99999999999, which is
    // beyond 32 bits, but not a number of twenty nines, which is beyond 64. set_depth keeps its
    // value within 1 to 25 and, without a number it can use, reports the depth of 4 already set.
    // The replies to "result" follow the score and not the text in braces: "{Draw by repetition}"
    // comes back as "{Draw}".
    const Case cases[] = {
        {"ping 7", "pong 7\n"},
        {"ping -5", "pong -5\n"},
        {"ping", ""},
        {"ping x", ""},
        {"ping 99999999999", "pong 99999999999\n"},
        {"ping 99999999999999999999", ""},
        {"protover 2", featureLine},
        {"easy", "easy (ponder off)\n"},
        {"hard", "hard (ponder not implemented)\n"},
        {"result 1-0 {White mates}", "1-0 {White Mates}\n"},
        {"result 0-1 {Black mates}", "0-1 {Black Mates}\n"},
        {"result 1/2-1/2 {Draw by repetition}", "1/2-1/2 {Draw}\n"},
        {"result *", "* {Game unfinished}\n"},
        {"set_depth 40", "maximum search depth is 25 plies\n"},
        {"set_depth 0", "maximum search depth is 1 plies\n"},
        {"set_depth -3", "maximum search depth is 1 plies\n"},
        {"set_depth 9", "maximum search depth is 9 plies\n"},
        {"set_depth", "maximum search depth is 4 plies\n"},
        {"set_depth 99999999999999", "maximum search depth is 4 plies\n"},
        {"otim 3000", ""},
        {"sd 3", ""},
        {"black", ""},
        {"white", ""},
        {"force", ""},
        {"", ""},
        {"    ", ""},
        {" \t \r", ""},
    };
    for (const Case& c : cases) {
        SetUp();
        std::vector<Move> got = readAll(std::string(c.line) + "\n");
        EXPECT_TRUE(got.empty()) << c.line;
        // The second prompt shows that the reader went on to the next line by itself instead of
        // returning to its caller.
        EXPECT_EQ(output_, cat({prompt, c.reply, prompt})) << c.line;
    }
}

TEST_F(CommandReader, DepthAndTimeSettings) {
    struct Case {
        const char* script;
        int32_t depth;
        int32_t seconds;
    };
    // Depth and time replace each other: sd puts the time back to NO_TIME_LIMIT, and a time
    // command puts the depth back to FULL_SEARCH_DEPTH. sd raises 0 and -7 to 1 but keeps 40,
    // where set_depth would stop at 25. In "time 30000" followed by a bare "st", the first gives 7
    // and the second converts that 7 again, which leaves 0.
    const Case cases[] = {
        {"sd 40\n", 40, NO_TIME_LIMIT},
        {"sd 0\n", 1, NO_TIME_LIMIT},
        {"sd -7\n", 1, NO_TIME_LIMIT},
        {"sd\n", 4, NO_TIME_LIMIT},
        {"set_depth 12\n", 12, NO_TIME_LIMIT},
        {"time 30000\n", FULL_SEARCH_DEPTH, 7},
        {"time 360000\n", FULL_SEARCH_DEPTH, 91},
        {"time 3928\n", FULL_SEARCH_DEPTH, 0},
        {"st 30\n", FULL_SEARCH_DEPTH, 0},
        {"level 40 5 0\n", FULL_SEARCH_DEPTH, 0},
        {"level 40 0:20 0\n", FULL_SEARCH_DEPTH, 0},
        // Without a readable number the old value is converted.
        {"st\n", FULL_SEARCH_DEPTH, 8541},
        {" st 5\n", FULL_SEARCH_DEPTH, 8541},
        {"level 40\n", FULL_SEARCH_DEPTH, 8541},
        {"time 99999999999\n", FULL_SEARCH_DEPTH, 8541},
        {"time 30000\nst\n", FULL_SEARCH_DEPTH, 0},
        // At the console a later time command lifts the depth again.
        {"sd 2\ntime 30000\n", FULL_SEARCH_DEPTH, 7},
        {"time 30000\nsd 2\n", 2, NO_TIME_LIMIT},
    };
    for (const Case& c : cases) {
        SetUp();
        readAll(c.script);
        EXPECT_EQ(play.maxDepth, c.depth) << c.script;
        EXPECT_EQ(play.timePerMove, c.seconds) << c.script;
    }
}

TEST_F(CommandReader, GoIsPassedOverAtTheConsoleUntilWhite) {
    struct Case {
        const char* script;
        bool go;
        int32_t engineSide;
    };
    // "white" opens the way for "go" and a later "black" closes it again; the side left in
    // computerSide shows which of the two came last.
    const Case cases[] = {
        {"go\n", false, 2},
        {"white\ngo\n", true, 1},
        {"white\nblack\ngo\n", false, 2},
    };
    for (const Case& c : cases) {
        SetUp();
        std::vector<Move> got = readAll(c.script);
        if (c.go) {
            ASSERT_EQ(got.size(), 1u) << c.script;
            EXPECT_EQ(got[0], (Move{0, 0, CMD_GO, -1, 0, 0, 0, 0})) << c.script;
        } else {
            EXPECT_TRUE(got.empty()) << c.script;
        }
        EXPECT_EQ(play.computerSide, c.engineSide) << c.script;
    }
}

TEST_F(CommandReader, CommandsThatHandControlBack) {
    // Two moves are played first because "back" and "undo" are answered with an error, and not
    // handed back, while there is nothing to take back.
    playGameMove(WHITE, "e2e4");
    playGameMove(BLACK, "e7e5");
    struct Case {
        const char* word;
        int32_t result;
    };
    const Case cases[] = {
        {"self", CMD_SELF}, {"back", CMD_UNDO}, {"undo", CMD_UNDO},
        {"quit", CMD_QUIT}, {"new", -1},
    };
    // No SetUp between the cases, since the take-back commands need the moves played above. "new"
    // stands last because it empties the game.
    for (const Case& c : cases) {
        std::vector<Move> got = readAll(std::string(c.word) + "\n");
        ASSERT_EQ(got.size(), 1u) << c.word;
        // A command comes back in the shape of a move: its code stands in from, and to is -1,
        // which is no square.
        EXPECT_EQ(got[0].from, c.result) << c.word;
        EXPECT_EQ(got[0].to, -1) << c.word;
        EXPECT_EQ(output_, prompts(2)) << c.word;
    }
}

TEST_F(CommandReader, NothingToTakeBack) {
    // With no move played, neither word reaches the caller as CMD_UNDO: the reader prints the
    // error with the word as typed and reads on.
    readAll("undo\nback\n");
    EXPECT_EQ(output_, cat({prompt, "Error (no move to take back): undo\n", prompt,
                            "Error (no move to take back): back\n", prompt}));
}

TEST_F(CommandReader, ForceEntersForceMode) {
    readAll("force\n");
    EXPECT_EQ(play.forceMode, 1);
    EXPECT_EQ(output_, prompts(2));
}

TEST_F(CommandReader, NewStartsAFreshGame) {
    playGameMove(WHITE, "e2e4");
    playGameMove(BLACK, "e7e5");
    // These are set to values a fresh game does not have, so that the checks below can pass only
    // if "new" really resets them.
    currentGame.over = 1;
    play.forceMode = 1;
    play.computerSide = 1;
    currentGame.sideToMove = 1;
    std::vector<Move> got = readAll("new\ne2e4\n");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].from, -1);
    EXPECT_EQ(gamePosition().state.ply, 0);
    EXPECT_EQ(currentGame.sideToMove, 1);
    EXPECT_EQ(currentGame.over, 0);
    EXPECT_EQ(play.forceMode, 0);
    EXPECT_EQ(play.computerSide, 2);
    // The pawn is back on e2 (20) and e4 (52) is empty, so the board itself was set up again, not
    // just the counters.
    EXPECT_EQ(gamePosition().board[20].kind, PAWN);
    EXPECT_EQ(gamePosition().board[52].kind, 0);
    // The read after "new" matches against the new position.
    EXPECT_EQ(got[1], legalMove(WHITE, 20, 52, 0));
}

TEST_F(CommandReader, TypedPromotionsChooseTheirKind) {
    char error[128];
    int32_t side = 0;
    ASSERT_TRUE(setupFromFen(gamePosition(), "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", &side, error, sizeof error));
    struct Case {
        const char* text;
        int32_t kind;
    };
    // No suffix means a queen. Letters count in either case, and the digits 5, 4, 3 and 2 stand
    // for queen, rook, bishop and knight. Any other suffix here makes the whole text fail; it does
    // not fall back to a queen.
    const Case cases[] = {
        {"a7a8", QUEEN},  {"a7a8q", QUEEN},  {"a7a8Q", QUEEN},  {"a7a85", QUEEN},
        {"a7a8r", ROOK},  {"a7a8R", ROOK},   {"a7a84", ROOK},   {"a7a8b", BISHOP},
        {"a7a8B", BISHOP}, {"a7a83", BISHOP}, {"a7a8n", KNIGHT}, {"a7a8N", KNIGHT},
        {"a7a82", KNIGHT}, {"a7a8x", 0},      {"a7a81", 0},      {"a7a8k", 0},
        {"a7a8p", 0},
    };
    // One position serves all cases: the reader returns the matched move without playing it, so
    // the pawn is still on a7 for the next text.
    for (const Case& c : cases) {
        std::vector<Move> got = readAll(std::string(c.text) + "\n");
        if (c.kind == 0) {
            EXPECT_TRUE(got.empty()) << c.text;
            EXPECT_EQ(output_, cat({prompt, "Error (unknown command): ", c.text, "\n", prompt}));
        } else {
            ASSERT_EQ(got.size(), 1u) << c.text;
            // a7 is 16 * 6 = 96 and a8 is 16 * 7 = 112; special holds the kind the pawn turns
            // into.
            EXPECT_EQ(got[0], legalMove(WHITE, 96, 112, c.kind)) << c.text;
        }
    }
}

TEST_F(CommandReader, AFullRecordRefusesMoves) {
    // e2e4 would be legal here, so the ply count alone is what refuses it. The error differs from
    // the one for an unknown command.
    gamePosition().state.ply = MAX_GAME_PLIES;
    std::vector<Move> got = readAll("e2e4\n");
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(output_, cat({prompt, "Error (game record full): e2e4\n", prompt}));
}

TEST_F(CommandReader, LongAndBinaryLinesAreHarmless) {
    // A line past 255 characters is one line: its first 255 are the command,
    // the rest is dropped after a warning, never read as a command of its own.
    const std::string tooLong = "Error (line too long): the rest of the line was dropped\n";
    readAll(std::string(300, 'x') + "\n");
    EXPECT_EQ(output_, cat({prompt, tooLong, "Error (unknown command): ", std::string(255, 'x'), "\n", prompt}));
    // A move text cut at the boundary is a failed word, and its end is no word at all.
    std::vector<Move> got = readAll(std::string(253, ' ') + "e2e4\n");
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(output_, cat({prompt, tooLong, "Error (unknown command): e2\n", prompt}));
    // 255 characters are still a whole line; one more is cut.
    got = readAll(std::string(251, ' ') + "e2e4\n");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], legalMove(WHITE, 20, 52, 0));
    EXPECT_EQ(output_, prompts(2));
    got = readAll(std::string(252, ' ') + "e2e4\n");
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(output_, cat({prompt, tooLong, "Error (unknown command): e2e\n", prompt}));
    // The dropped rest ends the program no more than it plays a move.
    got = readAll(std::string(290, 'y') + " quit\ne2e4\n");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], legalMove(WHITE, 20, 52, 0));
    // The length is given because the text holds zero bytes, at which a plain C string would end:
    // 17 counts all bytes up to the last newline.
    std::string binary("\x01\x02\xff\xfe\n\0\0e2e4\n\xc3\xa9t\xe9\n", 17);
    // The first of these 40 bytes is zero and none is 10, the newline, so together they form a
    // single line.
    for (int i = 0; i < 40; i++) binary += static_cast<char>(i * 37 % 256);
    binary += "\ne2e4\n";
    got = readAll(binary);
    // The one move comes from the last line; the e2e4 behind two zero bytes is not taken for a
    // move.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], legalMove(WHITE, 20, 52, 0));
    // Numbers far beyond 32 bits are no numbers.
    SetUp();
    readAll("ping 123456789012345678901234567890\nsd 99999999999999999999\n");
    // The depth stays at the 4 that SetUp leaves, and the three prompts below, with no reply
    // between them, are for the two lines and the end of input.
    EXPECT_EQ(play.maxDepth, 4);
    EXPECT_EQ(output_, prompts(3));
}

}  // namespace
