// larkspur-tune: tunes the full evaluation's weights by the Texel method.
// It reads labelled positions (a FEN, a space, [1.0], [0.5] or [0.0], the
// game's result for White), keeps the quiet ones, fits K to the engine's
// weights, then lowers the mean squared error of the win probability by a
// local search over the weights, and writes them as the C++ header the
// engine takes its weights from (eval/fulldefaults.h).
//
// Positions of one game share its result, so a few thousand games give
// far fewer independent facts than positions: the local search soon fits
// their noise. -held FILE names positions from other games, on which each
// pass's weights are measured; the weights kept are those of the pass
// that did best there, and the search stops after -patience passes
// without a new best. An interrupt ends the search after the pass under
// way and writes what it found. -only NAME,NAME... tunes those fields of the
// weights alone (a new term's, say) and leaves the others as they are.
// -support N sets to 0 and leaves out each correction by square or by count
// that fewer than N positions depend on (a square a king seldom stands on,
// a queen's rarest counts of squares reached), which would otherwise fit
// their few games.
//
//   larkspur-tune [-quiet all|filter|resolve] [-sample N] [-seed N]
//                 [-threads 1..64] [-step N] [-passes N] [-k K]
//                 [-held FILE [-patience N]] [-only FIELD,...] [-support N]
//                 [-o FILE] DATA...
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "eval/fulldefaults.h"
#include "tuner/tuner.h"

namespace {

struct Options {
    tuner::Quiet quiet = tuner::Quiet::Filter;
    long long sampleCount = 0;
    long long seed = 1;
    long long threads = 4;
    long long step = 4;
    long long passes = 100;
    double k = 0;  // 0: fit it
    const char* heldOut = nullptr;
    long long patience = 5;
    const char* out = "tuned-weights.h";
    std::vector<std::string> only;
    long long minSupport = 0;
    std::vector<const char*> data;
};

void usage(const char* program) {
    fprintf(stderr,
            "usage: %s [-quiet all|filter|resolve] [-sample N] [-seed N] [-threads 1..64]\n"
            "       [-step 1..64] [-passes 1..10000] [-k 0.05..5] [-held FILE [-patience 1..1000]]\n"
            "       [-only FIELD,...] [-support 0..1000000000] [-o FILE] DATA...\n",
            program);
    exit(2);
}

bool readInteger(const char* text, long long lo, long long hi, long long* value) {
    char* end = nullptr;
    errno = 0;
    const long long v = strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi) return false;
    *value = v;
    return true;
}

// The comma-separated names of fields of the weights; false when one is
// not a tuned field's name.
bool readFieldNames(const char* text, std::vector<std::string>& names) {
    const std::string list = text;
    for (size_t start = 0; start <= list.size();) {
        const size_t comma = std::min(list.find(',', start), list.size());
        const std::string name = list.substr(start, comma - start);
        bool known = false;
        for (const tuner::WeightField& f : tuner::weightFields())
            known = known || (name == f.name && f.firstTuned <= f.lastTuned);
        if (!known) {
            fprintf(stderr, "larkspur-tune: no tuned field of the weights is named '%s'\n", name.c_str());
            return false;
        }
        names.push_back(name);
        start = comma + 1;
    }
    return true;
}

bool readOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (a[0] != '-') {
            o.data.push_back(a);
            continue;
        }
        if (i + 1 >= argc) return false;
        const char* v = argv[++i];
        if (!strcmp(a, "-quiet")) {
            if (!strcmp(v, "all")) o.quiet = tuner::Quiet::All;
            else if (!strcmp(v, "filter")) o.quiet = tuner::Quiet::Filter;
            else if (!strcmp(v, "resolve")) o.quiet = tuner::Quiet::Resolve;
            else return false;
        } else if (!strcmp(a, "-sample")) {
            if (!readInteger(v, 0, 1LL << 40, &o.sampleCount)) return false;
        } else if (!strcmp(a, "-seed")) {
            if (!readInteger(v, 0, 1LL << 62, &o.seed)) return false;
        } else if (!strcmp(a, "-threads")) {
            if (!readInteger(v, 1, 64, &o.threads)) return false;
        } else if (!strcmp(a, "-step")) {
            if (!readInteger(v, 1, 64, &o.step)) return false;
        } else if (!strcmp(a, "-passes")) {
            if (!readInteger(v, 1, 10000, &o.passes)) return false;
        } else if (!strcmp(a, "-k")) {
            char* end = nullptr;
            o.k = strtod(v, &end);
            if (end == v || *end != '\0' || !(o.k >= 0.05 && o.k <= 5)) return false;
        } else if (!strcmp(a, "-held")) {
            o.heldOut = v;
        } else if (!strcmp(a, "-patience")) {
            if (!readInteger(v, 1, 1000, &o.patience)) return false;
        } else if (!strcmp(a, "-support")) {
            if (!readInteger(v, 0, 1000000000, &o.minSupport)) return false;
        } else if (!strcmp(a, "-only")) {
            if (!readFieldNames(v, o.only)) return false;
        } else if (!strcmp(a, "-o")) {
            o.out = v;
        } else {
            return false;
        }
    }
    return !o.data.empty();
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::chrono::steady_clock::time_point started;

void printPass(const tuner::PassReport& r) {
    if (r.pass == 0)
        printf("held at 0 for want of support: %d values  error %.7f", r.changed, r.error);
    else
        printf("pass %3d  step %d  changed %3d  error %.7f", r.pass, r.step, r.changed, r.error);
    if (r.heldOutError >= 0) printf("  held out %.7f", r.heldOutError);
    printf("  %.0f s\n", seconds(started));
    fflush(stdout);
}

const char* baseName(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

const char* quietName(tuner::Quiet q) {
    return q == tuner::Quiet::All ? "all" : q == tuner::Quiet::Filter ? "filter" : "resolve";
}

// Reads the files of `o` (the data, or the positions held out) into
// `samples`, and says what it kept.
bool readData(const Options& o, bool heldOut, std::vector<tuner::Sample>& samples) {
    tuner::ReadCounts counts;
    const std::vector<const char*> files = heldOut ? std::vector<const char*>{o.heldOut} : o.data;
    for (const char* file : files) {
        if (!tuner::readSamples(file, o.quiet, samples, counts)) {
            fprintf(stderr, "larkspur-tune: cannot read %s\n", file);
            return false;
        }
    }
    printf("%s %lld lines: %lld bad, %lld in check, %lld not quiet, %lld kept (%.0f s)\n",
           heldOut ? "held out:" : "read", counts.lines, counts.bad, counts.inCheck, counts.noisy, counts.kept,
           seconds(started));
    return true;
}

// What a run found, for the header's leading comment.
struct Outcome {
    size_t positions, heldPositions;
    double k, before, after, heldBefore, heldAfter;
};

std::vector<std::string> headerNote(const Options& o, const Outcome& r) {
    char line[256];
    std::vector<std::string> note = {"The weights the full evaluation plays with: tuned by larkspur-tune", ""};
    snprintf(line, sizeof line, "  %zu positions (quiet: %s, step %lld, seed %lld), K %.4f", r.positions,
             quietName(o.quiet), o.step, o.seed, r.k);
    note.push_back(line);
    std::string files = "  from";
    for (const char* file : o.data) files += std::string(" ") + baseName(file);
    if (o.heldOut) files += std::string("; held out ") + baseName(o.heldOut);
    note.push_back(files);
    if (!o.only.empty()) {
        std::string fields = "  tuned alone:";
        for (const std::string& name : o.only) fields += " " + name;
        note.push_back(fields);
    }
    if (o.minSupport > 0) {
        snprintf(line, sizeof line, "  corrections fewer than %lld positions depend on set to 0 and held", o.minSupport);
        note.push_back(line);
    }
    snprintf(line, sizeof line, "  mean squared error %.7f before, %.7f after", r.before, r.after);
    note.push_back(line);
    if (r.heldPositions > 0) {
        snprintf(line, sizeof line, "  on %zu positions of other games %.7f before, %.7f after", r.heldPositions,
                 r.heldBefore, r.heldAfter);
        note.push_back(line);
    }
    note.push_back("");
    note.push_back("larkspur-tune writes a file of this form (tools/tune.sh).");
    return note;
}

// An interrupt (or a termination) ends the tuning after the pass under way,
// and the weights found so far are written as at the end of a full run:
// a run of hours can be cut short without losing them.
std::atomic<bool> stopRequested{false};
extern "C" void requestStop(int) { stopRequested.store(true); }

// Tunes from the engine's weights and writes the result; the exit status.
int tune(const Options& o, const std::vector<tuner::Sample>& samples, const std::vector<tuner::Sample>& heldSamples) {
    tuner::ErrorMeter meter(samples, static_cast<int32_t>(o.threads));
    tuner::ErrorMeter heldMeter(heldSamples, static_cast<int32_t>(o.threads));
    tuner::ErrorMeter* held = heldSamples.empty() ? nullptr : &heldMeter;
    Outcome r{samples.size(), heldSamples.size(), 0, 0, 0, -1, -1};
    r.k = o.k > 0 ? o.k : tuner::fitK(meter, defaultFullWeights);
    r.before = meter.error(defaultFullWeights, r.k);
    printf("K %.4f  error %.7f  (%.0f s)\n", r.k, r.before, seconds(started));
    fflush(stdout);

    const tuner::TuneSettings settings{static_cast<int32_t>(o.step), static_cast<int32_t>(o.passes),
                                       static_cast<int32_t>(o.patience), o.only, o.minSupport, &stopRequested};
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    const FullWeights tuned = tuner::localSearch(meter, defaultFullWeights, r.k, settings, printPass, held);
    r.after = meter.error(tuned, r.k);
    printf("error %.7f -> %.7f in %.0f s\n", r.before, r.after, seconds(started));
    if (held) {
        r.heldBefore = held->error(defaultFullWeights, r.k);
        r.heldAfter = held->error(tuned, r.k);
        printf("held out %.7f -> %.7f\n", r.heldBefore, r.heldAfter);
    }

    FILE* out = fopen(o.out, "w");
    if (!out) {
        fprintf(stderr, "larkspur-tune: cannot write %s\n", o.out);
        return 1;
    }
    tuner::writeWeights(out, tuned, headerNote(o, r));
    fclose(out);
    printf("weights written to %s\n", o.out);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!readOptions(argc, argv, o)) usage(argv[0]);
    started = std::chrono::steady_clock::now();
    std::vector<tuner::Sample> samples, heldSamples;
    if (!readData(o, false, samples) || (o.heldOut && !readData(o, true, heldSamples))) return 1;
    tuner::sample(samples, static_cast<size_t>(o.sampleCount), static_cast<uint64_t>(o.seed));
    if (samples.empty()) {
        fprintf(stderr, "%s: no positions to tune on\n", argv[0]);
        return 1;
    }
    printf("tuning on %zu positions, %d threads\n", samples.size(), static_cast<int>(o.threads));
    return tune(o, samples, heldSamples);
}
