// The one game every protocol plays: the position with its record, whose
// turn it is, typed moves matched against the legal ones, the engine's own
// move, take-back, set-up from FEN, and the verdict after each move.
#pragma once

#include <cstdint>

#include "movegen/move.h"

// Side whose turn it is in the game.
extern int32_t sideToMove;
// Ply of the game's first position: 0, or the ply a FEN set the game up at.
extern int32_t gameStartPly;
// Ply of the position the game-end check judged final; -1 while none is.
extern int32_t verdictPly;

// The four set-up calls of a fresh game, in their order.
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

// Searches for the side to move under the limits set in searchLimits and
// leaves the choice in currentMove. False when no legal move came of it (a
// resignation, or a search that was abandoned or offered nothing).
bool chooseEngineMove();

// What the game-end check can find after a move.
enum GameEnd : int32_t { GAME_GOES_ON, GAME_MATE, GAME_STALEMATE, GAME_FIFTY_MOVES, GAME_REPETITION };
// The verdict on one position: mate or stalemate, and the draw a player may
// claim there (the fifty-move rule before the third repetition). Both can
// fall on one move; each protocol says what it reports.
struct GameVerdict {
    GameEnd end;
    GameEnd drawClaim;
};
// Judges the position after a game move of `mover`; sets gameOver and
// verdictPly when the game is over. Prints nothing.
GameVerdict judgeGameEnd(int32_t mover);
