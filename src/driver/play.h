// The play loop that the console and xboard share: each pass the engine
// moves when it is its turn, or the session's reader brings the next move or
// command; the session supplies its reading, its lines before a search, its
// move line and its verdict words.
#pragma once

#include <cstdint>

#include "movegen/move.h"

// Command results: a Move whose `from` is one of these is not a move.
enum Command : int32_t {
    CMD_GO = -2,
    CMD_SELF = -3,
    CMD_UNDO = -4,
    // "quit": the session ends the run.
    CMD_QUIT = -5,
    // xboard's "remove": take back a move of each side.
    CMD_REMOVE = -6,
    // "xboard": the xboard protocol takes over the rest of the run.
    CMD_XBOARD = -7,
    // "uci" as the first command of the run: UCI takes over.
    CMD_UCI = -8,
};

// A command handed back as a Move whose `from` is its code.
Move commandResult(Command code);
// The all-zero Move a reader hands back at the end of input.
constexpr Move endOfInputMove{0, 0, 0, 0, 0, 0, 0, 0};

// Set by a reader when its input has no more lines.
extern int32_t inputEnded;

// What a session gives the play loop.
struct PlayProtocol {
    // Reads until a move of the side to move or a command code.
    Move (*readTurn)();
    // Runs the engine's search for the side to move (drawing, limits,
    // comment lines first) and reports whether it chose a move.
    bool (*searchMove)();
    // The engine's move line.
    void (*printMove)(const Move& m);
    // After a move is played: the board, and the verdict words.
    void (*afterMove)(int32_t mover);
    // Take-back by the session's rule, for CMD_UNDO and CMD_REMOVE.
    void (*takeBackCommand)(int32_t code);
    // The session ends on this code (CMD_XBOARD, CMD_UCI), naming the mode
    // that goes on; a negative result lets the loop go on.
    int32_t (*switchesTo)(int32_t code);
    // Thinks on the opponent's time when the session wants it (null when it
    // never does): true when the opponent's move came, was the one expected,
    // and the engine's reply to it is ready in thinking.currentMove.
    bool (*ponder)();
};

// Runs the loop until the input ends, "quit", or a command that switches
// the session. Returns -1 for the end of the run, else what switchesTo said.
int32_t runPlayLoop(const PlayProtocol& protocol);

// Prints the two statistics lines with the counters as they stand.
void printStatistics(int64_t elapsedSeconds);
// The engine's move line: "move e7e5", a promotion's new kind in capitals
// ("move e7e8N"), after an empty line.
void printMoveLine(const Move& m);
// The console's feature line that answers "protover" (xboard mode announces
// its own).
void printFeatureLine();
// The line that answers "result R", or null when R is no result.
const char* resultReply(const char* line);
