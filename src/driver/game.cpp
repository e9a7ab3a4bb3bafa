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

GameState currentGame;
PlayControl play;
Thinking thinking;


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
    return now - inputEndSeenMs >= thinking.inputEndGraceMs;
}

// The running search has met a line of what follows it: the lines from
// there on are not its own, but for a "quit", which ends the run whatever
// it came after. quitScan is the next of them to look at for one.
bool lookEnded = false;
uint64_t quitScan = 0;

// Hands one waiting line to the plan; false when the lines behind it are not
// the running search's to look at.
bool lookAtLine(uint64_t number, SearchControl& control) {
    char line[LINE_SIZE];
    copyWaitingLine(number, line, LINE_SIZE);
    switch (runningPlan.onLine(line)) {
    case LINE_WAITS:
        return true;
    case LINE_HANDLED:
        dropWaitingLine(number);
        return true;
    case LINE_MOVE_NOW:
        dropWaitingLine(number);
        control.stop(STOP_AND_PLAY);
        return true;
    case LINE_ABANDONS:
        // The lines behind it belong to whatever the session does next.
        control.stop(STOP_AND_DISCARD);
        return false;
    case LINE_NEXT_SEARCH_MOVE_NOW:
        control.stop(STOP_AND_PLAY);
        lookEnded = true;
        return false;
    case LINE_NEXT_SEARCH:
        lookEnded = true;
        return false;
    }
    return true;
}

// Looks behind the line that ended the look for a "quit", and hands it to
// the plan.
void lookForQuit(uint64_t end, SearchControl& control) {
    if (quitScan <= unseenLine) quitScan = unseenLine + 1;
    for (; quitScan < end; ++quitScan) {
        char line[LINE_SIZE];
        copyWaitingLine(quitScan, line, LINE_SIZE);
        const char* p = line;
        if (isWord(nextWord(p), "quit")) {
            lookAtLine(quitScan, control);
            return;
        }
    }
}

void lookAtInput(SearchControl& control) {
    if (runningPlan.onLine == nullptr) return;
    const uint64_t end = endOfWaitingLines();
    for (; !lookEnded && unseenLine < end; ++unseenLine)
        if (!lookAtLine(unseenLine, control)) break;
    if (lookEnded && control.stopRequest() != STOP_AND_DISCARD) lookForQuit(end, control);
    if (control.stopRequest() == STOP_AND_DISCARD) return;
    // Once the input has ended no stop can come, nor can one get in while
    // the lines waiting fill the buffer: the search plays what it has rather
    // than run on for ever.
    if (control.stopRequest() == STOP_NONE && (inputBacklogged() || inputEndStopsSearch()))
        control.stop(STOP_AND_PLAY);
}

// The console's thinking lines while play.showStats is set, or the protocol's.
void printIteration(const IterationReport& report) {
    if (play.showStats) thinking.output.iteration(report);
}
void printExit(int32_t depth, int32_t searched) {
    if (play.showStats) thinking.output.exit(depth, searched);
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

void resetSearchCounts() { thinking.counts = {0, 0, 0}; }

StopRequest stopRequested() { return engine().control().stopRequest(); }

void requestStop(StopRequest request) { engine().control().stop(request); }

void applyResignationRule(const SearchResult& result) {
    if (!result.hopeless) {
        thinking.resignCount = 0;
        return;
    }
    sendLine("LarkspurChess thinking about resigning");
    if (++thinking.resignCount == 3) {
        sendLine("LarkspurChess resigns");
        sendLine("resign");
        currentGame.over = 1;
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
    currentGame.startPly = 0;
    // The set-up leaves the running placement sums alone; a game starts
    // them from zero, so that nothing of an earlier game shows through.
    state.placementScore[WHITE] = 0;
    state.placementScore[BLACK] = 0;
    currentGame.sideToMove = WHITE;
}

void startFreshGame() {
    setUpTables();
    startGameRecord();
    currentGame.over = 0;
    currentGame.verdictPly = -1;
}

bool setUpGameFromFen(const char* fen, char* error, int errorSize) {
    int32_t side = WHITE;
    if (!setupFromFen(gamePosition(), fen, &side, error, errorSize)) return false;
    currentGame.sideToMove = side;
    currentGame.startPly = gamePosition().state.ply;
    currentGame.over = 0;
    currentGame.verdictPly = -1;
    return true;
}

void listGameMoves(MoveList& list) {
    list.last = -1;
    generateMoves(gamePosition(), currentGame.sideToMove, list);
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
    makeMove(pos, currentGame.sideToMove, move);
    currentGame.sideToMove = otherSide[currentGame.sideToMove];
}

void takeBack() {
    Position& pos = gamePosition();
    int32_t p = pos.state.ply;
    const Move m = pos.record[p - 1];
    int32_t mover = otherSide[currentGame.sideToMove];
    // Putting the men back is the search's unmake; every state word comes
    // back from the copy stored when ply p - 1 was reached.
    unmakeMove(pos, mover, m);
    pos.state = pos.plyHistory[p - 1];
    currentGame.sideToMove = mover;
}

void takeBackAndReopen() {
    takeBack();
    if (currentGame.over && currentGame.verdictPly > gamePosition().state.ply) {
        currentGame.over = 0;
        currentGame.verdictPly = -1;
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
    currentGame.startPly = 0;
    if (currentGame.verdictPly >= 0) currentGame.verdictPly = currentGame.verdictPly >= shift ? currentGame.verdictPly - shift : -1;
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
        currentGame.over = 1;
        currentGame.verdictPly = pos.state.ply;
    }
    return verdict;
}

// ---- Play control ----

void resetPlayControl() {
    play.computerSide = BLACK;
    play.forceMode = 0;
    play.playBothSides = 0;
    play.depthLimit = 0;
}

void settleEngineSide() {
    if (play.playBothSides) play.computerSide = currentGame.sideToMove;
    if (play.forceMode) play.computerSide = otherSide[currentGame.sideToMove];
}

bool enginesTurn() { return currentGame.sideToMove == play.computerSide && !currentGame.over && recordHasRoom(); }

void fixSearchDepth(int32_t depth) {
    play.maxDepth = depth;
    play.timePerMove = NO_TIME_LIMIT;
}

void setSecondsPerMove(int32_t seconds) {
    restoreTimeControlDepth();
    play.timePerMove = seconds;
}

void limitSearchDepth(int32_t depth) { play.maxDepth = play.depthLimit = depth; }

void restoreTimeControlDepth() { play.maxDepth = play.depthLimit > 0 ? play.depthLimit : FULL_SEARCH_DEPTH; }

void setNextSearchDepth(int32_t depth) { play.maxDepth = depth; }

// ---- Thinking ----

bool think(const ThinkPlan& plan) {
    startLookingAtInput(plan);
    SearchRequest request{&gamePosition(), currentGame.sideToMove, plan.limits};
    request.limits.fullLines = play.analysisMode;
    request.limits.depth = std::clamp(std::min(play.maxDepth, thinking.depthCap), 1, MAX_SEARCH_DEPTH);
    request.lines = play.multiPv;
    request.level = play.strengthLevel;
    request.rootMoves = thinking.rootMoveFilter.count > 0 ? &thinking.rootMoveFilter : nullptr;
    request.lookAtInput = plan.onLine != nullptr ? lookAtInput : nullptr;
    request.output = &thinkingOutput;
    lastResult = engine().go(request);
    thinking.counts = {lastResult.nodeCount, lastResult.hitCount, lastResult.addCount};
    if (plan.resign) applyResignationRule(lastResult);
    // The game changed under an abandoned search: nothing may be played.
    if (currentGame.over || lastResult.stop == STOP_AND_DISCARD) return false;
    thinking.currentMove = lastResult.move;
    Move legal;
    if (!findLegalMove(currentGame.sideToMove, thinking.currentMove, &legal)) return false;
    thinking.currentMove = legal;
    return true;
}

void pollThinkInput() { lookAtInput(engine().control()); }

uint64_t nextUnseenLine() { return unseenLine; }

void startLookingAtInput(const ThinkPlan& plan) {
    runningPlan = plan;
    inputEndSeenMs = -1;
    unseenLine = firstWaitingLine();
    lookEnded = false;
    quitScan = 0;
}

void startSearchClock(const MoveBudget& budget) { engine().control().startClock(budget); }

SearchStatus searchStatus() {
    SearchControl& control = engine().control();
    return {control.elapsedMs(), control.nodes(), control.progress()};
}
