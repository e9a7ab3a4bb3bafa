// UCI as front ends and match runners speak it: "position" lines carry the
// whole game, "go" says how the clock stands, the engine answers with info
// lines and exactly one bestmove, and "isready" is answered at once, also
// while it thinks. A UCI engine neither resigns nor claims: the front end
// adjudicates.
#include <cstdio>
#include <cstring>

#include "driver/driver.h"
#include "driver/game.h"
#include "movegen/movegen.h"
#include "position/geometry.h"
#include "position/position.h"
#include "search/search.h"

namespace {

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// The deepest iteration the root search runs.
constexpr int32_t MAX_UCI_DEPTH = 31;
// The engine's units per pawn: a pawn is worth 106 as a capture.
constexpr int32_t UNITS_PER_PAWN = 106;
// Scores this close to the mate score are mates.
constexpr int32_t MATE_BAND = 100;

// A word of a line: where it starts and how long it is.
struct Word {
    const char* text;
    int32_t length;
};

Word nextWord(const char*& p) {
    while (isBlank(*p)) ++p;
    const char* start = p;
    while (*p != '\0' && !isBlank(*p)) ++p;
    return {start, static_cast<int32_t>(p - start)};
}

bool is(const Word& w, const char* text) {
    return static_cast<size_t>(w.length) == strlen(text) && strncmp(w.text, text, static_cast<size_t>(w.length)) == 0;
}

// A number of milliseconds or nodes. Negative clocks (a front end's clock
// that ran past zero) count as nothing left; too large a number is held at
// the largest the clock takes.
bool readAmount(const char*& p, int64_t* value) {
    const char* q = p;
    int64_t v = 0;
    if (!parseNumber64(&q, &v) || (*q != '\0' && !isBlank(*q))) return false;
    p = q;
    *value = v < 0 ? 0 : v > MAX_CLOCK_MS ? MAX_CLOCK_MS : v;
    return true;
}

// ---- The search that runs ----

// The clock of a ponder search, taken up when the front end says ponderhit.
MoveBudget ponderBudget{-1, -1};
bool pondering = false;
// "go infinite" and "go ponder" answer only after "stop" (or "ponderhit").
bool waitForStop = false;
// "quit" arrived during the search.
bool quitting = false;
// The next waiting line the running search has not looked at.
uint64_t nextUnseenLine = 0;
// The running search has no limit of its own: only "stop" ends it.
bool unbounded = false;

// What a search must do at once: answer "isready", stop on "stop", take up
// the clock on "ponderhit", end on "quit". Everything else waits until the
// bestmove is out.
void handleDuringSearch(uint64_t number) {
    const char* p = waitingLine(number).text;
    const Word w = nextWord(p);
    if (is(w, "isready")) {
        printf("readyok\n");
        dropWaitingLine(number);
    } else if (is(w, "stop")) {
        waitForStop = false;
        pondering = false;
        if (stopRequest == STOP_NONE) stopRequest = STOP_AND_PLAY;
        dropWaitingLine(number);
    } else if (is(w, "ponderhit")) {
        if (pondering) {
            pondering = false;
            waitForStop = false;
            searchLimits.startMs = clockMs();
            searchLimits.targetMs = ponderBudget.targetMs;
            searchLimits.hardMs = ponderBudget.hardMs;
            searchLimits.milliseconds = true;
        }
        dropWaitingLine(number);
    } else if (is(w, "quit")) {
        quitting = true;
        stopRequest = STOP_AND_DISCARD;
    }
}

void pollDuringSearch() {
    for (const uint64_t end = endOfWaitingLines(); nextUnseenLine < end; ++nextUnseenLine)
        handleDuringSearch(nextUnseenLine);
    // Once the input has ended no stop can come, nor can one get in while
    // the lines waiting fill the buffer: the search plays what it has rather
    // than run on for ever.
    if (stopRequest == STOP_NONE && (inputBacklogged() || (unbounded && inputClosed()))) {
        waitForStop = false;
        pondering = false;
        stopRequest = STOP_AND_PLAY;
    }
}

// ---- Output ----

// True when, with `plies` plies to go, the side to move is mated (`wins`
// false) or mates (`wins` true) whatever the other side does.
bool forcedMate(int32_t side, int32_t plies, bool wins) {
    MoveList list;
    generateMoves(side, list);
    if (list.last < 0) return !wins && squareAttacked(side, pieceList[side][0]);
    if (plies == 0) return false;
    for (int32_t i = 0; i <= list.last; ++i) {
        const PositionState saved = state;
        makeMove(side, list.moves[i]);
        const bool mate = forcedMate(otherSide[side], plies - 1, !wins);
        unmakeMove(side, list.moves[i]);
        state = saved;
        if (mate == wins) return wins;
    }
    return !wins;
}

// The line's moves as made, and the states before them, while it is played out.
Move lineMoves[MAX_SEARCH_PLY + 4];
PositionState lineStates[MAX_SEARCH_PLY + 4];

// Plies to the mate a mate score announces: the line played out on the
// board, then at most three more plies searched for the mate. The line may
// stop short of the mate (a table hit ends it) or belong to a bound, so its
// length alone proves nothing. -1 when no mate is found.
int32_t plyDistanceToMate(const PvLine& line, bool rootSideWins) {
    int32_t side = sideToMove;
    int32_t played = 0;
    for (int32_t i = line.count; i >= 1; --i) {
        MoveList list;
        generateMoves(side, list);
        const Move& m = line.moves[i];
        int32_t index = -1;
        for (int32_t j = 0; j <= list.last && index < 0; ++j)
            if (list.moves[j].from == m.from && list.moves[j].to == m.to && list.moves[j].special == m.special) index = j;
        if (index < 0) break;
        lineMoves[played] = list.moves[index];
        lineStates[played] = state;
        makeMove(side, lineMoves[played]);
        side = otherSide[side];
        ++played;
    }
    const bool endSideWins = (side == sideToMove) == rootSideWins;
    int32_t distance = -1;
    for (int32_t extra = endSideWins ? 1 : 0; extra <= 3 && distance < 0; extra += 2)
        if (forcedMate(side, extra, endSideWins)) distance = played + extra;
    while (played > 0) {
        --played;
        side = otherSide[side];
        unmakeMove(side, lineMoves[played]);
        state = lineStates[played];
    }
    return distance;
}

void printScore(int32_t score, const PvLine& line) {
    if (score >= MATE_SCORE - MATE_BAND || score <= -MATE_SCORE + MATE_BAND) {
        const int32_t plies = plyDistanceToMate(line, score > 0);
        if (plies >= 0) {
            // Moves of the mating side: the root side's own when it mates.
            printf(" score mate %d", score > 0 ? (plies + 1) / 2 : -(plies / 2));
            return;
        }
    }
    printf(" score cp %d", score * 100 / UNITS_PER_PAWN);
}

void printInfo(const IterationReport& report) {
    const int64_t ms = report.elapsedMs > 0 ? report.elapsedMs : 0;
    const unsigned long long nodes = searchNodes;
    const unsigned long long nps = ms > 0 ? nodes * 1000 / static_cast<unsigned long long>(ms) : nodes * 1000;
    printf("info depth %d", report.depth);
    printScore(report.score, *report.line);
    printf(" nodes %llu nps %llu time %lld pv", nodes, nps, static_cast<long long>(ms));
    for (int32_t i = report.line->count; i >= 1; --i) {
        char text[8];
        formatMove(report.line->moves[i], text);
        printf(" %s", text);
    }
    printf("\n");
}

void printNothing(int32_t, int32_t) {}

void printIdentity() {
    printf("id name Larkspur Chess 1.1\n");
    printf("id author Quorvath\n");
    printf("option name Clear Hash type button\n");
    printf("uciok\n");
}

// ---- Commands ----

// "position startpos|fen FEN [moves M...]". A bad FEN leaves the game as it
// was; a bad move leaves the position after the moves before it.
void setPosition(const char* p) {
    const Word kind = nextWord(p);
    char fen[LINE_SIZE];
    if (is(kind, "startpos")) {
        strcpy(fen, START_FEN);
    } else if (is(kind, "fen")) {
        // The FEN runs to the word "moves", whichever blank comes before it.
        const char* start = p;
        const char* end = p + strlen(p);
        for (const char* q = p;;) {
            const Word w = nextWord(q);
            if (w.length == 0) break;
            if (is(w, "moves")) {
                end = w.text;
                break;
            }
        }
        while (start < end && isBlank(*start)) ++start;
        while (end > start && isBlank(end[-1])) --end;
        if (end - start >= LINE_SIZE) {
            printf("info string bad position: the FEN is too long\n");
            return;
        }
        memcpy(fen, start, static_cast<size_t>(end - start));
        fen[end - start] = '\0';
        p = end;
    } else {
        printf("info string bad position: expected startpos or fen\n");
        return;
    }
    char error[128];
    if (!setUpGameFromFen(fen, error, sizeof error)) {
        printf("info string bad position: %s\n", error);
        return;
    }
    Word w = nextWord(p);
    if (w.length == 0) return;
    if (!is(w, "moves")) {
        printf("info string bad position: expected moves\n");
        return;
    }
    for (w = nextWord(p); w.length > 0; w = nextWord(p)) {
        char text[8];
        MoveList list;
        listGameMoves(list);
        int32_t index = -1;
        if (w.length == 4 || w.length == 5) {
            memcpy(text, w.text, static_cast<size_t>(w.length));
            text[w.length] = '\0';
            // Promotions come in lower case; a fifth letter must name the kind.
            if (hasMoveShape(text) && (w.length == 4 || strchr("qrbn", text[4]) != nullptr))
                index = matchMoveText(text, list);
        }
        if (index < 0 || !recordHasRoom()) {
            printf("info string bad position: %s %.*s\n", index < 0 ? "illegal move" : "game record full",
                   w.length > 16 ? 16 : w.length, w.text);
            return;
        }
        playGameMove(list.moves[index]);
    }
}

void go(const char* p) {
    ClockInput clock;
    int64_t white = -1, black = -1, whiteIncrement = 0, blackIncrement = 0, value = 0;
    int64_t depth = MAX_UCI_DEPTH, nodes = 0;
    bool infinite = false, ponder = false;
    rootMoveFilter.count = 0;
    for (Word w = nextWord(p); w.length > 0; w = nextWord(p)) {
        if (is(w, "wtime") && readAmount(p, &value)) white = value;
        else if (is(w, "btime") && readAmount(p, &value)) black = value;
        else if (is(w, "winc") && readAmount(p, &value)) whiteIncrement = value;
        else if (is(w, "binc") && readAmount(p, &value)) blackIncrement = value;
        else if (is(w, "movestogo") && readAmount(p, &value)) clock.movesToGo = value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
        else if (is(w, "movetime") && readAmount(p, &value)) clock.moveTimeMs = value;
        else if (is(w, "depth") && readAmount(p, &value)) depth = value < 1 ? 1 : value > MAX_UCI_DEPTH ? MAX_UCI_DEPTH : value;
        else if (is(w, "nodes") && readAmount(p, &value)) nodes = value > 0 ? value : 1;
        else if (is(w, "mate") && readAmount(p, &value)) {
            // Searched as a plain search: a mate it finds ends the search.
        } else if (is(w, "infinite")) infinite = true;
        else if (is(w, "ponder")) ponder = true;
        else if (is(w, "searchmoves")) {
            MoveList list;
            listGameMoves(list);
            for (const char* q = p;; q = p) {
                const Word m = nextWord(p);
                char text[8];
                int32_t index = -1;
                if (m.length == 4 || m.length == 5) {
                    memcpy(text, m.text, static_cast<size_t>(m.length));
                    text[m.length] = '\0';
                    index = matchMoveText(text, list);
                }
                if (index < 0) {
                    p = q;
                    break;
                }
                if (rootMoveFilter.count < MOVE_LIST_CAPACITY) rootMoveFilter.moves[rootMoveFilter.count++] = list.moves[index];
            }
        }
    }
    if (sideToMove == WHITE) {
        clock.timeLeftMs = white;
        clock.incrementMs = whiteIncrement;
    } else {
        clock.timeLeftMs = black;
        clock.incrementMs = blackIncrement;
    }
    const MoveBudget budget = planMoveBudget(clock);
    unbounded = infinite || ponder || (budget.targetMs < 0 && budget.hardMs < 0 && depth >= MAX_UCI_DEPTH && nodes == 0);
    pondering = ponder;
    waitForStop = infinite || ponder;
    quitting = false;
    ponderBudget = budget;
    searchLimits = clockLimits(infinite || ponder ? MoveBudget{-1, -1} : budget);
    searchLimits.nodeLimit = static_cast<uint64_t>(nodes);
    searchLimits.resign = false;
    searchLimits.pollInput = pollDuringSearch;
    nextUnseenLine = firstWaitingLine();
    maxDepth = static_cast<int32_t>(depth);
    gameOver = 0;
    nodeCount = hitCount = addCount = 0;

    MoveList legal;
    listGameMoves(legal);
    bool haveMove = false;
    if (legal.last >= 0 && recordHasRoom()) {
        haveMove = chooseEngineMove();
    } else {
        const bool mated = legal.last < 0 && squareAttacked(sideToMove, pieceList[sideToMove][0]);
        printf(mated ? "info depth 0 score mate 0\n" : "info depth 0 score cp 0\n");
    }
    rootMoveFilter.count = 0;
    // An infinite or ponder search that ended by itself still waits for its stop.
    while (waitForStop && !quitting) {
        pollDuringSearch();
        if (!waitForStop || quitting) break;
        if (!waitForLine(nextUnseenLine)) break;
    }
    if (quitting) return;
    if (!haveMove) {
        printf("bestmove 0000\n");
        return;
    }
    char best[8];
    formatMove(currentMove, best);
    const PvLine& line = lastRootLine;
    if (line.count >= 2 && line.moves[line.count].from == currentMove.from && line.moves[line.count].to == currentMove.to) {
        char reply[8];
        formatMove(line.moves[line.count - 1], reply);
        printf("bestmove %s ponder %s\n", best, reply);
    } else {
        printf("bestmove %s\n", best);
    }
}

void setOption(const char* p) {
    // The name runs from "name" to "value"; only Clear Hash exists.
    const Word name = nextWord(p);
    if (!is(name, "name")) return;
    while (isBlank(*p)) ++p;
    if (strncmp(p, "Clear Hash", 10) == 0 && (p[10] == '\0' || isBlank(p[10]))) clearTransTable();
}

}  // namespace

int runUci() {
    xboardMode = 0;
    showStats = 1;
    searchOutput = {printInfo, printNothing};
    printIdentity();
    for (;;) {
        InputLine line;
        if (!takeLine(&line)) return 0;
        // The line stays valid until the next take; a search takes none.
        const char* p = line.text;
        const Word w = nextWord(p);
        if (is(w, "quit")) {
            return 0;
        } else if (is(w, "isready")) {
            printf("readyok\n");
        } else if (is(w, "uci")) {
            printIdentity();
        } else if (is(w, "ucinewgame")) {
            startFreshGame();
            resignCount = 0;
        } else if (is(w, "position")) {
            setPosition(p);
        } else if (is(w, "go")) {
            go(p);
            if (quitting) return 0;
        } else if (is(w, "setoption")) {
            setOption(p);
        }
        // "stop" and "ponderhit" with no search, "debug", "register" and
        // everything unknown: nothing to do.
    }
}
