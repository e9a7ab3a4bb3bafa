/*
 * Turns labelled positions into a set of weights that predicts their results better. Text lines
 * are parsed, filtered by a capture search and stored as packed samples. ErrorMeter unpacks those
 * samples and scores them on several threads, giving the mean squared error that fitK minimises
 * over K and localSearch minimises over the weights. One table of fields ties it together: it maps
 * positions in a flat integer vector to members of FullWeights, and it decides which values are
 * tuned, how they are named and how they are printed. K has to be settled before the local search,
 * since errors measured with different K cannot be compared.
 */
#include "tuner/tuner.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <random>
#include <stdexcept>
#include <thread>

#include "eval/fulldefaults.h"
#include "eval/fulleval.h"
#include "movegen/movegen.h"

namespace tuner {

// ---- The weights by name ----

namespace {

// Paired in the table with a last index of 0: ALL gives the range 0..0, a field's single element,
// and NONE gives 1..0, which the loop in tunedIndices does not enter.
constexpr int32_t NONE = 1, ALL = 0;  // firstTuned > lastTuned: none

// The start is counted in 32-bit integers rather than bytes, so it is also the field's first index
// in a WeightVector. The name is both stringised and used as a member, so a misspelt field does
// not compile.
#define FIELD(name, count, tapered, first, last)                                                              \
    WeightField {                                                                                             \
        #name, static_cast<int32_t>(offsetof(FullWeights, name) / sizeof(int32_t)), count, tapered, first, last \
    }

// In the order of the struct. Offsets and constants that add the same to
// both sides (a king's, each kind's offset beside its material) and the
// pivots, which only move a term's constant into the material, stay as
// they are; so do the rare mating drives.
const std::vector<WeightField> fields = {
    FIELD(material, 7, true, 1, 5),
    FIELD(pawnAdvance, 1, true, ALL, 0),
    FIELD(pawnCentreMg, 4, false, 0, 3),
    FIELD(knightFileCentre, 1, true, ALL, 0),
    FIELD(knightRankCentre, 1, true, ALL, 0),
    FIELD(knightOffset, 1, true, NONE, 0),
    FIELD(bishopFileCentre, 1, true, ALL, 0),
    FIELD(bishopRankCentre, 1, true, ALL, 0),
    FIELD(bishopOffset, 1, true, NONE, 0),
    FIELD(rookSeventh, 1, true, ALL, 0),
    FIELD(rookCentreFilesMg, 1, false, ALL, 0),
    FIELD(queenFileCentre, 1, true, ALL, 0),
    FIELD(queenRankCentre, 1, true, ALL, 0),
    FIELD(queenOffset, 1, true, NONE, 0),
    FIELD(kingFileMg, 4, false, 0, 2),
    FIELD(kingRankMg, 1, false, ALL, 0),
    FIELD(kingFileCentreEg, 1, false, ALL, 0),
    FIELD(kingRankCentreEg, 1, false, ALL, 0),
    FIELD(kingOffsetEg, 1, false, NONE, 0),
    FIELD(pieceSquare, 5 * 32, true, 0, 5 * 32 - 1),
    FIELD(pawnSquare, 6 * 4, true, 0, 6 * 4 - 1),
    FIELD(mobilityUnit, 7, true, 2, 5),
    FIELD(mobilityPivot, 7, false, NONE, 0),
    FIELD(mobilityCount, 66, true, 0, 65),
    FIELD(kingAttackWeight, 7, false, 2, 5),
    FIELD(kingDangerCap, 1, false, ALL, 0),
    FIELD(doubledPawn, 1, true, ALL, 0),
    FIELD(isolatedPawn, 1, true, ALL, 0),
    FIELD(backwardPawn, 1, true, ALL, 0),
    FIELD(connectedPawn, 8, true, 1, 6),
    FIELD(passedPawn, 8, true, 1, 6),
    FIELD(passedFree, 8, true, 1, 6),
    FIELD(passedKingDistance, 1, false, ALL, 0),
    FIELD(bishopPair, 1, true, ALL, 0),
    FIELD(bishopPawns, 1, true, ALL, 0),
    FIELD(minorBehindPawn, 1, true, ALL, 0),
    FIELD(rookOpenFile, 1, true, ALL, 0),
    FIELD(rookHalfOpenFile, 1, true, ALL, 0),
    FIELD(shieldNear, 1, false, ALL, 0),
    FIELD(shieldFar, 1, false, ALL, 0),
    FIELD(shieldMissing, 1, false, ALL, 0),
    FIELD(threatByPawn, 1, true, ALL, 0),
    FIELD(threatByMinor, 1, true, ALL, 0),
    FIELD(threatByRook, 1, true, ALL, 0),
    FIELD(hanging, 1, true, ALL, 0),
    FIELD(threatByPush, 1, true, ALL, 0),
    FIELD(kingAttackers, 6, false, 1, 5),
    FIELD(safeCheck, 7, false, 2, 5),
    FIELD(checkDanger, 7, false, 2, 5),
    FIELD(queenlessDanger, 1, false, ALL, 0),
    FIELD(kingDangerEg, 1, false, ALL, 0),
    FIELD(pawnStorm, 8, false, 2, 4),
    FIELD(knightOutpost, 1, true, ALL, 0),
    FIELD(bishopOutpost, 1, true, ALL, 0),
    FIELD(rookBehindPasser, 1, true, ALL, 0),
    FIELD(space, 1, false, ALL, 0),
    FIELD(tempo, 1, false, ALL, 0),
    FIELD(oppositeBishops, 1, false, ALL, 0),
    FIELD(mateDriveEdge, 1, false, NONE, 0),
    FIELD(mateDriveKings, 1, false, NONE, 0),
};

#undef FIELD

// Counted in integers: a tapered element takes two, the middlegame value and then the endgame
// value.
int32_t width(const WeightField& f) { return f.count * (f.tapered ? 2 : 1); }

// The table covers the struct, field after field with no gap.
bool fieldsCoverTheStruct() {
    // The next free index, which must be the next field's start. The 7 tapered material values
    // fill 0..13, so pawnAdvance must start at 14 and pawnCentreMg at 16. A field left out, listed
    // out of order or given a wrong count breaks the chain, or the total at the end.
    int32_t next = 0;
    for (const WeightField& f : fields) {
        if (f.start != next) return false;
        next += width(f);
    }
    return next == FULL_WEIGHT_COUNT;
}

}  // namespace

// The checked way to the table. The check runs once, on the first call, and its result is kept; on
// a mismatch each call throws, because indices would then point at the wrong weights.
const std::vector<WeightField>& weightFields() {
    static const bool whole = fieldsCoverTheStruct();
    if (!whole) throw std::logic_error("the table of weight fields does not match FullWeights");
    return fields;
}

// Copies the struct as raw memory, which relies on FullWeights being exactly FULL_WEIGHT_COUNT
// 32-bit integers without padding. Index i of the vector is then the same value that the field
// table numbers i.
WeightVector toVector(const FullWeights& w) {
    WeightVector v(FULL_WEIGHT_COUNT);
    std::memcpy(v.data(), &w, sizeof w);
    return v;
}

FullWeights fromVector(const WeightVector& v) {
    FullWeights w;
    // The length must be checked before the copy, which reads a whole struct's worth of integers
    // whatever the vector holds.
    if (v.size() != static_cast<size_t>(FULL_WEIGHT_COUNT)) throw std::invalid_argument("wrong number of weights");
    std::memcpy(&w, v.data(), sizeof w);
    return w;
}

// Lists the vector indices the search may change, in the order of the struct and not of `only`; an
// empty `only` means all fields. For material, elements 1 to 5 are tuned and tapered, so it yields
// indices 2 to 11. A name that matches no field adds nothing.
std::vector<int32_t> tunedIndices(const std::vector<std::string>& only) {
    std::vector<int32_t> indices;
    for (const WeightField& f : weightFields()) {
        if (!only.empty() && std::find(only.begin(), only.end(), f.name) == only.end()) continue;
        const int32_t per = f.tapered ? 2 : 1;
        for (int32_t e = f.firstTuned; e <= f.lastTuned; ++e) {
            for (int32_t h = 0; h < per; ++h) indices.push_back(f.start + e * per + h);
        }
    }
    return indices;
}

// The reverse of the table's numbering. Index 5 falls in material (start 0, two integers an
// element): 5 / 2 is element 2 and the remainder 1 is the endgame half, giving "material[2].eg".
std::string valueName(int32_t index) {
    for (const WeightField& f : weightFields()) {
        if (index < f.start || index >= f.start + width(f)) continue;
        const int32_t per = f.tapered ? 2 : 1;
        const int32_t element = (index - f.start) / per;
        std::string name = f.name;
        if (f.count > 1) name += "[" + std::to_string(element) + "]";
        if (f.tapered) name += (index - f.start) % per == 0 ? ".mg" : ".eg";
        return name;
    }
    return "?";
}

// Writes the weights as a designated initialiser. C++ wants the designators in the order of
// declaration, which the check in weightFields ensures. Untuned fields are written too, so the
// header holds a full set.
void writeWeights(FILE* out, const FullWeights& w, const std::vector<std::string>& note) {
    for (const std::string& line : note) fprintf(out, "//%s%s\n", line.empty() ? "" : " ", line.c_str());
    fprintf(out, "#pragma once\n\n#include \"eval/fullweights.h\"\n\n");
    fprintf(out, "inline constexpr FullWeights defaultFullWeights = {\n");
    const WeightVector v = toVector(w);
    for (const WeightField& f : weightFields()) {
        fprintf(out, "    .%s = ", f.name);
        if (f.count > 1) fprintf(out, "{");
        // Long tables eight values a line.
        for (int32_t e = 0; e < f.count; ++e) {
            // The separator goes before each element but the first. In a table longer than 8,
            // elements 8, 16 and so on start a new line; one of 7 or 8 stays on a single line.
            if (e > 0) fprintf(out, e % 8 == 0 && f.count > 8 ? ",\n        " : ", ");
            if (f.tapered) {
                fprintf(out, "{%d, %d}", v[f.start + 2 * e], v[f.start + 2 * e + 1]);
            } else {
                fprintf(out, "%d", v[f.start + e]);
            }
        }
        fprintf(out, "%s,\n", f.count > 1 ? "}" : "");
    }
    fprintf(out, "};\n");
}

// ---- Positions ----

bool parseLine(const std::string& line, std::string* fen, float* result) {
    // The label holds no space, so the last space divides it from the FEN, whose own fields are
    // separated by spaces.
    const size_t space = line.rfind(' ');
    if (space == std::string::npos) return false;
    const std::string label = line.substr(space + 1);
    if (label == "[1.0]") {
        *result = 1.0f;
    } else if (label == "[0.5]") {
        *result = 0.5f;
    } else if (label == "[0.0]") {
        *result = 0.0f;
    } else {
        return false;
    }
    // Six fields, each one or more characters, one space apart.
    const std::string text = line.substr(0, space);
    int32_t fieldCount = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // A space at the start or after another space is refused, so a field begins exactly where
        // a character follows a space or opens the text.
        if (text[i] == ' ') {
            if (i == 0 || text[i - 1] == ' ') return false;
        } else if (i == 0 || text[i - 1] == ' ') {
            ++fieldCount;
        }
    }
    // The count is tested first: an empty text has no fields and returns before back() is called,
    // which an empty string does not allow.
    if (fieldCount != 6 || text.back() == ' ') return false;
    *fen = text;
    return true;
}

// Keeps only the side to move and the men with their squares. At most 2 x 16 = 32 entries are
// written, White's before Black's, in the order of the piece lists.
PackedPosition pack(const Position& pos, Side side) {
    PackedPosition p{};
    p.side = static_cast<uint8_t>(side);
    // Kings first: slot 0 of each side's list is its king.
    for (int32_t s = WHITE; s <= BLACK; ++s) {
        for (int32_t slot = 0; slot < 16; ++slot) {
            const int32_t sq = pos.pieceList[s][slot];
            // A negative square marks an empty slot. Skipping it closes the gap, so after unpack a
            // man may have a lower slot number than before, though the order within a side is
            // kept.
            if (sq < 0) continue;
            p.square[p.count] = static_cast<uint8_t>(sq);
            p.code[p.count] = static_cast<uint8_t>(pieceCode(pos.board[sq]));
            ++p.count;
        }
    }
    return p;
}

// Rebuilds the board, piece lists and pawn counts from scratch, so one Position can be reused for
// sample after sample. The side to move is not put into `pos`; callers take it from the packed
// position.
void unpack(const PackedPosition& p, Position& pos) {
    std::fill(std::begin(pos.board), std::end(pos.board), emptySquare);
    // Bytes of 0xff make each entry -1, the negative value that pack reads as an empty slot.
    std::memset(pos.pieceList, 0xff, sizeof pos.pieceList);
    std::memset(pos.pawnFileCount, 0, sizeof pos.pawnFileCount);
    int32_t next[3] = {0, 0, 0};
    for (int32_t i = 0; i < p.count; ++i) {
        const int32_t sq = p.square[i];
        // Codes 1 to 6 are White's kinds and 7 to 12 are Black's, shifted by 6: code 8 is Black's
        // kind 2.
        const int32_t side = p.code[i] > 6 ? BLACK : WHITE;
        const int32_t kind = p.code[i] > 6 ? p.code[i] - 6 : p.code[i];
        // Slots are dealt in packed order, so the king that pack wrote first for a side gets slot
        // 0 again.
        const int32_t slot = next[side]++;
        pos.board[sq] = Square{kind, slot, side};
        pos.pieceList[side][slot] = sq;
        if (kind == PAWN) ++pos.pawnFileCount[side][fileOf(sq)];
    }
    computeMenSets(pos);
}

namespace {

constexpr int32_t MAX_LINE_LENGTH = 256;  // longer lines are refused
constexpr int32_t CAPTURE_DEPTH = 16;     // plies of captures looked at
// Opens the window at the root. Scores must stay inside it, or the root would cut off instead of
// looking at captures.
constexpr int32_t SCORE_INFINITY = 32000;

bool isTactical(const Move& m) { return m.captured != 0 || m.special >= 2; }

// A capture search with the default weights: stand pat, captures and
// promotions, the most valuable victim first. It keeps its line, so that a
// position can be played out to where its captures end.
class CaptureSearch {
public:
    explicit CaptureSearch(Position& pos) : pos_(pos) {}

    // A negamax search: scores are from the view of `side`, and the child's window is negated and
    // swapped. It returns the best score found even when that lies outside the window, and leaves
    // pos_ as it was.
    int32_t search(Side side, int32_t alpha, int32_t beta, int32_t ply) {
        // A length equal to the ply means an empty line. It is set before the early return below,
        // so the parent does not read a length left by an earlier sibling.
        length_[ply] = ply;
        const int32_t standPat = fullEvaluate(pos_, side);
        // The depth limit is also what keeps the arrays in bounds: lists_ and line_ are used below
        // CAPTURE_DEPTH only, and length_ up to it.
        if (standPat >= beta || ply >= CAPTURE_DEPTH) return standPat;
        alpha = std::max(alpha, standPat);
        int32_t best = standPat;
        MoveList& list = lists_[ply];
        generateMoves(pos_, side, list);
        int32_t order[MOVE_LIST_CAPACITY], count = 0;
        for (int32_t i = 0; i <= list.last; ++i) {
            if (isTactical(list.moves[i])) order[count++] = i;
        }
        // The victim weighs most and the capturing piece breaks ties, the cheaper first. With
        // special 0, kind 1 taking kind 5 gives 40 - 1 = 39, kind 5 taking kind 5 gives 35, and
        // kind 1 taking kind 4 gives 31.
        const auto value = [&list](int32_t i) {
            return list.moves[i].captured * 8 + list.moves[i].special - list.moves[i].piece;
        };
        // A stable sort keeps equal moves in generated order, so the line found does not depend on
        // the library's sort.
        std::stable_sort(order, order + count, [&value](int32_t a, int32_t b) { return value(a) > value(b); });
        for (int32_t k = 0; k < count; ++k) {
            const Move& move = list.moves[order[k]];
            // The state is copied before the move and put back after unmakeMove, so the next
            // capture starts from the same position.
            const PositionState saved = pos_.state;
            makeMove(pos_, side, move);
            const int32_t score = -search(otherSide[side], -beta, -alpha, ply + 1);
            unmakeMove(pos_, side, move);
            pos_.state = saved;
            // Only a strict gain over standing pat or an earlier capture replaces the line. A
            // position where no capture gains anything therefore ends with an empty line and its
            // static score.
            if (score <= best) continue;
            best = score;
            line_[ply][ply] = move;
            // Puts this move in front of the child's line. If the child at ply 1 stood pat, its
            // length is 1, nothing is copied and the root's line is one move long; if the child's
            // length is 2, one reply is copied.
            for (int32_t i = ply + 1; i < length_[ply + 1]; ++i) line_[ply][i] = line_[ply + 1][i];
            length_[ply] = length_[ply + 1];
            if (score > alpha) alpha = score;
            if (score >= beta) break;
        }
        return best;
    }

    // The root's line after search(side, ..., 0).
    int32_t lineLength() const { return length_[0]; }
    const Move& lineMove(int32_t i) const { return line_[0][i]; }

private:
    Position& pos_;
    MoveList lists_[CAPTURE_DEPTH + 1];
    Move line_[CAPTURE_DEPTH + 2][CAPTURE_DEPTH + 2];
    int32_t length_[CAPTURE_DEPTH + 2];
};

// Reads one line into `line` (without its end: a newline, and a carriage
// return before it); false at the end of the file. A line longer than
// MAX_LINE_LENGTH, or one that holds a zero byte, is read to its end and
// marked as refused.
bool readLine(FILE* in, std::string& line, bool* refused) {
    line.clear();
    *refused = false;
    int c = getc(in);
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = getc(in)) {
        // One character beyond the limit is stored, to leave room for a carriage return: 256
        // characters and a '\r' are accepted, while 257 others are refused after the loop. The
        // rest of a refused line is still consumed, so the next call starts on a new line.
        if (c == '\0' || line.size() >= static_cast<size_t>(MAX_LINE_LENGTH) + 1) {
            *refused = true;
            continue;
        }
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > static_cast<size_t>(MAX_LINE_LENGTH)) *refused = true;
    return true;
}

}  // namespace

// Appends to `samples` and adds to `counts`, so calls for several files accumulate. It returns
// false only when the file cannot be opened; a malformed line is counted and passed over.
bool readSamples(const char* file, Quiet quiet, std::vector<Sample>& samples, ReadCounts& counts) {
    FILE* in = fopen(file, "r");
    if (!in) return false;
    const auto pos = std::make_unique<Position>();
    const auto check = std::make_unique<Position>();
    const auto search = std::make_unique<CaptureSearch>(*pos);
    std::string line, fen;
    bool refused = false;
    while (readLine(in, line, &refused)) {
        ++counts.lines;
        float result = 0;
        Side side = WHITE;
        char error[256];
        if (refused || !parseLine(line, &fen, &result) ||
            !setupFromFen(*pos, fen.c_str(), &side, error, sizeof error)) {
            ++counts.bad;
            continue;
        }
        // The capture search may stand pat, which assumes that declining all captures is possible;
        // a side in check has no such choice. The test applies in every mode, including
        // Quiet::All.
        if (kingSafety(*pos, side).inCheck) {
            ++counts.inCheck;
            continue;
        }
        if (quiet != Quiet::All) {
            const int32_t score = search->search(side, -SCORE_INFINITY, SCORE_INFINITY, 0);
            // The search has restored the position, so a score other than the static one means
            // that some capture gains. Positions kept by Filter thus have an empty line, and the
            // loop below plays moves only for Resolve.
            if (quiet == Quiet::Filter && score != fullEvaluate(*pos, side)) {
                ++counts.noisy;
                continue;
            }
            // The moves are played for good, as the next line of the file sets the board up anew.
            // `side` has to follow them, since the sample stores who is to move at the end; the
            // result stays White's whoever that is.
            for (int32_t i = 0; i < search->lineLength(); ++i) {
                makeMove(*pos, side, search->lineMove(i));
                side = otherSide[side];
            }
        }
        const Sample s{pack(*pos, side), result};
        // The packed copy must score as the position itself does.
        unpack(s.position, *check);
        // Guards against the evaluation reading something that pack does not store. Such a
        // difference would have the tuner fit scores the engine does not give, so it stops the run
        // rather than dropping the sample.
        if (fullEvaluate(*check, WHITE) != fullEvaluate(*pos, WHITE)) {
            fclose(in);
            throw std::logic_error("a packed position scores unlike its original: " + fen);
        }
        samples.push_back(s);
        ++counts.kept;
    }
    fclose(in);
    return true;
}

// A count of 0, or one not below the number of samples, keeps them all in their order. Otherwise
// the same seed and input give the same draw.
void sample(std::vector<Sample>& samples, size_t count, uint64_t seed) {
    if (count == 0 || count >= samples.size()) return;
    std::mt19937_64 random(seed);
    // A partial Fisher-Yates shuffle: the first `count` are a fair draw.
    for (size_t i = 0; i < count; ++i) {
        // Draws from the places not yet settled, i included: with 10 samples and i = 3 the
        // remainder is 0 to 6, so j is 3 to 9.
        const size_t j = i + static_cast<size_t>(random() % (samples.size() - i));
        std::swap(samples[i], samples[j]);
    }
    samples.resize(count);
}

// ---- The error and its minimum ----

namespace {
// Samples handed to a thread at a time. The size is fixed, not derived from the thread count, so
// the partial sums are the same however many threads run. 10000 samples make 3 blocks, the last of
// 1808.
constexpr size_t BLOCK = 4096;
}

// The evaluation is from the side to move's view while results are White's, so Black's score is
// negated. `pos` is scratch space and is overwritten.
int32_t whiteScore(const Sample& s, const FullEvalWeights& w, Position& pos) {
    unpack(s.position, pos);
    const int32_t score = fullEvaluate(pos, s.position.side, w);
    return s.position.side == WHITE ? score : -score;
}

ErrorMeter::ErrorMeter(const std::vector<Sample>& samples, int32_t threads)
    : samples_(samples), blockSums_((samples.size() + BLOCK - 1) / BLOCK) {
    // At least one Position is made, for the calling thread. The number of positions is from then
    // on the number of threads used, since two threads must not unpack into the same one.
    const int32_t count = std::clamp(threads, 1, 64);
    for (int32_t i = 0; i < count; ++i) positions_.push_back(std::make_unique<Position>());
}

ErrorMeter::~ErrorMeter() = default;

double ErrorMeter::blockError(size_t block, const FullEvalWeights& w, double k, Position& pos) const {
    const size_t end = std::min(samples_.size(), (block + 1) * BLOCK);
    // Folds the base 10 into the exponent, so that p = 1 / (1 + 10^(-k * score / 400)). With k =
    // 1, a score of 400 gives p = 1 / 1.1 = 0.909; if White won, the sample adds 0.091 squared,
    // about 0.0083.
    const double scale = -k * std::log(10.0) / 400.0;
    double sum = 0;
    for (size_t i = block * BLOCK; i < end; ++i) {
        const double p = 1.0 / (1.0 + std::exp(scale * whiteScore(samples_[i], w, pos)));
        const double d = samples_[i].result - p;
        sum += d * d;
    }
    return sum;
}

// Threads take block numbers from a shared counter until none are left, so slow blocks do not hold
// up the others. A block goes to one thread only, which lets `body` write its own slot without a
// lock. An exception escaping `body` on a helper would end the program.
void ErrorMeter::forEachBlock(const FullEvalWeights& ready, const BlockWork& body) {
    std::atomic<size_t> nextBlock{0};
    const auto work = [&](Position& pos) {
        for (size_t b; (b = nextBlock.fetch_add(1)) < blockSums_.size();) body(b, ready, pos);
    };
    std::vector<std::thread> helpers;
    // Helpers start at position 1, as position 0 belongs to the calling thread. std::ref is needed
    // because std::thread copies its arguments.
    for (size_t t = 1; t < positions_.size(); ++t) helpers.emplace_back(work, std::ref(*positions_[t]));
    work(*positions_[0]);
    // Joining makes the helpers' results visible to the caller and keeps the counter and `ready`
    // alive for as long as they are used.
    for (std::thread& t : helpers) t.join();
}

// The mean over the samples, or 0 when there are none. Calls share blockSums_ and the scratch
// positions, so one meter must not be used from two threads at once.
double ErrorMeter::error(const FullWeights& w, double k) {
    if (samples_.empty()) return 0;
    forEachBlock(prepareWeights(w), [&](size_t b, const FullEvalWeights& ready, Position& pos) {
        blockSums_[b] = blockError(b, ready, k, pos);
    });
    // Adds the blocks in index order, not in the order they finished. Floating-point sums depend
    // on order, and onePass compares errors that differ very little, so the same weights must give
    // the same sum each time.
    double sum = 0;
    for (double s : blockSums_) sum += s;
    return sum / static_cast<double>(samples_.size());
}

// Counts, for each index, the samples whose score changes when that value alone moves by `delta`.
// It takes one sweep over the samples for the base scores and one more for each index; the counts
// come back in the order of `indices`.
std::vector<long long> ErrorMeter::support(const FullWeights& w, const std::vector<int32_t>& indices,
                                           int32_t delta) {
    std::vector<int32_t> base(samples_.size());
    std::vector<long long> blockCounts(blockSums_.size());
    const auto blockEnd = [&](size_t b) { return std::min(samples_.size(), (b + 1) * BLOCK); };
    forEachBlock(prepareWeights(w), [&](size_t b, const FullEvalWeights& ready, Position& pos) {
        for (size_t i = b * BLOCK; i < blockEnd(b); ++i) base[i] = whiteScore(samples_[i], ready, pos);
    });
    std::vector<long long> counts;
    WeightVector v = toVector(w);
    for (int32_t index : indices) {
        v[index] += delta;
        forEachBlock(prepareWeights(fromVector(v)), [&](size_t b, const FullEvalWeights& ready, Position& pos) {
            long long n = 0;
            for (size_t i = b * BLOCK; i < blockEnd(b); ++i) n += whiteScore(samples_[i], ready, pos) != base[i];
            blockCounts[b] = n;
        });
        // Undone before the next index, so that each count reflects a single changed value.
        v[index] -= delta;
        long long total = 0;
        for (long long n : blockCounts) total += n;
        counts.push_back(total);
    }
    return counts;
}

double fitK(ErrorMeter& meter, const FullWeights& w) {
    // Golden-section search: the error is smooth and has one minimum in K.
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    // The bracket has the bounds the -k option accepts. The first inner points are about 1.94 and
    // 3.11.
    double lo = 0.05, hi = 5.0;
    double a = hi - ratio * (hi - lo), b = lo + ratio * (hi - lo);
    double ea = meter.error(w, a), eb = meter.error(w, b);
    // Each round shrinks the bracket to 0.618 of its width, so 4.95 falls below 0.0001 after 23
    // rounds.
    while (hi - lo > 1e-4) {
        // The lower inner point shows which end to drop. The golden ratio makes the surviving
        // inner point fall where the new bracket needs one, so a round costs one error measurement
        // instead of two. The old point and its error must be moved before the new ones are
        // computed.
        if (ea < eb) {
            hi = b;
            b = a;
            eb = ea;
            a = hi - ratio * (hi - lo);
            ea = meter.error(w, a);
        } else {
            lo = a;
            a = b;
            ea = eb;
            b = lo + ratio * (hi - lo);
            eb = meter.error(w, b);
        }
    }
    return (lo + hi) / 2;
}

namespace {

// One pass over the tuned values at `step`; returns how many it changed.
int32_t onePass(ErrorMeter& meter, WeightVector& v, const std::vector<int32_t>& tuned, int32_t step, double k,
                double& best) {
    // On entry `best` must be the error of `v` at this `k`, and it is kept so: a gain stays in `v`
    // at once and later values are judged on top of it.
    int32_t changed = 0;
    for (int32_t i : tuned) {
        // With step 4 a value of 100 is tried at 104 and, if that does not help, at 96. The break
        // skips the restoring line, so a value moves at most one step a pass.
        for (int32_t delta : {step, -step}) {
            v[i] += delta;
            const double e = meter.error(fromVector(v), k);
            // The comparison is strict, so a value that changes nothing stays put and cannot keep
            // a pass counted as active.
            if (e < best) {
                best = e;
                ++changed;
                break;
            }
            v[i] -= delta;
        }
    }
    return changed;
}

// Whether a value belongs to the corrections by square and by count, which
// say nothing at 0. Every other value (a material value, a cap, a weight of
// attackers) means something at any size and is never zeroed.
bool isCorrection(int32_t index) {
    for (const WeightField& f : weightFields()) {
        const std::string name = f.name;
        // Matched by name: a new table is zeroed for want of support only once it is listed here.
        if (name != "pieceSquare" && name != "pawnSquare" && name != "mobilityCount") continue;
        if (index >= f.start && index < f.start + width(f)) return true;
    }
    return false;
}

// The values of `indices` to tune: every one but the corrections that fewer
// than `minSupport` samples depend on, which are set to 0 in `v`.
std::vector<int32_t> supportedIndices(ErrorMeter& meter, WeightVector& v, const std::vector<int32_t>& indices,
                                      long long minSupport) {
    // Without a threshold `v` is left alone and the costly count is skipped.
    if (minSupport <= 0) return indices;
    std::vector<int32_t> corrections;
    for (int32_t i : indices)
        if (isCorrection(i)) corrections.push_back(i);
    // A move of 64 changes the score of any position the value counts in
    // by at least one unit once tapered and scaled.
    const std::vector<long long> counts = meter.support(fromVector(v), corrections, 64);
    // The corrections come in the order of `indices`: the next count is theirs.
    std::vector<int32_t> kept;
    size_t next = 0;
    for (int32_t i : indices) {
        // The short circuit keeps the two lists in step, because `next` advances for corrections
        // only. Given a material value and two corrections with counts 500 and 20, and a threshold
        // of 100, the first two are kept and the last is set to 0.
        if (!isCorrection(i) || counts[next++] >= minSupport)
            kept.push_back(i);
        else
            v[i] = 0;
    }
    return kept;
}

}  // namespace

FullWeights localSearch(ErrorMeter& meter, const FullWeights& start, double k, const TuneSettings& settings,
                        void (*report)(const PassReport&), ErrorMeter* heldOut) {
    WeightVector v = toVector(start);
    const std::vector<int32_t> all = tunedIndices(settings.only);
    const std::vector<int32_t> tuned = supportedIndices(meter, v, all, settings.minSupport);
    // Measured after the unsupported corrections are zeroed, since that alone may have changed the
    // error.
    double best = meter.error(fromVector(v), k);
    // The starting weights, with those zeroes, are the first candidate: if no pass does better on
    // the held-out positions, they are what is returned.
    FullWeights kept = fromVector(v);
    double keptError = heldOut ? heldOut->error(kept, k) : 0;
    const int32_t held = static_cast<int32_t>(all.size() - tuned.size());
    // Pass 0 carries the number of values held at 0 in place of a count of changes, and -1 stands
    // for no held-out error.
    if (report && settings.minSupport > 0)
        report(PassReport{0, settings.firstStep, held, best, heldOut ? keptError : -1});
    int32_t sinceKept = 0;
    int32_t step = std::max(settings.firstStep, 1);
    for (int32_t pass = 1; pass <= settings.maxPasses; ++pass) {
        const int32_t changed = onePass(meter, v, tuned, step, k, best);
        double heldOutError = -1;
        if (heldOut) {
            heldOutError = heldOut->error(fromVector(v), k);
            // A pass that changed nothing repeats the last held-out error, so it is not a new best
            // and uses up patience as well.
            if (heldOutError < keptError) {
                kept = fromVector(v);
                keptError = heldOutError;
                sinceKept = 0;
            } else {
                ++sinceKept;
            }
        }
        if (report) report(PassReport{pass, step, changed, best, heldOutError});
        if (heldOut && settings.patience > 0 && sinceKept >= settings.patience) break;
        // Tested only between passes, after the held-out weights are updated, so an interrupted
        // run still counts its last full pass.
        if (settings.stop != nullptr && settings.stop->load()) break;
        // The step is halved only when a whole pass finds no gain: 4, 2, 1. No gain at step 1
        // means that no single value can move by one and lower the error, so the search is done.
        if (changed == 0) {
            if (step == 1) break;
            step /= 2;
        }
    }
    // Without held-out positions the latest weights are also the best, as each change kept has
    // lowered the error.
    return heldOut ? kept : fromVector(v);
}

}  // namespace tuner
