// The static exchange evaluation: what a capture wins or loses once both
// sides have taken on its square as long as it pays, least valuable man
// first, with the men behind a slider joining as the ones in front leave.
#pragma once

#include <cstdint>

#include "movegen/move.h"
#include "position/position.h"

// The material `move` of `side` on `pos` wins on its target square after the best
// series of recaptures, in exchangeValue units (negative when it loses).
// Promotions count the new kind; en passant the pawn taken.
int32_t staticExchange(const Position& pos, int32_t side, const Move& move);
