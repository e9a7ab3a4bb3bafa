// Coverage-guided fuzzing of everything the program reads from outside: the
// command-line options and the command dialogue with the game loop behind
// it. One input is one run of the program: its first line holds the options
// (split at blanks), the rest is fed as standard input. After each run the
// game must still be sound: the board and the piece lists agree, and the
// recorded moves, replayed by the separate reference rules from the initial
// position, are all legal and lead to the same board.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "position/position.h"
#include "search/search.h"
#include "support/reference_rules.h"

namespace {

// Deeper searches add nothing to what the fuzzer can reach and cost most of
// the time; depth 1 still reaches every kind of node (a check extends the
// horizon into a full-width node). Every time the program asks for input or
// writes output the depth is held here.
constexpr int32_t FUZZ_MAX_DEPTH = 1;
constexpr size_t MAX_OPTIONS = 16;

struct InputCursor {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

ssize_t readInput(void* cookie, char* buf, size_t size) {
    auto* in = static_cast<InputCursor*>(cookie);
    if (maxDepth > FUZZ_MAX_DEPTH) maxDepth = FUZZ_MAX_DEPTH;
    size_t n = in->size - in->pos;
    if (n > size) n = size;
    std::memcpy(buf, in->data + in->pos, n);
    in->pos += n;
    return static_cast<ssize_t>(n);
}

ssize_t discardOutput(void*, const char*, size_t size) {
    // The program prints before its first search, which may come before it
    // reads anything (-pW): the depth is held here as well.
    if (maxDepth > FUZZ_MAX_DEPTH) maxDepth = FUZZ_MAX_DEPTH;
    return static_cast<ssize_t>(size);
}

[[noreturn]] void fail(const char* what, const std::string& detail) {
    fprintf(stderr, "larkspur_fuzz: %s %s\n", what, detail.c_str());
    abort();
}

std::string engineMoveText(const Move& m) {
    std::string s;
    s += static_cast<char>('a' + (m.from & 15));
    s += static_cast<char>('1' + (m.from >> 4));
    s += static_cast<char>('a' + (m.to & 15));
    s += static_cast<char>('1' + (m.to >> 4));
    if (m.special >= 2 && m.special <= 5) s += "nbrq"[m.special - 2];
    return s;
}

char engineCell(int file, int rank) {
    const Square& cell = board[rank * 16 + file];
    if (cell.side == 0) return '.';
    const char letter = ".pnbrqk"[cell.kind];
    return cell.side == WHITE ? static_cast<char>(letter - 'a' + 'A') : letter;
}

// The game must be what the recorded moves make of the initial position.
void checkGame() {
    if (!positionConsistent()) fail("board and piece lists disagree", "");
    const int32_t plies = state.ply;
    if (plies < 0 || plies > MAX_GAME_PLIES) fail("ply out of range:", std::to_string(plies));

    reference::RefGame game;
    std::string played;
    for (int32_t i = 0; i < plies; ++i) {
        const std::string text = engineMoveText(gameRecord[i]);
        if (!game.playText(text)) fail("illegal move recorded:", played + "[" + text + "]");
        played += text + " ";
    }
    for (int rank = 0; rank < 8; ++rank) {
        for (int file = 0; file < 8; ++file) {
            const char want = game.board().at(reference::squareAt(file, rank));
            if (engineCell(file, rank) != want)
                fail("board differs from the replayed game at", reference::squareName(reference::squareAt(file, rank)) +
                                                                    " after " + played);
        }
    }
    const int32_t refSide = game.board().sideToMove() == reference::Color::White ? WHITE : BLACK;
    if (sideToMove != refSide) fail("wrong side to move after", played);

    // The engine may give up a castling right early (any rook leaving the a-
    // or h-file ends it), but never keep one the rules have taken away.
    const std::string rights = game.board().castlingField();
    const struct {
        int32_t held;
        char letter;
    } castling[] = {{state.castleKingside[WHITE], 'K'}, {state.castleQueenside[WHITE], 'Q'},
                    {state.castleKingside[BLACK], 'k'}, {state.castleQueenside[BLACK], 'q'}};
    for (const auto& c : castling)
        if (c.held && rights.find(c.letter) == std::string::npos)
            fail("castling right kept after it was lost:", std::string(1, c.letter) + " after " + played);

    // epSquare names the pawn that has just stepped two squares.
    const int target = game.board().enPassantTarget();
    int32_t expectedEp = -1;
    if (target >= 0) {
        const int pawn = refSide == WHITE ? target - 8 : target + 8;
        expectedEp = reference::rankOfSquare(pawn) * 16 + reference::fileOfSquare(pawn);
    }
    if (state.epSquare != expectedEp)
        fail("epSquare", std::to_string(state.epSquare) + " instead of " + std::to_string(expectedEp) + " after " + played);

    // Castling and en passant enter the keys in their own way; any other
    // game must leave both keys equal to the full sums over the board.
    bool plainKeys = true;
    for (int32_t i = 0; i < plies; ++i) {
        const Move& m = gameRecord[i];
        const bool castles = m.piece == KING && (m.to - m.from == 2 || m.from - m.to == 2);
        if (castles || m.special == -1) plainKeys = false;
    }
    if (plainKeys) {
        const PositionState kept = state;
        computeKeys();
        const bool same = state.transKey == kept.transKey && state.boardHash == kept.boardHash;
        state = kept;
        if (!same) fail("keys differ from the full sums after", played);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The same input must give the same run, or a crash could not be replayed.
    fixedRandomSeed = 1;
    // Output is thrown away without a system call per line: the program
    // makes its standard output unbuffered and draws the board often.
    static cookie_io_functions_t sink = {nullptr, discardOutput, nullptr, nullptr};
    FILE* nowhere = fopencookie(nullptr, "w", sink);
    if (nowhere) stdout = nowhere;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t lineEnd = 0;
    while (lineEnd < size && data[lineEnd] != '\n') ++lineEnd;

    // Options: blank-separated words of the first line. A NUL byte ends a
    // word early, as it would in a real argument.
    std::vector<std::string> words;
    std::string current;
    for (size_t i = 0; i < lineEnd; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == ' ' || c == '\t') {
            if (!current.empty()) words.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) words.push_back(current);
    if (words.size() > MAX_OPTIONS) words.resize(MAX_OPTIONS);
    // The engine playing itself would play a whole game before reading any
    // input; the self-play soak covers that, so here -pC becomes a -p with
    // an unknown letter, which the option reader passes over.
    for (std::string& w : words)
        if (w.size() >= 3 && w[0] == '-' && w[1] == 'p' && w[2] == 'C') w[2] = '?';

    std::vector<char*> argv;
    static char programName[] = "larkspur";
    argv.push_back(programName);
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    InputCursor cursor{data, size, lineEnd < size ? lineEnd + 1 : size};
    static cookie_io_functions_t source = {readInput, nullptr, nullptr, nullptr};
    FILE* in = fopencookie(&cursor, "r", source);
    if (!in) return 0;
    // One byte per read, so that the depth is held before every command.
    setvbuf(in, nullptr, _IONBF, 0);
    commandInput = in;
    runProgram(static_cast<int>(argv.size() - 1), argv.data());
    commandInput = nullptr;
    fclose(in);

    checkGame();
    return 0;
}
