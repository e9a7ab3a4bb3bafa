// What the fuzz harnesses share: a run of the program fed from memory, its
// searches held at depth 1 and its output thrown away, and the engine's
// moves and cells written as the reference rules read them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <cstdlib>

#include "driver/driver.h"
#include "driver/game.h"
#include "position/position.h"
#include "search/search.h"
#include "support/reference_rules.h"

namespace fuzzing {

// Deeper searches add nothing to what the fuzzer can reach and cost most of
// the time; depth 1 still reaches every kind of node (a check extends the
// horizon into a full-width node). A command may raise the depth right before
// its search, so it is held again whenever the program reads or writes.
constexpr int32_t MAX_DEPTH = 1;

inline void holdDepth() {
    thinking.depthCap = MAX_DEPTH;
    if (play.maxDepth > MAX_DEPTH) play.maxDepth = MAX_DEPTH;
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

// One run of the program with `argv` (ending in null) on the bytes
// [data + start, data + size) as its input. False when no input stream
// could be made and nothing ran.
inline bool runOnInput(const uint8_t* data, size_t size, size_t start, char** argv, int argc) {
    InputCursor cursor{data, size, start};
    FILE* in = openInput(&cursor);
    if (!in) return false;
    commandInput = in;
    runProgram(argc, argv);
    commandInput = nullptr;
    fclose(in);
    return true;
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

// The letter of the man on a cell of `pos` (the game's, unless another is
// given) as a FEN writes it, '.' for an empty one.
inline char cellLetter(int file, int rank, const Position& pos = gamePosition()) {
    const Square& cell = pos.board[rank * 16 + file];
    if (cell.side == 0) return '.';
    const char letter = ".pnbrqk"[cell.kind];
    return cell.side == WHITE ? static_cast<char>(letter - 'a' + 'A') : letter;
}

// Reports what the check found and stops the run, so the fuzzer keeps the input.
[[noreturn]] inline void fail(const char* what, const std::string& detail) {
    fprintf(stderr, "fuzz: %s %s\n", what, detail.c_str());
    abort();
}

// Plays the recorded moves from `from` up to the ply the game stands at on
// the reference game, each of which must be legal there; returns them as
// text for the reports.
inline std::string replayRecord(reference::RefGame& game, int32_t from, std::string played) {
    for (int32_t i = from; i < gamePosition().state.ply; ++i) {
        const std::string text = moveText(gamePosition().record[i]);
        if (!game.playText(text)) fail("illegal move recorded:", played + "[" + text + "]");
        played += text + " ";
    }
    return played;
}

// The engine's board, side to move and castling rights against the reference
// game that played the same moves. The engine may give up a castling right
// early (any rook leaving the a- or h-file ends it), but never keeps one the
// rules have taken away.
inline void expectSameGame(const reference::RefGame& game, const std::string& played) {
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file)
            if (cellLetter(file, rank) != game.board().at(reference::squareAt(file, rank)))
                fail("board differs from the replayed game at",
                     reference::squareName(reference::squareAt(file, rank)) + " after " + played);
    const int32_t refSide = game.board().sideToMove() == reference::Color::White ? WHITE : BLACK;
    if (currentGame.sideToMove != refSide) fail("wrong side to move after", played);
    const std::string rights = game.board().castlingField();
    const struct {
        int32_t held;
        char letter;
    } castling[] = {{gamePosition().state.castleKingside[WHITE], 'K'}, {gamePosition().state.castleQueenside[WHITE], 'Q'},
                    {gamePosition().state.castleKingside[BLACK], 'k'}, {gamePosition().state.castleQueenside[BLACK], 'q'}};
    for (const auto& c : castling)
        if (c.held && rights.find(c.letter) == std::string::npos)
            fail("castling right kept after it was lost:", std::string(1, c.letter) + " after " + played);
}

}  // namespace fuzzing
