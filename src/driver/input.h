// The program's input: whole lines in a ring that a search can look into
// while it thinks. Standard input is read by a thread of its own; a script
// (tests, the fuzzers) is read into its own ring as lines are needed, in the
// caller's thread, through the same locked calls. Every line handed out is
// a copy that belongs to the caller.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>

// Console and xboard lines: at most 255 characters are a command.
constexpr int32_t LINE_SIZE = 256;
// UCI lines: "position fen FEN moves" and the longest game the record
// holds, five characters a move and a blank, with room to spare.
constexpr int32_t LONG_LINE_SIZE = 80000;

// Lines read ahead and not yet taken, numbered from the start of the input
// so that a number keeps naming its line. Lines [taken, arrived) wait; a
// waiting line may be dropped (handled during a search), and the front of
// the ring passes over it. Every call takes the ring's lock.
class LineRing {
public:
    // At most this many lines wait; the slot of one is always left free.
    static constexpr int32_t LINES = 256;
    // Bytes of text the waiting lines share: room for several of the
    // longest lines at once.
    static constexpr int32_t BYTES = 4 * LONG_LINE_SIZE;

    // Empties the ring and starts numbering afresh.
    void reset();
    // Appends a line (`kept` characters of a line `length` long), waiting
    // for room when `wait` is set; false when there was no room.
    bool push(const char* text, int64_t kept, int64_t length, bool wait);
    // Marks the end of the input.
    void end();

    // Copies the next waiting line into buf (cut to size - 1 characters)
    // and marks it taken; returns the length the line had, or -1 when none
    // waits (at once; a caller waits with waitFor(firstWaiting())).
    int64_t take(char* buf, int32_t size);
    uint64_t firstWaiting();
    uint64_t endOfWaiting();
    // Copies waiting line `number` into buf; empty when it is taken or dropped.
    void copy(uint64_t number, char* buf, int32_t size);
    void drop(uint64_t number);
    // Waits until line `number` has arrived; false when the input ends
    // first, or when the waiting lines fill the ring.
    bool waitFor(uint64_t number);
    bool ended();
    // The waiting lines fill the ring: none can arrive until one is taken.
    bool full();

private:
    struct Slot {
        int32_t offset;  // into text_
        int32_t kept;    // characters stored
        int64_t length;  // characters the line had
        bool dropped;
    };
    bool slotsFull() const;
    bool fullLocked() const;
    bool roomFor(int32_t bytes, int32_t* offset) const;
    void passHandled();

    std::mutex lock_;
    std::condition_variable changed_;
    Slot slots_[LINES] = {};
    char text_[BYTES] = {};
    uint64_t taken_ = 0;
    uint64_t arrived_ = 0;
    int32_t writeAt_ = 0;  // where the next line's text goes
    bool ended_ = false;
    bool blocked_ = false;  // a line waits for room to be pushed
};

// Where commands are read from: null (the start value) means standard input.
extern FILE* commandInput;

// Reads lines from `script`, or from standard input when it is null. A
// script starts a ring of its own; standard input keeps one reader and one
// ring for the life of the process.
void startInput(FILE* script);
// Waits for the next line not yet taken and copies it into buf (cut to
// size - 1 characters); returns the length it had, or -1 at the end of input.
int64_t takeLine(char* buf, int32_t size);
// The lines that have arrived and are not yet taken, looked at without
// waiting: numbers [firstWaitingLine(), endOfWaitingLines()). A script has
// all its lines at once, as a front end that wrote ahead would have.
uint64_t firstWaitingLine();
uint64_t endOfWaitingLines();
// Waits until line `number` has arrived; false when the input ends first,
// or when so many lines wait untaken that no more can arrive.
bool waitForLine(uint64_t number);
// Copies a waiting line into buf (empty when taken or dropped).
void copyWaitingLine(uint64_t number, char* buf, int32_t size);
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
