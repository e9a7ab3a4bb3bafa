// Self-play games that label positions for tuning the full evaluation.
//
//   larkspur-datagen --output FILE [--games N] [--threads N] [--nodes N]
//                    [--seed N] [--random-plies N] [--openings FILE]
//
// Game k starts from opening k (cycling through the EPD file, whose first
// four fields are read), plays --random-plies random legal plies (default
// 4) drawn from the seed and k, then the full search plays both sides with
// --nodes nodes a move (default 5000; a search stops at its first look at
// the count past the limit, every few thousand nodes). A game ends by
// mate, stalemate, the fifty-move rule, a threefold repetition, material
// that cannot mate, or by adjudication: a win once six searches in a row
// score beyond 1000 for the same side, a draw once sixteen in a row from
// move 80 on stay within 10 of 0.
//
// A game whose search runs far past the node limit without ending is
// abandoned and writes nothing (the progress lines count them).
//
// Each game writes the positions worth fitting: the side to move not in
// check, the move chosen neither a capture nor a promotion, the score no
// mate, the random plies over. One line each, the six FEN fields, then
// " [1.0]", " [0.5]" or " [0.0]": the game's result for White. Games are
// written in their order, each as soon as it and those before it are over,
// so the file can be read while it grows, and a run with the same seed,
// openings, plies, nodes and threads writes the same file.
// Progress goes to standard error every ten seconds.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "datagen_game.h"

namespace {

struct Options {
    uint64_t games = 1000;
    int32_t threads = 1;
    uint64_t nodes = 5000;
    uint64_t seed = 1;
    int32_t randomPlies = 4;
    std::string output;
    std::string openings = "tools/data/openings.epd";
};

constexpr uint64_t MAX_GAMES = 100000000;
constexpr uint64_t MAX_NODES = 1000000000;
constexpr int32_t MAX_RANDOM_PLIES = 40;
constexpr size_t MAX_OPENING_LINE = 4096;

int32_t maxThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int32_t>(std::min<unsigned>(cores, MAX_SEARCH_THREADS));
}

// A whole number in [low, high], digits only.
bool readNumber(const char* text, uint64_t low, uint64_t high, uint64_t* out) {
    if (text == nullptr || *text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) return false;
    *out = value;
    return true;
}

void usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s --output FILE [--games 1..%llu] [--threads 1..%d] [--nodes 1..%llu]\n"
                 "          [--seed N] [--random-plies 0..%d] [--openings FILE]\n",
                 program, static_cast<unsigned long long>(MAX_GAMES), maxThreads(),
                 static_cast<unsigned long long>(MAX_NODES), MAX_RANDOM_PLIES);
}

bool readOption(const char* name, const char* value, Options& o) {
    uint64_t n = 0;
    const std::string option = name;
    if (option == "--output" && value != nullptr && *value != '\0') {
        o.output = value;
    } else if (option == "--openings" && value != nullptr && *value != '\0') {
        o.openings = value;
    } else if (option == "--games" && readNumber(value, 1, MAX_GAMES, &n)) {
        o.games = n;
    } else if (option == "--threads" && readNumber(value, 1, static_cast<uint64_t>(maxThreads()), &n)) {
        o.threads = static_cast<int32_t>(n);
    } else if (option == "--nodes" && readNumber(value, 1, MAX_NODES, &n)) {
        o.nodes = n;
    } else if (option == "--seed" && readNumber(value, 0, UINT64_MAX, &n)) {
        o.seed = n;
    } else if (option == "--random-plies" && readNumber(value, 0, MAX_RANDOM_PLIES, &n)) {
        o.randomPlies = static_cast<int32_t>(n);
    } else {
        std::fprintf(stderr, "bad option or value: %s %s\n", name, value != nullptr ? value : "(none)");
        return false;
    }
    return true;
}

bool readOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; i += 2)
        if (!readOption(argv[i], i + 1 < argc ? argv[i + 1] : nullptr, o)) return false;
    if (o.output.empty()) std::fprintf(stderr, "--output FILE is needed\n");
    return !o.output.empty();
}

// The openings: the first four fields of each line that is not blank or a
// comment, as a FEN at move 1. Every one must set up.
bool readOpenings(const std::string& path, std::vector<std::string>& openings) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read the openings file %s\n", path.c_str());
        return false;
    }
    std::string line;
    const std::unique_ptr<Position> pos = std::make_unique<Position>();
    for (int32_t number = 1; std::getline(in, line); ++number) {
        if (line.size() > MAX_OPENING_LINE) {
            std::fprintf(stderr, "%s:%d: a line longer than %zu characters\n", path.c_str(), number, MAX_OPENING_LINE);
            return false;
        }
        std::istringstream fields(line);
        std::string f[4];
        if (!(fields >> f[0]) || f[0][0] == '#') continue;
        fields >> f[1] >> f[2] >> f[3];
        const std::string fen = f[0] + ' ' + f[1] + ' ' + f[2] + ' ' + f[3] + " 0 1";
        Side side;
        char error[160];
        if (!setupFromFen(*pos, fen.c_str(), &side, error, sizeof error)) {
            std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), number, error);
            return false;
        }
        openings.push_back(fen);
    }
    if (!in.eof()) std::fprintf(stderr, "%s could not be read to its end\n", path.c_str());
    if (in.eof() && openings.empty()) std::fprintf(stderr, "%s holds no opening\n", path.c_str());
    return in.eof() && !openings.empty();
}

// Takes the finished games from every thread and writes them in their
// order; counts and reports.
class Writer {
public:
    explicit Writer(std::FILE* out) : out_(out), start_(std::chrono::steady_clock::now()), lastReport_(start_) {}

    void submit(uint64_t game, datagen::GameRecord&& record) {
        const std::lock_guard<std::mutex> lock(mutex_);
        pending_.emplace(game, std::move(record));
        for (auto it = pending_.find(nextGame_); it != pending_.end(); it = pending_.find(nextGame_)) {
            write(it->second);
            pending_.erase(it);
            ++nextGame_;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - lastReport_ >= std::chrono::seconds(10)) {
            lastReport_ = now;
            report("");
        }
    }
    // False once a write has failed or the run is abandoned: it stops.
    bool ok() const { return ok_.load(std::memory_order_relaxed); }
    void abandon() { ok_.store(false, std::memory_order_relaxed); }

    void report(const char* what) const {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        std::fprintf(stderr, "%sgames %llu, positions %llu, W/D/L %llu/%llu/%llu, abandoned %llu, %.0f s\n", what,
                     static_cast<unsigned long long>(nextGame_), static_cast<unsigned long long>(positions_),
                     static_cast<unsigned long long>(wins_[2]), static_cast<unsigned long long>(wins_[1]),
                     static_cast<unsigned long long>(wins_[0]), static_cast<unsigned long long>(abandoned_),
                     seconds);
    }

private:
    void write(const datagen::GameRecord& record) {
        if (record.end == datagen::GameEnd::ABANDONED) {
            ++abandoned_;
            return;
        }
        std::string text;
        const char* label = datagen::resultLabel(record.result);
        for (const std::string& fen : record.positions) text += fen + label + '\n';
        if (std::fwrite(text.data(), 1, text.size(), out_) != text.size() || std::fflush(out_) != 0)
            ok_.store(false, std::memory_order_relaxed);
        positions_ += record.positions.size();
        ++wins_[static_cast<int>(record.result)];
    }

    std::FILE* out_;
    std::mutex mutex_;
    std::map<uint64_t, datagen::GameRecord> pending_;
    uint64_t nextGame_ = 0;
    uint64_t positions_ = 0;
    uint64_t wins_[3] = {};
    uint64_t abandoned_ = 0;
    std::atomic<bool> ok_{true};
    const std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastReport_;
};

// Game-playing thread `index` of `count`: its own engine and position, and
// every count-th game from its index on. The engine keeps a little of each
// search into the next game (its table counts the age of entries on), so
// a game is repeated by the same thread count alone.
void playGames(const Options& o, const std::vector<std::string>& openings, int32_t index, Writer& writer) {
    const std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    const std::unique_ptr<Position> pos = std::make_unique<Position>();
    engine->setHash(16);
    datagen::SelfPlay play(*engine, *pos);
    const datagen::GameSettings settings{o.nodes, o.randomPlies};
    for (uint64_t game = static_cast<uint64_t>(index); game < o.games && writer.ok();
         game += static_cast<uint64_t>(o.threads)) {
        datagen::GameRecord record;
        play.play(openings[game % openings.size()], o.seed, game, settings, record);
        writer.submit(game, std::move(record));
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (argc < 2 || !readOptions(argc, argv, o)) {
        usage(argv[0]);
        return 2;
    }
    std::vector<std::string> openings;
    if (!readOpenings(o.openings, openings)) return 2;
    std::FILE* out = std::fopen(o.output.c_str(), "w");
    if (out == nullptr) {
        std::fprintf(stderr, "cannot write %s: %s\n", o.output.c_str(), std::strerror(errno));
        return 1;
    }
    // One set of keys for the process, drawn before any thread searches.
    drawHashRandoms(static_cast<uint32_t>(o.seed));
    Writer writer(out);
    std::vector<std::thread> threads;
    try {
        for (int32_t i = 0; i < o.threads; ++i)
            threads.emplace_back(playGames, std::cref(o), std::cref(openings), i, std::ref(writer));
    } catch (const std::system_error&) {
        // Each thread plays its own share of the games: without all of
        // them the run cannot be the one asked for.
        std::fprintf(stderr, "cannot start %d threads\n", o.threads);
        writer.abandon();
    }
    for (std::thread& t : threads) t.join();
    const bool closed = std::fclose(out) == 0;
    writer.report("done: ");
    if (!writer.ok() || !closed) {
        std::fprintf(stderr, "%s is not complete\n", o.output.c_str());
        return 1;
    }
    return 0;
}
