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

int32_t showBoard = 1;
int32_t goBlocked = 1;
int32_t commandsRead = 0;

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
    computerSide = BLACK;
    forceMode = 0;
    depthLimit = 0;
}

// ---- The console's turn in the play loop ----

Move readTurn() { return readCommand(sideToMove); }

bool searchMove() {
    drawBoard();
    return think({consoleLimits(timePerMove, maxDepth), nullptr, false});
}

void printMove(const Move& m) { printMoveLine(m); }

void afterMove(int32_t mover) {
    if (showBoard) drawBoard();
    announceGameEnd(mover);
}

void takeBackCommand(int32_t) {
    takeBack();
    drawBoard();
    forceMode = 1;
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
        const bool first = commandsRead == 0;
        commandsRead = 1;

        if (strcmp(word, "uci") == 0 && first) {
            return commandResult(CMD_UCI);
        } else if (strcmp(word, "list") == 0) {
            printMoveList(list);
        } else if (strcmp(word, "go") == 0) {
            if (!goBlocked) return commandResult(CMD_GO);
        } else if (strcmp(word, "self") == 0) {
            return commandResult(CMD_SELF);
        } else if (strcmp(word, "back") == 0 || strcmp(word, "undo") == 0) {
            if (gamePosition().state.ply > gameStartPly) return commandResult(CMD_UNDO);
            refuse("no move to take back", word);
        } else if (strcmp(word, "black") == 0) {
            computerSide = BLACK;
            goBlocked = 1;
        } else if (strcmp(word, "white") == 0) {
            computerSide = WHITE;
            goBlocked = 0;
        } else if (strcmp(word, "new") == 0) {
            startNewGame();
            return noMove;
        } else if (strcmp(word, "protover") == 0) {
            // The console answers the first words a front end sends before
            // it says "xboard".
            printFeatureLine(false);
        } else if (strcmp(word, "ping") == 0) {
            const char* p = endOfFirstWord(line);
            int64_t n = 0;
            if (readInt64(p, &n)) printf("pong %lld\n", static_cast<long long>(n));
        } else if (strcmp(word, "force") == 0) {
            forceMode = 1;
        } else if (strcmp(word, "quit") == 0) {
            return commandResult(CMD_QUIT);
        } else if (strcmp(word, "easy") == 0) {
            fputs("easy (ponder off)\n", stdout);
        } else if (strcmp(word, "hard") == 0) {
            fputs("hard (ponder not implemented)\n", stdout);
        } else if (strcmp(word, "set_depth") == 0) {
            int32_t depth = maxDepth;
            numberAfterWord(line, "set_depth", &depth);
            if (depth < 1) depth = 1;
            if (depth > MAX_SET_DEPTH) depth = MAX_SET_DEPTH;
            fixSearchDepth(depth);
            printf("maximum search depth is %d plies\n", maxDepth);
        } else if (strcmp(word, "st") == 0 || strcmp(word, "time") == 0) {
            int32_t n = timePerMove;
            numberAfterWord(line, word, &n);
            setSecondsPerMove(convertTime(n));
        } else if (strcmp(word, "level") == 0) {
            int32_t moves = 0;
            int32_t n = timePerMove;
            const char* p = numberAfterWord(line, "level", &moves);
            if (p != nullptr) readInt32(p, &n);
            setSecondsPerMove(convertTime(n));
        } else if (strcmp(word, "sd") == 0) {
            int32_t depth = maxDepth;
            numberAfterWord(line, "sd", &depth);
            if (depth < 1) depth = 1;
            fixSearchDepth(depth);
        } else if (strcmp(word, "otim") == 0) {
            // The opponent's clock plays no part in the time rules.
        } else if (const char* reply = strcmp(word, "result") == 0 ? resultReply(line) : nullptr) {
            printf("%s\n", reply);
        } else if (strcmp(word, "xboard") == 0) {
            fputs("feature done=0\n", stdout);
            return commandResult(CMD_XBOARD);
        } else {
            const int32_t index = matchMoveText(word, list);
            if (index >= 0) {
                if (recordHasRoom()) return list.moves[index];
                refuse("game record full", word);
            } else {
                refuse("unknown command", word);
            }
        }
    }
}

SessionEnd runConsole() {
    const PlayProtocol console{readTurn, searchMove, printMove, afterMove, takeBackCommand, switchesTo, nullptr};
    const int32_t next = runPlayLoop(console);
    if (next < 0) return {SessionMode::EXIT, 0};
    return {static_cast<SessionMode>(next), 0};
}
