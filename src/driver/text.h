// Words and numbers as every reader of the program takes them from a line,
// move text, and the composer of the lines a front end reads: each line is
// built whole, then written with its newline in one write.
#pragma once

#include <cstdint>

#include "movegen/move.h"

// ---- Words ----

// True for the blanks that separate words.
bool isBlank(char c);
// Moves p past the blanks at it.
void skipBlanks(const char*& p);
// True when p stands at a blank or the end of the text.
bool atWordEnd(const char* p);

// A word of a line: where it starts and how long it is (0 at the end).
struct Word {
    const char* text;
    int32_t length;
};
// The next word at p, blanks before it skipped; p moves past it.
Word nextWord(const char*& p);
// True when the word is exactly `text`.
bool isWord(const Word& w, const char* text);
// Copies the first word of `line` (blanks before it skipped) into `word` of
// `size` bytes, cut to fit.
void takeWord(const char* line, char* word, int32_t size);
// The text right after the first word.
const char* endOfFirstWord(const char* line);

// ---- Numbers ----
// Each reader takes blanks, an optional sign and decimal digits at p and
// moves p past them when it succeeds; on failure p and the value stay as
// they were. `wholeWord` asks for the digits to end the word: "5x" is then
// no number.

// A count or a setting: refused (false) when it does not fit 32 bits.
bool readInt32(const char*& p, int32_t* value, bool wholeWord = false);
// The same for 64 bits.
bool readInt64(const char*& p, int64_t* value, bool wholeWord = false);
// A clock or an amount that may run past its range: any number of digits
// reads, and the value is held in [0, maxValue] (a clock that ran past zero
// has nothing left).
bool readClamped(const char*& p, int64_t maxValue, int64_t* value, bool wholeWord = false);
// The decimal value at the start of text, as the -t option reads it: blanks,
// a sign, digits; 0 without digits, held at the 32-bit ends when too large.
int32_t clampedNumber(const char* text);
// readInt32 in the form the command line's readers call it.
bool parseNumber(const char** text, int32_t* value);

// ---- Moves ----

// Four or five characters: file, rank, file, rank and perhaps a promotion letter.
bool hasMoveShape(const char* word);

// ---- Lines for a front end ----

// One output line, composed in place and sent whole. A line that would
// overflow keeps what fits; the newline is always there.
class TextLine {
public:
    static constexpr int32_t CAPACITY = 4096;
    TextLine() = default;
    explicit TextLine(const char* text) { add(text); }
    TextLine& add(const char* text);
    TextLine& add(const char* text, int32_t length);
    TextLine& add(int64_t number);
    TextLine& addUnsigned(uint64_t number);
    TextLine& add(const Move& m);
    TextLine& addChar(char c);
    const char* text() const { return buffer_; }
    int32_t length() const { return length_; }
    // Ends the line and writes it to standard output in one write.
    void send();

private:
    char buffer_[CAPACITY + 2];
    int32_t length_ = 0;
};

// Sends `text` and a newline as one line.
void sendLine(const char* text);
