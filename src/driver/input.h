// The program's input: whole lines from standard input, read by a thread of
// their own so that a search can look at what arrived while it thinks, or
// from a scripted stream (tests, the fuzzer), read as it is needed.
#pragma once

#include <cstdint>
#include <cstdio>

// Console and xboard lines: at most 255 characters are a command.
constexpr int32_t LINE_SIZE = 256;
// UCI lines: "position startpos moves" and the longest game the record
// holds, five characters a move and a blank, with room for a FEN.
constexpr int32_t LONG_LINE_SIZE = 80000;

// One line as read: its text (at most LONG_LINE_SIZE - 1 characters; the
// rest of a longer line is dropped unread) and the length it really had.
struct InputLine {
    const char* text;
    int64_t length;
};

// Reads lines from `in`, or from standard input when it is null. Input read
// ahead from an earlier source is dropped.
void startInput(FILE* in);
// Waits for the next line not yet taken. False at the end of input.
bool takeLine(InputLine* line);
// Copies the first size - 1 characters of a line into buf; true when the
// line was longer than that.
bool copyLine(const InputLine& line, char* buf, int32_t size);
// The lines that have arrived and are not yet taken, looked at without
// waiting: numbers [firstWaitingLine(), endOfWaitingLines()), counted from
// the start of the input, so a number keeps naming its line.
uint64_t firstWaitingLine();
uint64_t endOfWaitingLines();
// Waits until line `number` has arrived; false when the input ends first,
// or when so many lines wait untaken that no more can arrive.
bool waitForLine(uint64_t number);
// A waiting line; it stays valid until it is taken or dropped.
InputLine waitingLine(uint64_t number);
// Marks a waiting line as handled: takeLine passes over it.
void dropWaitingLine(uint64_t number);
// True once the input has ended: no line will arrive any more, though lines
// that came before the end may still wait untaken.
bool inputClosed();
// True when the lines waiting untaken fill the buffer, so that no more can
// arrive until one is taken: a search must then end, or its stop could never
// be read.
bool inputBacklogged();

// Reads one line of at most 255 characters from `in` into buf (256 bytes) as
// a string without its line end; the rest of a longer line is read and
// dropped, and *cut (when given) tells whether that happened. False at the
// end of input.
bool readLine(FILE* in, char* buf, bool* cut = nullptr);
