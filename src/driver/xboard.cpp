// The xboard protocol as front ends speak it: the engine plays on the
// front end's clock in milliseconds, reads input while it thinks ("?" moves
// at once; commands that change the game abandon the search; everything
// else waits until the move is out), sets up any position with "setboard",
// and prints thinking lines with the time in centiseconds.
#include <cstring>

#include "driver/driver.h"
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
    if (!readInt64(p, &v, true) || v < minValue || v > maxValue) return false;
    *value = v;
    return true;
}

// ---- Input while the engine thinks ----

// Commands after which the engine must not play the move it is thinking of.
bool endsTheSearch(const char* word) {
    static const char* const words[] = {"quit", "new", "force", "result", "setboard", "undo", "remove"};
    for (const char* w : words)
        if (strcmp(word, w) == 0) return true;
    return false;
}

LineDuringSearch duringSearch(const char* line) {
    char word[LINE_SIZE];
    takeWord(line, word, LINE_SIZE);
    if (strcmp(word, "?") == 0) return LINE_MOVE_NOW;
    // "quit" after "?" lets the move out first.
    if (strcmp(word, "quit") == 0 && stopRequest == STOP_AND_PLAY) return LINE_WAITS;
    if (endsTheSearch(word)) return LINE_ABANDONS;
    return LINE_WAITS;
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
    return clockLimits(budget);
}

// ---- Output ----

void printThinking(const IterationReport& report) {
    TextLine line;
    line.add(report.depth).addChar(' ').add(report.score).addChar(' ').add(report.elapsedMs / 10).addChar(' ');
    line.add(nodeCount);
    for (int32_t i = report.line->count; i >= 1; --i) line.addChar(' ').add(report.line->moves[i]);
    line.send();
}

// The exit line stays the console's, whole.
void printExit(int32_t depth, int32_t searched) {
    TextLine line("Exit move = ");
    line.add(depth).addChar('.').add(searched).send();
}

const char* drawReason(GameEnd claim) {
    return claim == GAME_FIFTY_MOVES ? "1/2-1/2 {Draw by fifty move rule}" : "1/2-1/2 {Draw by repetition}";
}

// ---- xboard's turn in the play loop ----

bool searchMove() {
    const ThinkPlan plan{limitsForMove(), duringSearch, false};
    // A comment line for logs and people; front ends pass over it.
    if (showStats && plan.limits.targetMs >= 0) {
        TextLine line("# budget ");
        line.add(plan.limits.targetMs).add(" ms, hard limit ").add(plan.limits.hardMs).add(" ms").send();
    }
    return think(plan);
}

void afterMove(int32_t mover) { announceXboardResult(mover); }

// A front end that takes back the move a verdict fell on goes on with the
// game, and expects the engine to play its side again.
void takeBackCommand(int32_t code) {
    takeBackAndReopen();
    if (code == CMD_REMOVE) takeBackAndReopen();
    else forceMode = 1;
}

int32_t switchesTo(int32_t) { return -1; }

}  // namespace

// A front end reads one result: a mate or stalemate before any claim.
void announceXboardResult(int32_t mover) {
    const GameVerdict verdict = judgeGameEnd(mover);
    if (verdict.end == GAME_MATE) sendLine(mover == WHITE ? "1-0 {White mates}" : "0-1 {Black mates}");
    else if (verdict.end == GAME_STALEMATE) sendLine("1/2-1/2 {Stalemate}");
    else if (verdict.drawClaim != GAME_GOES_ON) sendLine(drawReason(verdict.drawClaim));
}

Move readXboardCommand() {
    MoveList list;
    listGameMoves(list);
    char line[LINE_SIZE];
    char word[LINE_SIZE];
    for (;;) {
        sendLine("");
        // Only the first 255 characters of a longer line are a command.
        if (takeLine(line, LINE_SIZE) < 0) {
            inputEnded = 1;
            return endOfInputMove;
        }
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
            startFreshGame();
            computerSide = BLACK;
            forceMode = 0;
            // The depth limit goes; a time control set before holds again.
            depthLimit = 0;
            restoreTimeControlDepth();
            xclock.inForce = xclock.baseMs >= 0 || xclock.moveTimeMs >= 0;
            xclock.timeLeftMs = xclock.baseMs;
            return noMove;
        } else if (strcmp(word, "setboard") == 0) {
            char error[128];
            if (!setUpGameFromFen(endOfFirstWord(line), error, sizeof error)) sendLine("tellusererror Illegal position");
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
            // A clock past zero has nothing left to spend, and one beyond
            // the clock's range holds at its end. Like every time command,
            // it brings the clock back after "sd".
            const char* p = endOfFirstWord(line);
            if (readClamped(p, MAX_CLOCK_MS / 10, &n, true)) {
                xclock.timeLeftMs = n * 10;
                xclock.inForce = true;
                restoreTimeControlDepth();
            }
        } else if (strcmp(word, "otim") == 0) {
            // The opponent's clock plays no part in the budget.
        } else if (strcmp(word, "level") == 0) {
            if (readLevel(endOfFirstWord(line), &xclock)) {
                xclock.inForce = true;
                restoreTimeControlDepth();
            }
        } else if (strcmp(word, "st") == 0) {
            if (readArgument(line, 0, MAX_CLOCK_MS / 1000, &n)) {
                xclock.moveTimeMs = n * 1000;
                xclock.inForce = true;
                restoreTimeControlDepth();
            }
        } else if (strcmp(word, "sd") == 0) {
            if (readArgument(line, 1, INT32_MAX, &n)) {
                limitSearchDepth(static_cast<int32_t>(n));
                xclock.inForce = false;
            }
        } else if (strcmp(word, "post") == 0) {
            showStats = 1;
        } else if (strcmp(word, "nopost") == 0) {
            showStats = 0;
        } else if (strcmp(word, "ping") == 0) {
            if (readArgument(line, INT64_MIN, INT64_MAX, &n)) TextLine("pong ").add(n).send();
        } else if (strcmp(word, "protover") == 0) {
            printFeatureLine(true);
        } else if (strcmp(word, "xboard") == 0) {
            sendLine("feature done=0");
        } else if (strcmp(word, "easy") == 0) {
            sendLine("easy (ponder off)");
        } else if (strcmp(word, "hard") == 0) {
            sendLine("hard (ponder not implemented)");
        } else if (strcmp(word, "result") == 0) {
            // The front end has ended the game: the engine plays neither side
            // until it is told to go again.
            forceMode = 1;
            if (const char* reply = resultReply(line)) sendLine(reply);
        } else if (strcmp(word, "?") == 0) {
            // Nothing to hurry: the engine is not thinking.
        } else {
            const int32_t index = matchMoveText(word, list);
            if (index >= 0) {
                if (recordHasRoom()) return list.moves[index];
                TextLine("Illegal move (game record full): ").add(word).send();
            } else if (hasMoveShape(word)) {
                TextLine("Illegal move: ").add(word).send();
            }
        }
    }
}

SessionEnd runXboard() {
    xclock = XboardClock{};
    searchOutput = {printThinking, printExit};
    const PlayProtocol xboard{readXboardCommand, searchMove, printMoveLine, afterMove, takeBackCommand, switchesTo};
    runPlayLoop(xboard);
    return {SessionMode::EXIT, 0};
}
