// The root search: iterative deepening with aspiration windows, the clock,
// the thinking and exit lines, and the resignation rule.
#include <cstdio>
#include <ctime>

#include "movegen/movegen.h"
#include "search/search.h"

int32_t timePerMove = NO_TIME_LIMIT;
int32_t maxDepth = 4;
int32_t showStats = 1;
int32_t searchActive;
int32_t gameOver;
Move currentMove;
int32_t resignCount;

namespace {

constexpr int32_t DEPTH_LIMIT = 32;
constexpr int32_t RESIGN_SCORE = -800;

// An upper end at -900 or below would leave no room under a losing score.
int32_t upperEnd(int32_t beta) { return beta <= -900 ? -890 : beta; }
// A lower end at the mate score would leave no room above it.
int32_t lowerEnd(int32_t alpha) { return alpha >= MATE_SCORE ? 9990 : alpha; }

void printThinkingLine(int32_t depth, int32_t best, int32_t elapsed, const PvLine& line) {
    printf("%d %d %d %d ", depth, best, elapsed, nodeCount);
    for (int32_t i = line.count; i >= 1; --i) {
        const Move& m = line.moves[i];
        printf("%c%d%c%d ", 'a' + m.from % 16, m.from / 16 + 1, 'a' + m.to % 16, m.to / 16 + 1);
    }
    printf("\n");
}

}  // namespace

SearchWindow failLowWindow(int32_t best) { return {-MATE_SCORE, upperEnd(best + 2)}; }
SearchWindow failHighWindow(int32_t best) { return {lowerEnd(best - 2), MATE_SCORE}; }
SearchWindow nextDepthWindow(int32_t best) { return {lowerEnd(best - 50), upperEnd(best + 50)}; }
int32_t raisedRootAlpha(int32_t score, int32_t beta) { return score >= beta ? beta - 1 : score; }

void applyResignationRule(int32_t finalScore) {
    if (finalScore > RESIGN_SCORE) {
        resignCount = 0;
        return;
    }
    printf("LarkspurChess thinking about resigning\n");
    if (++resignCount == 3) {
        printf("LarkspurChess resigns\n");
        printf("resign\n");
        gameOver = 1;
    }
}

void rootSearch(int32_t side) {
    // 1.
    PvLine rootLine;
    rootLine.count = 0;
    PvLine childPv;
    const time_t searchStart = time(nullptr);
    markSearchRoot();
    // 2. Captures by the kind taken, then by history.
    MoveList list;
    generateMoves(side, list);
    sortByCaptureThenScore(list);
    // 3.
    int32_t iterationDepth = 1;
    SearchWindow window{-900, MATE_SCORE};
    int32_t lastScore = 30000;
    int32_t best = -MATE_SCORE;
    Move bestMove{};
    bool haveBestMove = false;
    bool researched = false;
    bool failLowResearch = false;
    int32_t searched = 0;
    int32_t elapsed = 0;

    // 4. The game loop always sets searchActive; without it nothing runs.
    while (searchActive && iterationDepth < DEPTH_LIMIT && iterationDepth <= maxDepth) {
        // 5, 6. Placement is measured from the root from here on.
        const int32_t startAlpha = window.alpha;
        state.placementScore[WHITE] = 0;
        state.placementScore[BLACK] = 0;
        best = -MATE_SCORE;
        searched = 0;
        // 7, 8. A move must not fall more than 10 below the last score for
        // the clock to break the iteration off.
        if (list.last >= 0) lastScore -= 10;
        // 9.
        for (int32_t i = 0; i <= list.last; ++i) {
            Move& move = list.moves[i];
            const PositionState saved = state;
            makeMove(side, move);
            move.score = -search(side, iterationDepth - 1, -window.beta, -window.alpha, childPv);
            if (move.score > best) {
                best = move.score;
                bestMove = move;
                haveBestMove = true;
                for (int32_t j = 1; j <= childPv.count; ++j) rootLine.moves[j] = childPv.moves[j];
                rootLine.count = childPv.count + 1;
                rootLine.moves[rootLine.count] = move;
                if (move.score > window.alpha) window.alpha = raisedRootAlpha(move.score, window.beta);
            }
            unmakeMove(side, move);
            state = saved;
            elapsed = static_cast<int32_t>(time(nullptr) - searchStart);
            if (elapsed >= timePerMove && iterationDepth > 2 && best >= lastScore && !failLowResearch) {
                searchActive = 0;
            }
            ++searched;
            if (!searchActive) break;
        }
        // 10. The next iteration starts with this one's best move.
        sortByScore(list);
        // 11.
        if (showStats) printThinkingLine(iterationDepth, best, elapsed, rootLine);
        // 12.
        lastScore = best;
        if (best <= startAlpha && !researched) {
            // Fail low: search the same depth again at once, to the end.
            searchActive = 1;
            researched = failLowResearch = true;
            window = failLowWindow(best);
            if (best == MATE_SCORE) break;
            continue;
        }
        if (best >= window.beta && !researched) {
            // Fail high: search the same depth again above the old window.
            researched = true;
            window = failHighWindow(best);
        } else {
            // Inside the window, or already searched again: go deeper.
            ++iterationDepth;
            researched = failLowResearch = false;
            window = nextDepthWindow(best);
        }
        // 13.
        if (elapsed >= timePerMove || best == MATE_SCORE) break;
    }

    // 14.
    if (showStats) printf("Exit move = %d.%d\n", iterationDepth, searched);
    // 15.
    applyResignationRule(best);
    // 16. A side with a legal move always gets one, even when every move
    // loses at once or no iteration ran.
    if (gameOver) return;
    if (!haveBestMove && list.last >= 0) bestMove = list.moves[0];
    currentMove = bestMove;
}
