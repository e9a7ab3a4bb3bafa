// What the fuzz harnesses share: a run of the program fed from memory, its
// searches held at depth 1 and its output thrown away, and the engine's
// moves and cells written as the reference rules read them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "position/position.h"
#include "search/search.h"

namespace fuzzing {

// Deeper searches add nothing to what the fuzzer can reach and cost most of
// the time; depth 1 still reaches every kind of node (a check extends the
// horizon into a full-width node). A command may raise the depth right before
// its search, so it is held again whenever the program reads or writes.
constexpr int32_t MAX_DEPTH = 1;

inline void holdDepth() {
    if (maxDepth > MAX_DEPTH) maxDepth = MAX_DEPTH;
}

// The bytes a run reads as its input.
struct InputCursor {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// A stream that reads the cursor one byte at a time, so that the depth is
// held before every command. Null when no stream could be made.
inline FILE* openInput(InputCursor* cursor) {
    static cookie_io_functions_t source = {
        [](void* cookie, char* buf, size_t size) -> ssize_t {
            auto* in = static_cast<InputCursor*>(cookie);
            holdDepth();
            size_t n = in->size - in->pos;
            if (n > size) n = size;
            std::memcpy(buf, in->data + in->pos, n);
            in->pos += n;
            return static_cast<ssize_t>(n);
        },
        nullptr, nullptr, nullptr};
    FILE* in = fopencookie(cursor, "r", source);
    if (in) setvbuf(in, nullptr, _IONBF, 0);
    return in;
}

// Standard output thrown away without a system call per line (the program
// makes it unbuffered and prints much), holding the depth on every write:
// the program may print before it first reads.
inline void discardStandardOutput() {
    static cookie_io_functions_t sink = {nullptr,
                                         [](void*, const char*, size_t size) -> ssize_t {
                                             holdDepth();
                                             return static_cast<ssize_t>(size);
                                         },
                                         nullptr, nullptr};
    FILE* nowhere = fopencookie(nullptr, "w", sink);
    if (nowhere) stdout = nowhere;
}

// A move in coordinates, worked out here rather than by the engine's own
// formatting, which is under test too.
inline std::string moveText(const Move& m) {
    std::string s;
    s += static_cast<char>('a' + (m.from & 15));
    s += static_cast<char>('1' + (m.from >> 4));
    s += static_cast<char>('a' + (m.to & 15));
    s += static_cast<char>('1' + (m.to >> 4));
    if (m.special >= 2 && m.special <= 5) s += "nbrq"[m.special - 2];
    return s;
}

// The letter of the man on a cell as a FEN writes it, '.' for an empty one.
inline char cellLetter(int file, int rank) {
    const Square& cell = board[rank * 16 + file];
    if (cell.side == 0) return '.';
    const char letter = ".pnbrqk"[cell.kind];
    return cell.side == WHITE ? static_cast<char>(letter - 'a' + 'A') : letter;
}

}  // namespace fuzzing
