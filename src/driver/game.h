// The one game every protocol plays: the position with its record, whose
// turn it is, typed moves matched against the legal ones, take-back, set-up
// from FEN, the verdict after each move; the play control (which side the
// engine plays, its depth and time settings) and the engine's think call,
// with the one look at the input that every search makes.
#pragma once

#include <cstdint>

#include "movegen/move.h"
#include "position/position.h"
#include "search/clock.h"
#include "search/engine.h"
#include "search/search.h"

// ---- The engine and the game ----

// The engine every session searches with, made once for the process.
Engine& engine();
// The game's position and record.
Position& gamePosition();

// The rest of the game: whose turn it is, where it started, whether it has
// ended.
struct GameState {
    Side sideToMove = WHITE;
    // Ply of the game's first position: 0, or the ply a FEN set the game up at.
    int32_t startPly = 0;
    // Ply of the position the game-end check judged final; -1 while none is.
    int32_t verdictPly = -1;
    // The game has ended: the engine plays no move in it.
    int32_t over = 0;
};
extern GameState currentGame;

// A new game for the engine and the initial position for the game.
void setUpTables();
// Starts an empty game record at ply 0 with White to move.
void startGameRecord();
// A fresh game in every respect: tables, position, side to move, record,
// verdict.
void startFreshGame();
// Sets the game up from a FEN: the record starts there, and repetition and
// fifty-move counting start from the FEN's clocks. A refused FEN leaves the
// game exactly as it was and writes the reason to `error`.
bool setUpGameFromFen(const char* fen, char* error, int errorSize);

// The legal moves of the side to move, captures first as the reader lists them.
void listGameMoves(MoveList& list);
// Index of the list move a coordinate text names ("e2e4", "e7e8q"; four
// characters promote to a queen), or -1.
int32_t matchMoveText(const char* word, const MoveList& list);
// True when the record has room for another move.
bool recordHasRoom();
// Records `move` of the side to move, makes it and passes the turn.
void playGameMove(const Move& move);
// Undoes the last game move (the caller makes sure there is one).
void takeBack();
// Takes back the last move as a front end does: a verdict that fell on
// the move taken back is lifted, so the game goes on.
void takeBackAndReopen();
// When the record is full, moves it down to the plies that repetition and
// the fifty-move count still look at, so that the game can go on; the game
// then starts at the oldest ply kept. False when nothing could be freed.
bool makeRoomInRecord();

// What the game-end check can find after a move.
enum GameEnd : int32_t { GAME_GOES_ON, GAME_MATE, GAME_STALEMATE, GAME_FIFTY_MOVES, GAME_REPETITION };
// The verdict on one position: mate or stalemate, and the draw a player may
// claim there (the fifty-move rule before the third repetition). Both can
// fall on one move; each protocol says what it reports.
struct GameVerdict {
    GameEnd end;
    GameEnd drawClaim;
};
// Judges the position after a game move of `mover`; sets currentGame.over and
// currentGame.verdictPly when the game is over. Prints nothing.
GameVerdict judgeGameEnd(int32_t mover);

// ---- Play control ----

// The console's whole seconds a move; no limit at the start.
constexpr int32_t NO_TIME_LIMIT = 33554432;

// The deepest a search under a clock may go: in practice, no depth limit.
constexpr int32_t FULL_SEARCH_DEPTH = MAX_SEARCH_DEPTH;

// Which side the engine plays and how it searches, as the protocols set it.
struct PlayControl {
    // Side the engine plays: 1 White, 2 Black.
    Side computerSide = BLACK;
    // The engine plays neither side; the moves of both are entered.
    int32_t forceMode = 0;
    // The engine plays whichever side is to move.
    int32_t playBothSides = 0;
    // Depth that xboard's "sd" fixed, kept through later time commands; 0 for none.
    int32_t depthLimit = 0;
    // The console's whole seconds a move.
    int32_t timePerMove = NO_TIME_LIMIT;
    // The deepest iteration of the next search.
    int32_t maxDepth = 4;
    // Root lines the search scores exactly and reports (MultiPV).
    int32_t multiPv = 1;
    // The level in force: 0 for full strength, else LEVEL_MIN_ELO..LEVEL_MAX_ELO.
    int32_t strengthLevel = 0;
    // Thinking lines and the exit line are printed while set.
    int32_t showStats = 1;
    // Set by UCI_AnalyseMode and by xboard's analysis: lines are shown full length.
    bool analysisMode = false;
    // Set by the Ponder option (UCI) and by "hard" (xboard): the engine may
    // think on the opponent's time.
    bool ponderAllowed = false;
};
extern PlayControl play;

// Sets the play control to its start values.
void resetPlayControl();
// The side the engine plays on this turn: both sides, then force, which wins.
void settleEngineSide();
// True when the engine is to move now.
bool enginesTurn();
// Search exactly `depth` plies with no time limit (the console's set_depth and sd).
void fixSearchDepth(int32_t depth);
// Whole seconds a move under the console's rule, at the depth a time
// setting goes with.
void setSecondsPerMove(int32_t seconds);
// xboard's "sd": a depth limit that later time commands keep.
void limitSearchDepth(int32_t depth);
// The depth a time setting goes with: the limit of "sd", else the search's own.
void restoreTimeControlDepth();
// The deepest iteration the next search may run.
void setNextSearchDepth(int32_t depth);

// ---- Thinking ----

// What a session does with a line that arrives while the engine thinks.
enum LineDuringSearch : int32_t {
    LINE_WAITS,     // carried out after the search, in its order
    LINE_HANDLED,   // done on the spot; the reader passes over it
    LINE_MOVE_NOW,  // handled, and the engine plays its best move so far
    LINE_ABANDONS,  // the search stops without a move; the line waits
    // The line belongs to what follows the search (the next search's set-up
    // or its start): it waits, and so does every line behind it, unlooked at.
    LINE_NEXT_SEARCH,
    // The same, and the search plays its best move so far.
    LINE_NEXT_SEARCH_MOVE_NOW,
};

// How the next search runs: its limits, and how its input is looked at.
struct ThinkPlan {
    SearchLimits limits;
    // Each line that arrives during the search, or null when the search
    // does not look at its input (the console).
    LineDuringSearch (*onLine)(const char* line);
    // A search with no limit of its own ends when the input closes, since no
    // stop can come any more; any other ends at the latest thinking.inputEndGraceMs
    // after it.
    bool endsWithInput;
    // The resignation rule is applied to the search's score.
    bool resign = true;
};


// Searches for the side to move under `plan` and leaves the choice in
// thinking.currentMove. False when no legal move came of it (a resignation, or a
// search that was abandoned or offered nothing).
bool think(const ThinkPlan& plan);
// The principal line of the last search.
const PvLine& lastSearchLine();
// The counts of the last search, or zero since resetSearchCounts: the
// console's statistics lines.
struct SearchCounts {
    int32_t nodes;
    int32_t hits;
    int32_t adds;
};
void resetSearchCounts();
// What the sessions keep of the engine's searches.
struct Thinking {
    // The move the play loop acts on next: the engine's choice, or the reader's.
    Move currentMove = noMove;
    // The root moves the next search may choose from (UCI's searchmoves);
    // empty for all.
    RootMoveFilter rootMoveFilter{};
    // Where thinking lines go while showStats is set; each protocol sets its own.
    SearchOutput output{};
    SearchCounts counts{};
    // Consecutive searches that ended hopeless: the third in a row resigns.
    int32_t resignCount = 0;
    // Every search is held at this depth at most: tests and fuzzers lower it.
    int32_t depthCap = MAX_SEARCH_DEPTH;
    // How long a search with a limit of its own goes on once the input has
    // ended: half a second. Tests that feed a script set it longer, so that
    // the script's end never cuts a search whose depth they check.
    int64_t inputEndGraceMs = 500;
};
extern Thinking thinking;
// Counts a hopeless search, printing that the engine thinks about
// resigning and, at the third in a row, its resignation, which ends the
// game; a better one resets the count.
void applyResignationRule(const SearchResult& result);
// How the running search, or the last one, was asked to stop; the stop a
// line during the search asks for.
StopRequest stopRequested();
void requestStop(StopRequest request);
// The one look at the input of a running search: every line that arrived
// since the last look goes to the plan's onLine; lines that fill the input
// buffer end the search with its move, so that a stop behind them can get
// in. Also called between searches by a session that waits for its stop.
void pollThinkInput();
// The next waiting line the running search has not looked at.
uint64_t nextUnseenLine();
// Makes `plan` the one whose lines pollThinkInput hands on, from the first
// waiting line: think does it for its search, and a session that waits for
// a stop with no search run (no legal move) does it itself.
void startLookingAtInput(const ThinkPlan& plan);
// Takes up a clock in the middle of a search (a ponder hit): the budget
// counts from now, and the search plays once it is spent.
void startSearchClock(const MoveBudget& budget);
// Where the running search (or the last) stands: for xboard's status line.
struct SearchStatus {
    int64_t elapsedMs;
    uint64_t nodes;
    RootProgress progress;
};
SearchStatus searchStatus();
