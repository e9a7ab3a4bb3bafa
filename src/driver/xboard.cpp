// The xboard protocol as front ends speak it: the engine plays on the
// front end's clock in milliseconds, reads input while it thinks ("?" moves
// at once; commands that change the game abandon the search; everything
// else waits until the move is out), sets up any position with "setboard",
// and prints thinking lines with the time in centiseconds.
#include <cstring>

#include "driver/driver.h"
#include "driver/game.h"
#include "driver/input.h"
#include "driver/options.h"
#include "driver/play.h"
#include "driver/text.h"
#include "movegen/movegen.h"
#include "position/position.h"
#include "search/search.h"
#include "version.h"

namespace {

// The time control the front end set, and its last word on the clock.
struct XboardClock {
    bool inForce = false;     // a time command holds; "sd" lifts it until the next
    int32_t movesPerControl = 0;
    int64_t baseMs = -1;
    int64_t incrementMs = 0;
    int64_t timeLeftMs = -1;  // the last "time", or the base when none came
    int64_t moveTimeMs = -1;  // "st": this long for every move
};
XboardClock xclock;

// Largest moves per control and base minutes a "level" may give.
constexpr int64_t MAX_LEVEL_MOVES = 100000;
constexpr int64_t MAX_LEVEL_MINUTES = 1000000;

// ---- Reading numbers the way xboard writes them ----

// Digits only, at most `maxValue`; moves p past them.
bool readDigits(const char*& p, int64_t maxValue, int64_t* value) {
    if (*p < '0' || *p > '9') return false;
    int64_t v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p - '0');
        if (v > maxValue) return false;
        ++p;
    }
    *value = v;
    return true;
}

// Seconds with an optional fraction ("1", "0.5", "1.25"), at most
// `maxSeconds` whole ones, in milliseconds: three places, further digits
// dropped.
bool readSeconds(const char*& p, int64_t maxSeconds, int64_t* ms) {
    int64_t whole = 0, fraction = 0;
    if (!readDigits(p, maxSeconds, &whole)) return false;
    if (*p == '.') {
        ++p;
        int places = 0;
        while (*p >= '0' && *p <= '9') {
            if (places < 3) fraction = fraction * 10 + (*p - '0');
            ++places;
            ++p;
        }
        for (; places < 3; ++places) fraction *= 10;
    }
    *ms = whole * 1000 + fraction;
    return true;
}

// "level MPS BASE INC": BASE in minutes or m:ss, INC in seconds with an
// optional fraction. All three must read, or nothing changes.
bool readLevel(const char* p, XboardClock* clock) {
    int64_t moves = 0, minutes = 0, seconds = 0, incrementMs = 0;
    skipBlanks(p);
    if (!readDigits(p, MAX_LEVEL_MOVES, &moves) || !atWordEnd(p)) return false;
    skipBlanks(p);
    if (!readDigits(p, MAX_LEVEL_MINUTES, &minutes)) return false;
    if (*p == ':') {
        ++p;
        if (!readDigits(p, 59, &seconds)) return false;
    }
    if (!atWordEnd(p)) return false;
    skipBlanks(p);
    if (!readSeconds(p, MAX_LEVEL_MINUTES, &incrementMs)) return false;
    if (!atWordEnd(p)) return false;
    clock->movesPerControl = static_cast<int32_t>(moves);
    clock->baseMs = (minutes * 60 + seconds) * 1000;
    clock->incrementMs = incrementMs;
    clock->timeLeftMs = clock->baseMs;
    clock->moveTimeMs = -1;
    return true;
}

// A single integer after the command word, within [minValue, maxValue].
bool readArgument(const char* line, int64_t minValue, int64_t maxValue, int64_t* value) {
    const char* p = endOfFirstWord(line);
    int64_t v = 0;
    if (!readInt64(p, &v, true) || v < minValue || v > maxValue) return false;
    *value = v;
    return true;
}

// ---- The clock of the next move ----

// A move with no time command and no depth limit in force: as after "st 5",
// so that no front end that never set a clock waits for ever.
constexpr int64_t DEFAULT_MOVE_MS = 5000;

SearchLimits limitsForMove() {
    MoveBudget budget{-1, -1};
    if (!xclock.inForce && play.maxDepth >= FULL_SEARCH_DEPTH) {
        ClockInput in;
        in.moveTimeMs = DEFAULT_MOVE_MS;
        budget = planMoveBudget(in);
    } else if (xclock.inForce) {
        ClockInput in;
        if (xclock.moveTimeMs >= 0) {
            in.moveTimeMs = xclock.moveTimeMs;
        } else {
            in.timeLeftMs = xclock.timeLeftMs >= 0 ? xclock.timeLeftMs : xclock.baseMs;
            in.incrementMs = xclock.incrementMs;
            if (xclock.movesPerControl > 0) {
                const int32_t movesMade = (gamePosition().state.ply - currentGame.startPly) / 2;
                in.movesToGo = xclock.movesPerControl - movesMade % xclock.movesPerControl;
            }
        }
        budget = planMoveBudget(in);
    }
    return clockLimits(budget);
}

// A comment line for logs and people; front ends pass over it.
void printBudget(const SearchLimits& limits) {
    if (!play.showStats || limits.targetMs < 0) return;
    TextLine line("# budget ");
    line.add(limits.targetMs).add(" ms, hard limit ").add(limits.hardMs).add(" ms").send();
}

// ---- Output ----

void printThinking(const IterationReport& report) {
    // xboard shows every line as the line of its depth: a bound is left out.
    if (report.bound != BOUND_EXACT) return;
    const int32_t depth = report.cut && report.depth > 1 ? report.depth - 1 : report.depth;
    TextLine line;
    line.add(depth).addChar(' ').add(report.score).addChar(' ').add(report.elapsedMs / 10).addChar(' ');
    line.add(report.nodeCount);
    for (int32_t i = report.line->count; i >= 1; --i) line.addChar(' ').add(report.line->moves[i]);
    line.send();
}

// The exit line stays the console's, whole.
void printExit(int32_t depth, int32_t searched) {
    TextLine line("Exit move = ");
    line.add(depth).addChar('.').add(searched).send();
}

// A combo's words, the one in force marked with a star.
void addComboChoices(TextLine& line, const EngineOption& o) {
    line.add(" -combo");
    for (int64_t v = o.minValue; v <= o.maxValue; ++v) {
        if (v > o.minValue) line.add(" ///");
        line.add(v == optionValue(o) ? " *" : " ").add(comboWord(o, v));
    }
}

// What the engine does, told before "done=1"; the options of the shared
// table follow as option features.
void printFeatures() {
    sendLine("feature done=0");
    sendLine("feature colors=1 myname=\"Larkspur Chess " LARKSPUR_VERSION
             "\" time=1 pause=0 sigint=0 sigterm=0 name=1 reuse=0 ping=1 setboard=1 analyze=1 memory=1 smp=1");
    for (int32_t i = 0; i < engineOptionCount; ++i) {
        const EngineOption& o = engineOptions[i];
        if ((o.protocols & FOR_XBOARD) == 0) continue;
        TextLine line("feature option=\"");
        line.add(o.name);
        if (o.kind == OptionKind::SPIN)
            line.add(" -spin ").add(optionValue(o)).addChar(' ').add(o.minValue).addChar(' ').add(o.maxValue);
        else if (o.kind == OptionKind::CHECK)
            line.add(" -check ").add(optionValue(o));
        else if (o.kind == OptionKind::COMBO)
            addComboChoices(line, o);
        else
            line.add(" -button");
        line.addChar('"').send();
    }
    sendLine("feature done=1");
}

const char* drawReason(GameEnd claim) {
    return claim == GAME_FIFTY_MOVES ? "1/2-1/2 {Draw by fifty move rule}" : "1/2-1/2 {Draw by repetition}";
}

// ---- Settings ----

// Sets an option of the table by its name as xboard gives it; a value the
// option cannot take is told to the person.
void setNamedOption(const char* name, int32_t nameLength, const char* value) {
    const EngineOption* option = findOption(name, nameLength);
    if (option == nullptr) return;
    const OptionResult r = setOption(*option, value);
    if (r.outcome == OptionOutcome::REFUSED) {
        TextLine("tellusererror ").add(option->name).add(" could not be set: not enough memory").send();
    } else if (r.outcome == OptionOutcome::BAD_VALUE) {
        TextLine("tellusererror ").add(option->name).add(": bad value").send();
    }
}

// "option NAME=VALUE", or "option NAME" for a button, for the options
// xboard mode offers. A name it does not offer, or a line that does not
// read as either form, is answered as the protocol answers commands it
// refuses, quoting the line.
void optionCommand(const char* line) {
    const char* p = endOfFirstWord(line);
    skipBlanks(p);
    const char* equals = strchr(p, '=');
    const char* end = equals != nullptr ? equals : p + strlen(p);
    while (end > p && isBlank(end[-1])) --end;
    const int32_t nameLength = static_cast<int32_t>(end - p);
    const EngineOption* option = findOption(p, nameLength);
    const char* refusal = nullptr;
    if (nameLength == 0) refusal = "bad option";
    else if (option == nullptr || (option->protocols & FOR_XBOARD) == 0) refusal = "unknown option";
    else if ((equals == nullptr) != (option->kind == OptionKind::BUTTON)) refusal = "bad option";
    if (refusal != nullptr) {
        TextLine("Error (").add(refusal).add("): ").add(line).send();
        return;
    }
    setNamedOption(p, nameLength, equals != nullptr ? equals + 1 : "");
}

// The clock commands that may come at any time: "time" and "otim".
bool clockCommand(const char* word, const char* line) {
    if (strcmp(word, "time") == 0) {
        // A clock past zero has nothing left to spend, and one beyond the
        // clock's range holds at its end. Like every time command, it
        // brings the clock back after "sd".
        const char* p = endOfFirstWord(line);
        int64_t n = 0;
        if (readClamped(p, MAX_CLOCK_MS / 10, &n, true)) {
            xclock.timeLeftMs = n * 10;
            xclock.inForce = true;
            restoreTimeControlDepth();
        }
        return true;
    }
    // The opponent's clock plays no part in the budget.
    return strcmp(word, "otim") == 0;
}

// "ping N", answered for any N of 64 bits.
void answerPing(const char* line) {
    int64_t n = 0;
    if (readArgument(line, INT64_MIN, INT64_MAX, &n)) TextLine("pong ").add(n).send();
}

// A refused FEN is named in the message: a person sees what was wrong, and
// a front end can tell the message of its own probe (PyChess sends the
// empty board to end an analysis) from a real fault.
void refuseSetboard(const char* fen) {
    skipBlanks(fen);
    int32_t length = static_cast<int32_t>(strlen(fen));
    while (length > 0 && isBlank(fen[length - 1])) --length;
    TextLine line("tellusererror Illegal position");
    if (length > 0) line.add(": ").add(fen, length);
    line.send();
}

// ---- Input while the engine thinks on its move ----

// Commands after which the engine must not play the move it is thinking of.
bool endsTheSearch(const char* word) {
    static const char* const words[] = {"quit", "new", "force", "result", "setboard", "undo", "remove", "analyze"};
    for (const char* w : words)
        if (strcmp(word, w) == 0) return true;
    return false;
}

void moveWordOf(const char* line, char* word);

LineDuringSearch duringSearch(const char* line) {
    char word[LINE_SIZE];
    takeWord(line, word, LINE_SIZE);
    // A move sent early belongs to the next turn, and so does everything
    // behind it (a "?" there is meant for the reply): the engine plays what
    // it has, so that nothing waits on a search no line can reach any more.
    char move[8];
    moveWordOf(line, move);
    if (hasMoveShape(move)) return LINE_NEXT_SEARCH_MOVE_NOW;
    if (strcmp(word, "?") == 0) return LINE_MOVE_NOW;
    // "quit" after "?" lets the move out first.
    if (strcmp(word, "quit") == 0 && stopRequested() == STOP_AND_PLAY) return LINE_WAITS;
    if (endsTheSearch(word)) return LINE_ABANDONS;
    return LINE_WAITS;
}

// ---- Pondering: thinking on the opponent's time ----

// The reply the engine expects to its last move, and the ply it is due at.
Move expectedReply{};
int32_t expectedReplyPly = -1;
// The expected reply came while the engine pondered on it.
bool ponderHit = false;

// The move text of a line: the move itself, or after "usermove".
void moveWordOf(const char* line, char* word) {
    const char* p = line;
    Word w = nextWord(p);
    if (isWord(w, "usermove")) w = nextWord(p);
    const int32_t n = w.length < 7 ? w.length : 7;
    memcpy(word, w.text, static_cast<size_t>(n));
    word[n] = '\0';
}

LineDuringSearch duringPonder(const char* line) {
    if (ponderHit) return duringSearch(line);
    char word[LINE_SIZE];
    takeWord(line, word, LINE_SIZE);
    char move[8];
    moveWordOf(line, move);
    if (hasMoveShape(move)) {
        char expected[8];
        formatMove(expectedReply, expected);
        const bool queen = expectedReply.special == QUEEN && strlen(move) == 4;
        if (strncmp(move, expected, 4) != 0 || (!queen && strcmp(move + 4, expected + 4) != 0)) return LINE_ABANDONS;
        // A ponder hit: the search goes on as the engine's own, on the
        // clock of this move from now on.
        ponderHit = true;
        const SearchLimits limits = limitsForMove();
        startSearchClock({limits.targetMs, limits.hardMs});
        printBudget(limits);
        return LINE_HANDLED;
    }
    if (clockCommand(word, line)) return LINE_HANDLED;
    if (strcmp(word, "ping") == 0) {
        answerPing(line);
        return LINE_HANDLED;
    }
    if (strcmp(word, "post") == 0 || strcmp(word, "nopost") == 0) {
        play.showStats = word[0] == 'p';
        return LINE_HANDLED;
    }
    // Nothing to hurry, and pondering is wanted: these change nothing.
    if (strcmp(word, "?") == 0 || strcmp(word, "hard") == 0 || strcmp(word, "random") == 0) return LINE_HANDLED;
    return LINE_ABANDONS;
}

// Ponders when the engine plays the side not to move and expects a reply:
// the reply is played, and the engine searches the position after it
// without a clock until the real reply comes. True when it was the expected
// one and the engine's move is ready in thinking.currentMove; otherwise the game is
// as it was, and the line that ended the pondering waits for the reader.
bool ponder() {
    if (!play.ponderAllowed || play.forceMode || play.playBothSides || currentGame.over || play.computerSide != otherSide[currentGame.sideToMove]) return false;
    if (gamePosition().state.ply != expectedReplyPly || !recordHasRoom()) return false;
    MoveList list;
    listGameMoves(list);
    int32_t index = -1;
    for (int32_t i = 0; i <= list.last && index < 0; ++i) {
        const Move& m = list.moves[i];
        if (m.from == expectedReply.from && m.to == expectedReply.to && m.special == expectedReply.special) index = i;
    }
    if (index < 0) return false;
    const int32_t opponent = currentGame.sideToMove;
    const Move reply = list.moves[index];
    playGameMove(reply);
    // A reply that ends the game leaves nothing to ponder on.
    const GameVerdict verdict = judgeGameEnd(opponent);
    if (verdict.end != GAME_GOES_ON || verdict.drawClaim != GAME_GOES_ON) {
        currentGame.over = 0;
        currentGame.verdictPly = -1;
        takeBack();
        return false;
    }
    expectedReplyPly = -1;
    ponderHit = false;
    ThinkPlan plan{clockLimits({-1, -1}), duringPonder, true};
    plan.resign = false;
    bool moved = think(plan);
    // A search that ended by itself waits for the reply all the same.
    while (!ponderHit && stopRequested() != STOP_AND_DISCARD) {
        pollThinkInput();
        if (ponderHit || stopRequested() == STOP_AND_DISCARD) break;
        if (!waitForLine(nextUnseenLine())) {
            requestStop(STOP_AND_DISCARD);
            break;
        }
    }
    if (ponderHit) {
        moved = moved && stopRequested() != STOP_AND_DISCARD;
        return moved;
    }
    takeBack();
    return false;
}

// ---- Analysis ----

// The "." of analysis: time, nodes, depth, root moves left and in all.
void printAnalysisStatus() {
    // The moves left of the depth being searched, of all the root moves: the
    // board itself stands somewhere in the tree while the search runs.
    TextLine line("stat01: ");
    const SearchStatus status = searchStatus();
    const RootProgress p = status.progress;
    line.add(status.elapsedMs / 10).addChar(' ').addUnsigned(status.nodes).addChar(' ').add(p.depth);
    line.addChar(' ').add(p.total - p.searched).addChar(' ').add(p.total);
    // The move being searched, so that the front end can show "3/49 e2e4".
    if (p.total > 0) line.addChar(' ').add(p.move);
    line.send();
}

LineDuringSearch duringAnalysis(const char* line) {
    char word[LINE_SIZE];
    takeWord(line, word, LINE_SIZE);
    if (strcmp(word, ".") == 0) {
        printAnalysisStatus();
        return LINE_HANDLED;
    }
    if (strcmp(word, "ping") == 0) {
        answerPing(line);
        return LINE_HANDLED;
    }
    // No move is played in analysis, and there is no book to ask.
    if (strcmp(word, "?") == 0 || strcmp(word, "hint") == 0 || strcmp(word, "bk") == 0 || strcmp(word, "post") == 0 ||
        strcmp(word, "nopost") == 0)
        return LINE_HANDLED;
    return LINE_ABANDONS;
}

bool xboardLine(const char* line, const MoveList& list, Move* result);

// "analyze": the engine searches the position without end and prints its
// thinking, playing no move; moves, "undo", "new" and "setboard" change the
// position and the search starts again there; "exit" ends the analysis.
// Returns false when the input ended or "quit" came.
bool analyze() {
    const int32_t depthBefore = play.maxDepth;
    const int32_t showBefore = play.showStats;
    const bool fullLinesBefore = play.analysisMode;
    play.analysisMode = true;
    bool goOn = true;
    for (;;) {
        MoveList list;
        listGameMoves(list);
        if (list.last >= 0 && recordHasRoom()) {
            ThinkPlan plan{clockLimits({-1, -1}), duringAnalysis, true};
            plan.resign = false;
            setNextSearchDepth(FULL_SEARCH_DEPTH);
            play.showStats = 1;
            resetSearchCounts();
            const bool over = currentGame.over;
            think(plan);
            currentGame.over = over;
        }
        // The search has ended: by a line for the reader, or by itself.
        char line[LINE_SIZE];
        if (takeLine(line, LINE_SIZE) < 0) {
            goOn = false;
            break;
        }
        char word[LINE_SIZE];
        takeWord(line, word, LINE_SIZE);
        if (strcmp(word, "exit") == 0) {
            // Back as in force mode: the front end says who plays next.
            play.forceMode = 1;
            break;
        }
        if (strcmp(word, "quit") == 0) {
            goOn = false;
            break;
        }
        if (duringAnalysis(line) == LINE_HANDLED || strcmp(word, "analyze") == 0) continue;
        if (strcmp(word, "undo") == 0) {
            if (gamePosition().state.ply > currentGame.startPly) takeBackAndReopen();
            continue;
        }
        Move m;
        listGameMoves(list);
        if (xboardLine(line, list, &m) && m.from >= 0) playGameMove(m);
    }
    play.analysisMode = fullLinesBefore;
    play.showStats = showBefore;
    setNextSearchDepth(depthBefore);
    return goOn;
}

// ---- xboard's turn in the play loop ----

bool searchMove() {
    const ThinkPlan plan{limitsForMove(), duringSearch, false};
    printBudget(plan.limits);
    return think(plan);
}

// The engine's move line; the reply its line expects is kept for pondering.
void printMove(const Move& m) {
    printMoveLine(m);
    const PvLine& line = lastSearchLine();
    expectedReplyPly = -1;
    if (line.count >= 2 && line.moves[line.count].from == m.from && line.moves[line.count].to == m.to) {
        expectedReply = line.moves[line.count - 1];
        expectedReplyPly = gamePosition().state.ply + 1;
    }
}

void afterMove(int32_t mover) { announceXboardResult(mover); }

// A front end that takes back the move a verdict fell on goes on with the
// game, and expects the engine to play its side again.
void takeBackCommand(int32_t code) {
    takeBackAndReopen();
    if (code == CMD_REMOVE) takeBackAndReopen();
    else play.forceMode = 1;
}

int32_t switchesTo(int32_t) { return -1; }

// One line of xboard's commands at rest, as its handler sees it.
struct XboardLine {
    const char* line;
    const char* word;
    const MoveList& moves;  // the legal moves of the side to move
};

// A handler answers on the spot and returns false, or returns true when the
// line hands control back to the play loop, with the move or command code
// in *result (noMove for a changed game).
using XboardHandler = bool (*)(const XboardLine& c, Move* result);

bool handBack(Command code, Move* result) {
    *result = commandResult(code);
    return true;
}

bool goCommand(const XboardLine&, Move* result) { return handBack(CMD_GO, result); }
bool quitCommand(const XboardLine&, Move* result) { return handBack(CMD_QUIT, result); }
bool selfCommand(const XboardLine&, Move* result) { return handBack(CMD_SELF, result); }

bool forceCommand(const XboardLine&, Move*) {
    play.forceMode = 1;
    return false;
}

bool newCommand(const XboardLine&, Move*) {
    startFreshGame();
    play.computerSide = BLACK;
    play.forceMode = 0;
    // The depth limit goes; a time control set before holds again.
    play.depthLimit = 0;
    restoreTimeControlDepth();
    xclock.inForce = xclock.baseMs >= 0 || xclock.moveTimeMs >= 0;
    xclock.timeLeftMs = xclock.baseMs;
    return true;
}

bool setboardCommand(const XboardLine& c, Move*) {
    char error[128];
    if (!setUpGameFromFen(endOfFirstWord(c.line), error, sizeof error)) refuseSetboard(endOfFirstWord(c.line));
    return true;
}

bool undoCommand(const XboardLine&, Move* result) {
    return gamePosition().state.ply > currentGame.startPly && handBack(CMD_UNDO, result);
}

bool removeCommand(const XboardLine&, Move* result) {
    return gamePosition().state.ply - currentGame.startPly >= 2 && handBack(CMD_REMOVE, result);
}

bool whiteCommand(const XboardLine&, Move*) {
    play.computerSide = WHITE;
    return false;
}

bool blackCommand(const XboardLine&, Move*) {
    play.computerSide = BLACK;
    return false;
}

bool timeCommand(const XboardLine& c, Move*) {
    clockCommand(c.word, c.line);
    return false;
}

bool levelCommand(const XboardLine& c, Move*) {
    if (readLevel(endOfFirstWord(c.line), &xclock)) {
        xclock.inForce = true;
        restoreTimeControlDepth();
    }
    return false;
}

// Seconds, a fraction allowed: python-chess sends "st 1.0".
bool stCommand(const XboardLine& c, Move*) {
    const char* p = endOfFirstWord(c.line);
    skipBlanks(p);
    int64_t ms = 0;
    if (readSeconds(p, MAX_CLOCK_MS / 1000 - 1, &ms) && atWordEnd(p)) {
        xclock.moveTimeMs = ms;
        xclock.inForce = true;
        restoreTimeControlDepth();
    }
    return false;
}

bool sdCommand(const XboardLine& c, Move*) {
    int64_t n = 0;
    if (readArgument(c.line, 1, INT32_MAX, &n)) {
        limitSearchDepth(static_cast<int32_t>(n));
        xclock.inForce = false;
    }
    return false;
}

bool postCommand(const XboardLine& c, Move*) {
    play.showStats = c.word[0] == 'p';
    return false;
}

bool pingCommand(const XboardLine& c, Move*) {
    answerPing(c.line);
    return false;
}

bool protoverCommand(const XboardLine&, Move*) {
    printFeatures();
    return false;
}

bool xboardCommand(const XboardLine&, Move*) {
    sendLine("feature done=0");
    return false;
}

bool ponderCommand(const XboardLine& c, Move*) {
    play.ponderAllowed = c.word[0] == 'h';
    return false;
}

bool memoryCommand(const XboardLine& c, Move*) {
    setNamedOption("Hash", 4, endOfFirstWord(c.line));
    return false;
}

bool coresCommand(const XboardLine& c, Move*) {
    setNamedOption("Threads", 7, endOfFirstWord(c.line));
    return false;
}

bool optionLine(const XboardLine& c, Move*) {
    optionCommand(c.line);
    return false;
}

// The analysis runs until "exit"; "quit" or the end of input during it
// ends the run.
bool analyzeCommand(const XboardLine&, Move* result) {
    if (!analyze()) return handBack(CMD_QUIT, result);
    return true;
}

// The front end has ended the game: the engine plays neither side until it
// is told to go again.
bool resultCommand(const XboardLine& c, Move*) {
    play.forceMode = 1;
    if (const char* reply = resultReply(c.line)) sendLine(reply);
    return false;
}

// Nothing to hurry, and no analysis to end or tell of.
bool idleCommand(const XboardLine&, Move*) { return false; }

// A word that is no command is a move of the side to move, or refused.
bool moveOrRefusal(const XboardLine& c, Move* result) {
    char move[8];
    moveWordOf(c.line, move);
    const int32_t index = matchMoveText(move, c.moves);
    if (index >= 0) {
        if (recordHasRoom()) {
            *result = c.moves.moves[index];
            return true;
        }
        TextLine("Illegal move (game record full): ").add(move).send();
    } else if (hasMoveShape(move)) {
        TextLine("Illegal move: ").add(move).send();
    }
    return false;
}

struct XboardCommand {
    const char* word;
    XboardHandler run;
};

constexpr XboardCommand xboardCommands[] = {
    {"go", goCommand},           {"force", forceCommand},       {"quit", quitCommand},
    {"new", newCommand},         {"setboard", setboardCommand}, {"undo", undoCommand},
    {"back", undoCommand},       {"remove", removeCommand},     {"white", whiteCommand},
    {"black", blackCommand},     {"self", selfCommand},         {"time", timeCommand},
    {"otim", idleCommand},       {"level", levelCommand},       {"st", stCommand},
    {"sd", sdCommand},           {"post", postCommand},         {"nopost", postCommand},
    {"ping", pingCommand},       {"protover", protoverCommand}, {"xboard", xboardCommand},
    {"easy", ponderCommand},     {"hard", ponderCommand},       {"memory", memoryCommand},
    {"cores", coresCommand},     {"option", optionLine},        {"analyze", analyzeCommand},
    {"result", resultCommand},   {"?", idleCommand},            {"exit", idleCommand},
    {".", idleCommand},
};

// The command of one line at rest. True when it hands control back to the
// play loop, with the move or command code in *result.
bool xboardLine(const char* line, const MoveList& list, Move* result) {
    char word[LINE_SIZE];
    takeWord(line, word, LINE_SIZE);
    if (word[0] == '\0') return false;
    *result = noMove;
    const XboardLine c{line, word, list};
    for (const XboardCommand& command : xboardCommands)
        if (strcmp(word, command.word) == 0) return command.run(c, result);
    return moveOrRefusal(c, result);
}

}  // namespace

// A front end reads one result: a mate or stalemate before any claim.
void announceXboardResult(int32_t mover) {
    const GameVerdict verdict = judgeGameEnd(mover);
    if (verdict.end == GAME_MATE) sendLine(mover == WHITE ? "1-0 {White mates}" : "0-1 {Black mates}");
    else if (verdict.end == GAME_STALEMATE) sendLine("1/2-1/2 {Stalemate}");
    else if (verdict.drawClaim != GAME_GOES_ON) sendLine(drawReason(verdict.drawClaim));
}

Move readXboardCommand() {
    MoveList list;
    listGameMoves(list);
    char line[LINE_SIZE];
    for (;;) {
        sendLine("");
        // Only the first 255 characters of a longer line are a command.
        if (takeLine(line, LINE_SIZE) < 0) {
            inputEnded = 1;
            return endOfInputMove;
        }
        Move result;
        if (xboardLine(line, list, &result)) return result;
    }
}

SessionEnd runXboard() {
    chooseSessionSearch(true);
    xclock = XboardClock{};
    expectedReplyPly = -1;
    play.ponderAllowed = false;
    thinking.output = {printThinking, printExit};
    const PlayProtocol xboard{readXboardCommand, searchMove, printMove, afterMove, takeBackCommand, switchesTo, ponder};
    runPlayLoop(xboard);
    return {SessionMode::EXIT, 0};
}
