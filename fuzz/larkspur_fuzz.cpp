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
#include "fuzz_support.h"
#include "support/reference_rules.h"

namespace {

constexpr size_t MAX_OPTIONS = 16;

// The game must be what the recorded moves make of the initial position.
void checkGame() {
    if (!positionConsistent(gamePosition())) fuzzing::fail("board and piece lists disagree", "");
    const int32_t plies = gamePosition().state.ply;
    if (plies < 0 || plies > MAX_GAME_PLIES) fuzzing::fail("ply out of range:", std::to_string(plies));

    reference::RefGame game;
    const std::string played = fuzzing::replayRecord(game, 0, "");
    fuzzing::expectSameGame(game, played);

    // epSquare names the pawn that has just stepped two squares.
    const int target = game.board().enPassantTarget();
    int32_t expectedEp = -1;
    if (target >= 0) {
        const int pawn = currentGame.sideToMove == WHITE ? target - 8 : target + 8;
        expectedEp = reference::rankOfSquare(pawn) * 16 + reference::fileOfSquare(pawn);
    }
    if (gamePosition().state.epSquare != expectedEp)
        fuzzing::fail("epSquare", std::to_string(gamePosition().state.epSquare) + " instead of " + std::to_string(expectedEp) + " after " + played);

    // Castling and en passant enter the keys in their own way; any other
    // game must leave both keys equal to the full sums over the board.
    bool plainKeys = true;
    for (int32_t i = 0; i < plies; ++i) {
        const Move& m = gamePosition().record[i];
        const bool castles = m.piece == KING && (m.to - m.from == 2 || m.from - m.to == 2);
        if (castles || m.special == -1) plainKeys = false;
    }
    if (plainKeys) {
        const PositionState kept = gamePosition().state;
        computeKeys(gamePosition());
        const bool same = gamePosition().state.transKey == kept.transKey && gamePosition().state.boardHash == kept.boardHash;
        gamePosition().state = kept;
        if (!same) fuzzing::fail("keys differ from the full sums after", played);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The same input must give the same run, or a crash could not be replayed.
    fixedRandomSeed = 1;
    fuzzing::discardStandardOutput();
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

    const size_t start = lineEnd < size ? lineEnd + 1 : size;
    if (!fuzzing::runOnInput(data, size, start, argv.data(), static_cast<int>(argv.size() - 1))) return 0;

    checkGame();
    return 0;
}
