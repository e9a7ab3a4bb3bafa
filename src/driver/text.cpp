/*
 * Splits lines into words, reads decimal numbers and composes output lines. The number readers
 * share scanDecimal, which notes sign, digit count and overflow without judging them; each reader
 * then decides whether to refuse or clamp. Readers that take a pointer by reference move it only
 * on success, so a caller can try another reader at the same place. Output gathers in a TextLine's
 * fixed buffer until send writes it.
 */
#include "driver/text.h"

#include <cstdio>
#include <cstring>

#include "movegen/movegen.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isFileLetter(char c) { return c >= 'a' && c <= 'h'; }
bool isRankDigit(char c) { return c >= '1' && c <= '8'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// What a scan of blanks, a sign and digits found.
struct Scan {
    const char* end;    // past the digits
    bool negative;
    int digits;
    bool overflow;      // the magnitude is beyond 2^63 - 1 (2^63 for a minus)
    uint64_t magnitude; // exact while !overflow
};

Scan scanDecimal(const char* p) {
    skipBlanks(p);
    Scan s{p, false, 0, false, 0};
    if (*p == '+' || *p == '-') {
        s.negative = *p == '-';
        ++p;
    }
    const uint64_t limit = s.negative ? UINT64_C(1) << 63 : (UINT64_C(1) << 63) - 1;
    while (isDigit(*p)) {
        const uint64_t d = static_cast<uint64_t>(*p - '0');
        // Tests before multiplying, so the magnitude cannot wrap. With 922337203685477580 read so
        // far and no minus, a next digit 7 still fits, while 8 makes the right side
        // 922337203685477579 and sets overflow. Later digits are still passed over, so end lies
        // behind the whole number.
        if (!s.overflow && s.magnitude > (limit - d) / 10) s.overflow = true;
        if (!s.overflow) s.magnitude = s.magnitude * 10 + d;
        ++s.digits;
        ++p;
    }
    s.end = p;
    return s;
}

// The scanned value as a signed 64-bit number (the scan did not overflow).
int64_t signedValue(const Scan& s) {
    if (!s.negative) return static_cast<int64_t>(s.magnitude);
    // 2^63 has no positive int64_t counterpart to negate, so it is turned into INT64_MIN directly.
    return s.magnitude == UINT64_C(1) << 63 ? INT64_MIN : -static_cast<int64_t>(s.magnitude);
}

bool usable(const Scan& s, bool wholeWord) { return s.digits > 0 && (!wholeWord || atWordEnd(s.end)); }

}  // namespace

// The terminating null is not a blank, which is what stops skipBlanks at the end of a line.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void skipBlanks(const char*& p) {
    while (isBlank(*p)) ++p;
}

bool atWordEnd(const char* p) { return *p == '\0' || isBlank(*p); }

// The word points into the caller's line and has no terminator of its own, so it is good only
// while that line stays unchanged.
Word nextWord(const char*& p) {
    skipBlanks(p);
    const char* start = p;
    while (*p != '\0' && !isBlank(*p)) ++p;
    return {start, static_cast<int32_t>(p - start)};
}

bool isWord(const Word& w, const char* text) {
    return static_cast<size_t>(w.length) == strlen(text) && strncmp(w.text, text, static_cast<size_t>(w.length)) == 0;
}

void takeWord(const char* line, char* word, int32_t size) {
    const char* p = line;
    const Word w = nextWord(p);
    const int32_t n = w.length < size - 1 ? w.length : size - 1;
    memcpy(word, w.text, static_cast<size_t>(n));
    word[n] = '\0';
}

const char* endOfFirstWord(const char* line) {
    const char* p = line;
    nextWord(p);
    return p;
}

bool readInt64(const char*& p, int64_t* value, bool wholeWord) {
    const Scan s = scanDecimal(p);
    if (!usable(s, wholeWord) || s.overflow) return false;
    *value = signedValue(s);
    p = s.end;
    return true;
}

bool readInt32(const char*& p, int32_t* value, bool wholeWord) {
    // Reads through a copy, so a number that fits 64 bits but not 32 leaves p where it was.
    const char* q = p;
    int64_t v = 0;
    if (!readInt64(q, &v, wholeWord) || v > INT32_MAX || v < INT32_MIN) return false;
    *value = static_cast<int32_t>(v);
    p = q;
    return true;
}

bool readClamped(const char*& p, int64_t maxValue, int64_t* value, bool wholeWord) {
    const Scan s = scanDecimal(p);
    if (!usable(s, wholeWord)) return false;
    // The sign is tested before overflow, so a minus gives 0 however long the number is. With
    // maxValue 1000, "-5" reads as 0 and "5000" as 1000.
    if (s.negative) *value = 0;
    else if (s.overflow || s.magnitude > static_cast<uint64_t>(maxValue)) *value = maxValue;
    else *value = static_cast<int64_t>(s.magnitude);
    p = s.end;
    return true;
}

int32_t clampedNumber(const char* text) {
    const Scan s = scanDecimal(text);
    if (s.digits == 0) return 0;
    // The magnitude is negated in 64 bits, so -2147483648 comes out exact before it is narrowed.
    if (s.negative) return s.overflow || s.magnitude > UINT64_C(2147483648) ? INT32_MIN : static_cast<int32_t>(-static_cast<int64_t>(s.magnitude));
    return s.overflow || s.magnitude > INT32_MAX ? INT32_MAX : static_cast<int32_t>(s.magnitude);
}

bool parseNumber(const char** text, int32_t* value) { return readInt32(*text, value); }

// Checks the form only: "e2e5" passes whether or not such a move exists, and any letter passes as
// the fifth character.
bool hasMoveShape(const char* word) {
    const size_t n = strlen(word);
    if (n != 4 && n != 5) return false;
    if (!isFileLetter(word[0]) || !isRankDigit(word[1]) || !isFileLetter(word[2]) || !isRankDigit(word[3])) return false;
    return n == 4 || isLetter(word[4]);
}

TextLine& TextLine::add(const char* text, int32_t length) {
    // With 4090 characters held, a text of 10 keeps its first 6. The buffer's two bytes beyond
    // CAPACITY leave space for the terminator, or the newline, even when the line is full.
    const int32_t room = CAPACITY - length_;
    const int32_t n = length < room ? length : room;
    if (n > 0) {
        memcpy(buffer_ + length_, text, static_cast<size_t>(n));
        length_ += n;
    }
    buffer_[length_] = '\0';
    return *this;
}

TextLine& TextLine::add(const char* text) { return add(text, static_cast<int32_t>(strlen(text))); }

TextLine& TextLine::add(int64_t number) {
    // The longest value, INT64_MIN, takes 20 characters with its sign, plus the terminator.
    char digits[24];
    const int n = snprintf(digits, sizeof digits, "%lld", static_cast<long long>(number));
    return add(digits, n);
}

TextLine& TextLine::addUnsigned(uint64_t number) {
    char digits[24];
    const int n = snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(number));
    return add(digits, n);
}

TextLine& TextLine::add(const Move& m) {
    char text[8];
    formatMove(m, text);
    return add(text);
}

TextLine& TextLine::addChar(char c) { return add(&c, 1); }

void TextLine::send() {
    buffer_[length_] = '\n';
    // Standard output is unbuffered: one call is one write to the pipe.
    fwrite(buffer_, 1, static_cast<size_t>(length_) + 1, stdout);
    // Puts back the terminator that the newline replaced, so text() stays a proper string and the
    // line can be extended or sent again.
    buffer_[length_] = '\0';
}

void sendLine(const char* text) { TextLine(text).send(); }
