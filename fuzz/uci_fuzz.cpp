// Coverage-guided fuzzing of the UCI mode. One input is one run of the
// program in UCI: "uci" comes first, then the input's own lines, whatever
// they are, in their order: position lines with any FEN and move list, go
// with any limits, the commands a search answers at once, and junk. After
// each run the game must still be sound: the board and the piece lists
// agree; taking the recorded moves back to the position the game was set up
// at and playing them again gives the same board, lists and state words;
// and the separate reference rules, set up at that position, find every
// recorded move legal and reach the same board, side to move, castling
// rights and en-passant pawn.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/driver.h"
#include "driver/game.h"
#include "position/position.h"
#include "search/search.h"
#include "fuzz_support.h"
#include "support/reference_rules.h"

namespace {

// The en-passant target behind the pawn epSquare names, for `side` to move.
int32_t epTarget(int32_t side) {
    if (gamePosition().state.epSquare < 0) return -1;
    const int32_t behind = side == WHITE ? gamePosition().state.epSquare + 16 : gamePosition().state.epSquare - 16;
    return (behind >> 4) * 8 + (behind & 15);
}

// The engine's position as a FEN, from its own board and state words.
std::string engineFen() {
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const char c = fuzzing::cellLetter(file, rank);
            if (c == '.') {
                ++empty;
                continue;
            }
            if (empty > 0) fen += static_cast<char>('0' + empty);
            empty = 0;
            fen += c;
        }
        if (empty > 0) fen += static_cast<char>('0' + empty);
        if (rank > 0) fen += '/';
    }
    fen += currentGame.sideToMove == WHITE ? " w " : " b ";
    std::string rights;
    if (gamePosition().state.castleKingside[WHITE]) rights += 'K';
    if (gamePosition().state.castleQueenside[WHITE]) rights += 'Q';
    if (gamePosition().state.castleKingside[BLACK]) rights += 'k';
    if (gamePosition().state.castleQueenside[BLACK]) rights += 'q';
    fen += rights.empty() ? "-" : rights;
    const int32_t target = epTarget(currentGame.sideToMove);
    fen += target < 0 ? " -" : " " + reference::squareName(target);
    fen += " 0 1";
    return fen;
}

struct Image {
    Square cells[128];
    int32_t slots[3][16];
    int32_t pawns[3][8];
    PositionState words;
    int32_t side;

    void take() {
        std::memcpy(cells, gamePosition().board, sizeof gamePosition().board);
        std::memcpy(slots, gamePosition().pieceList, sizeof gamePosition().pieceList);
        std::memcpy(pawns, gamePosition().pawnFileCount, sizeof gamePosition().pawnFileCount);
        words = gamePosition().state;
        side = currentGame.sideToMove;
    }
    // The placement sum runs from the last search root, which zeroes it,
    // so it is the one word a replay need not give back.
    bool same() const {
        PositionState now = gamePosition().state;
        std::memcpy(now.placementScore, words.placementScore, sizeof now.placementScore);
        return std::memcmp(cells, gamePosition().board, sizeof gamePosition().board) == 0 && std::memcmp(slots, gamePosition().pieceList, sizeof gamePosition().pieceList) == 0 &&
               std::memcmp(pawns, gamePosition().pawnFileCount, sizeof gamePosition().pawnFileCount) == 0 &&
               std::memcmp(&words, &now, sizeof now) == 0 && side == currentGame.sideToMove;
    }
};

Image atEnd;

void checkGame() {
    if (!positionConsistent(gamePosition())) fuzzing::fail("board and piece lists disagree", "");
    const int32_t end = gamePosition().state.ply;
    if (currentGame.startPly < 0 || end < currentGame.startPly || end > MAX_GAME_PLIES)
        fuzzing::fail("plies out of range:", std::to_string(currentGame.startPly) + ".." + std::to_string(end));

    // Back to where the game was set up, and forward again.
    atEnd.take();
    while (gamePosition().state.ply > currentGame.startPly) takeBack();
    if (!positionConsistent(gamePosition())) fuzzing::fail("board and piece lists disagree at the set-up position", "");
    const std::string startFen = engineFen();
    for (int32_t i = currentGame.startPly; i < end; ++i) playGameMove(gamePosition().record[i]);
    if (!atEnd.same()) fuzzing::fail("taking the moves back and playing them again changed the position from", startFen);

    reference::RefGame game;
    std::string error;
    if (!game.start(startFen, &error)) fuzzing::fail("the reference rules refuse the set-up position", startFen + ": " + error);
    const std::string played = fuzzing::replayRecord(game, currentGame.startPly, startFen + " moves ");
    fuzzing::expectSameGame(game, played);

    // Only the position right after a double step has an en-passant pawn;
    // before any move the set-up's own is what the engine read.
    if (end > currentGame.startPly && epTarget(currentGame.sideToMove) != game.board().enPassantTarget())
        fuzzing::fail("epSquare", std::to_string(gamePosition().state.epSquare) + " after " + played);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fixedRandomSeed = 1;
    fuzzing::discardStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string script = "uci\n";
    script.append(reinterpret_cast<const char*>(data), size);
    static char programName[] = "larkspur";
    char* argv[] = {programName, nullptr};
    if (!fuzzing::runOnInput(reinterpret_cast<const uint8_t*>(script.data()), script.size(), 0, argv, 1)) return 0;

    checkGame();
    return 0;
}
