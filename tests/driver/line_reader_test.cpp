// The pieces under the command reader: lines cut at 255 characters, the
// numbers of commands and options, and the time conversion.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/driver.h"

namespace {

// Every line readLine returns for the given input, until the end.
std::vector<std::string> readAllLines(std::string input) {
    std::vector<std::string> lines;
    // The stream reads straight from the string's own buffer, so input, taken by value, must
    // outlive it. The size is passed, so bytes after a NUL still reach the reader.
    FILE* in = fmemopen(input.data(), input.size(), "r");
    // Room for 255 characters and the closing NUL.
    char buf[256];
    // More reads than bytes would mean the reader loops without progress.
    for (size_t guard = 0; guard <= input.size() + 1; guard++) {
        if (!readLine(in, buf)) break;
        lines.emplace_back(buf);
    }
    fclose(in);
    return lines;
}

TEST(LineReader, SplitsLinesAndDropsTheirEnds) {
    struct Case {
        std::string input;
        std::vector<std::string> lines;
    };
    // An empty line still counts as a line: "\n\n" must give two empty strings, while an empty
    // input gives none, so readLine's result, not the text, tells the end.
    const Case cases[] = {
        {"e2e4\n", {"e2e4"}},
        {"e2e4\r\nquit\r\n", {"e2e4", "quit"}},
        {"\n\n", {"", ""}},
        {"ping 7", {"ping 7"}},              // last line without a line end
        {"a\rb\n", {"a\rb"}},                // a lone CR stays inside the line
        {"quit\r", {"quit\r"}},              // ...also at the very end
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(readAllLines(c.input), c.lines) << c.input;
}

TEST(LineReader, ALongLineIsOneLineCutAt255) {
    struct Case {
        std::string input;
        std::vector<std::string> lines;
        bool firstCut;
    };
    // One character over the limit drops the rest of that line only: after 256 letters and a line
    // end, the next read must give "x", not the 256th letter.
    const std::string a255(255, 'a');
    const Case cases[] = {
        {std::string(254, 'b') + "\n", {std::string(254, 'b')}, false},
        {a255 + "\n", {a255}, false},
        {a255 + "\r\n", {a255}, false},
        {std::string(256, 'a') + "\nx\n", {a255, "x"}, true},
        {std::string(600, 'c') + "\nx\n", {std::string(255, 'c'), "x"}, true},
        {std::string(600, 'c'), {std::string(255, 'c')}, true},
    };
    for (const Case& c : cases) {
        // fmemopen takes a pointer to writable memory and the case is const, hence the copy.
        std::string input = c.input;
        EXPECT_EQ(readAllLines(input), c.lines) << input.size();
        FILE* in = fmemopen(input.data(), input.size(), "r");
        char buf[256];
        // Starts as the opposite of what is expected, so readLine has to write the flag both when
        // it cuts and when it does not.
        bool cut = !c.firstCut;
        ASSERT_TRUE(readLine(in, buf, &cut));
        EXPECT_EQ(cut, c.firstCut) << input.size();
        fclose(in);
    }
}

TEST(LineReader, NulAndHighBytesStayInsideTheirLine) {
    // The length is given because a string built from the bare literal would end at the first NUL,
    // after "ab".
    std::string input("ab\0cd\n", 6);
    // As a signed char, 0xff equals the usual EOF, so a reader that narrows too early would stop
    // here.
    input += "\xff\xfe\x80\n";
    input += std::string("\0\0\0\n", 4);
    // Text after a NUL is not part of the string the reader hands on.
    EXPECT_EQ(readAllLines(input), (std::vector<std::string>{"ab", "\xff\xfe\x80", ""}));
}

TEST(NumberParser, ReadsWhatADecimalConversionReads) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
        size_t consumed;
    };
    const Case cases[] = {
        {"7", true, 7, 1},
        {"  42 rest", true, 42, 4},
        {"\t-3", true, -3, 3},
        {"+15x", true, 15, 3},
        {"0:20", true, 0, 1},
        {"2147483647", true, INT32_MAX, 10},
        {"-2147483648", true, INT32_MIN, 11},
        {"2147483648", false, 0, 0},
        {"-2147483649", false, 0, 0},
        {"99999999999999999999999999999", false, 0, 0},
        {"", false, 0, 0},
        {"   ", false, 0, 0},
        {"-", false, 0, 0},
        {"x5", false, 0, 0},
    };
    for (const Case& c : cases) {
        const char* p = c.text;
        int32_t value = 0;
        // On success the pointer ends just past the last digit: "  42 rest" consumes two blanks
        // and two digits, 4 in all. On refusal it stays at the start.
        EXPECT_EQ(parseNumber(&p, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(static_cast<size_t>(p - c.text), c.consumed) << c.text;
    }
}

TEST(NumberParser, OptionValuesAreHeldAtTheEnds) {
    // Unlike parseNumber, this gives 0 for text without a number and holds a number out of range
    // at the nearer end instead of refusing it.
    EXPECT_EQ(clampedNumber("5"), 5);
    EXPECT_EQ(clampedNumber(""), 0);
    EXPECT_EQ(clampedNumber("abc"), 0);
    EXPECT_EQ(clampedNumber(" -12s"), -12);
    EXPECT_EQ(clampedNumber("123456789012345678901234567890"), INT32_MAX);
    EXPECT_EQ(clampedNumber("-123456789012345678901234567890"), INT32_MIN);
}

TEST(TimeConversion, CentisecondsBecomeSecondsPerMove) {
    struct Case {
        int32_t n;
        int32_t seconds;
    };
    // The result goes from 0 to 1 between 3928 and 3929, and fractions are dropped toward zero:
    // 30000 is about 7.6 steps and gives 7, -30000 gives -7, not -8.
    const Case cases[] = {
        {30000, 7},      {6000, 1},        {360000, 91},     {3928, 0},
        {3929, 1},       {30, 0},          {0, 0},           {33554432, 8541},
        {-30000, -7},    {153391689, 39045}, {153391690, 39045},
        {INT32_MAX, 546632}, {INT32_MIN, -546632},
    };
    for (const Case& c : cases) EXPECT_EQ(convertTime(c.n), c.seconds) << c.n;
}

}  // namespace
