// UCI as front ends and match runners speak it: "position" lines carry the
// whole game, "go" says how the clock stands, the engine answers with info
// lines and exactly one bestmove, and "isready" is answered at once, also
// while it thinks. A UCI engine neither resigns nor claims: the front end
// adjudicates.
#include <cstring>

#include "driver/driver.h"
#include "version.h"
#include "driver/options.h"
#include "movegen/movegen.h"
#include "position/geometry.h"
#include "position/position.h"
#include "search/search.h"

namespace {

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// The deepest iteration the root search runs.
constexpr int32_t MAX_UCI_DEPTH = MAX_SEARCH_DEPTH;
// The engine's units per pawn: a pawn is worth 106 as a capture.
constexpr int32_t UNITS_PER_PAWN = 106;
// Scores this close to the mate score are mates.
constexpr int32_t MATE_BAND = 100;

// A number of milliseconds, nodes or moves. A clock that ran past zero has
// nothing left, and a number beyond the range is held at its end, so that
// no search is left without the limit it was given.
bool readAmount(const char*& p, int64_t maxValue, int64_t* value) { return readClamped(p, maxValue, value, true); }

// ---- The search that runs ----

// The clock of a ponder search, taken up when the front end says ponderhit.
MoveBudget ponderBudget{-1, -1};
bool pondering = false;
// "go infinite" and "go ponder" answer only after "stop" (or "ponderhit").
bool waitForStop = false;
// "quit" arrived during the search.
bool quitting = false;

// A line that sets up or starts the next search: it and every line behind
// it wait for the bestmove, so that a "stop" or "ponderhit" queued for the
// next search is not used up by this one. A search that only a stop could
// end ends here as on a stop: every "go" gets its bestmove.
LineDuringSearch lineForNextSearch() {
    if (!waitForStop) return LINE_NEXT_SEARCH;
    waitForStop = false;
    pondering = false;
    return LINE_NEXT_SEARCH_MOVE_NOW;
}

// What a search must do at once: answer "isready", stop on "stop", take up
// the clock on "ponderhit", end on "quit". Everything else waits until the
// bestmove is out.
LineDuringSearch duringSearch(const char* line) {
    const char* p = line;
    const Word w = nextWord(p);
    if (isWord(w, "go") || isWord(w, "position") || isWord(w, "ucinewgame")) return lineForNextSearch();
    if (isWord(w, "isready")) {
        sendLine("readyok");
        return LINE_HANDLED;
    }
    if (isWord(w, "stop")) {
        waitForStop = false;
        pondering = false;
        return LINE_MOVE_NOW;
    }
    if (isWord(w, "ponderhit")) {
        if (pondering) {
            pondering = false;
            waitForStop = false;
            startSearchClock(ponderBudget);
        }
        return LINE_HANDLED;
    }
    if (isWord(w, "quit")) {
        // A stop that came first gets its bestmove out; "quit" then ends
        // the run as the next command.
        if (stopRequested() == STOP_AND_PLAY && !waitForStop) return LINE_WAITS;
        quitting = true;
        return LINE_ABANDONS;
    }
    return LINE_WAITS;
}

// ---- Output ----

// True when, with `plies` plies to go, the side to move is mated (`wins`
// false) or mates (`wins` true) whatever the other side does.
bool forcedMate(Position& pos, int32_t side, int32_t plies, bool wins) {
    MoveList list;
    generateMoves(pos, side, list);
    if (list.last < 0) return !wins && squareAttacked(pos, side, pos.pieceList[side][0]);
    if (plies == 0) return false;
    for (int32_t i = 0; i <= list.last; ++i) {
        const PositionState saved = pos.state;
        makeMove(pos, side, list.moves[i]);
        const bool mate = forcedMate(pos, otherSide[side], plies - 1, !wins);
        unmakeMove(pos, side, list.moves[i]);
        pos.state = saved;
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
    Position& pos = gamePosition();
    int32_t side = currentGame.sideToMove;
    int32_t played = 0;
    for (int32_t i = line.count; i >= 1; --i) {
        MoveList list;
        generateMoves(pos, side, list);
        const Move& m = line.moves[i];
        int32_t index = -1;
        for (int32_t j = 0; j <= list.last && index < 0; ++j)
            if (list.moves[j].from == m.from && list.moves[j].to == m.to && list.moves[j].special == m.special) index = j;
        if (index < 0) break;
        lineMoves[played] = list.moves[index];
        lineStates[played] = pos.state;
        makeMove(pos, side, lineMoves[played]);
        side = otherSide[side];
        ++played;
    }
    const bool endSideWins = (side == currentGame.sideToMove) == rootSideWins;
    int32_t distance = -1;
    for (int32_t extra = endSideWins ? 1 : 0; extra <= 3 && distance < 0; extra += 2)
        if (forcedMate(pos, side, extra, endSideWins)) distance = played + extra;
    unmakeMoves(pos, side, lineMoves, lineStates, played);
    return distance;
}

void addScore(TextLine& out, int32_t score, const PvLine& line) {
    if (score >= MATE_SCORE - MATE_BAND || score <= -MATE_SCORE + MATE_BAND) {
        const int32_t plies = plyDistanceToMate(line, score > 0);
        if (plies >= 0) {
            // Moves of the mating side: the root side's own when it mates.
            out.add(" score mate ").add(score > 0 ? (plies + 1) / 2 : -(plies / 2));
            return;
        }
    }
    out.add(" score cp ").add(score * 100 / UNITS_PER_PAWN);
}

void printInfo(const IterationReport& report) {
    const int64_t ms = report.elapsedMs > 0 ? report.elapsedMs : 0;
    const uint64_t nodes = report.nodes;
    const uint64_t nps = ms > 0 ? nodes * 1000 / static_cast<uint64_t>(ms) : nodes * 1000;
    TextLine out("info depth ");
    out.add(report.cut && report.depth > 1 ? report.depth - 1 : report.depth);
    if (play.multiPv > 1) out.add(" multipv ").add(report.lineIndex);
    addScore(out, report.score, *report.line);
    // A bound says how a window failed; its line is not the depth's line.
    if (report.bound != BOUND_EXACT) out.add(report.bound == BOUND_LOWER ? " lowerbound" : " upperbound");
    out.add(" nodes ").addUnsigned(nodes).add(" nps ").addUnsigned(nps).add(" time ").add(ms);
    if (report.bound == BOUND_EXACT) {
        out.add(" pv");
        for (int32_t i = report.line->count; i >= 1; --i) out.addChar(' ').add(report.line->moves[i]);
    }
    out.send();
}

void printNothing(int32_t, int32_t) {}

void addComboChoices(TextLine& line, const EngineOption& o) {
    for (int64_t v = o.minValue; v <= o.maxValue; ++v) line.add(" var ").add(comboWord(o, v));
}

void printIdentity() {
    sendLine("id name Larkspur Chess " LARKSPUR_VERSION);
    sendLine("id author Quorvath");
    for (int32_t i = 0; i < engineOptionCount; ++i) {
        const EngineOption& o = engineOptions[i];
        if ((o.protocols & FOR_UCI) == 0) continue;
        TextLine line("option name ");
        line.add(o.name);
        if (o.kind == OptionKind::SPIN)
            line.add(" type spin default ").add(o.defaultValue).add(" min ").add(o.minValue).add(" max ").add(o.maxValue);
        else if (o.kind == OptionKind::CHECK)
            line.add(" type check default ").add(o.defaultValue != 0 ? "true" : "false");
        else if (o.kind == OptionKind::COMBO)
            addComboChoices(line.add(" type combo default ").add(comboWord(o, o.defaultValue)), o);
        else
            line.add(" type button");
        line.send();
    }
    sendLine("uciok");
}

void badPosition(const char* why) { TextLine("info string bad position: ").add(why).send(); }

// ---- Commands ----

// "position startpos|fen FEN [moves M...]". A bad FEN leaves the game as it
// was; a bad move leaves the position after the moves before it. A line
// longer than the record moves the record down to what the rules still
// look at, and goes on.
void setPosition(const char* p) {
    const Word kind = nextWord(p);
    char fen[LINE_SIZE];
    if (isWord(kind, "startpos")) {
        strcpy(fen, START_FEN);
    } else if (isWord(kind, "fen")) {
        // The FEN runs to the word "moves", whichever blank comes before it.
        const char* start = p;
        const char* end = p + strlen(p);
        for (const char* q = p;;) {
            const Word w = nextWord(q);
            if (w.length == 0) break;
            if (isWord(w, "moves")) {
                end = w.text;
                break;
            }
        }
        while (start < end && isBlank(*start)) ++start;
        while (end > start && isBlank(end[-1])) --end;
        if (end - start >= LINE_SIZE) {
            badPosition("the FEN is too long");
            return;
        }
        memcpy(fen, start, static_cast<size_t>(end - start));
        fen[end - start] = '\0';
        p = end;
    } else {
        badPosition("expected startpos or fen");
        return;
    }
    char error[128];
    if (!setUpGameFromFen(fen, error, sizeof error)) {
        badPosition(error);
        return;
    }
    Word w = nextWord(p);
    if (w.length == 0) return;
    if (!isWord(w, "moves")) {
        badPosition("expected moves");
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
        if (index < 0) {
            TextLine("info string bad position: illegal move ").add(w.text, w.length > 16 ? 16 : w.length).send();
            return;
        }
        if (!makeRoomInRecord()) {
            badPosition("game record full");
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
    thinking.rootMoveFilter.count = 0;
    for (Word w = nextWord(p); w.length > 0; w = nextWord(p)) {
        if (isWord(w, "wtime") && readAmount(p, MAX_CLOCK_MS, &value)) white = value;
        else if (isWord(w, "btime") && readAmount(p, MAX_CLOCK_MS, &value)) black = value;
        else if (isWord(w, "winc") && readAmount(p, MAX_CLOCK_MS, &value)) whiteIncrement = value;
        else if (isWord(w, "binc") && readAmount(p, MAX_CLOCK_MS, &value)) blackIncrement = value;
        else if (isWord(w, "movestogo") && readAmount(p, INT32_MAX, &value)) clock.movesToGo = static_cast<int32_t>(value);
        else if (isWord(w, "movetime") && readAmount(p, MAX_CLOCK_MS, &value)) clock.moveTimeMs = value;
        else if (isWord(w, "depth") && readAmount(p, MAX_UCI_DEPTH, &value)) depth = value < 1 ? 1 : value;
        else if (isWord(w, "nodes") && readAmount(p, INT64_MAX, &value)) nodes = value > 0 ? value : 1;
        else if (isWord(w, "mate") && readAmount(p, INT32_MAX, &value)) {
            // Searched as a plain search: a mate it finds ends the search.
        } else if (isWord(w, "infinite")) infinite = true;
        else if (isWord(w, "ponder")) ponder = true;
        else if (isWord(w, "searchmoves")) {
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
                if (thinking.rootMoveFilter.count < MOVE_LIST_CAPACITY) thinking.rootMoveFilter.moves[thinking.rootMoveFilter.count++] = list.moves[index];
            }
        }
    }
    if (currentGame.sideToMove == WHITE) {
        clock.timeLeftMs = white;
        clock.incrementMs = whiteIncrement;
    } else {
        clock.timeLeftMs = black;
        clock.incrementMs = blackIncrement;
    }
    const MoveBudget budget = planMoveBudget(clock);
    const bool unbounded =
        infinite || ponder || (budget.targetMs < 0 && budget.hardMs < 0 && depth >= MAX_UCI_DEPTH && nodes == 0);
    pondering = ponder;
    waitForStop = infinite || ponder;
    quitting = false;
    ponderBudget = budget;
    ThinkPlan plan{clockLimits(infinite || ponder ? MoveBudget{-1, -1} : budget), duringSearch, unbounded};
    plan.limits.nodeLimit = static_cast<uint64_t>(nodes);
    plan.resign = false;
    setNextSearchDepth(static_cast<int32_t>(depth));
    currentGame.over = 0;
    resetSearchCounts();

    makeRoomInRecord();
    MoveList legal;
    listGameMoves(legal);
    bool haveMove = false;
    if (legal.last >= 0 && recordHasRoom()) {
        haveMove = think(plan);
    } else {
        // No search runs, but an infinite one still waits for its stop.
        startLookingAtInput(plan);
        const Position& pos = gamePosition();
        const bool mated = legal.last < 0 && squareAttacked(pos, currentGame.sideToMove, pos.pieceList[currentGame.sideToMove][0]);
        sendLine(mated ? "info depth 0 score mate 0" : "info depth 0 score cp 0");
    }
    thinking.rootMoveFilter.count = 0;
    // An infinite or ponder search that ended by itself still waits for its stop.
    while (waitForStop && !quitting) {
        pollThinkInput();
        if (!waitForStop || quitting) break;
        if (!waitForLine(nextUnseenLine())) break;
    }
    if (quitting) return;
    if (!haveMove) {
        sendLine("bestmove 0000");
        return;
    }
    TextLine out("bestmove ");
    out.add(thinking.currentMove);
    const PvLine& line = lastSearchLine();
    if (line.count >= 2 && line.moves[line.count].from == thinking.currentMove.from && line.moves[line.count].to == thinking.currentMove.to)
        out.add(" ponder ").add(line.moves[line.count - 1]);
    out.send();
}

// "setoption name NAME [value VALUE]": the name runs to the word "value",
// and may hold blanks. Every setting that does not take as asked is said.
void setOptionLine(const char* p) {
    if (!isWord(nextWord(p), "name")) return;
    skipBlanks(p);
    const char* nameStart = p;
    const char* nameEnd = p + strlen(p);
    const char* value = nameEnd;
    for (const char* q = p;;) {
        const Word w = nextWord(q);
        if (w.length == 0) break;
        if (isWord(w, "value")) {
            nameEnd = w.text;
            value = q;
            break;
        }
    }
    while (nameEnd > nameStart && isBlank(nameEnd[-1])) --nameEnd;
    const int32_t nameLength = static_cast<int32_t>(nameEnd - nameStart);
    const int32_t shown = nameLength > 64 ? 64 : nameLength;
    const EngineOption* option = findOption(nameStart, nameLength);
    if (option == nullptr || (option->protocols & FOR_UCI) == 0) {
        TextLine("info string unknown option ").add(nameStart, shown).send();
        return;
    }
    skipBlanks(value);
    const OptionResult r = setOption(*option, value);
    TextLine line("info string ");
    line.add(option->name);
    switch (r.outcome) {
    case OptionOutcome::SET:
        return;
    case OptionOutcome::HELD_AT_END:
        line.add(" held at ").add(r.value).add(", the end of its range ").add(option->minValue).add(" to ").add(option->maxValue);
        break;
    case OptionOutcome::BAD_VALUE:
        line.add(": bad value ").add(value, static_cast<int32_t>(strnlen(value, 64)));
        break;
    case OptionOutcome::REFUSED:
        line.add(" could not be set: not enough memory; it stays at ").add(r.value);
        break;
    }
    line.send();
}

// A position line cut to what the buffer holds would set up a game the front
// end never sent, even with the other side to move: it is refused whole.
void refuseLongPosition(int64_t length) {
    TextLine("info string position refused: the line has ")
        .add(length)
        .add(" characters, more than the ")
        .add(LONG_LINE_SIZE - 1)
        .add(" this program reads; the position stays as it was")
        .send();
}

// The line being carried out: a copy of its own, as long as a UCI line may be.
char commandLine[LONG_LINE_SIZE];

}  // namespace

SessionEnd runUci() {
    chooseSessionSearch(true);
    play.showStats = 1;
    thinking.output = {printInfo, printNothing};
    printIdentity();
    for (;;) {
        const int64_t length = takeLine(commandLine, LONG_LINE_SIZE);
        if (length < 0) return {SessionMode::EXIT, 0};
        const char* p = commandLine;
        const Word w = nextWord(p);
        if (isWord(w, "quit")) {
            return {SessionMode::EXIT, 0};
        } else if (isWord(w, "position") && length > LONG_LINE_SIZE - 1) {
            refuseLongPosition(length);
        } else if (isWord(w, "isready")) {
            sendLine("readyok");
        } else if (isWord(w, "uci")) {
            printIdentity();
        } else if (isWord(w, "ucinewgame")) {
            startFreshGame();
            thinking.resignCount = 0;
        } else if (isWord(w, "position")) {
            setPosition(p);
        } else if (isWord(w, "go")) {
            go(p);
            if (quitting) return {SessionMode::EXIT, 0};
        } else if (isWord(w, "setoption")) {
            setOptionLine(p);
        }
        // "stop" and "ponderhit" with no search, "debug", "register" and
        // everything unknown: nothing to do.
    }
}
