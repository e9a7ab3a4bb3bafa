// The program: start-up and options, the game loop with its board drawing
// and take-back, the command reader for the console and for xboard, and the
// game-end check.
#pragma once

#include <cstdint>
#include <cstdio>

#include "movegen/move.h"

// ---- Settings and flags of the game loop ----

// Side the engine plays: 1 White, 2 Black.
extern int32_t computerSide;
// Draw the board after every move (console mode only).
extern int32_t showBoard;
// Set by "xboard": the front-end manner of prompting and replying.
extern int32_t xboardMode;
// While set, "go" is passed over at the console; "white" clears it.
extern int32_t goBlocked;
// The engine plays neither side; the moves of both are typed.
extern int32_t forceMode;
// The engine plays whichever side is to move.
extern int32_t playBothSides;
// Side whose turn it is in the game.
extern int32_t sideToMove;
// Depth that "sd" fixed in xboard mode, kept through later time commands; 0 for none.
extern int32_t depthLimit;
// Where commands are read from; null (the start value) means standard input.
extern FILE* commandInput;
// Set by the reader when commandInput has no more lines.
extern int32_t inputEnded;
// Ply of the position the game-end check judged final; -1 while none is.
extern int32_t verdictPly;

// Command results: a Move whose `from` is one of these is not a move.
constexpr int32_t CMD_GO = -2;
constexpr int32_t CMD_SELF = -3;
constexpr int32_t CMD_UNDO = -4;
// "quit": the game loop returns the exit status.
constexpr int32_t CMD_QUIT = -5;
// xboard's "remove": take back a move of each side.
constexpr int32_t CMD_REMOVE = -6;

// ---- Program entry and the game loop ----

// Runs the program with its command-line arguments until "quit" or the end
// of input; returns the exit status. Every setting starts afresh at each
// call, so it may run more than once in a process.
int runProgram(int argc, char** argv);

// Sets every driver and search setting to its start value.
void resetSettings();
// Reads the command-line options into the settings.
void parseOptions(int argc, char** argv);
// The four set-up calls of a fresh game, in their order.
void setUpTables();
// Starts an empty game record at ply 0 with White to move.
void startGameRecord();
// Prints the two header lines and the board grid.
void drawBoard();
// Prints the engine's move line: "move e7e5", a promotion's new kind in
// capitals ("move e7e8N").
void printMoveLine(const Move& m);
// Undoes the last game move (the caller makes sure there is one).
void takeBack();

// ---- Command reader ----

// Reads lines until one is a legal move of `side` or a command that hands
// control back; answers every other command on the spot. At the end of input
// returns an all-zero Move and sets inputEnded.
Move readCommand(int32_t side);

// Reads one line of at most 255 characters from `in` into buf (256 bytes) as
// a string without its line end; false at the end of input.
bool readLine(FILE* in, char* buf);
// Reads a decimal integer at *text after blanks, with an optional sign, into
// *value and moves *text past it; false (nothing changed) when there are no
// digits or the number does not fit in 32 bits.
bool parseNumber(const char** text, int32_t* value);
// The decimal value at the start of text, as the -t option reads it: blanks,
// a sign, digits; 0 without digits, held at the 32-bit ends when too large.
int32_t clampedNumber(const char* text);
// Seconds per move for a time command's N: N * 14 / 55000, truncated.
int32_t convertTime(int32_t n);

// ---- Game end ----

// Judges the position after a game move of `mover`: mate, stalemate, the
// fifty-move rule and the third repetition; prints the verdict and sets gameOver.
void checkGameEnd(int32_t mover);
