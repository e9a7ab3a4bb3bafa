// The Texel tuner of the full evaluation: labelled positions read from
// text, the mean squared error between their results and the evaluation's
// win probability 1 / (1 + 10^(-K * score / 400)), the fit of K, and a local
// search over the weights that lowers that error.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eval/fulleval.h"
#include "eval/fullweights.h"
#include "position/position.h"

namespace tuner {

// ---- The weights by name ----

// One field of FullWeights: its name, where it starts among the int32_t
// values, how many elements it has (1 for a scalar), whether each element
// is a TaperedScore, and the elements the tuner changes, [firstTuned,
// lastTuned] (none when firstTuned > lastTuned).
struct WeightField {
    const char* name;
    int32_t start;
    int32_t count;
    bool tapered;
    int32_t firstTuned;
    int32_t lastTuned;
};
const std::vector<WeightField>& weightFields();

// The weights as an array of values, index by index as in the struct.
using WeightVector = std::vector<int32_t>;
WeightVector toVector(const FullWeights& w);
FullWeights fromVector(const WeightVector& v);
// The indices of the values the tuner changes; with `only`, those of the
// fields named there alone (the others stay as they are).
std::vector<int32_t> tunedIndices(const std::vector<std::string>& only = {});
// "material[2].eg", "tempo": the name of one value.
std::string valueName(int32_t index);

// Writes the weights as the C++ header eval/fulldefaults.h is, with `note`
// (lines of text) as its leading comment.
void writeWeights(FILE* out, const FullWeights& w, const std::vector<std::string>& note);

// ---- Positions ----

// A position as the evaluation sees it: its men and the side to move.
struct PackedPosition {
    uint8_t count;       // men on the board
    uint8_t side;        // WHITE or BLACK
    uint8_t square[32];  // 0x88 squares
    uint8_t code[32];    // pieceCode: kind, + 6 for Black
};

struct Sample {
    PackedPosition position;
    float result;  // White's: 1, 0.5 or 0
};

// Reads one line: a FEN of six fields, a space, then [1.0], [0.5] or
// [0.0]. On success sets *fen and *result and returns true.
bool parseLine(const std::string& line, std::string* fen, float* result);

PackedPosition pack(const Position& pos, Side side);
// Sets `pos` up from `p` far enough for the evaluation: board and lists.
void unpack(const PackedPosition& p, Position& pos);

enum class Quiet {
    All,      // keep every position
    Filter,   // keep those whose capture search gives the static score
    Resolve,  // play the capture search's line out and keep where it ends
};

// What reading the data found.
struct ReadCounts {
    long long lines = 0;
    long long bad = 0;      // unreadable: the format, the FEN, a line too long
    long long inCheck = 0;  // skipped: the side to move in check
    long long noisy = 0;    // skipped by the quiet filter
    long long kept = 0;
};

// Reads the positions of `file` into `samples`; false when the file
// cannot be opened.
bool readSamples(const char* file, Quiet quiet, std::vector<Sample>& samples, ReadCounts& counts);

// Keeps `count` of the samples, drawn with `seed`; all when count is 0 or
// not smaller than their number.
void sample(std::vector<Sample>& samples, size_t count, uint64_t seed);

// ---- The error and its minimum ----

// The mean squared error of the samples' evaluation under weights and K.
// The sum is taken in blocks of a fixed size added in order, so the figure
// is the same with any number of threads.
class ErrorMeter {
public:
    ErrorMeter(const std::vector<Sample>& samples, int32_t threads);
    ~ErrorMeter();
    double error(const FullWeights& w, double k);
    // For each of `indices`, how many samples score otherwise once that
    // value of `w` moves by `delta`: how many positions a value speaks for.
    std::vector<long long> support(const FullWeights& w, const std::vector<int32_t>& indices, int32_t delta);
    int32_t threads() const { return static_cast<int32_t>(positions_.size()); }

private:
    // Runs `body(block, weights, position)` for every block of samples, on
    // the meter's threads, each with its own position.
    using BlockWork = std::function<void(size_t, const FullEvalWeights&, Position&)>;
    void forEachBlock(const FullEvalWeights& ready, const BlockWork& body);
    double blockError(size_t block, const FullEvalWeights& w, double k, Position& pos) const;
    const std::vector<Sample>& samples_;
    std::vector<std::unique_ptr<Position>> positions_;
    std::vector<double> blockSums_;
};

// The evaluation of a sample from White's point of view.
int32_t whiteScore(const Sample& s, const FullEvalWeights& w, Position& pos);

// The K of the least error with the weights given, between 0.05 and 5.
double fitK(ErrorMeter& meter, const FullWeights& w);

struct TuneSettings {
    int32_t firstStep = 4;  // steps halve down to 1
    int32_t maxPasses = 100;
    // With positions held out: stop once this many passes in a row have
    // not lowered their error (0: never).
    int32_t patience = 0;
    // The fields tuned (none: every tuned field).
    std::vector<std::string> only = {};
    // A correction by square or by count (pieceSquare, pawnSquare,
    // mobilityCount) that fewer samples than this depend on is set to 0 and
    // left out: a rare cell learns its few games' noise.
    long long minSupport = 0;
    // When set (from a signal handler, say), the search ends after the
    // pass under way, with the weights it would have returned then.
    const std::atomic<bool>* stop = nullptr;
};

// What a pass reports: its number, the step, the values it changed, the
// error after it, and that of the positions held out (-1 without them).
// With a support threshold, a report numbered 0 comes first: `changed` is
// then the number of values set to 0 and held, the errors those at the start.
struct PassReport {
    int32_t pass;
    int32_t step;
    int32_t changed;
    double error;
    double heldOutError;
};

// Texel's local search: each tuned value by +step, else -step, kept when
// the error falls, pass after pass; a pass that changes nothing halves
// the step, and one at step 1 that changes nothing ends the search.
// Returns the weights found; `report` (may be null) hears each pass.
// With `heldOut`, positions from other games than the meter's, it returns
// the weights of the pass whose error on those was least (the start's
// when none lowered it): what the tuning learnt of its own games' noise
// alone is left behind.
FullWeights localSearch(ErrorMeter& meter, const FullWeights& start, double k, const TuneSettings& settings,
                        void (*report)(const PassReport&), ErrorMeter* heldOut = nullptr);

}  // namespace tuner
