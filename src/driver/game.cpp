#include "driver/game.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "driver/input.h"
#include "driver/options.h"
#include "driver/text.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "position/geometry.h"
#include "position/position.h"
#include "search/engine.h"
#include "search/levels.h"
#include "search/search.h"

int32_t sideToMove = 1;
int32_t gameStartPly = 0;
int32_t verdictPly = -1;
int32_t gameOver = 0;
int32_t computerSide = 2;
int32_t forceMode = 0;
int32_t playBothSides = 0;
int32_t depthLimit = 0;
int32_t timePerMove = NO_TIME_LIMIT;
int32_t maxDepth = 4;
int32_t multiPv = 1;
int32_t strengthLevel = 0;
int32_t showStats = 1;
Move currentMove;
RootMoveFilter rootMoveFilter;
SearchOutput searchOutput;
int32_t searchDepthCap = MAX_SEARCH_DEPTH;
SearchCounts searchCounts;
int32_t resignCount = 0;

// Once the input has ended, nobody is left to wait for a deeper answer: a
// search with a limit of its own still plays at the latest this long after
// the end was seen.
int64_t inputEndGraceMs = 500;

namespace {

// Plies of a full record kept when it is moved down: every ply since the
// last capture or pawn move, and no more than the fifty-move rule counts.
constexpr int32_t PLIES_KEPT = 100;

// The kind a typed promotion names: a letter in either case or the kind's
// digit; four characters alone mean a queen; 0 when the fifth names no kind.
int32_t typedPromotion(const char* word) {
    if (word[4] == '\0') return QUEEN;
    switch (word[4]) {
    case 'q': case 'Q': case '5': return QUEEN;
    case 'r': case 'R': case '4': return ROOK;
    case 'b': case 'B': case '3': return BISHOP;
    case 'n': case 'N': case '2': return KNIGHT;
    default: return 0;
    }
}

// The engine's choice is checked against the legal moves before it is
// played, so that a search that found nothing (an all-zero move) can never
// reach makeMove.
bool findLegalMove(int32_t side, const Move& m, Move* legal) {
    MoveList list;
    list.last = -1;
    generateMoves(gamePosition(), side, list);
    for (int32_t i = 0; i <= list.last; i++) {
        const Move& c = list.moves[i];
        if (c.from == m.from && c.to == m.to && c.special == m.special && c.piece == m.piece &&
            c.slot == m.slot && c.captured == m.captured && c.capturedSlot == m.capturedSlot) {
            *legal = c;
            legal->score = m.score;
            return true;
        }
    }
    return false;
}

// ---- The input of the running search ----

// The plan of the running search, or of the last one while its session
// still waits for the stop.
ThinkPlan runningPlan{};
uint64_t unseenLine = 0;
// When the running search first saw the input ended; -1 before.
int64_t inputEndSeenMs = -1;

// The input has ended and the search should play now.
bool inputEndStopsSearch() {
    if (!inputClosed()) return false;
    if (runningPlan.endsWithInput) return true;
    const int64_t now = clockMs();
    if (inputEndSeenMs < 0) inputEndSeenMs = now;
    return now - inputEndSeenMs >= inputEndGraceMs;
}

void lookAtInput(SearchControl& control) {
    if (runningPlan.onLine == nullptr) return;
    const uint64_t end = endOfWaitingLines();
    for (; unseenLine < end; ++unseenLine) {
        char line[LINE_SIZE];
        copyWaitingLine(unseenLine, line, LINE_SIZE);
        switch (runningPlan.onLine(line)) {
        case LINE_WAITS:
            break;
        case LINE_HANDLED:
            dropWaitingLine(unseenLine);
            break;
        case LINE_MOVE_NOW:
            dropWaitingLine(unseenLine);
            control.stop(STOP_AND_PLAY);
            break;
        case LINE_ABANDONS:
            // The lines behind it belong to whatever the session does next.
            control.stop(STOP_AND_DISCARD);
            return;
        }
    }
    // Once the input has ended no stop can come, nor can one get in while
    // the lines waiting fill the buffer: the search plays what it has rather
    // than run on for ever.
    if (control.stopRequest() == STOP_NONE && (inputBacklogged() || inputEndStopsSearch()))
        control.stop(STOP_AND_PLAY);
}

// The console's thinking lines while showStats is set, or the protocol's.
void printIteration(const IterationReport& report) {
    if (showStats) searchOutput.iteration(report);
}
void printExit(int32_t depth, int32_t searched) {
    if (showStats) searchOutput.exit(depth, searched);
}
const SearchOutput thinkingOutput{printIteration, printExit};

// The result of the last search.
SearchResult lastResult{};

}  // namespace

Engine& engine() {
    // Made on first use and never freed: its helpers may still sleep while
    // the program exits, which then waits for none of them.
    static Engine* const theEngine = new Engine;
    return *theEngine;
}

Position& gamePosition() {
    static Position* const position = [] {
        Position* pos = new Position{};
        pos->placement = &engine().evalTables().placement;
        pos->history = engine().mainHistory();
        return pos;
    }();
    return *position;
}

namespace {

// Both are made as the program starts, before any game: nothing is
// allocated during play.
const bool madeAtStart = (gamePosition(), true);

}  // namespace

const PvLine& lastSearchLine() { return lastResult.line; }

void resetSearchCounts() { searchCounts = {0, 0, 0}; }

StopRequest stopRequested() { return engine().control().stopRequest(); }

void requestStop(StopRequest request) { engine().control().stop(request); }

void applyResignationRule(const SearchResult& result) {
    if (!result.hopeless) {
        resignCount = 0;
        return;
    }
    sendLine("LarkspurChess thinking about resigning");
    if (++resignCount == 3) {
        sendLine("LarkspurChess resigns");
        sendLine("resign");
        gameOver = 1;
    }
}

// ---- The game ----

void setUpTables() {
    engine().newGame();
    setUpInitialPosition(gamePosition());
}

void startGameRecord() {
    PositionState& state = gamePosition().state;
    state.ply = 0;
    gameStartPly = 0;
    // The set-up leaves the running placement sums alone; a game starts
    // them from zero, so that nothing of an earlier game shows through.
    state.placementScore[WHITE] = 0;
    state.placementScore[BLACK] = 0;
    sideToMove = WHITE;
}

void startFreshGame() {
    setUpTables();
    startGameRecord();
    gameOver = 0;
    verdictPly = -1;
}

bool setUpGameFromFen(const char* fen, char* error, int errorSize) {
    int32_t side = WHITE;
    if (!setupFromFen(gamePosition(), fen, &side, error, errorSize)) return false;
    sideToMove = side;
    gameStartPly = gamePosition().state.ply;
    gameOver = 0;
    verdictPly = -1;
    return true;
}

void listGameMoves(MoveList& list) {
    list.last = -1;
    generateMoves(gamePosition(), sideToMove, list);
    sortByCaptureThenScore(list);
}

int32_t matchMoveText(const char* word, const MoveList& list) {
    if (strlen(word) < 4) return -1;
    int32_t from = (word[0] - 'a') + 16 * (word[1] - '1');
    int32_t to = (word[2] - 'a') + 16 * (word[3] - '1');
    int32_t lastMatch = -1;
    for (int32_t i = 0; i <= list.last; i++) {
        const Move& m = list.moves[i];
        if (m.from != from || m.to != to) continue;
        if (m.special > 1 && m.special != typedPromotion(word)) continue;
        lastMatch = i;
    }
    return lastMatch;
}

bool recordHasRoom() { return gamePosition().state.ply < MAX_GAME_PLIES; }

void playGameMove(const Move& move) {
    Position& pos = gamePosition();
    pos.record[pos.state.ply] = move;
    pos.plyHistory[pos.state.ply] = pos.state;
    makeMove(pos, sideToMove, move);
    sideToMove = otherSide[sideToMove];
}

void takeBack() {
    Position& pos = gamePosition();
    int32_t p = pos.state.ply;
    const Move m = pos.record[p - 1];
    int32_t mover = otherSide[sideToMove];
    // Putting the men back is the search's unmake; every state word comes
    // back from the copy stored when ply p - 1 was reached.
    unmakeMove(pos, mover, m);
    pos.state = pos.plyHistory[p - 1];
    sideToMove = mover;
}

void takeBackAndReopen() {
    takeBack();
    if (gameOver && verdictPly > gamePosition().state.ply) {
        gameOver = 0;
        verdictPly = -1;
    }
}

bool makeRoomInRecord() {
    if (recordHasRoom()) return true;
    Position& pos = gamePosition();
    PositionState& state = pos.state;
    PositionState* plyHistory = pos.plyHistory;
    Move* gameRecord = pos.record;
    const int32_t ply = state.ply;
    const int32_t shift = ply - PLIES_KEPT;
    if (shift <= 0) return false;
    // Only differences of plies mean anything to the rules: the kept
    // snapshots move down with their plies, and a fifty-move count that
    // began before the oldest kept ply stays as long as it was.
    for (int32_t p = 0; p <= PLIES_KEPT; ++p) {
        PositionState s = plyHistory[p + shift];
        s.ply -= shift;
        s.lastIrreversiblePly -= shift;
        plyHistory[p] = s;
        if (p < PLIES_KEPT) gameRecord[p] = gameRecord[p + shift];
    }
    state.ply -= shift;
    state.lastIrreversiblePly -= shift;
    gameStartPly = 0;
    if (verdictPly >= 0) verdictPly = verdictPly >= shift ? verdictPly - shift : -1;
    return true;
}

GameVerdict judgeGameEnd(int32_t mover) {
    GameVerdict verdict{GAME_GOES_ON, GAME_GOES_ON};
    const int32_t toMove = otherSide[mover];
    MoveList list;
    list.last = -1;
    Position& pos = gamePosition();
    generateMoves(pos, toMove, list);
    if (list.last < 0) verdict.end = squareAttacked(pos, toMove, pos.pieceList[toMove][0]) ? GAME_MATE : GAME_STALEMATE;
    if (pos.state.ply - pos.state.lastIrreversiblePly >= 100) verdict.drawClaim = GAME_FIFTY_MOVES;
    else if (repetitionCount(pos, true) >= 3) verdict.drawClaim = GAME_REPETITION;
    if (verdict.end != GAME_GOES_ON || verdict.drawClaim != GAME_GOES_ON) {
        gameOver = 1;
        verdictPly = pos.state.ply;
    }
    return verdict;
}

// ---- Play control ----

void resetPlayControl() {
    computerSide = BLACK;
    forceMode = 0;
    playBothSides = 0;
    depthLimit = 0;
}

void settleEngineSide() {
    if (playBothSides) computerSide = sideToMove;
    if (forceMode) computerSide = otherSide[sideToMove];
}

bool enginesTurn() { return sideToMove == computerSide && !gameOver && recordHasRoom(); }

void fixSearchDepth(int32_t depth) {
    maxDepth = depth;
    timePerMove = NO_TIME_LIMIT;
}

void setSecondsPerMove(int32_t seconds) {
    restoreTimeControlDepth();
    timePerMove = seconds;
}

void limitSearchDepth(int32_t depth) { maxDepth = depthLimit = depth; }

void restoreTimeControlDepth() { maxDepth = depthLimit > 0 ? depthLimit : FULL_SEARCH_DEPTH; }

void setNextSearchDepth(int32_t depth) { maxDepth = depth; }

// ---- Thinking ----

bool think(const ThinkPlan& plan) {
    runningPlan = plan;
    inputEndSeenMs = -1;
    unseenLine = firstWaitingLine();
    SearchRequest request{&gamePosition(), sideToMove, plan.limits};
    request.limits.fullLines = analysisMode;
    request.limits.depth = std::clamp(std::min(maxDepth, searchDepthCap), 1, MAX_SEARCH_DEPTH);
    request.lines = multiPv;
    request.level = strengthLevel;
    request.rootMoves = rootMoveFilter.count > 0 ? &rootMoveFilter : nullptr;
    request.lookAtInput = plan.onLine != nullptr ? lookAtInput : nullptr;
    request.output = &thinkingOutput;
    lastResult = engine().go(request);
    searchCounts = {lastResult.nodeCount, lastResult.hitCount, lastResult.addCount};
    if (plan.resign) applyResignationRule(lastResult);
    // The game changed under an abandoned search: nothing may be played.
    if (gameOver || lastResult.stop == STOP_AND_DISCARD) return false;
    currentMove = lastResult.move;
    Move legal;
    if (!findLegalMove(sideToMove, currentMove, &legal)) return false;
    currentMove = legal;
    return true;
}

void pollThinkInput() { lookAtInput(engine().control()); }

uint64_t nextUnseenLine() { return unseenLine; }

void startSearchClock(const MoveBudget& budget) { engine().control().startClock(budget); }

SearchStatus searchStatus() {
    SearchControl& control = engine().control();
    return {control.elapsedMs(), control.nodes(), control.progress()};
}
