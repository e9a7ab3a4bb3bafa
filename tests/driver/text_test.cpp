// The text module: every number reader at the edges that matter (the sign,
// 2^31, 2^40, 2^63, junk after the digits), words, and output lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "driver/text.h"
#include "driver/driver_support.h"
#include "position/position.h"

namespace {

enum Reader { INT32, INT64, CLOCK };

// One read and its outcome. The refused rows carry 0 in the last two fields, which are not
// compared.
struct NumberCase {
    Reader reader;
    const char* text;
    bool wholeWord;
    bool ok;
    int64_t value;    // when ok
    size_t consumed;  // when ok
};

// The clock reader's range in these cases.
constexpr int64_t CLOCK_MAX = INT64_C(1000000000000);

// Brings the three readers to one signature. The pointer is passed by reference, so the caller
// sees how far the read moved.
bool readWith(Reader reader, const char*& p, bool wholeWord, int64_t* value) {
    if (reader == INT32) {
        // The 32-bit reader needs a variable of its own width. It is copied out whether or not the
        // read succeeded, so a refusal may overwrite the caller's value.
        int32_t v = 0;
        const bool ok = readInt32(p, &v, wholeWord);
        *value = v;
        return ok;
    }
    if (reader == INT64) return readInt64(p, value, wholeWord);
    // The clock reader holds numbers at 0 and CLOCK_MAX: "-5" reads as 0, and "1000000000001" as
    // 1000000000000 with all 13 digits consumed.
    return readClamped(p, CLOCK_MAX, value, wholeWord);
}

TEST(NumberReaders, CountsAreRefusedOutOfRangeAndClocksHeldAtTheEnds) {
    // wholeWord refuses digits that run into other characters: "12x" gives 12 and consumes 2
    // without it, but is refused with it. "12 x" passes either way, since the blank ends the word.
    const NumberCase cases[] = {
        {INT32, "2147483647", false, true, INT32_MAX, 10},
        {INT32, "2147483648", false, false, 0, 0},
        {INT32, "-2147483648", false, true, INT32_MIN, 11},
        {INT32, "-2147483649", false, false, 0, 0},
        {INT32, "1099511627776", false, false, 0, 0},  // 2^40
        {INT32, " +12", false, true, 12, 4},
        {INT32, "12x", false, true, 12, 2},
        {INT32, "12x", true, false, 0, 0},
        {INT32, "12 x", true, true, 12, 2},
        {INT32, "-", false, false, 0, 0},
        {INT32, "", false, false, 0, 0},
        {INT64, "1099511627776", false, true, INT64_C(1099511627776), 13},
        {INT64, "-1099511627777", false, true, -INT64_C(1099511627777), 14},
        {INT64, "9223372036854775807", false, true, INT64_MAX, 19},
        {INT64, "9223372036854775808", false, false, 0, 0},  // 2^63
        {INT64, "-9223372036854775808", false, true, INT64_MIN, 20},
        {INT64, "-9223372036854775809", false, false, 0, 0},
        {INT64, "99999999999999999999999", false, false, 0, 0},
        {INT64, "5e3", true, false, 0, 0},
        {INT64, "5e3", false, true, 5, 1},
        {CLOCK, "5000", true, true, 5000, 4},
        {CLOCK, "-5", true, true, 0, 2},
        {CLOCK, "-9223372036854775809", true, true, 0, 20},
        {CLOCK, "1000000000000", true, true, CLOCK_MAX, 13},
        {CLOCK, "1000000000001", true, true, CLOCK_MAX, 13},
        {CLOCK, "9223372036854775808", true, true, CLOCK_MAX, 19},
        {CLOCK, "99999999999999999999999999", true, true, CLOCK_MAX, 26},
        {CLOCK, "30.5", true, false, 0, 0},
        {CLOCK, "x", false, false, 0, 0},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.wholeWord ? " (whole word)" : ""));
        const char* p = c.text;
        // A marker no row expects, so a refused read that writes anything shows up below.
        int64_t value = 777;
        const bool ok = readWith(c.reader, p, c.wholeWord, &value);
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(static_cast<size_t>(p - c.text), c.consumed);
        } else {
            // EXPECT_EQ on char pointers compares addresses, not text, so this checks that p has
            // not moved.
            EXPECT_EQ(p, c.text) << "a failed read moved on";
            // INT32 is left out because readWith copies its local variable into value even after a
            // refusal.
            if (c.reader != INT32) {
                EXPECT_EQ(value, 777) << "a failed read changed the value";
            }
        }
    }
}

TEST(NumberReaders, TheOptionNumberIsHeldAtThe32BitEnds) {
    EXPECT_EQ(clampedNumber("2147483648"), INT32_MAX);
    EXPECT_EQ(clampedNumber("-2147483648"), INT32_MIN);
    // One inside the lower end must come through exactly, while the next line is below even the
    // 64-bit range and must not wrap.
    EXPECT_EQ(clampedNumber("-2147483647"), -INT32_MAX);
    EXPECT_EQ(clampedNumber("-9223372036854775809"), INT32_MIN);
    EXPECT_EQ(clampedNumber("7seconds"), 7);
}

TEST(Words, ComeOutOneByOne) {
    const char* p = "  go\twtime 5  \r";
    Word w = nextWord(p);
    // The length counts as well as the letters: neither a prefix of the word nor a longer word
    // matches.
    EXPECT_TRUE(isWord(w, "go"));
    EXPECT_FALSE(isWord(w, "g"));
    EXPECT_FALSE(isWord(w, "gox"));
    w = nextWord(p);
    EXPECT_TRUE(isWord(w, "wtime"));
    w = nextWord(p);
    EXPECT_TRUE(isWord(w, "5"));
    // Only blanks and a CR are left, and they make no word: the end shows as length 0.
    EXPECT_EQ(nextWord(p).length, 0);
    char word[4];
    // The size includes the closing NUL, so 4 bytes keep three letters of "setboard".
    takeWord("  setboard x", word, sizeof word);
    EXPECT_STREQ(word, "set");
    EXPECT_STREQ(endOfFirstWord("  ping 7"), " 7");
}

TEST(TextLines, AreComposedWholeAndCutToTheirCapacity) {
    // Squares are rank * 16 + file, counted from 0: 96 is rank 6, file 0, so a7, and 112 is a8.
    // The KNIGHT adds the final "n".
    const Move promotion{PAWN, 8, 96, 112, 0, -1, KNIGHT, 0};
    EXPECT_EQ(drivertest::captureOutput([&] {
                  TextLine line("info");
                  // Both extremes are printed in full: INT64_MIN has no positive counterpart in 64
                  // bits, and UINT64_MAX would read as -1 if taken as signed.
                  line.add(" depth ").add(INT64_MIN).add(" nodes ").addUnsigned(UINT64_MAX).addChar(' ').add(promotion);
                  line.send();
              }),
              "info depth -9223372036854775808 nodes 18446744073709551615 a7a8n\n");
    const std::string cut = drivertest::captureOutput([] {
        TextLine line;
        // These 8000 characters must exceed CAPACITY, or nothing would be cut.
        for (int i = 0; i < 1000; ++i) line.add("abcdefgh");
        line.send();
    });
    // The extra one is the line end, which send adds beyond the capacity, so even a cut line is
    // finished.
    EXPECT_EQ(cut.size(), static_cast<size_t>(TextLine::CAPACITY) + 1);
    EXPECT_EQ(cut.back(), '\n');
}

}  // namespace
