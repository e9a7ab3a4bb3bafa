// The program: start-up and options, and the sessions that take the run in
// turn, one for each way of talking to the engine (the console, xboard,
// UCI). A session reads its protocol and talks to the game only through
// driver/game.h; when it ends it names the session that goes on, or the
// exit status. The pieces every session reads and writes with are in
// driver/text.h (words, numbers, whole output lines), driver/input.h (the
// input ring) and driver/play.h (the play loop of the console and xboard).
#pragma once

#include <cstdint>
#include <cstdio>

#include "driver/game.h"
#include "driver/input.h"
#include "driver/play.h"
#include "driver/text.h"
#include "movegen/move.h"

// ---- Program entry and options ----

// Runs the program with its command-line arguments until "quit" or the end
// of input; returns the exit status. Every setting starts afresh at each
// call, so it may run more than once in a process.
int runProgram(int argc, char** argv);
// Sets every driver and search setting to its start value.
void resetSettings();
// Reads the command-line options into the settings.
void parseOptions(int argc, char** argv);

// ---- The sessions ----

// Which session goes on when one ends.
enum class SessionMode : int32_t { CONSOLE, XBOARD, UCI, EXIT };
struct SessionEnd {
    SessionMode next;
    int status;  // the exit status, when next is EXIT
};

// The console: a person types moves and commands at the prompt.
SessionEnd runConsole();
// The xboard protocol, from the line after "xboard" to "quit" or the end of
// input.
SessionEnd runXboard();
// UCI, from the answer to "uci" to "quit" or the end of input.
SessionEnd runUci();

// ---- The console ----

struct ConsoleSettings {
    // Draw the board after every move.
    int32_t showBoard = 1;
    // While set, "go" is passed over at the console; "white" clears it.
    int32_t goBlocked = 1;
    // Set once the run has read a command; only the first may be "uci".
    int32_t commandsRead = 0;
};
extern ConsoleSettings consoleSettings;


// Reads lines until one is a legal move of `side` or a command that hands
// control back; answers every other command on the spot. At the end of input
// returns an all-zero Move and sets inputEnded.
Move readCommand(int32_t side);
// Prints the two header lines and the board grid.
void drawBoard();
// Judges the game after a move of `mover` and prints the console's verdict:
// "computer mates", "draw", "Claim a draw!".
void announceGameEnd(int32_t mover);
// Seconds per move for a time command's N: N * 14 / 55000, truncated.
int32_t convertTime(int32_t n);
// The console's thinking lines: "depth score seconds nodes pv" and "Exit
// move = d.n".
void printThinkingLine(const IterationReport& report);
void printExitLine(int32_t depth, int32_t searched);

// ---- xboard ----

// xboard's command reader: reads lines until a legal move of the side to
// move or a command that hands control back, answering every other on the
// spot. At the end of input returns an all-zero Move and sets inputEnded.
Move readXboardCommand();
// Judges the game after a move of `mover` and sends the one result line a
// front end reads ("1-0 {White mates}", "1/2-1/2 {Draw by repetition}").
void announceXboardResult(int32_t mover);
