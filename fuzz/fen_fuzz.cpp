// Coverage-guided fuzzing of the FEN set-up. One input is one FEN text. The
// set-up either refuses it, with a reason and without touching the position,
// or gives a position whose board and lists agree, whose words equal what
// the board implies, and whose legal moves two plies deep are exactly those
// of the separate reference rules, every make and unmake leaving it sound.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "position/geometry.h"
#include "position/position.h"
#include "search/search.h"
#include "fuzz_support.h"
#include "support/reference_rules.h"

namespace {

// The position every run sets up, made once.
Position& fenPosition() {
    static Position* const position = new Position{};
    return *position;
}

}  // namespace

namespace {

constexpr size_t MAX_FEN = 256;

struct Image {
    Square cells[128];
    int32_t slots[3][16];
    int32_t pawns[3][8];
    PositionState words;

    void take() {
        std::memcpy(cells, fenPosition().board, sizeof fenPosition().board);
        std::memcpy(slots, fenPosition().pieceList, sizeof fenPosition().pieceList);
        std::memcpy(pawns, fenPosition().pawnFileCount, sizeof fenPosition().pawnFileCount);
        words = fenPosition().state;
    }
    bool same() const {
        return std::memcmp(cells, fenPosition().board, sizeof fenPosition().board) == 0 && std::memcmp(slots, fenPosition().pieceList, sizeof fenPosition().pieceList) == 0 &&
               std::memcmp(pawns, fenPosition().pawnFileCount, sizeof fenPosition().pawnFileCount) == 0 &&
               std::memcmp(&words, &fenPosition().state, sizeof fenPosition().state) == 0;
    }
};

[[noreturn]] void fail(const char* what, const std::string& fen, const std::string& detail = "") {
    fprintf(stderr, "fen_fuzz: %s for \"%s\" %s\n", what, fen.c_str(), detail.c_str());
    abort();
}


// The sorted move texts of a list, and of the reference board.
std::vector<std::string> engineMoves(int32_t side) {
    MoveList list;
    generateMoves(fenPosition(), side, list);
    std::vector<std::string> texts;
    for (int i = 0; i <= list.last; ++i) texts.push_back(fuzzing::moveText(list.moves[i]));
    std::sort(texts.begin(), texts.end());
    return texts;
}

std::vector<std::string> referenceMoves(const reference::RefBoard& b) {
    std::vector<std::string> texts;
    for (const reference::RefMove& m : b.legalMoves()) texts.push_back(reference::moveText(m));
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Material, pawn counts and keys of the set-up position from the board.
void checkWords(const std::string& fen) {
    int32_t pawns[3][8] = {};
    for (int sq = 0; sq < 128; ++sq)
        if (onBoard(sq) && fenPosition().board[sq].kind == PAWN) ++pawns[fenPosition().board[sq].side][fileOf(sq)];
    if (std::memcmp(pawns, fenPosition().pawnFileCount, sizeof pawns) != 0) fail("pawn counts differ from the board", fen);
    const PositionState kept = fenPosition().state;
    computeKeys(fenPosition());
    const bool keysSame = fenPosition().state.transKey == kept.transKey && fenPosition().state.boardHash == kept.boardHash;
    fenPosition().state = kept;
    if (!keysSame) fail("keys differ from the full sums", fen);
    if (fenPosition().state.ply < 0 || fenPosition().state.ply >= MAX_GAME_PLIES - MAX_SEARCH_PLY) fail("ply out of range", fen);
    if (fenPosition().state.lastIrreversiblePly < 0 || fenPosition().state.lastIrreversiblePly > fenPosition().state.ply)
        fail("last irreversible ply out of range", fen);
}

void checkMoves(const std::string& fen, int32_t side, const reference::RefBoard& ref, int depth) {
    const std::vector<std::string> mine = engineMoves(side);
    if (mine != referenceMoves(ref)) fail("legal moves differ from the reference rules", fen, ref.fen());
    if (depth <= 1) return;
    MoveList list;
    generateMoves(fenPosition(), side, list);
    for (int i = 0; i <= list.last; ++i) {
        const Move& m = list.moves[i];
        const PositionState saved = fenPosition().state;
        makeMove(fenPosition(), side, m);
        if (!positionConsistent(fenPosition())) fail("board and lists disagree after", fen, fuzzing::moveText(m));
        reference::RefBoard next = ref;
        reference::RefMove rm;
        if (!next.findMove(fuzzing::moveText(m), &rm)) fail("move unknown to the reference rules", fen, fuzzing::moveText(m));
        next.play(rm);
        checkMoves(fen, otherSide[side], next, depth - 1);
        unmakeMove(fenPosition(), side, m);
        fenPosition().state = saved;
        if (!positionConsistent(fenPosition())) fail("board and lists disagree after taking back", fen, fuzzing::moveText(m));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fixedRandomSeed = 1;
    drawHashRandoms(newGameSeed());
    setUpInitialPosition(fenPosition());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > MAX_FEN) return 0;
    char text[MAX_FEN + 1];
    std::memcpy(text, data, size);
    text[size] = '\0';
    const std::string fen(text);

    // Each run starts from the position the last one left.
    Image before;
    before.take();
    int32_t side = 7;
    char error[128];
    error[0] = '\0';
    if (!setupFromFen(fenPosition(), text, &side, error, sizeof error)) {
        if (error[0] == '\0') fail("refused without a reason", fen);
        if (side != 7) fail("refused but set the side to move", fen);
        if (!before.same()) fail("refused but changed the position", fen, error);
        return 0;
    }
    if (side != WHITE && side != BLACK) fail("side to move out of range", fen);
    if (!positionConsistent(fenPosition())) fail("board and lists disagree", fen);
    checkWords(fen);

    // The reference rules judge the position: the first four fields, split
    // at any blank. The clocks are the set-up's own business (their words
    // were checked above), and the reference reads fewer digits.
    std::string position;
    {
        int fields = 0;
        size_t i = 0;
        while (fields < 4 && i < fen.size()) {
            while (i < fen.size() && std::isspace(static_cast<unsigned char>(fen[i]))) ++i;
            const size_t start = i;
            while (i < fen.size() && !std::isspace(static_cast<unsigned char>(fen[i]))) ++i;
            if (i == start) break;
            if (fields++ > 0) position += ' ';
            position.append(fen, start, i - start);
        }
    }
    reference::RefBoard ref;
    std::string refError;
    if (!ref.setFen(position, &refError)) fail("accepted what the reference rules refuse:", fen, refError);
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file)
            if (fuzzing::cellLetter(file, rank, fenPosition()) != ref.at(reference::squareAt(file, rank)))
                fail("board differs from the reference at", fen, reference::squareName(reference::squareAt(file, rank)));
    if ((side == WHITE) != (ref.sideToMove() == reference::Color::White)) fail("side to move differs", fen);

    Image setUp;
    setUp.take();
    checkMoves(fen, side, ref, 2);
    if (!setUp.same()) fail("perft did not leave the position as it was", fen);
    return 0;
}
