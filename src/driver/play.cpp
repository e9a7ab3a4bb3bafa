#include "driver/play.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "driver/game.h"
#include "driver/input.h"
#include "driver/text.h"
#include "movegen/movegen.h"
#include "position/position.h"
#include "search/search.h"

int32_t inputEnded = 0;

Move commandResult(Command code) {
    Move m = noMove;
    m.from = code;
    return m;
}

int32_t runPlayLoop(const PlayProtocol& protocol) {
    // Set when a search was abandoned: the command that ended it comes first.
    bool commandWaits = false;
    for (;;) {
        resetSearchCounts();
        const time_t startTime = time(nullptr);
        settleEngineSide();

        if (enginesTurn() && !commandWaits) {
            if (!protocol.searchMove()) {
                // An abandoned search leaves the command that ended it to
                // the reader; otherwise the engine has resigned, or had no
                // move, and plays no more rather than corrupt the game.
                if (stopRequested() == STOP_AND_DISCARD)
                    commandWaits = true;
                else
                    currentGame.over = 1;
                continue;
            }
            protocol.printMove(thinking.currentMove);
        } else if (!commandWaits && protocol.ponder != nullptr && protocol.ponder()) {
            // The opponent's move is played; the engine's reply follows it.
            protocol.printMove(thinking.currentMove);
        } else {
            thinking.currentMove = protocol.readTurn();
            commandWaits = false;
            if (inputEnded) return -1;
            switch (thinking.currentMove.from) {
            case CMD_GO:
                play.computerSide = currentGame.sideToMove;
                play.forceMode = 0;
                continue;
            case CMD_SELF:
                play.computerSide = otherSide[currentGame.sideToMove];
                play.forceMode = 1;
                continue;
            case CMD_UNDO:
            case CMD_REMOVE:
                protocol.takeBackCommand(thinking.currentMove.from);
                continue;
            case CMD_QUIT:
                return -1;
            default:
                if (thinking.currentMove.from >= 0) break;
                if (const int32_t next = protocol.switchesTo(thinking.currentMove.from); next >= 0) return next;
                continue;
            }
        }

        // The statistics follow a move of the side the engine plays at that
        // moment, typed or its own.
        if (play.showStats && currentGame.sideToMove == play.computerSide) printStatistics(time(nullptr) - startTime);
        playGameMove(thinking.currentMove);
        protocol.afterMove(otherSide[currentGame.sideToMove]);
    }
}

void printStatistics(int64_t elapsed) {
    if (elapsed <= 0) elapsed = 1;
    TextLine counts;
    const SearchCounts& c = thinking.counts;
    counts.add("Nodes = ").add(c.nodes).add(" Hits = ").add(c.hits).add(" Adds = ").add(c.adds);
    counts.send();
    int64_t rate = (static_cast<int64_t>(c.nodes) + c.hits) / elapsed;
    if (rate > INT32_MAX) rate = INT32_MAX;
    if (rate < INT32_MIN) rate = INT32_MIN;
    TextLine speed;
    speed.add("Nodes per second = ").add(rate).send();
}

void printMoveLine(const Move& m) {
    char text[8];
    formatMove(m, text);
    text[4] = m.special > 1 && m.special <= 5 ? " PNBRQK"[m.special] : '\0';
    text[5] = '\0';
    TextLine line("\nmove ");
    line.add(text).send();
}

void printFeatureLine() {
    sendLine("feature colors=1 myname=\"Larkspur Chess\" time=1 pause=0 sigint=0 sigterm=0 name=1 reuse=0 ping=1 done=1");
}

const char* resultReply(const char* line) {
    char result[LINE_SIZE];
    takeWord(endOfFirstWord(line), result, LINE_SIZE);
    if (strcmp(result, "1-0") == 0) return "1-0 {White Mates}";
    if (strcmp(result, "0-1") == 0) return "0-1 {Black Mates}";
    if (strcmp(result, "1/2-1/2") == 0) return "1/2-1/2 {Draw}";
    if (strcmp(result, "*") == 0) return "* {Game unfinished}";
    return nullptr;
}
