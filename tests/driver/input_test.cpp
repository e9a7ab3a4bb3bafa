// The input ring's contract: a line taken is the caller's own copy, lines
// come out in their order past the ones dropped, the ring refuses what it
// has no room for and says so, and long lines share its text buffer.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/input.h"

namespace {

void push(LineRing& ring, const std::string& line) {
    ASSERT_TRUE(ring.push(line.data(), static_cast<int64_t>(line.size()), static_cast<int64_t>(line.size()), false))
        << line.substr(0, 40);
}

std::string take(LineRing& ring) {
    static char buf[LONG_LINE_SIZE];
    const int64_t n = ring.take(buf, LONG_LINE_SIZE);
    return n < 0 ? "<none>" : std::string(buf);
}

TEST(LineRing, AHeldLineStaysAsTakenWhileTheRingMovesOn) {
    auto ring = std::make_unique<LineRing>();
    push(*ring, "go infinite");
    push(*ring, "isready");
    char held[LINE_SIZE];
    ASSERT_EQ(ring->take(held, LINE_SIZE), 11);
    // Drops and hundreds of new lines go through every slot and byte.
    ring->drop(ring->firstWaiting());
    for (int i = 0; i < 300; ++i) {
        push(*ring, "position startpos moves e2e4 " + std::to_string(i));
        EXPECT_EQ(take(*ring), "position startpos moves e2e4 " + std::to_string(i));
    }
    EXPECT_STREQ(held, "go infinite");
}

TEST(LineRing, DroppedLinesArePassedOverAndCopiesAreCut) {
    auto ring = std::make_unique<LineRing>();
    for (const char* line : {"a", "b", "c", "d"}) push(*ring, line);
    const uint64_t first = ring->firstWaiting();
    EXPECT_EQ(ring->endOfWaiting(), first + 4);
    ring->drop(first + 1);
    ring->drop(first + 1);  // twice is once
    char copy[LINE_SIZE];
    ring->copy(first + 1, copy, LINE_SIZE);
    EXPECT_STREQ(copy, "");
    ring->copy(first + 2, copy, LINE_SIZE);
    EXPECT_STREQ(copy, "c");
    EXPECT_EQ(take(*ring), "a");
    EXPECT_EQ(take(*ring), "c");
    ring->drop(first + 3);
    EXPECT_EQ(take(*ring), "<none>");
    // A line longer than the caller's buffer is cut, and its length told.
    push(*ring, "abcdefgh");
    char small[4];
    EXPECT_EQ(ring->take(small, sizeof small), 8);
    EXPECT_STREQ(small, "abc");
}

TEST(LineRing, IsFullAtItsLastSlotAndAtItsLastByte) {
    auto ring = std::make_unique<LineRing>();
    for (int i = 0; i < LineRing::LINES - 1; ++i) push(*ring, "ping " + std::to_string(i));
    EXPECT_TRUE(ring->full());
    EXPECT_FALSE(ring->push("x", 1, 1, false));
    EXPECT_FALSE(ring->waitFor(ring->endOfWaiting())) << "a full ring must not be waited on";
    EXPECT_EQ(take(*ring), "ping 0");
    EXPECT_FALSE(ring->full());
    push(*ring, "x");

    // Lines of the longest kind: a few fit, the next waits until the
    // oldest is taken, and the text wraps round the buffer in one piece.
    auto bytes = std::make_unique<LineRing>();
    auto pushLong = [&](char tag) {
        const std::string line(LONG_LINE_SIZE - 1, tag);
        return bytes->push(line.data(), static_cast<int64_t>(line.size()), static_cast<int64_t>(line.size()), false);
    };
    auto takeLong = [&]() {
        const std::string line = take(*bytes);
        return line.size() == static_cast<size_t>(LONG_LINE_SIZE - 1) ? line[0] : '?';
    };
    char next = 'a';
    while (pushLong(next)) ++next;
    const int fitted = next - 'a';
    EXPECT_GE(fitted, 3);
    EXPECT_TRUE(bytes->full()) << "a line that finds no room holds up the ones behind it";
    // Round after round the text wraps; lines keep their order, and the
    // room never falls below one line less than at the start.
    char oldest = 'a';
    for (int round = 0; round < 12; ++round) {
        EXPECT_EQ(takeLong(), oldest++);
        while (pushLong(next)) ++next;
        EXPECT_GE(static_cast<int>(bytes->endOfWaiting() - bytes->firstWaiting()), fitted - 1) << "round " << round;
    }
    while (oldest < next) EXPECT_EQ(takeLong(), oldest++);
    EXPECT_EQ(take(*bytes), "<none>");
}

TEST(LineRing, TheEndIsSeenAfterTheLastLine) {
    auto ring = std::make_unique<LineRing>();
    push(*ring, "quit");
    ring->end();
    EXPECT_TRUE(ring->ended());
    EXPECT_TRUE(ring->waitFor(ring->firstWaiting()));
    EXPECT_EQ(take(*ring), "quit");
    EXPECT_FALSE(ring->waitFor(ring->firstWaiting()));
}

}  // namespace
