// The program: start-up and options, the console's game loop and command
// reader, the xboard and UCI protocols that take over when a front end
// announces itself, and the input they all read. The game they share is in
// driver/game.h.
#pragma once

#include <cstdint>
#include <cstdio>

#include "driver/game.h"
#include "driver/input.h"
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
// Depth that "sd" fixed in xboard mode, kept through later time commands; 0 for none.
extern int32_t depthLimit;
// Where commands are read from; null (the start value) means standard input.
extern FILE* commandInput;
// Set by the reader when commandInput has no more lines.
extern int32_t inputEnded;
// Set once the run has read a command; only the first may be "uci".
extern int32_t commandsRead;

// Command results: a Move whose `from` is one of these is not a move.
constexpr int32_t CMD_GO = -2;
constexpr int32_t CMD_SELF = -3;
constexpr int32_t CMD_UNDO = -4;
// "quit": the game loop returns the exit status.
constexpr int32_t CMD_QUIT = -5;
// xboard's "remove": take back a move of each side.
constexpr int32_t CMD_REMOVE = -6;
// "xboard": the xboard protocol takes over the rest of the run.
constexpr int32_t CMD_XBOARD = -7;
// "uci" as the first command of the run: UCI takes over.
constexpr int32_t CMD_UCI = -8;

// ---- Program entry and the console's game loop ----

// Runs the program with its command-line arguments until "quit" or the end
// of input; returns the exit status. Every setting starts afresh at each
// call, so it may run more than once in a process.
int runProgram(int argc, char** argv);

// Sets every driver and search setting to its start value.
void resetSettings();
// Reads the command-line options into the settings.
void parseOptions(int argc, char** argv);
// Prints the two header lines and the board grid.
void drawBoard();
// Prints the engine's move line: "move e7e5", a promotion's new kind in
// capitals ("move e7e8N").
void printMoveLine(const Move& m);
// Prints the two statistics lines with the counters as they stand.
void printStatistics(int64_t elapsedSeconds);
// Judges the game after a move of `mover` and prints the console's verdict:
// "computer mates", "draw", "Claim a draw!".
void announceGameEnd(int32_t mover);

// ---- The console's command reader ----

// Reads lines until one is a legal move of `side` or a command that hands
// control back; answers every other command on the spot. At the end of input
// returns an all-zero Move and sets inputEnded.
Move readCommand(int32_t side);

// ---- The protocols of front ends ----

// The xboard protocol, from the line after "xboard" to "quit" or the end of
// input; returns the exit status.
int runXboard();
// xboard's command reader: reads lines until a legal move of the side to
// move or a command that hands control back, answering every other on the
// spot. At the end of input returns an all-zero Move and sets inputEnded.
Move readXboardCommand();
// Judges the game after a move of `mover` and sends the one result line a
// front end reads ("1-0 {White mates}", "1/2-1/2 {Draw by repetition}").
void announceXboardResult(int32_t mover);
// UCI, from the answer to "uci" to "quit" or the end of input; returns the
// exit status.
int runUci();

// ---- Pieces of every reader ----

// Reads a decimal integer at *text after blanks, with an optional sign, into
// *value and moves *text past it; false (nothing changed) when there are no
// digits or the number does not fit in 32 bits.
bool parseNumber(const char** text, int32_t* value);
// The same for 64 bits.
bool parseNumber64(const char** text, int64_t* value);
// The decimal value at the start of text, as the -t option reads it: blanks,
// a sign, digits; 0 without digits, held at the 32-bit ends when too large.
int32_t clampedNumber(const char* text);
// Seconds per move for a time command's N: N * 14 / 55000, truncated.
int32_t convertTime(int32_t n);
// True for the blanks that separate words.
bool isBlank(char c);
// Copies the first word of `line` (blanks before it skipped) into `word` of
// `size` bytes, cut to fit.
void takeWord(const char* line, char* word, int32_t size);
// The text right after the first word.
const char* endOfFirstWord(const char* line);
// Four or five characters: file, rank, file, rank and perhaps a promotion letter.
bool hasMoveShape(const char* word);
// A command code (CMD_GO, ...) handed back as a Move whose `from` is the code.
Move commandResult(int32_t code);
// The line that answers "result R", or null when R is no result.
const char* resultReply(const char* line);
