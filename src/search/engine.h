// The engine: the transposition table, the evaluation tables of the game,
// the workers (one per search thread) and the settings they search with.
// Every protocol and the bench search through it: a new game, the options,
// one search at a time asked for with a SearchRequest, and stop.
#pragma once

#include <cstdint>
#include <memory>

#include "eval/eval.h"
#include "search/fullsearch.h"
#include "search/fulltable.h"
#include "search/levels.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/transtable.h"
#include "search/worker.h"

class Engine {
public:
    // One thread, the default table (empty once the first game starts).
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Forgets everything a new game must not inherit from the searches of
    // the last one: draws the keys from the game's seed, empties the table
    // and every worker's history, and builds the evaluation tables afresh.
    void newGame();

    // The settings. Each returns false and changes nothing when the value
    // is out of range, a search runs, or the machine cannot have it.
    // Threads: 1..MAX_SEARCH_THREADS, the helpers made or ended here.
    bool setThreads(int32_t count);
    int32_t threads() const { return helpers_.count() + 1; }
    // The table's size in megabytes (TRANS_MIN_MB..TRANS_MAX_MB).
    bool setHash(int64_t megabytes);
    int64_t hashMegabytes() const { return table_.megabytes(); }
    void clearHash() {
        table_.clear();
        fullTable_.clear();
    }
    // The search played: the written one or the full one. A playing level
    // plays the chosen one on that search's own calibration.
    void setSearch(SearchKind kind) { search_ = kind; }
    SearchKind search() const { return search_; }
    FullTable& fullTable() { return fullTable_; }

    // Runs the search `request` asks for to its end and returns its result.
    // The search runs on the calling thread, its helpers beside it.
    SearchResult go(const SearchRequest& request);
    // Asks the running search to play its best move so far; from any thread.
    void stop() { control_.stop(STOP_AND_PLAY); }
    // The control of the running search, or of the last one: its stop, its
    // clock and where it stood when it ended.
    SearchControl& control() { return control_; }

    // Nodes the running search has counted so far, or the last one counted,
    // summed over its threads.
    uint64_t searchNodes() const;
    // Worker `index` (0 the main thread); read between searches only.
    Worker& worker(int32_t index);
    TransTable& table() { return table_; }
    EvalTables& evalTables() { return eval_; }
    // The main worker's history: the order in which a session lists the
    // moves of its game.
    const int32_t* mainHistory() const { return main_->history; }
    // The draws of the levels, seeded by each new game.
    LevelDraws& levelDraws() { return levelDraws_; }

private:
    friend class MainRole;
    SearchResult finish(const SearchRequest& request, class MainRole& role, Deepening& d, const MoveList& list);
    // Tells every worker which search plays next and with which table.
    void assignSearch();

    TransTable table_;
    FullTable fullTable_;
    SearchKind search_ = SearchKind::CLASSIC;
    EvalTables eval_{};
    // The root of the running search, copied from the request as it starts:
    // the helpers copy it while the caller may use its own position (to
    // show a line of the search, say).
    std::unique_ptr<Position> root_;
    std::unique_ptr<Worker> main_;
    HelperPool helpers_;
    SearchControl control_;
    LevelDraws levelDraws_;
};
