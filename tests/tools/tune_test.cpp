// The evaluation tuner's core: what it reads and refuses, the quiet filter,
// the error it measures and the weights it writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "eval/fulldefaults.h"
#include "eval/fulleval.h"
#include "tuner/tuner.h"

namespace {

// The hand-set weights, with which the engine's file was written, are
// written back as that file: every field, in order, each half in its place.
TEST(Tuner, WritesTheWeightsAsTheEngineReadsThem) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    tuner::writeWeights(out, defaultFullWeights, {});
    fclose(out);
    const std::string written(text, size);
    free(text);

    std::ifstream file(LARKSPUR_TEST_DATA "/../../src/eval/fulldefaults.h");
    std::stringstream engine;
    engine << file.rdbuf();
    const std::string installed = engine.str();
    // Past the leading comment, which tells how the file was made.
    const size_t from = installed.find("#pragma once");
    ASSERT_NE(from, std::string::npos);
    EXPECT_EQ(written, installed.substr(from));
}

TEST(Tuner, NamesEveryTunedValue) {
    const std::vector<int32_t> tuned = tuner::tunedIndices();
    EXPECT_EQ("material[1].mg", tuner::valueName(tuned.front()));
    EXPECT_EQ("oppositeBishops", tuner::valueName(tuned.back()));
    for (int32_t i : tuned) {
        ASSERT_GE(i, 0);
        ASSERT_LT(i, FULL_WEIGHT_COUNT);
    }
    // The king's material and the offsets that cancel out stay as they are.
    for (int32_t i : tuned) {
        const std::string name = tuner::valueName(i);
        EXPECT_EQ(std::string::npos, name.find("Offset")) << name;
        EXPECT_NE("material[6].mg", name);
    }
}

TEST(Tuner, ReadsALineOrRefusesIt) {
    const struct {
        const char* line;
        bool good;
        float result;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 [1.0]", true, 1.0f},
        {"4k3/8/8/8/8/8/8/4K3 b - - 3 40 [0.5]", true, 0.5f},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 [0.0]", true, 0.0f},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 [1]", false, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 1-0", false, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 [0.5] more", false, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 [0.5]", false, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 2 [0.5]", false, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - -  0 1 [0.5]", false, 0},
        {" 4k3/8/8/8/8/8/8/4K3 w - - 0 1 [0.5]", false, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1  [0.5]", false, 0},
        {"[0.5]", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        std::string fen;
        float result = -1;
        EXPECT_EQ(c.good, tuner::parseLine(c.line, &fen, &result)) << c.line;
        if (!c.good) continue;
        EXPECT_EQ(c.result, result) << c.line;
        EXPECT_EQ(std::string(c.line).substr(0, std::string(c.line).rfind(' ')), fen);
    }
}

class TunerData : public ::testing::Test {
protected:
    // A line longer than the reader takes, made so that what follows its
    // first part is a good line of its own: read as two lines, it would
    // add a position.
    static std::string tooLongLine() {
        std::string line(257, 'x');
        line.append("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 [1.0]");
        return line;
    }
    // A good line but for a zero byte in it.
    static std::string lineWithZero() {
        std::string line = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 [1.0]";
        line[3] = '\0';
        return line;
    }

    // A file of its own for each test and process, since tests run at once.
    std::string writeFile(const std::vector<std::string>& lines) {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        path_ = ::testing::TempDir() + "larkspur-tuner-" + test + "-" + std::to_string(getpid()) + ".txt";
        std::ofstream out(path_, std::ios::binary);
        for (const std::string& line : lines) out << line << "\n";
        return path_;
    }
    void TearDown() override {
        if (!path_.empty()) std::remove(path_.c_str());
    }
    std::string path_;

    std::vector<std::string> mixed = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 [0.5]",
        "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 [1.0]\r",
        "4k3/8/8/8/8/8/4p3/4K3 b - - 0 1 [0.0]",
        // Noisy: White takes the queen.
        "4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1 [1.0]",
        // In check.
        "4k3/8/8/8/8/8/4r3/4K3 w - - 0 1 [0.0]",
        // Refused: no kings, a bad label, five fields, too long, a zero byte, empty.
        "8/8/8/8/8/8/8/8 w - - 0 1 [0.5]",
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1 [2.0]",
        "4k3/8/8/8/8/8/8/4K3 w - - 0 [0.5]",
        tooLongLine(),
        lineWithZero(),
        "",
    };
};

TEST_F(TunerData, CountsWhatItKeepsAndWhy) {
    const std::string path = writeFile(mixed);
    const struct {
        tuner::Quiet quiet;
        long long noisy, kept;
    } cases[] = {
        {tuner::Quiet::All, 0, 4},
        {tuner::Quiet::Filter, 1, 3},
        {tuner::Quiet::Resolve, 0, 4},
    };
    for (const auto& c : cases) {
        std::vector<tuner::Sample> samples;
        tuner::ReadCounts counts;
        ASSERT_TRUE(tuner::readSamples(path.c_str(), c.quiet, samples, counts));
        EXPECT_EQ(11, counts.lines);
        EXPECT_EQ(6, counts.bad);
        EXPECT_EQ(1, counts.inCheck);
        EXPECT_EQ(c.noisy, counts.noisy);
        EXPECT_EQ(c.kept, counts.kept);
        ASSERT_EQ(static_cast<size_t>(c.kept), samples.size());
        EXPECT_EQ(1.0f, samples[1].result);
        EXPECT_EQ(0.0f, samples[2].result);
    }
    EXPECT_FALSE([] {
        std::vector<tuner::Sample> samples;
        tuner::ReadCounts counts;
        return tuner::readSamples("/nonexistent/positions.txt", tuner::Quiet::All, samples, counts);
    }());
}

// Resolving plays the capture out: White has taken the queen and Black is
// to move, a rook up for White.
TEST_F(TunerData, ResolvesAPositionToTheEndOfItsCaptures) {
    const std::string path = writeFile({"4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1 [1.0]"});
    std::vector<tuner::Sample> samples;
    tuner::ReadCounts counts;
    ASSERT_TRUE(tuner::readSamples(path.c_str(), tuner::Quiet::Resolve, samples, counts));
    ASSERT_EQ(1u, samples.size());
    const tuner::PackedPosition& p = samples[0].position;
    EXPECT_EQ(BLACK, p.side);
    EXPECT_EQ(3, p.count);
    const auto pos = std::make_unique<Position>();
    const FullEvalWeights engine = prepareWeights(defaultFullWeights);
    EXPECT_GT(tuner::whiteScore(samples[0], engine, *pos), 400);
}

// The score is White's whoever is to move: a side to move that is a queen
// down reads as White's gain when Black moves.
TEST_F(TunerData, ScoresFromWhitesSide) {
    const std::string path = writeFile({"4k3/8/8/8/8/8/8/Q3K3 w - - 0 1 [1.0]", "4k3/8/8/8/8/8/8/Q3K3 b - - 0 1 [1.0]",
                                        "q3k3/8/8/8/8/8/8/4K3 w - - 0 1 [0.0]"});
    std::vector<tuner::Sample> samples;
    tuner::ReadCounts counts;
    ASSERT_TRUE(tuner::readSamples(path.c_str(), tuner::Quiet::All, samples, counts));
    ASSERT_EQ(3u, samples.size());
    const auto pos = std::make_unique<Position>();
    const FullEvalWeights engine = prepareWeights(defaultFullWeights);
    const int32_t whiteToMove = tuner::whiteScore(samples[0], engine, *pos);
    const int32_t blackToMove = tuner::whiteScore(samples[1], engine, *pos);
    EXPECT_GT(blackToMove, 500);
    EXPECT_EQ(whiteToMove - 2 * defaultFullWeights.tempo, blackToMove);
    EXPECT_LT(tuner::whiteScore(samples[2], engine, *pos), -500);
}

// The error on games whose results follow the material: at any number of
// threads the same figure, K where it is least, one pass of the local
// search lowering it and the values it changed among those tuned.
TEST_F(TunerData, TheErrorFallsAndIsTheSameOnAnyThreads) {
    std::vector<std::string> lines;
    const char* wins[] = {"4k3/pp6/8/8/8/8/PPP5/R3K3", "r3k3/8/8/8/8/8/PPPPP3/4K3", "4k3/8/8/8/8/8/PPPP4/1N2K3"};
    const char* level[] = {"4k3/ppp5/8/8/8/8/PPP5/4K3", "2b1k3/pp6/8/8/8/8/PP6/2B1K3"};
    for (const char* w : wins) {
        lines.push_back(std::string(w) + " w - - 0 1 [1.0]");
        lines.push_back(std::string(w) + " b - - 0 1 [0.5]");
    }
    for (const char* l : level) lines.push_back(std::string(l) + " w - - 0 1 [0.5]");
    // More positions than one block of the sum (4096), so that two threads
    // share the work.
    std::vector<tuner::Sample> samples;
    tuner::ReadCounts counts;
    const std::string path = writeFile(lines);
    for (int i = 0; i < 520; ++i) ASSERT_TRUE(tuner::readSamples(path.c_str(), tuner::Quiet::All, samples, counts));
    ASSERT_EQ(520u * lines.size(), samples.size());

    tuner::ErrorMeter one(samples, 1), four(samples, 4);
    EXPECT_EQ(4, four.threads());
    const double k = tuner::fitK(one, defaultFullWeights);
    const double e = one.error(defaultFullWeights, k);
    EXPECT_EQ(e, four.error(defaultFullWeights, k));
    EXPECT_LT(e, one.error(defaultFullWeights, k * 0.9));
    EXPECT_LT(e, one.error(defaultFullWeights, k * 1.1));

    const FullWeights after = tuner::localSearch(four, defaultFullWeights, k, {1, 1}, nullptr);
    EXPECT_LT(four.error(after, k), e);
    const tuner::WeightVector a = tuner::toVector(after), b = tuner::toVector(defaultFullWeights);
    const std::vector<int32_t> tuned = tuner::tunedIndices();
    int32_t changed = 0;
    for (int32_t i = 0; i < FULL_WEIGHT_COUNT; ++i) {
        if (a[i] == b[i]) continue;
        ++changed;
        EXPECT_EQ(1, std::abs(a[i] - b[i])) << tuner::valueName(i);
        EXPECT_NE(tuned.end(), std::find(tuned.begin(), tuned.end(), i)) << tuner::valueName(i);
    }
    EXPECT_GT(changed, 0);

    // Told to tune the material alone, it changes nothing else.
    const std::vector<std::string> only = {"material"};
    const FullWeights material = tuner::localSearch(four, defaultFullWeights, k, {1, 1, 0, only}, nullptr);
    const tuner::WeightVector m = tuner::toVector(material);
    const std::vector<int32_t> materialIndices = tuner::tunedIndices(only);
    EXPECT_EQ(10u, materialIndices.size());
    int32_t materialChanged = 0;
    for (int32_t i = 0; i < FULL_WEIGHT_COUNT; ++i) {
        if (m[i] == b[i]) continue;
        ++materialChanged;
        EXPECT_EQ(0u, tuner::valueName(i).rfind("material[", 0)) << tuner::valueName(i);
    }
    EXPECT_GT(materialChanged, 0);
}

// The support of a value is the number of positions whose score it moves:
// both where the pawns' material differs, none for a queen's square where
// no queen stands, two for the c-pawn's second rank where it stands
// unmatched. A correction below the threshold is set to zero and never
// tuned; any other value (the material) is tuned whatever its support.
TEST_F(TunerData, RareCorrectionsAreZeroedAndHeld) {
    const std::vector<std::string> lines = {"4k3/pp6/8/8/8/8/PPP5/4K3 w - - 0 1 [1.0]",
                                            "4k3/p7/8/8/8/8/PPP5/4K3 b - - 0 1 [1.0]",
                                            "4k3/ppp5/8/8/8/8/PPP5/4K3 w - - 0 1 [0.5]"};
    std::vector<tuner::Sample> samples;
    tuner::ReadCounts counts;
    const std::string path = writeFile(lines);
    ASSERT_TRUE(tuner::readSamples(path.c_str(), tuner::Quiet::All, samples, counts));
    tuner::ErrorMeter meter(samples, 2);
    const auto indexOf = [](const std::string& name) {
        for (int32_t i = 0; i < FULL_WEIGHT_COUNT; ++i)
            if (tuner::valueName(i) == name) return i;
        return -1;
    };
    const int32_t pawnEg = indexOf("material[1].eg"), queenCell = indexOf("pieceSquare[96].mg"),
                  cPawn = indexOf("pawnSquare[2].eg");
    ASSERT_TRUE(pawnEg >= 0 && queenCell >= 0 && cPawn >= 0);
    const tuner::WeightVector start = tuner::toVector(defaultFullWeights);
    ASSERT_TRUE(start[queenCell] != 0 && start[cPawn] != 0);
    EXPECT_EQ((std::vector<long long>{2, 0, 2}), meter.support(defaultFullWeights, {pawnEg, queenCell, cPawn}, 64));

    const double k = tuner::fitK(meter, defaultFullWeights);
    tuner::TuneSettings settings{1, 1};
    settings.only = {"material", "pieceSquare", "pawnSquare"};
    const auto tunedWith = [&](long long minSupport) {
        settings.minSupport = minSupport;
        return tuner::toVector(tuner::localSearch(meter, defaultFullWeights, k, settings, nullptr));
    };
    const tuner::WeightVector two = tunedWith(2), three = tunedWith(3);
    EXPECT_EQ(0, two[queenCell]);
    EXPECT_NE(0, two[cPawn]);
    EXPECT_EQ(0, three[cPawn]);
    EXPECT_NE(0, three[pawnEg]);
}

TEST(Tuner, DrawsTheSameSampleFromTheSameSeed) {
    std::vector<tuner::Sample> all(1000);
    for (size_t i = 0; i < all.size(); ++i) all[i].result = static_cast<float>(i);
    std::vector<tuner::Sample> a = all, b = all, c = all;
    tuner::sample(a, 100, 7);
    tuner::sample(b, 100, 7);
    tuner::sample(c, 100, 8);
    ASSERT_EQ(100u, a.size());
    bool same = true, differs = false;
    for (size_t i = 0; i < a.size(); ++i) {
        same = same && a[i].result == b[i].result;
        differs = differs || a[i].result != c[i].result;
    }
    EXPECT_TRUE(same);
    EXPECT_TRUE(differs);
}

}  // namespace
