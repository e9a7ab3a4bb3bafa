#include "driver/driver.h"

#include <csignal>
#include <cstdio>
#include <ctime>

#include "driver/game.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "position/geometry.h"
#include "position/position.h"
#include "search/search.h"

int32_t computerSide = 2;
int32_t showBoard = 1;
int32_t xboardMode = 0;
int32_t goBlocked = 1;
int32_t forceMode = 0;
int32_t playBothSides = 0;
int32_t depthLimit = 0;
FILE* commandInput = nullptr;
int32_t inputEnded = 0;
int32_t commandsRead = 0;

namespace {

// An interrupt must neither stop nor disturb the program: the handler only
// stays in place.
extern "C" void onInterrupt(int signalNumber) { signal(signalNumber, onInterrupt); }

const char rule[] = "-----------------\n";

}  // namespace

void printStatistics(int64_t elapsed) {
    if (elapsed <= 0) elapsed = 1;
    printf("Nodes = %d Hits = %d Adds = %d\n", nodeCount, hitCount, addCount);
    int64_t rate = (static_cast<int64_t>(nodeCount) + hitCount) / elapsed;
    if (rate > INT32_MAX) rate = INT32_MAX;
    if (rate < INT32_MIN) rate = INT32_MIN;
    printf("Nodes per second = %d\n", static_cast<int32_t>(rate));
}

void printMoveLine(const Move& m) {
    char text[8];
    formatMove(m, text);
    text[4] = m.special > 1 && m.special <= 5 ? " PNBRQK"[m.special] : '\0';
    text[5] = '\0';
    printf("\nmove %s\n", text);
}

void resetSettings() {
    timePerMove = NO_TIME_LIMIT;
    maxDepth = 4;
    computerSide = 2;
    showBoard = 1;
    showStats = 1;
    xboardMode = 0;
    goBlocked = 1;
    forceMode = 0;
    playBothSides = 0;
    sideToMove = 1;
    gameStartPly = 0;
    depthLimit = 0;
    inputEnded = 0;
    commandsRead = 0;
    gameOver = 0;
    verdictPly = -1;
    searchActive = 0;
    resignCount = 0;
    nodeCount = hitCount = addCount = 0;
    currentMove = noMove;
}

void parseOptions(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (arg == nullptr || arg[0] != '-') return;
        switch (arg[1]) {
        case 'S':
            showBoard = 1;
            showStats = 1;
            break;
        case 's':
            showBoard = 1;
            break;
        case 'p':
            if (arg[2] == 'W') computerSide = 1;
            if (arg[2] == 'C') playBothSides = 1;
            if (arg[2] == 'S') forceMode = 1;
            break;
        case 't': {
            // Like a decimal conversion of what follows the t: no digits give
            // 0, and a value beyond 32 bits is held at the nearest end.
            const char* text = arg + 2;
            int32_t seconds = 0;
            if (!parseNumber(&text, &seconds)) seconds = clampedNumber(arg + 2);
            timePerMove = seconds;
            break;
        }
        case 'x':
            signal(SIGINT, SIG_IGN);
            break;
        default:
            break;
        }
    }
}

void announceGameEnd(int32_t mover) {
    const GameVerdict verdict = judgeGameEnd(mover);
    if (verdict.end == GAME_MATE) printf("computer mates\n");
    if (verdict.end == GAME_STALEMATE) printf("draw\n");
    // A draw by rule on the same move is claimed as well.
    if (verdict.drawClaim != GAME_GOES_ON) printf("Claim a draw!\ndraw\n");
}

void drawBoard() {
    printf("Move No:%d\n", (state.ply + 1) / 2);
    printf("Trans Table = %d Board Hash = %ld\n", state.transKey, static_cast<long>(state.boardHash));
    printf("%s", rule);
    for (int32_t rank = 7; rank >= 0; rank--) {
        char row[32];
        int n = 0;
        for (int32_t file = 0; file < 8; file++) {
            int32_t code = pieceCode(board[rank * 16 + file]);
            row[n++] = '|';
            row[n++] = code >= 0 && code <= 12 ? " PNBRQKpnbrqk"[code] : '?';
        }
        row[n++] = '|';
        row[n++] = '\n';
        row[n] = '\0';
        printf("%s%s", row, rule);
    }
}

int runProgram(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    setvbuf(stdin, nullptr, _IONBF, 0);
    resetSettings();
    signal(SIGINT, onInterrupt);
    startInput(commandInput);
    printf("Larkspur Chess by Quorvath\n");
    printf("\n");
    parseOptions(argc, argv);
    setUpTables();
    startGameRecord();
    searchOutput = {printThinkingLine, printExitLine};

    for (;;) {
        nodeCount = hitCount = addCount = 0;
        time_t startTime = time(nullptr);
        if (playBothSides) computerSide = sideToMove;
        if (forceMode) computerSide = otherSide[sideToMove];

        if (sideToMove == computerSide && !gameOver && recordHasRoom()) {
            drawBoard();
            searchLimits = consoleLimits();
            // After a resignation the next pass hands the turn to the reader;
            // a search with no move to offer ends the engine's play rather
            // than corrupt the game.
            if (!chooseEngineMove()) {
                gameOver = 1;
                continue;
            }
            printMoveLine(currentMove);
        } else {
            currentMove = readCommand(sideToMove);
            if (inputEnded) return 0;
            switch (currentMove.from) {
            case CMD_GO:
                computerSide = sideToMove;
                forceMode = 0;
                continue;
            case CMD_SELF:
                computerSide = otherSide[sideToMove];
                forceMode = 1;
                continue;
            case CMD_UNDO:
                takeBack();
                drawBoard();
                forceMode = 1;
                continue;
            case CMD_QUIT:
                return 0;
            case CMD_XBOARD:
                return runXboard();
            case CMD_UCI:
                return runUci();
            default:
                if (currentMove.from < 0) continue;
                break;
            }
        }

        // The statistics follow a move of the side the engine plays at that
        // moment, typed or its own.
        if (showStats && sideToMove == computerSide) printStatistics(time(nullptr) - startTime);

        playGameMove(currentMove);
        if (showBoard) drawBoard();
        announceGameEnd(otherSide[sideToMove]);
    }
}
