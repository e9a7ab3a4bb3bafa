#include "driver/driver.h"

#include <csignal>
#include <cstdio>

#include "driver/options.h"
#include "position/position.h"

namespace {

// An interrupt must neither stop nor disturb the program: the handler only
// stays in place.
extern "C" void onInterrupt(int signalNumber) { signal(signalNumber, onInterrupt); }

}  // namespace

void resetSettings() {
    play.timePerMove = NO_TIME_LIMIT;
    play.maxDepth = 4;
    resetPlayControl();
    resetOptions();
    consoleSettings.showBoard = 1;
    play.showStats = 1;
    consoleSettings.goBlocked = 1;
    currentGame.sideToMove = 1;
    currentGame.startPly = 0;
    inputEnded = 0;
    consoleSettings.commandsRead = 0;
    currentGame.over = 0;
    currentGame.verdictPly = -1;
    thinking.resignCount = 0;
    resetSearchCounts();
    thinking.currentMove = noMove;
    thinking.rootMoveFilter.count = 0;
    thinking.depthCap = MAX_SEARCH_DEPTH;
}

void parseOptions(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (arg == nullptr || arg[0] != '-') return;
        switch (arg[1]) {
        case 'S':
            consoleSettings.showBoard = 1;
            play.showStats = 1;
            break;
        case 's':
            consoleSettings.showBoard = 1;
            break;
        case 'p':
            if (arg[2] == 'W') play.computerSide = 1;
            if (arg[2] == 'C') play.playBothSides = 1;
            if (arg[2] == 'S') play.forceMode = 1;
            break;
        case 't':
            // Like a decimal conversion of what follows the t: no digits give
            // 0, and a value beyond 32 bits is held at the nearest end.
            play.timePerMove = clampedNumber(arg + 2);
            break;
        case 'x':
            signal(SIGINT, SIG_IGN);
            break;
        case 'f':
        case 'c':
            chooseSearchFromCommandLine(arg[1] == 'f');
            break;
        default:
            break;
        }
    }
}

int runProgram(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    setvbuf(stdin, nullptr, _IONBF, 0);
    resetSettings();
    signal(SIGINT, onInterrupt);
    startInput(commandInput);
    fputs("Larkspur Chess by Quorvath\n", stdout);
    fputs("\n", stdout);
    parseOptions(argc, argv);
    chooseSessionSearch(false);
    setUpTables();
    startGameRecord();
    thinking.output = {printThinkingLine, printExitLine};

    // Each session hands the run on to the next, or ends it.
    SessionEnd end{SessionMode::CONSOLE, 0};
    for (;;) {
        switch (end.next) {
        case SessionMode::CONSOLE:
            end = runConsole();
            break;
        case SessionMode::XBOARD:
            end = runXboard();
            break;
        case SessionMode::UCI:
            end = runUci();
            break;
        case SessionMode::EXIT:
            return end.status;
        }
    }
}
