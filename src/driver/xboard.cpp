// The xboard protocol as front ends speak it: the engine plays on the
// front end's clock in milliseconds, reads input while it thinks ("?" moves
// at once; commands that change the game abandon the search; everything
// else waits until the move is out), sets up any position with "setboard",
// and prints thinking lines with the time in centiseconds.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "driver/driver.h"
#include "driver/game.h"
#include "movegen/movegen.h"
#include "position/position.h"
#include "search/search.h"

namespace {

// The time control the front end set, and its last word on the clock.
struct XboardClock {
    bool inForce = false;     // a time command holds; "sd" lifts it until the next
    int32_t movesPerControl = 0;
    int64_t baseMs = -1;
    int64_t incrementMs = 0;
    int64_t timeLeftMs = -1;  // the last "time", or the base when none came
    int64_t moveTimeMs = -1;  // "st": this long for every move
};
XboardClock xclock;

// Largest moves per control and base minutes a "level" may give.
constexpr int64_t MAX_LEVEL_MOVES = 100000;
constexpr int64_t MAX_LEVEL_MINUTES = 1000000;

// ---- Reading numbers the way xboard writes them ----

// Digits only, at most `maxValue`; moves p past them.
bool readDigits(const char*& p, int64_t maxValue, int64_t* value) {
    if (*p < '0' || *p > '9') return false;
    int64_t v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p - '0');
        if (v > maxValue) return false;
        ++p;
    }
    *value = v;
    return true;
}

void skipBlanks(const char*& p) {
    while (isBlank(*p)) ++p;
}

bool atWordEnd(const char* p) { return *p == '\0' || isBlank(*p); }

// "level MPS BASE INC": BASE in minutes or m:ss, INC in seconds with an
// optional fraction. All three must read, or nothing changes.
bool readLevel(const char* p, XboardClock* clock) {
    int64_t moves = 0, minutes = 0, seconds = 0, increment = 0, fraction = 0;
    skipBlanks(p);
    if (!readDigits(p, MAX_LEVEL_MOVES, &moves) || !atWordEnd(p)) return false;
    skipBlanks(p);
    if (!readDigits(p, MAX_LEVEL_MINUTES, &minutes)) return false;
    if (*p == ':') {
        ++p;
        if (!readDigits(p, 59, &seconds)) return false;
    }
    if (!atWordEnd(p)) return false;
    skipBlanks(p);
    if (!readDigits(p, MAX_LEVEL_MINUTES, &increment)) return false;
    if (*p == '.') {
        ++p;
        // Milliseconds: three places, further digits dropped.
        int places = 0;
        while (*p >= '0' && *p <= '9') {
            if (places < 3) fraction = fraction * 10 + (*p - '0');
            ++places;
            ++p;
        }
        for (; places < 3; ++places) fraction *= 10;
    }
    if (!atWordEnd(p)) return false;
    clock->movesPerControl = static_cast<int32_t>(moves);
    clock->baseMs = (minutes * 60 + seconds) * 1000;
    clock->incrementMs = increment * 1000 + fraction;
    clock->timeLeftMs = clock->baseMs;
    clock->moveTimeMs = -1;
    return true;
}

// A single integer after the command word, within [minValue, maxValue].
bool readArgument(const char* line, int64_t minValue, int64_t maxValue, int64_t* value) {
    const char* p = endOfFirstWord(line);
    int64_t v = 0;
    if (!parseNumber64(&p, &v) || !atWordEnd(p) || v < minValue || v > maxValue) return false;
    *value = v;
    return true;
}

// The depth that goes with a time setting: the search's own limit, unless
// "sd" fixed one.
int32_t depthForTimeControl() { return depthLimit > 0 ? depthLimit : 32; }

// ---- Input while the engine thinks ----

// The next waiting line the running search has not looked at.
uint64_t nextUnseenLine = 0;

// Commands after which the engine must not play the move it is thinking of.
bool endsTheSearch(const char* word) {
    static const char* const words[] = {"quit", "new", "force", "result", "setboard", "undo", "remove"};
    for (const char* w : words)
        if (strcmp(word, w) == 0) return true;
    return false;
}

void pollDuringSearch() {
    const uint64_t end = endOfWaitingLines();
    for (; nextUnseenLine < end; ++nextUnseenLine) {
        char word[LINE_SIZE];
        takeWord(waitingLine(nextUnseenLine).text, word, LINE_SIZE);
        if (strcmp(word, "?") == 0) {
            dropWaitingLine(nextUnseenLine);
            if (stopRequest == STOP_NONE) stopRequest = STOP_AND_PLAY;
        } else if (endsTheSearch(word)) {
            stopRequest = STOP_AND_DISCARD;
        }
    }
    // Lines that wait for the move fill the buffer: the move is played, so
    // that they are carried out and later ones can arrive.
    if (stopRequest == STOP_NONE && inputBacklogged()) stopRequest = STOP_AND_PLAY;
}

SearchLimits limitsForMove() {
    MoveBudget budget{-1, -1};
    if (xclock.inForce) {
        ClockInput in;
        if (xclock.moveTimeMs >= 0) {
            in.moveTimeMs = xclock.moveTimeMs;
        } else {
            in.timeLeftMs = xclock.timeLeftMs >= 0 ? xclock.timeLeftMs : xclock.baseMs;
            in.incrementMs = xclock.incrementMs;
            if (xclock.movesPerControl > 0) {
                const int32_t movesMade = (state.ply - gameStartPly) / 2;
                in.movesToGo = xclock.movesPerControl - movesMade % xclock.movesPerControl;
            }
        }
        budget = planMoveBudget(in);
    }
    SearchLimits limits = clockLimits(budget);
    limits.pollInput = pollDuringSearch;
    nextUnseenLine = firstWaitingLine();
    return limits;
}

// ---- Output ----

void printThinking(const IterationReport& report) {
    printf("%d %d %lld %d", report.depth, report.score, static_cast<long long>(report.elapsedMs / 10),
           nodeCount);
    for (int32_t i = report.line->count; i >= 1; --i) {
        char text[8];
        formatMove(report.line->moves[i], text);
        printf(" %s", text);
    }
    printf("\n");
}

void printFeatures() {
    printf("feature colors=1 myname=\"Larkspur Chess\"");
    printf(" time=1 pause=0 sigint=0 sigterm=0");
    printf(" name=1 reuse=0 ping=1 setboard=1 done=1\n");
}


// A front end that takes back the move a verdict fell on goes on with the
// game, and expects the engine to play its side again.
void takeBackMove() {
    takeBack();
    if (gameOver && verdictPly > state.ply) {
        gameOver = 0;
        verdictPly = -1;
    }
}

const char* drawReason(GameEnd claim) {
    return claim == GAME_FIFTY_MOVES ? "Draw by fifty move rule" : "Draw by repetition";
}

}  // namespace

void announceXboardResult(int32_t mover) {
    const GameVerdict verdict = judgeGameEnd(mover);
    // A front end reads one result: a mate or stalemate before any claim.
    if (verdict.end == GAME_MATE) printf(mover == WHITE ? "1-0 {White mates}\n" : "0-1 {Black mates}\n");
    else if (verdict.end == GAME_STALEMATE) printf("1/2-1/2 {Stalemate}\n");
    else if (verdict.drawClaim != GAME_GOES_ON) printf("1/2-1/2 {%s}\n", drawReason(verdict.drawClaim));
}

Move readXboardCommand() {
    MoveList list;
    listGameMoves(list);
    char line[LINE_SIZE];
    char word[LINE_SIZE];
    for (;;) {
        printf("\n");
        InputLine input;
        if (!takeLine(&input)) {
            inputEnded = 1;
            return Move{0, 0, 0, 0, 0, 0, 0, 0};
        }
        // Only the first 255 characters of a longer line are a command.
        copyLine(input, line, LINE_SIZE);
        takeWord(line, word, LINE_SIZE);
        if (word[0] == '\0') continue;
        int64_t n = 0;

        if (strcmp(word, "go") == 0) {
            return commandResult(CMD_GO);
        } else if (strcmp(word, "force") == 0) {
            forceMode = 1;
        } else if (strcmp(word, "quit") == 0) {
            return commandResult(CMD_QUIT);
        } else if (strcmp(word, "new") == 0) {
            computerSide = BLACK;
            startFreshGame();
            forceMode = 0;
            // The depth limit goes; a time control set before holds again.
            depthLimit = 0;
            maxDepth = depthForTimeControl();
            xclock.inForce = xclock.baseMs >= 0 || xclock.moveTimeMs >= 0;
            xclock.timeLeftMs = xclock.baseMs;
            return noMove;
        } else if (strcmp(word, "setboard") == 0) {
            char error[128];
            if (!setUpGameFromFen(endOfFirstWord(line), error, sizeof error))
                printf("tellusererror Illegal position\n");
            return noMove;
        } else if (strcmp(word, "undo") == 0 || strcmp(word, "back") == 0) {
            if (state.ply > gameStartPly) return commandResult(CMD_UNDO);
        } else if (strcmp(word, "remove") == 0) {
            if (state.ply - gameStartPly >= 2) return commandResult(CMD_REMOVE);
        } else if (strcmp(word, "white") == 0) {
            computerSide = WHITE;
        } else if (strcmp(word, "black") == 0) {
            computerSide = BLACK;
        } else if (strcmp(word, "self") == 0) {
            return commandResult(CMD_SELF);
        } else if (strcmp(word, "time") == 0) {
            // A clock past zero has nothing left to spend. Like every time
            // command, it brings the clock back after "sd".
            if (readArgument(line, INT32_MIN, INT32_MAX, &n)) {
                xclock.timeLeftMs = n < 0 ? 0 : n * 10;
                xclock.inForce = true;
                maxDepth = depthForTimeControl();
            }
        } else if (strcmp(word, "otim") == 0) {
            // The opponent's clock plays no part in the budget.
        } else if (strcmp(word, "level") == 0) {
            if (readLevel(endOfFirstWord(line), &xclock)) {
                xclock.inForce = true;
                maxDepth = depthForTimeControl();
            }
        } else if (strcmp(word, "st") == 0) {
            if (readArgument(line, 0, MAX_CLOCK_MS / 1000, &n)) {
                xclock.moveTimeMs = n * 1000;
                xclock.inForce = true;
                maxDepth = depthForTimeControl();
            }
        } else if (strcmp(word, "sd") == 0) {
            if (readArgument(line, 1, INT32_MAX, &n)) {
                maxDepth = depthLimit = static_cast<int32_t>(n);
                xclock.inForce = false;
            }
        } else if (strcmp(word, "post") == 0) {
            showStats = 1;
        } else if (strcmp(word, "nopost") == 0) {
            showStats = 0;
        } else if (strcmp(word, "ping") == 0) {
            if (readArgument(line, INT32_MIN, INT32_MAX, &n)) printf("pong %lld\n", static_cast<long long>(n));
        } else if (strcmp(word, "protover") == 0) {
            printFeatures();
        } else if (strcmp(word, "xboard") == 0) {
            printf("feature done=0\n");
        } else if (strcmp(word, "easy") == 0) {
            printf("easy (ponder off)\n");
        } else if (strcmp(word, "hard") == 0) {
            printf("hard (ponder not implemented)\n");
        } else if (strcmp(word, "result") == 0) {
            // The front end has ended the game: the engine plays neither side
            // until it is told to go again.
            forceMode = 1;
            if (const char* reply = resultReply(line)) printf("%s", reply);
        } else if (strcmp(word, "?") == 0) {
            // Nothing to hurry: the engine is not thinking.
        } else {
            const int32_t index = matchMoveText(word, list);
            if (index >= 0) {
                if (recordHasRoom()) return list.moves[index];
                printf("Illegal move (game record full): %s\n", word);
            } else if (hasMoveShape(word)) {
                printf("Illegal move: %s\n", word);
            }
        }
    }
}

int runXboard() {
    xboardMode = 1;
    xclock = XboardClock{};
    searchOutput = {printThinking, printExitLine};
    // Set when a search was abandoned: the command that ended it comes first.
    bool commandWaits = false;
    for (;;) {
        nodeCount = hitCount = addCount = 0;
        const time_t startTime = time(nullptr);
        if (playBothSides) computerSide = sideToMove;
        if (forceMode) computerSide = otherSide[sideToMove];

        if (sideToMove == computerSide && !gameOver && recordHasRoom() && !commandWaits) {
            searchLimits = limitsForMove();
            // A comment line for logs and people; front ends pass over it.
            if (showStats && searchLimits.targetMs >= 0)
                printf("# budget %lld ms, hard limit %lld ms\n", static_cast<long long>(searchLimits.targetMs),
                       static_cast<long long>(searchLimits.hardMs));
            if (!chooseEngineMove()) {
                // An abandoned search leaves the command that ended it to
                // the reader; otherwise the engine has resigned, or had no
                // move, and plays no more.
                if (stopRequest == STOP_AND_DISCARD)
                    commandWaits = true;
                else
                    gameOver = 1;
                continue;
            }
            printMoveLine(currentMove);
        } else {
            currentMove = readXboardCommand();
            commandWaits = false;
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
                takeBackMove();
                forceMode = 1;
                continue;
            case CMD_REMOVE:
                takeBackMove();
                takeBackMove();
                continue;
            case CMD_QUIT:
                return 0;
            default:
                if (currentMove.from < 0) continue;
                break;
            }
        }

        if (showStats && sideToMove == computerSide) printStatistics(time(nullptr) - startTime);
        playGameMove(currentMove);
        announceXboardResult(otherSide[sideToMove]);
    }
}
