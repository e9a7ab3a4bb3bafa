// Standard input where no thread may wait on it: in WebAssembly the host
// (a Web Worker's messages, or Node's standard input) keeps the lines that
// came, and the program takes them into the input ring at its own moments.
// While it waits for a line it gives the host the turn until one comes;
// while it thinks it gives the host a turn now and then, so that a "stop"
// or an "isready" can get in. Nothing here is built for a native program,
// whose reader thread fills the ring.
#pragma once

#if defined(__EMSCRIPTEN__)
#define LARKSPUR_HOST_INPUT 1

#include <cstdint>

#include "driver/input.h"

// Moves every line the host holds into the ring, as far as it has room,
// and marks the ring's end once the host's input has ended. Before it, the
// host gets a turn when it has had none for a while.
void pullHostInput(LineRing& ring);
// Gives the host the turn until line `number` is in the ring, the input
// ends or the ring is full.
void waitForHostInput(LineRing& ring, uint64_t number);
#endif
