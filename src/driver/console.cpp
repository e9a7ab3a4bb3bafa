// The console: a person plays the engine by typing coordinate moves and
// the commands of the prompt. The engine thinks in whole seconds and does
// not look at its input while it thinks; the board is drawn after each move.
// A line printed as a constant goes out with fputs, whole: printf would
// write it and its newline apart.
#include <cstdio>
#include <cstring>

#include "driver/driver.h"
#include "movegen/movegen.h"
#include "position/position.h"
#include "search/search.h"

ConsoleSettings consoleSettings;

namespace {

const char rule[] = "-----------------\n";

// The deepest search set_depth allows.
constexpr int32_t MAX_SET_DEPTH = 25;

// A command's numbers are read only when the command word starts the line,
// directly followed by blanks and the number. Returns the text after the
// number, or null when none could be read (the value is then unchanged).
const char* numberAfterWord(const char* line, const char* word, int32_t* value) {
    const size_t n = strlen(word);
    if (strncmp(line, word, n) != 0) return nullptr;
    const char* p = line + n;
    return readInt32(p, value) ? p : nullptr;
}

void printMoveList(const MoveList& list) {
    fputs("\n", stdout);
    for (int32_t i = 0; i <= list.last; i++) {
        char text[8];
        formatMove(list.moves[i], text);
        text[4] = ' ';
        text[5] = '\0';
        printf("%s", text);
    }
    fputs("\n", stdout);
}

void refuse(const char* reason, const char* word) { printf("Error (%s): %s\n", reason, word); }

// A fresh game in every respect: tables, position, side to move, record.
void startNewGame() {
    startFreshGame();
    play.computerSide = BLACK;
    play.forceMode = 0;
    play.depthLimit = 0;
}

// ---- The console's turn in the play loop ----

Move readTurn() { return readCommand(currentGame.sideToMove); }

bool searchMove() {
    drawBoard();
    return think({consoleLimits(play.timePerMove, play.maxDepth), nullptr, false});
}

void printMove(const Move& m) { printMoveLine(m); }

void afterMove(int32_t mover) {
    if (consoleSettings.showBoard) drawBoard();
    announceGameEnd(mover);
}

void takeBackCommand(int32_t) {
    takeBack();
    drawBoard();
    play.forceMode = 1;
}

int32_t switchesTo(int32_t code) {
    if (code == CMD_XBOARD) return static_cast<int32_t>(SessionMode::XBOARD);
    if (code == CMD_UCI) return static_cast<int32_t>(SessionMode::UCI);
    return -1;
}

}  // namespace

int32_t convertTime(int32_t n) {
    const int64_t seconds = static_cast<int64_t>(n) * 14 / 55000;
    if (seconds > INT32_MAX) return INT32_MAX;
    if (seconds < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(seconds);
}

void announceGameEnd(int32_t mover) {
    const GameVerdict verdict = judgeGameEnd(mover);
    if (verdict.end == GAME_MATE) fputs("computer mates\n", stdout);
    if (verdict.end == GAME_STALEMATE) fputs("draw\n", stdout);
    // A draw by rule on the same move is claimed as well.
    if (verdict.drawClaim != GAME_GOES_ON) fputs("Claim a draw!\ndraw\n", stdout);
}

void printThinkingLine(const IterationReport& report) {
    // Built whole and written in one go: a reader sees the line or nothing.
    char text[64 + 5 * (MAX_SEARCH_PLY + 4)];
    int32_t length =
        snprintf(text, sizeof text, "%d %d %d %d ", report.depth, report.score, report.elapsed, report.nodeCount);
    for (int32_t i = report.line->count; i >= 1; --i) {
        const Move& m = report.line->moves[i];
        text[length++] = static_cast<char>('a' + m.from % 16);
        text[length++] = static_cast<char>('1' + m.from / 16);
        text[length++] = static_cast<char>('a' + m.to % 16);
        text[length++] = static_cast<char>('1' + m.to / 16);
        text[length++] = ' ';
    }
    text[length++] = '\n';
    fwrite(text, 1, static_cast<size_t>(length), stdout);
}

void printExitLine(int32_t depth, int32_t searched) { printf("Exit move = %d.%d\n", depth, searched); }

void drawBoard() {
    const Position& pos = gamePosition();
    const PositionState& state = pos.state;
    const Square* board = pos.board;
    printf("Move No:%d\n", (state.ply + 1) / 2);
    printf("Trans Table = %d Board Hash = %ld\n", state.transKey, static_cast<long>(state.boardHash));
    printf("%s", rule);
    for (int32_t rank = 7; rank >= 0; rank--) {
        char row[32];
        int n = 0;
        for (int32_t file = 0; file < 8; file++) {
            const int32_t code = pieceCode(board[rank * 16 + file]);
            row[n++] = '|';
            row[n++] = code >= 0 && code <= 12 ? " PNBRQKpnbrqk"[code] : '?';
        }
        row[n++] = '|';
        row[n++] = '\n';
        row[n] = '\0';
        printf("%s%s", row, rule);
    }
}

namespace {

// One command line at the prompt, as its handler sees it.
struct ConsoleLine {
    const char* line;
    const char* word;
    const MoveList& moves;  // the legal moves of the side to move
    bool first;             // the first command of the run
};

// A handler answers on the spot and returns false, or returns true with the
// move or command code the play loop goes on with in *result.
using ConsoleHandler = bool (*)(const ConsoleLine& c, Move* result);

bool handBack(Command code, Move* result) {
    *result = commandResult(code);
    return true;
}

bool unknownCommand(const ConsoleLine& c) {
    refuse("unknown command", c.word);
    return false;
}

bool uciCommand(const ConsoleLine& c, Move* result) {
    return c.first ? handBack(CMD_UCI, result) : unknownCommand(c);
}

bool listCommand(const ConsoleLine& c, Move*) {
    printMoveList(c.moves);
    return false;
}

bool goCommand(const ConsoleLine&, Move* result) { return !consoleSettings.goBlocked && handBack(CMD_GO, result); }

bool selfCommand(const ConsoleLine&, Move* result) { return handBack(CMD_SELF, result); }

bool undoCommand(const ConsoleLine& c, Move* result) {
    if (gamePosition().state.ply > currentGame.startPly) return handBack(CMD_UNDO, result);
    refuse("no move to take back", c.word);
    return false;
}

bool blackCommand(const ConsoleLine&, Move*) {
    play.computerSide = BLACK;
    consoleSettings.goBlocked = 1;
    return false;
}

bool whiteCommand(const ConsoleLine&, Move*) {
    play.computerSide = WHITE;
    consoleSettings.goBlocked = 0;
    return false;
}

bool newCommand(const ConsoleLine&, Move* result) {
    startNewGame();
    *result = noMove;
    return true;
}

// The console answers the first words a front end sends before it says
// "xboard".
bool protoverCommand(const ConsoleLine&, Move*) {
    printFeatureLine();
    return false;
}

bool pingCommand(const ConsoleLine& c, Move*) {
    const char* p = endOfFirstWord(c.line);
    int64_t n = 0;
    if (readInt64(p, &n)) printf("pong %lld\n", static_cast<long long>(n));
    return false;
}

bool forceCommand(const ConsoleLine&, Move*) {
    play.forceMode = 1;
    return false;
}

bool quitCommand(const ConsoleLine&, Move* result) { return handBack(CMD_QUIT, result); }

bool easyCommand(const ConsoleLine&, Move*) {
    fputs("easy (ponder off)\n", stdout);
    return false;
}

bool hardCommand(const ConsoleLine&, Move*) {
    fputs("hard (ponder not implemented)\n", stdout);
    return false;
}

bool setDepthCommand(const ConsoleLine& c, Move*) {
    int32_t depth = play.maxDepth;
    numberAfterWord(c.line, "set_depth", &depth);
    if (depth < 1) depth = 1;
    if (depth > MAX_SET_DEPTH) depth = MAX_SET_DEPTH;
    fixSearchDepth(depth);
    printf("maximum search depth is %d plies\n", play.maxDepth);
    return false;
}

// "st N" and "time N": N converted to whole seconds.
bool secondsCommand(const ConsoleLine& c, Move*) {
    int32_t n = play.timePerMove;
    numberAfterWord(c.line, c.word, &n);
    setSecondsPerMove(convertTime(n));
    return false;
}

// "level MOVES N": N converted to whole seconds, the moves passed over.
bool levelCommand(const ConsoleLine& c, Move*) {
    int32_t moves = 0;
    int32_t n = play.timePerMove;
    const char* p = numberAfterWord(c.line, "level", &moves);
    if (p != nullptr) readInt32(p, &n);
    setSecondsPerMove(convertTime(n));
    return false;
}

bool sdCommand(const ConsoleLine& c, Move*) {
    int32_t depth = play.maxDepth;
    numberAfterWord(c.line, "sd", &depth);
    if (depth < 1) depth = 1;
    fixSearchDepth(depth);
    return false;
}

// The opponent's clock plays no part in the time rules.
bool otimCommand(const ConsoleLine&, Move*) { return false; }

bool resultCommand(const ConsoleLine& c, Move*) {
    const char* reply = resultReply(c.line);
    if (reply == nullptr) return unknownCommand(c);
    sendLine(reply);
    return false;
}

bool xboardCommand(const ConsoleLine&, Move* result) {
    fputs("feature done=0\n", stdout);
    return handBack(CMD_XBOARD, result);
}

// A word that is no command is a move of the side to move, or refused.
bool moveOrRefusal(const ConsoleLine& c, Move* result) {
    const int32_t index = matchMoveText(c.word, c.moves);
    if (index < 0) return unknownCommand(c);
    if (recordHasRoom()) {
        *result = c.moves.moves[index];
        return true;
    }
    refuse("game record full", c.word);
    return false;
}

struct ConsoleCommand {
    const char* word;
    ConsoleHandler run;
};

constexpr ConsoleCommand consoleCommands[] = {
    {"uci", uciCommand},           {"list", listCommand},   {"go", goCommand},
    {"self", selfCommand},         {"back", undoCommand},   {"undo", undoCommand},
    {"black", blackCommand},       {"white", whiteCommand}, {"new", newCommand},
    {"protover", protoverCommand}, {"ping", pingCommand},   {"force", forceCommand},
    {"quit", quitCommand},         {"easy", easyCommand},   {"hard", hardCommand},
    {"set_depth", setDepthCommand}, {"st", secondsCommand}, {"time", secondsCommand},
    {"level", levelCommand},       {"sd", sdCommand},       {"otim", otimCommand},
    {"result", resultCommand},     {"xboard", xboardCommand},
};

ConsoleHandler consoleHandler(const char* word) {
    for (const ConsoleCommand& c : consoleCommands)
        if (strcmp(word, c.word) == 0) return c.run;
    return moveOrRefusal;
}

}  // namespace

Move readCommand(int32_t side) {
    MoveList list;
    list.last = -1;
    generateMoves(gamePosition(), side, list);
    sortByCaptureThenScore(list);

    char line[LINE_SIZE];
    char word[LINE_SIZE];
    for (;;) {
        fputs("Larkspur: enter move >\n", stdout);
        const int64_t length = takeLine(line, LINE_SIZE);
        if (length < 0) {
            inputEnded = 1;
            return endOfInputMove;
        }
        // A longer line is its first 255 characters; the rest is never a command.
        if (length > LINE_SIZE - 1) refuse("line too long", "the rest of the line was dropped");
        takeWord(line, word, LINE_SIZE);
        if (word[0] == '\0') continue;
        const ConsoleLine c{line, word, list, consoleSettings.commandsRead == 0};
        consoleSettings.commandsRead = 1;
        Move result;
        if (consoleHandler(word)(c, &result)) return result;
    }
}

SessionEnd runConsole() {
    const PlayProtocol console{readTurn, searchMove, printMove, afterMove, takeBackCommand, switchesTo, nullptr};
    const int32_t next = runPlayLoop(console);
    if (next < 0) return {SessionMode::EXIT, 0};
    return {static_cast<SessionMode>(next), 0};
}
