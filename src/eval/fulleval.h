// The full evaluation: a score tapered between middle game and end game,
// computed afresh from the board at every leaf. It reads the position and
// nothing the search keeps, and it is symmetric: a position and its colour
// mirror score the same for the side to move.
//
//   material and piece-square terms   gatherFacts(), from FullEvalWeights;
//                                     the pawns' with the pawn structure
//   mobility and attacks on the king  pieceActivity(), which also gathers
//                                     the squares each side attacks
//   pawn structure                    pawnStructure(), through PawnCache
//   the king's pawn shield            kingShelter()
//   safe checks                       safeChecks()
//   bishop pair, rooks on files       pieceTerms()
//   threats                           threats()
//   knight and bishop outposts        outposts()
//   tempo, the taper, drawish ends    fullEvaluate()
#pragma once

#include <cstdint>

#include "eval/fullweights.h"
#include "position/position.h"

// Phase weights of the men (knight and bishop 1, rook 2, queen 4); the full
// middle game is FULL_PHASE.
constexpr int32_t FULL_PHASE = 24;

// Values the full search works with beside the evaluation: the exchange
// value of each kind (0 none .. 6 king) and the middle-game material.
extern const int32_t exchangeValue[7];

// The pawn terms of recent pawn placements, the pawns' material and
// piece-square values with them, kept by each searching thread: the pawns
// change seldom from one leaf to the next.
struct alignas(32) PawnCacheEntry {
    uint64_t pawns[2];  // White's and Black's pawns, bit 8 * file + rank
    TaperedScore score;
    // The passed pawns of both sides, bits as pawns: a square holds one
    // side's pawn. An entry never written is right for a board without pawns.
    uint64_t passed;
};
// A hash of both sides' pawns (bits as in Position::men): its top bits
// index the pawn cache, and the search's memory kept by pawn structure.
constexpr uint64_t pawnsHash(uint64_t white, uint64_t black) {
    return white * 0x9E3779B97F4A7C15ull ^ black * 0xC2B2AE3D27D4EB4Full;
}

struct PawnCache {
    static constexpr int32_t BITS = 12;
    PawnCacheEntry entries[1 << BITS];
};

// The score of `pos` for `side`, the side to move; `cache`,
// when given, keeps the pawn terms.
int32_t fullEvaluate(const Position& pos, int32_t side, PawnCache* cache = nullptr);

// A middle-game and an end-game value in one word, mg * 2^32 + eg: the
// tables summed man by man at every leaf keep their values so, and adding
// two is one addition. Exact while both halves of every sum stay within 32
// bits, as scores do by far.
using PackedScore = uint64_t;
constexpr PackedScore packScore(TaperedScore s) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(s.mg)) << 32) + static_cast<uint64_t>(int64_t{s.eg});
}
constexpr TaperedScore unpackScore(PackedScore p) {
    // The low half is the end game as it stands; taking it away leaves the
    // middle game alone in the high half, whatever the end game's sign.
    const int32_t eg = static_cast<int32_t>(static_cast<uint32_t>(p));
    const uint64_t mgOnly = p - static_cast<uint64_t>(int64_t{eg});
    return {static_cast<int32_t>(static_cast<uint32_t>(mgOnly >> 32)), eg};
}

// Weights as the evaluation reads them: the weights (eval/fullweights.h),
// and the material and piece-square value of each man on each square that
// they give, [side][kind][8 * file + rank].
struct FullEvalWeights {
    FullWeights weights;
    PackedScore placed[3][7][64];
    int32_t pieceMaterial[7];  // middle-game material of a knight .. queen; 0 for the others
};
FullEvalWeights prepareWeights(const FullWeights& w);
// The score with weights other than the engine's (defaultFullWeights), for
// the tuner. A cache keeps the pawn terms of the weights it was filled
// with: give each set of weights its own.
int32_t fullEvaluate(const Position& pos, int32_t side, const FullEvalWeights& weights, PawnCache* cache = nullptr);

// The material and phase of the board: the phase (0 bare kings and pawns ..
// FULL_PHASE), for the search's tests of what is left.
int32_t fullGamePhase(const Position& pos);

// True when `side` has a knight, bishop, rook or queen: the null move is
// tried only then, since with king and pawns alone zugzwang is common.
bool hasPieces(const Position& pos, int32_t side);
