// The option table as both protocols set it: UCI's setoption and xboard's
// option command reach the same values; spins out of range are held at the
// end of the range and said, bad values and unknown names change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/driver_support.h"
#include "driver/game.h"
#include "driver/options.h"
#include "search/clock.h"
#include "search/levels.h"
#include "search/search.h"

namespace {

using drivertest::runInProcess;
using drivertest::splitLines;

int64_t valueOf(const char* name) {
    const EngineOption* option = findOption(name, static_cast<int32_t>(strlen(name)));
    EXPECT_NE(option, nullptr) << name;
    return option != nullptr ? optionValue(*option) : -1;
}

// The info strings of a UCI run.
std::vector<std::string> infoStrings(const std::string& out) {
    std::vector<std::string> lines;
    for (const std::string& line : splitLines(out))
        if (line.rfind("info string", 0) == 0) lines.push_back(line);
    return lines;
}

struct SetCase {
    const char* command;  // after "setoption name "
    const char* option;
    int64_t value;         // in force afterwards
    const char* said;      // the info string, or "" for none
};

TEST(EngineOptions, UciSetsAndHoldsAtTheEnds) {
    const SetCase cases[] = {
        {"MultiPV value 64", "MultiPV", 64, ""},
        {"MultiPV value 65", "MultiPV", 64, "info string MultiPV held at 64, the end of its range 1 to 64"},
        {"MultiPV value 0", "MultiPV", 1, "info string MultiPV held at 1, the end of its range 1 to 64"},
        {"multipv value 3", "MultiPV", 3, ""},
        {"MultiPV value -99999999999999999999", "MultiPV", 1,
         "info string MultiPV held at 1, the end of its range 1 to 64"},
        {"MultiPV value three", "MultiPV", 1, "info string MultiPV: bad value three"},
        {"Move Overhead value 0", "Move Overhead", 0, ""},
        {"Move Overhead value 5000", "Move Overhead", 5000, ""},
        {"Move Overhead value 5001", "Move Overhead", 5000,
         "info string Move Overhead held at 5000, the end of its range 0 to 5000"},
        {"Ponder value true", "Ponder", 1, ""},
        {"Ponder value maybe", "Ponder", 0, "info string Ponder: bad value maybe"},
        {"UCI_AnalyseMode value true", "UCI_AnalyseMode", 1, ""},
        {"Hash value 1", "Hash", 1, ""},
        {"Hash value 0", "Hash", 1, "info string Hash held at 1, the end of its range 1 to 1048576"},
        {"Hash value 64", "Hash", 64, ""},
        {"Threads value 4", "Threads", 4, ""},
        {"Threads value 1025", "Threads", 1024, "info string Threads held at 1024, the end of its range 1 to 1024"},
        {"Threads value 0", "Threads", 1, "info string Threads held at 1, the end of its range 1 to 1024"},
        {"UCI_LimitStrength value true", "UCI_LimitStrength", 1, ""},
        {"UCI_Elo value 800", "UCI_Elo", 800, ""},
        {"UCI_Elo value 2100", "UCI_Elo", 2100, ""},
        {"UCI_Elo value 799", "UCI_Elo", 800, "info string UCI_Elo held at 800, the end of its range 800 to 2100"},
        {"UCI_Elo value 2101", "UCI_Elo", 2100, "info string UCI_Elo held at 2100, the end of its range 800 to 2100"},
        {"Nonsense value 3", "MultiPV", 1, "info string unknown option Nonsense"},
        // The search played: UCI chooses the full one when it begins.
        {"Search value classic", "Search", 0, ""},
        {"search value FULL", "Search", 1, ""},
        {"Search value quick", "Search", 1, "info string Search: bad value quick"},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.command);
        // Each run starts from the defaults; a second setting shows the first
        // took, where the case needs it.
        const std::string out = runInProcess({}, std::string("uci\nsetoption name ") + c.command + "\nisready\n");
        EXPECT_EQ(valueOf(c.option), c.value);
        const std::vector<std::string> said = infoStrings(out);
        if (c.said[0] == '\0') EXPECT_TRUE(said.empty()) << out;
        else EXPECT_EQ(said, std::vector<std::string>{c.said}) << out;
    }
}

TEST(EngineOptions, TheEffectsReachTheSearchAndANewRunStartsFromTheDefaults) {
    runInProcess({}, "uci\nsetoption name Move Overhead value 321\nsetoption name MultiPV value 7\n"
                     "setoption name Ponder value true\nisready\n");
    EXPECT_EQ(lagMarginMs, 321);
    EXPECT_EQ(play.multiPv, 7);
    EXPECT_TRUE(play.ponderAllowed);
    runInProcess({}, "uci\nisready\n");
    EXPECT_EQ(lagMarginMs, LAG_MARGIN_MS);
    EXPECT_EQ(play.multiPv, 1);
    EXPECT_FALSE(play.ponderAllowed);
    EXPECT_FALSE(play.analysisMode);
}

// The table, the threads and the level take effect as the options are set,
// the level only while UCI_LimitStrength is on; a new run has the defaults.
TEST(EngineOptions, HashThreadsAndLevelTakeEffect) {
    runInProcess({}, "uci\nsetoption name Hash value 3\nsetoption name Threads value 3\n"
                     "setoption name UCI_Elo value 1500\nisready\n");
    EXPECT_EQ(engine().hashMegabytes(), 3);
    EXPECT_EQ(engine().threads(), 3);
    EXPECT_EQ(play.strengthLevel, 0);
    runInProcess({}, "uci\nsetoption name UCI_Elo value 1500\nsetoption name UCI_LimitStrength value true\n"
                     "isready\n");
    EXPECT_EQ(play.strengthLevel, 1500);
    EXPECT_EQ(engine().hashMegabytes(), TRANS_DEFAULT_MB);
    EXPECT_EQ(engine().threads(), 1);
    runInProcess({}, "uci\nsetoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 900\n"
                     "setoption name UCI_LimitStrength value false\nisready\n");
    EXPECT_EQ(play.strengthLevel, 0);
    runInProcess({}, "xboard\nprotover 2\nmemory 5\ncores 2\noption UCI_LimitStrength=1\noption UCI_Elo=1000\n");
    EXPECT_EQ(engine().hashMegabytes(), 5);
    EXPECT_EQ(engine().threads(), 2);
    EXPECT_EQ(play.strengthLevel, 1000);
    runInProcess({}, "uci\nisready\n");
    EXPECT_EQ(engine().hashMegabytes(), TRANS_DEFAULT_MB);
    EXPECT_EQ(engine().threads(), 1);
    EXPECT_EQ(play.strengthLevel, 0);
}

TEST(EngineOptions, XboardReachesTheSameTable) {
    runInProcess({}, "xboard\nprotover 2\noption MultiPV=9\noption Move Overhead = 77\nhard\n"
                     "option Ponder=1\noption Nonsense=2\n");
    EXPECT_EQ(play.multiPv, 9);
    EXPECT_EQ(lagMarginMs, 77);
    EXPECT_TRUE(play.ponderAllowed);
    runInProcess({}, "xboard\nprotover 2\noption MultiPV=1000\nhard\neasy\n");
    EXPECT_EQ(play.multiPv, 64);
    EXPECT_FALSE(play.ponderAllowed);
}

// The search each mode plays, by the command line and the Search option:
// the console the written one, UCI and xboard the full one, -f and -c
// choosing for every mode, the option for the rest of the run.
TEST(EngineOptions, TheSearchPlayedByModeSwitchAndOption) {
    const struct {
        std::vector<std::string> args;
        const char* script;
        SearchKind played;
    } cases[] = {
        {{}, "quit\n", SearchKind::CLASSIC},
        {{"-f"}, "quit\n", SearchKind::FULL},
        {{}, "uci\nisready\n", SearchKind::FULL},
        {{"-c"}, "uci\nisready\n", SearchKind::CLASSIC},
        {{}, "uci\nsetoption name Search value classic\nisready\n", SearchKind::CLASSIC},
        {{"-c"}, "uci\nsetoption name Search value full\nisready\n", SearchKind::FULL},
        {{}, "xboard\nprotover 2\n", SearchKind::FULL},
        {{}, "xboard\nprotover 2\noption Search=classic\n", SearchKind::CLASSIC},
        {{"-c"}, "xboard\nprotover 2\n", SearchKind::CLASSIC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        runInProcess(c.args, c.script);
        EXPECT_EQ(engine().search(), c.played);
    }
}

}  // namespace
