// The engine's new game and settings, its main thread's part in a search
// (the clock, the input, the reports), and the search from the request to
// the result.
#include "search/engine.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "movegen/movegen.h"

void SearchControl::stop(StopRequest request) {
    if (request == STOP_AND_DISCARD) {
        stop_.store(STOP_AND_DISCARD, std::memory_order_relaxed);
        return;
    }
    int32_t none = STOP_NONE;
    if (request == STOP_AND_PLAY) stop_.compare_exchange_strong(none, STOP_AND_PLAY, std::memory_order_relaxed);
}

void SearchControl::startClock(const MoveBudget& budget) {
    limits_.startMs = clockMs();
    limits_.targetMs = budget.targetMs;
    // A ponder search is caught by the hit in the middle of an iteration
    // begun without a clock, far deeper than the budget would start: left
    // to the hard limit it used four budgets a move and ran the clock down
    // to a few milliseconds before the time control. The budget is its end.
    limits_.hardMs = budget.targetMs >= 0 && budget.hardMs >= 0 ? std::min(budget.hardMs, budget.targetMs)
                                                                : budget.hardMs;
    limits_.milliseconds = true;
}

uint64_t SearchControl::nodes() const { return engine_->searchNodes(); }

// The main thread keeps the clock, looks at the input, reports the
// iterations and tells the helpers where it stands.
class MainRole : public SearchRole {
public:
    MainRole(Engine& engine, const SearchRequest& request)
        : engine_(engine), control_(engine.control_), request_(request), startSeconds_(time(nullptr)) {}

    void poll(Worker& w) override {
        if (request_.lookAtInput != nullptr) request_.lookAtInput(control_);
        const SearchLimits& limits = control_.limits();
        if (limits.milliseconds && limits.hardMs >= 0 && limits.elapsedMs() >= limits.hardMs)
            control_.stop(STOP_AND_PLAY);
        HelperPool& helpers = engine_.helpers_;
        if (helpers.searching()) {
            // The node limit counts the nodes of every thread; a helper that
            // searched to the last depth has finished the search.
            if (helpers.publishMain(w.searchNodes, limits)) control_.stop(STOP_AND_PLAY);
            if (helpers.helperFinished() && w.rootPassesDone > 0) w.aborted = true;
        } else if (limits.nodeLimit > 0 && w.searchNodes >= limits.nodeLimit) {
            control_.stop(STOP_AND_PLAY);
        }
        // A move must be played, so the first pass over the root moves always
        // finishes; a search whose move would be thrown away stops at once.
        const StopRequest stop = control_.stopRequest();
        if (stop == STOP_AND_DISCARD || (stop == STOP_AND_PLAY && w.rootPassesDone > 0)) w.aborted = true;
        if (w.aborted && helpers.searching()) helpers.signal(stop == STOP_AND_DISCARD);
    }
    int32_t iterationDepth(Worker&, const Deepening& d) override {
        engine_.helpers_.publishMainDepth(d.iterationDepth);
        return d.iterationDepth;
    }
    void beforeRootMove(Worker&, const Deepening& d) override {
        control_.progress_ = {d.iterationDepth, d.searched, d.list->last + 1, d.list->moves[d.searched]};
    }
    // The soft rule: past its limit, an iteration beyond depth 2 is broken
    // off once its best move holds the last score (not during a fail-low
    // re-search).
    void afterRootMove(Worker& w, Deepening& d) override {
        d.elapsed = elapsed();
        if (d.elapsed >= softLimit() && d.iterationDepth > 2 && d.best >= d.lastScore && !d.failLowResearch)
            w.active = false;
    }
    // One line, marked as a bound when the window failed, or each of several
    // lines; an iteration broken off before every root move was searched is
    // marked cut, and with several lines is not reported, the lines of the
    // last whole iteration standing.
    void report(Worker& w, const Deepening& d, SearchWindow started) override {
        // An abandoned search has ended for its session, which may already
        // be carrying out what ended it: no line of it may follow.
        if (control_.stopRequest() == STOP_AND_DISCARD) return;
        const bool cut = d.searched < d.list->last + 1;
        if (d.lines > 1) {
            if (cut) return;
            line = w.currentLines.lines[0];
            const int32_t shown = std::min(d.shownLines, w.currentLines.count);
            for (int32_t i = 0; i < shown; ++i) {
                IterationReport r{d.iterationDepth, w.currentLines.scores[i], d.elapsed, control_.elapsedMs(),
                                  &w.currentLines.lines[i], BOUND_EXACT, i + 1, false};
                send(w, r);
            }
            return;
        }
        line = d.rootLine;
        const Bound bound = scoreInWindow(d.best, started.alpha, started.beta) ? BOUND_EXACT
                            : d.best <= started.alpha                         ? BOUND_UPPER
                                                                              : BOUND_LOWER;
        IterationReport r{d.iterationDepth, d.best, d.elapsed, control_.elapsedMs(), &d.rootLine, bound, 1, cut};
        send(w, r);
    }
    bool stopAsked(const Worker&) const override { return control_.stopRequest() != STOP_NONE; }
    bool clockEnds(const Worker&, const Deepening& d, bool fitsToo) const override {
        if (d.elapsed >= softLimit()) return true;
        return fitsToo && !deeperIterationFits(control_.limits(), d.elapsed);
    }

    // Sends a report with the counts as they stand.
    void send(const Worker& w, IterationReport& r) const {
        if (request_.output == nullptr) return;
        r.nodeCount = w.nodeCount;
        r.nodes = engine_.searchNodes();
        request_.output->iteration(r);
    }

    // The principal line of the last iteration reported.
    PvLine line{};

private:
    // The soft rule's measure: whole seconds of the calendar clock at the
    // console, milliseconds on the monotonic clock otherwise. Read afresh at
    // every test: a ponder search takes up its clock midway. On the clock,
    // no target means no limit; the console's seconds rule compares with
    // its seconds whatever they are.
    int64_t softLimit() const {
        const SearchLimits& limits = control_.limits();
        if (!limits.milliseconds) return limits.secondsPerMove;
        return limits.targetMs < 0 ? INT64_MAX : limits.targetMs;
    }
    int32_t elapsed() const {
        if (!control_.limits().milliseconds) return static_cast<int32_t>(time(nullptr) - startSeconds_);
        const int64_t ms = control_.elapsedMs();
        return static_cast<int32_t>(ms > INT32_MAX ? INT32_MAX : ms);
    }

    Engine& engine_;
    SearchControl& control_;
    const SearchRequest& request_;
    const time_t startSeconds_;
};

Engine::Engine()
    : root_(std::make_unique<Position>()), main_(std::make_unique<Worker>(0, table_, eval_)), helpers_(table_, eval_) {
    control_.engine_ = this;
    initEvalTables(eval_);
}

Engine::~Engine() = default;

void Engine::newGame() {
    const uint32_t seed = newGameSeed();
    // The game's evaluation noise goes on from the draws of the keys.
    main_->eval.random = drawHashRandoms(seed);
    // The levels' draws follow the game's seed too: a fixed seed repeats them.
    levelDraws_.seed(fixedRandomSeed >= 0 ? static_cast<uint64_t>(fixedRandomSeed)
                                          : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    table_.clear();
    fullTable_.clear();
    initEvalTables(eval_);
    main_->clearHistory();
    helpers_.clearHistories();
    for (int32_t i = 0; i < threads(); ++i) worker(i).full.clear();
}

bool Engine::setThreads(int32_t count) {
    if (count < 1 || count > MAX_SEARCH_THREADS || !helpers_.setCount(count - 1)) return false;
    table_.share(count > 1);
    return true;
}

// Both searches' tables take the size; a refusal of either keeps both.
bool Engine::setHash(int64_t megabytes) {
    if (helpers_.searching() || !fullTable_.resize(megabytes)) return false;
    if (table_.resize(megabytes)) return true;
    fullTable_.resize(table_.megabytes());
    return false;
}

void Engine::assignSearch() {
    const bool full = search_ == SearchKind::FULL;
    if (full) fullTable_.newSearch();
    for (int32_t i = 0; i < threads(); ++i) worker(i).full.assign(&fullTable_, full);
}

uint64_t Engine::searchNodes() const {
    if (!helpers_.counted()) return main_->searchNodes;
    return main_->searchNodes + helpers_.helperNodes();
}

Worker& Engine::worker(int32_t index) {
    if (index <= 0 || index >= threads()) return *main_;
    return helpers_.worker(index - 1);
}

SearchResult Engine::go(const SearchRequest& request) {
    Worker& w = *main_;
    root_->copyRootFrom(*request.root);
    w.pos.copyRootFrom(*root_);
    if (request.prepareEvaluation && eval_.gamePhase < 3) {
        w.ageHistory();
        prepareEvalTables(eval_, w.pos, request.side);
    }
    control_.stop_.store(STOP_NONE, std::memory_order_relaxed);
    control_.limits_ = request.limits;
    control_.progress_ = {0, 0, 0, Move{}};
    w.nodeCount = w.hitCount = w.addCount = 0;
    w.startSearch();
    w.fullLines = request.limits.fullLines;
    w.clockLimits = &control_.limits_;
    // The root moves: captures by the kind taken, then by history.
    MoveList list;
    w.listRootMoves(request.side, list, request.rootMoves);
    // A level searches smaller, and scores several lines to choose from.
    const LevelPlan plan = request.level != 0 ? planForLevel(request.level, search_) : LevelPlan{0, 1, 0};
    if (plan.nodeLimit != 0 && (request.limits.nodeLimit == 0 || plan.nodeLimit < request.limits.nodeLimit))
        control_.limits_.nodeLimit = plan.nodeLimit;
    assignSearch();
    // A side without a move wakes no helper.
    helpers_.start(list.last >= 0, *root_, request.side, control_.limits_, request.rootMoves);
    MainRole role(*this, request);
    w.setRole(&role, helpers_.searching() ? POLL_INTERVAL / 4 : POLL_INTERVAL);
    Deepening d{};
    d.side = request.side;
    d.list = &list;
    d.firstDepth = 1;
    d.lastDepth = request.limits.depth;
    d.lines = std::min(std::max(request.lines, plan.lines), MAX_ROOT_LINES);
    d.shownLines = request.lines;
    w.deepen(d);
    w.setRole(nullptr, POLL_INTERVAL);
    w.clockLimits = nullptr;
    return finish(request, role, d, list);
}

// Stops the helpers and takes a deeper result of theirs, prints the exit
// line, and chooses the move.
SearchResult Engine::finish(const SearchRequest& request, MainRole& role, Deepening& d, const MoveList& list) {
    Worker& w = *main_;
    const StopRequest stop = control_.stopRequest();
    SearchResult result{};
    result.score = d.finalScore;
    result.depth = d.finished.completedDepth;
    Move bestMove = d.bestMove;
    bool haveBestMove = d.haveBestMove;
    PvLine& line = role.line;
    // The result of a helper that finished a deeper iteration than the main
    // thread is played, unless the main thread searched several lines.
    if (helpers_.searching()) {
        helpers_.stop(stop == STOP_AND_DISCARD);
        ThreadSearchResult deeper;
        PvLine deeperLine;
        if (stop != STOP_AND_DISCARD && d.lines == 1 &&
            helpers_.deeperResult(d.finished.completedDepth, deeper, deeperLine)) {
            bestMove = deeper.move;
            haveBestMove = true;
            result.score = deeper.score;
            result.depth = deeper.completedDepth;
            line = deeperLine;
            IterationReport r{deeper.completedDepth, deeper.score, d.elapsed, control_.elapsedMs(), &line};
            role.send(w, r);
        }
    }
    if (request.output != nullptr) request.output->exit(d.iterationDepth, d.searched);
    // A side with a legal move always gets one, even when every move loses
    // at once or no iteration ran.
    if (!haveBestMove && list.last >= 0) bestMove = list.moves[0];
    // At a level, the move is drawn among the lines of the last whole
    // iteration.
    if (request.level != 0 && d.lines > 1 && w.finishedLines.count > 0 && stop != STOP_AND_DISCARD) {
        LevelLine choices[MAX_ROOT_LINES];
        for (int32_t i = 0; i < w.finishedLines.count; ++i) {
            const PvLine& choice = w.finishedLines.lines[i];
            choices[i] = {choice.moves[choice.count], w.finishedLines.scores[i]};
        }
        const int32_t pick = pickLevelLine(choices, w.finishedLines.count, request.level, search_, levelDraws_);
        bestMove = choices[pick].move;
        line = w.finishedLines.lines[pick];
    }
    result.move = bestMove;
    result.line = line;
    result.ponder = noMove;
    if (line.count >= 2 && line.moves[line.count].from == bestMove.from && line.moves[line.count].to == bestMove.to)
        result.ponder = line.moves[line.count - 1];
    result.nodes = searchNodes();
    result.nodeCount = w.nodeCount;
    result.hitCount = w.hitCount;
    result.addCount = w.addCount;
    result.stop = stop;
    result.hopeless = hopelessScore(result.score);
    return result;
}
