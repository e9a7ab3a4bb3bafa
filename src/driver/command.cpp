/*
 * Reads the console and xboard command dialogue line by line and turns each line into a Move for
 * the game loop. A line's first word is compared with the command words in turn, and only a word
 * that none of them takes is looked up among the legal moves. Settings such as depth and time
 * change shared globals and the loop reads on, while commands the caller must carry out come back
 * as a code packed into a Move. The number readers share one scanner that cannot overflow and
 * differ in how they treat values out of range.
 */
#include <cstdio>
#include <cstring>

#include "driver/driver.h"
#include "driver/game.h"
#include "movegen/movegen.h"
#include "position/position.h"
#include "search/search.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Skips blanks, a sign and digits at *text; returns the number of digits and
// the value, which stops growing once it is beyond every 32-bit number.
int scanDecimal(const char** text, int64_t* value) {
    const char* p = *text;
    while (isBlank(*p)) p++;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        p++;
    }
    int digits = 0;
    int64_t v = 0;
    while (isDigit(*p)) {
        // Growth stops after the first value above 2^40, so v stays below about 1.1e13 and the
        // multiplication cannot overflow. The remaining digits are still counted and skipped, so
        // the cursor ends after the whole number.
        if (v <= INT64_C(1) << 40) v = v * 10 + (*p - '0');
        digits++;
        p++;
    }
    *value = negative ? -v : v;
    // With no digits, as in a lone "-", the cursor stays where it was, before the blanks and the
    // sign.
    if (digits > 0) *text = p;
    return digits;
}

// The second word of the line, at most 255 characters.
void takeSecondWord(const char* line, char* word) { takeWord(endOfFirstWord(line), word, LINE_SIZE); }

// A command's numbers are read only when the command word starts the line,
// directly followed by blanks and the number. Returns the text after the
// number, or null when none could be read (the value is then unchanged).
const char* numberAfterWord(const char* line, const char* word, int32_t* value) {
    // The comparison starts at the line's first character, so after a leading blank the command is
    // still recognised by its word but its number is not read.
    size_t n = strlen(word);
    if (strncmp(line, word, n) != 0) return nullptr;
    const char* p = line + n;
    return parseNumber(&p, value) ? p : nullptr;
}

void printMoveList(const MoveList& list) {
    printf("\n");
    // list.last is the index of the last move, not a count, so an empty list has -1 and prints no
    // moves.
    for (int32_t i = 0; i <= list.last; i++) {
        char text[8];
        formatMove(list.moves[i], text);
        text[4] = ' ';
        text[5] = '\0';
        printf("%s", text);
    }
    printf("\n");
}

void refuse(const char* reason, const char* word) { printf("Error (%s): %s\n", reason, word); }

// A fresh game in every respect: tables, position, side to move, record.
void startNewGame() {
    computerSide = 2;
    startFreshGame();
    forceMode = 0;
    depthLimit = 0;
}


// The depth that goes with a time setting: the search's own limit, unless
// xboard fixed one with "sd".
int32_t depthForTimeControl() { return depthLimit > 0 ? depthLimit : 32; }

bool isFileLetter(char c) { return c >= 'a' && c <= 'h'; }
bool isRankDigit(char c) { return c >= '1' && c <= '8'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

// Returns a string literal, which outlives the local buffer, or null for an unknown result. On
// null, readCommand goes on down its chain as if "result" were no command word.
const char* resultReply(const char* line) {
    char result[LINE_SIZE];
    takeSecondWord(line, result);
    if (strcmp(result, "1-0") == 0) return "1-0 {White Mates}\n";
    if (strcmp(result, "0-1") == 0) return "0-1 {Black Mates}\n";
    if (strcmp(result, "1/2-1/2") == 0) return "1/2-1/2 {Draw}\n";
    if (strcmp(result, "*") == 0) return "* {Game unfinished}\n";
    return nullptr;
}

// Carries a command code through the Move return type: a copy of noMove with the code in its from
// field.
Move commandResult(int32_t code) {
    Move m = noMove;
    m.from = code;
    return m;
}

// Spelled out instead of using isspace, so it depends on no locale and accepts negative char
// values.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The size includes the terminator, so a longer word is cut to size - 1 characters. A blank line
// gives an empty word.
void takeWord(const char* line, char* word, int32_t size) {
    const char* p = line;
    while (isBlank(*p)) p++;
    int32_t n = 0;
    while (*p != '\0' && !isBlank(*p) && n < size - 1) word[n++] = *p++;
    word[n] = '\0';
}

const char* endOfFirstWord(const char* line) {
    const char* p = line;
    while (isBlank(*p)) p++;
    while (*p != '\0' && !isBlank(*p)) p++;
    return p;
}

// Checks the form only, not legality: "e2e4" and "e7e8q" pass, "e2e9" does not. The fifth
// character may be any letter in either case.
bool hasMoveShape(const char* word) {
    size_t n = strlen(word);
    if (n != 4 && n != 5) return false;
    if (!isFileLetter(word[0]) || !isRankDigit(word[1]) || !isFileLetter(word[2]) ||
        !isRankDigit(word[3]))
        return false;
    return n == 4 || isLetter(word[4]);
}

// Never fails: text without digits gives 0, and "99999999999" gives INT32_MAX.
int32_t clampedNumber(const char* text) {
    int64_t v = 0;
    scanDecimal(&text, &v);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

bool parseNumber64(const char** text, int64_t* value) {
    const char* p = *text;
    int64_t v = 0;
    // The scan stops growing past 2^40, far beyond every value a setting takes.
    if (scanDecimal(&p, &v) == 0 || v > INT64_C(1) << 40 || v < -(INT64_C(1) << 40)) return false;
    *value = v;
    *text = p;
    return true;
}

// Unlike clampedNumber, this refuses a value outside 32 bits, and on failure it leaves both the
// cursor and *value unchanged.
bool parseNumber(const char** text, int32_t* value) {
    const char* p = *text;
    int64_t v = 0;
    if (scanDecimal(&p, &v) == 0 || v > INT32_MAX || v < INT32_MIN) return false;
    *value = static_cast<int32_t>(v);
    *text = p;
    return true;
}

int32_t convertTime(int32_t n) {
    // The product needs 64 bits. Division truncates: 30000 gives 420000 / 55000 = 7, and anything
    // from 0 to 3928 gives 0.
    int64_t seconds = static_cast<int64_t>(n) * 14 / 55000;
    if (seconds > INT32_MAX) return INT32_MAX;
    if (seconds < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(seconds);
}

Move readCommand(int32_t side) {
    MoveList list;
    list.last = -1;
    // One list serves every pass of the loop, since the commands that stay in the loop do not
    // change the position.
    generateMoves(side, list);
    sortByCaptureThenScore(list);

    char line[LINE_SIZE];
    char word[LINE_SIZE];
    for (;;) {
        printf("Larkspur: enter move >\n");
        InputLine input;
        if (!takeLine(&input)) {
            inputEnded = 1;
            return Move{0, 0, 0, 0, 0, 0, 0, 0};
        }
        // A longer line is its first 255 characters; the rest is never a command.
        if (copyLine(input, line, LINE_SIZE)) refuse("line too long", "the rest of the line was dropped");
        takeWord(line, word, LINE_SIZE);
        if (word[0] == '\0') continue;
        // Blank lines were skipped above and do not count. "uci" is accepted only as the first
        // command; later it falls through to the move lookup.
        const bool first = commandsRead == 0;
        commandsRead = 1;

        if (strcmp(word, "uci") == 0 && first) {
            return commandResult(CMD_UCI);
        } else if (strcmp(word, "list") == 0) {
            printMoveList(list);
        } else if (strcmp(word, "go") == 0) {
            // While "black" has blocked it, "go" is ignored without a message, until "white"
            // clears the block.
            if (!goBlocked) return commandResult(CMD_GO);
        } else if (strcmp(word, "self") == 0) {
            return commandResult(CMD_SELF);
        } else if (strcmp(word, "back") == 0 || strcmp(word, "undo") == 0) {
            // The game may have been set up at a later ply than 0, so taking back stops at
            // gameStartPly.
            if (state.ply > gameStartPly) return commandResult(CMD_UNDO);
            refuse("no move to take back", word);
        } else if (strcmp(word, "black") == 0) {
            computerSide = 2;
            goBlocked = 1;
        } else if (strcmp(word, "white") == 0) {
            computerSide = 1;
            goBlocked = 0;
        } else if (strcmp(word, "new") == 0) {
            startNewGame();
            // The move list belongs to the old position, so the loop must be left here.
            return noMove;
        } else if (strcmp(word, "protover") == 0) {
            printf("feature colors=1 myname=\"Larkspur Chess\"");
            printf(" time=1 pause=0 sigint=0 sigterm=0");
            printf(" name=1 reuse=0 ping=1 done=1\n");
        } else if (strcmp(word, "ping") == 0) {
            const char* p = endOfFirstWord(line);
            int32_t n = 0;
            // Without a readable number there is no pong.
            if (parseNumber(&p, &n)) printf("pong %d\n", n);
        } else if (strcmp(word, "force") == 0) {
            forceMode = 1;
        } else if (strcmp(word, "quit") == 0) {
            return commandResult(CMD_QUIT);
        } else if (strcmp(word, "easy") == 0) {
            printf("easy (ponder off)\n");
        } else if (strcmp(word, "hard") == 0) {
            printf("hard (ponder not implemented)\n");
        } else if (strcmp(word, "set_depth") == 0) {
            int32_t depth = maxDepth;
            numberAfterWord(line, "set_depth", &depth);
            // The depth is held to 1..25, so "set_depth 40" gives 25. Without a readable number
            // the current depth goes through the same limits.
            if (depth < 1) depth = 1;
            if (depth > 25) depth = 25;
            maxDepth = depth;
            timePerMove = NO_TIME_LIMIT;
            printf("maximum search depth is %d plies\n", maxDepth);
        } else if (strcmp(word, "st") == 0 || strcmp(word, "time") == 0) {
            int32_t n = timePerMove;
            numberAfterWord(line, word, &n);
            // Replaces any depth set earlier by "set_depth".
            maxDepth = depthForTimeControl();
            timePerMove = convertTime(n);
        } else if (strcmp(word, "level") == 0) {
            int32_t moves = 0;
            int32_t n = timePerMove;
            // The first number is read only to step over it; the second is the one used.
            const char* p = numberAfterWord(line, "level", &moves);
            if (p != nullptr) parseNumber(&p, &n);
            maxDepth = depthForTimeControl();
            timePerMove = convertTime(n);
        } else if (strcmp(word, "sd") == 0) {
            int32_t depth = maxDepth;
            numberAfterWord(line, "sd", &depth);
            if (depth < 1) depth = 1;
            maxDepth = depth;
            timePerMove = NO_TIME_LIMIT;
        } else if (strcmp(word, "otim") == 0) {
            // The opponent's clock plays no part in the time rules.
        } else if (const char* reply = strcmp(word, "result") == 0 ? resultReply(line) : nullptr) {
            printf("%s", reply);
        } else if (strcmp(word, "xboard") == 0) {
            xboardMode = 1;
            // In the xboard protocol done=0 asks the interface to wait for more features; the
            // done=1 in the protover reply ends that wait.
            printf("feature done=0\n");
            return commandResult(CMD_XBOARD);
        } else {
            int32_t index = matchMoveText(word, list);
            // The index points into the list generated on entry, so a word that matches is a move
            // of that list; a negative index means no match. A matching move is still refused when
            // the game record has no room for it.
            if (index >= 0) {
                if (recordHasRoom()) return list.moves[index];
                refuse("game record full", word);
            } else {
                refuse("unknown command", word);
            }
        }
    }
}
