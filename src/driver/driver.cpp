#include "driver/driver.h"

#include <csignal>
#include <cstdio>
#include <ctime>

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
int32_t sideToMove = 1;
int32_t depthLimit = 0;
FILE* commandInput = nullptr;
int32_t inputEnded = 0;
int32_t verdictPly = -1;

namespace {

// An interrupt must neither stop nor disturb the program: the handler only
// stays in place.
extern "C" void onInterrupt(int signalNumber) { signal(signalNumber, onInterrupt); }

const char rule[] = "-----------------\n";

// The engine's choice is checked against the legal moves before it is
// played, so that a search that found nothing (an all-zero move) can never
// reach makeMove.
bool findLegalMove(int32_t side, const Move& m, Move* legal) {
    MoveList list;
    list.last = -1;
    generateMoves(side, list);
    for (int32_t i = 0; i <= list.last; i++) {
        const Move& c = list.moves[i];
        if (c.from == m.from && c.to == m.to && c.special == m.special && c.piece == m.piece &&
            c.slot == m.slot && c.captured == m.captured && c.capturedSlot == m.capturedSlot) {
            *legal = c;
            legal->score = m.score;
            return true;
        }
    }
    return false;
}

void printStatistics(time_t startTime) {
    int64_t elapsed = static_cast<int64_t>(time(nullptr) - startTime);
    if (elapsed <= 0) elapsed = 1;
    printf("Nodes = %d Hits = %d Adds = %d\n", nodeCount, hitCount, addCount);
    int64_t rate = (static_cast<int64_t>(nodeCount) + hitCount) / elapsed;
    if (rate > INT32_MAX) rate = INT32_MAX;
    if (rate < INT32_MIN) rate = INT32_MIN;
    printf("Nodes per second = %d\n", static_cast<int32_t>(rate));
}

}  // namespace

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
    depthLimit = 0;
    inputEnded = 0;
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

void setUpTables() {
    initHashTables();
    newGame();
    initEvalTables();
    buildGeometryTables();
}

void startGameRecord() {
    state.ply = 0;
    // The set-up leaves the running placement sums alone; a game starts
    // them from zero, so that nothing of an earlier game shows through.
    state.placementScore[WHITE] = 0;
    state.placementScore[BLACK] = 0;
    sideToMove = WHITE;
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

void takeBack() {
    int32_t p = state.ply;
    const Move m = gameRecord[p - 1];
    int32_t mover = otherSide[sideToMove];
    // Putting the men back is the search's unmake; every state word comes
    // back from the copy stored when ply p - 1 was reached.
    unmakeMove(mover, m);
    state = plyHistory[p - 1];
    sideToMove = mover;
    // A front end that takes back the move a verdict fell on goes on with
    // the game, and expects the engine to play its side again.
    if (xboardMode && gameOver && verdictPly > state.ply) {
        gameOver = 0;
        verdictPly = -1;
    }
    if (!xboardMode) drawBoard();
}

int runProgram(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    setvbuf(stdin, nullptr, _IONBF, 0);
    resetSettings();
    signal(SIGINT, onInterrupt);
    printf("Larkspur Chess by Quorvath\n");
    printf("\n");
    parseOptions(argc, argv);
    setUpTables();
    startGameRecord();

    for (;;) {
        nodeCount = hitCount = addCount = 0;
        time_t startTime = time(nullptr);
        if (playBothSides) computerSide = sideToMove;
        if (forceMode) computerSide = otherSide[sideToMove];

        bool engineMoved = false;
        if (sideToMove == computerSide && !gameOver && state.ply < MAX_GAME_PLIES) {
            if (!xboardMode) drawBoard();
            if (gamePhase < 3) prepareEvalTables(computerSide);
            searchActive = 1;
            rootSearch(sideToMove);
            // After a resignation the next pass hands the turn to the reader.
            if (gameOver) continue;
            Move legal;
            if (!findLegalMove(sideToMove, currentMove, &legal)) {
                // The search had no move to offer: the engine stops playing
                // rather than corrupt the game.
                gameOver = 1;
                continue;
            }
            currentMove = legal;
            printMoveLine(currentMove);
            engineMoved = true;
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
                forceMode = 1;
                continue;
            case CMD_REMOVE:
                takeBack();
                takeBack();
                continue;
            case CMD_QUIT:
                return 0;
            default:
                if (currentMove.from < 0) continue;
                break;
            }
        }

        if (showStats && engineMoved) printStatistics(startTime);

        gameRecord[state.ply] = currentMove;
        plyHistory[state.ply] = state;
        makeMove(sideToMove, currentMove);
        if (showBoard && !xboardMode) drawBoard();
        checkGameEnd(sideToMove);
        sideToMove = otherSide[sideToMove];
    }
}
