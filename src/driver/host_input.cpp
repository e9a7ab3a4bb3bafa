#include "driver/host_input.h"

#if defined(LARKSPUR_HOST_INPUT)
#include <emscripten.h>

// The host's half is web/engine/host.js: a queue of lines as bytes.

// The length in bytes of the first line the host holds; -1 when it holds
// none yet, -2 when it holds none and its input has ended.
EM_JS(int, hostLineLength, (), { return Module.larkspurHost.lineLength(); });
// Copies the first line (cut to size - 1 bytes) to buf; the host keeps it.
EM_JS(void, hostCopyLine, (char* buf, int size), { Module.larkspurHost.copyLine(buf, size); });
// The host drops its first line.
EM_JS(void, hostDropLine, (), { Module.larkspurHost.dropLine(); });
// Returns once the host has a new line or its input has ended.
EM_ASYNC_JS(void, hostWaitForLine, (), { await Module.larkspurHost.waitForLine(); });
// Returns after the host has handled the events that wait for it.
EM_ASYNC_JS(void, hostTurn, (), { await Module.larkspurHost.turn(); });

namespace {

// A search gives the host a turn about this often: about the longest a
// "stop" or an "isready" waits to be seen.
constexpr double TURN_INTERVAL_MS = 10;

class HostInput {
public:
    void pull(LineRing& ring) {
        const double now = emscripten_get_now();
        if (now - lastTurnMs_ >= TURN_INTERVAL_MS) {
            hostTurn();
            lastTurnMs_ = emscripten_get_now();
        }
        take(ring);
    }

    void waitFor(LineRing& ring, uint64_t number) {
        for (;;) {
            take(ring);
            if (ring.endOfWaiting() > number || ring.ended() || ring.full()) return;
            hostWaitForLine();
            lastTurnMs_ = emscripten_get_now();
        }
    }

private:
    // Moves the host's lines into the ring until it has none or the ring
    // has no room; a line that finds none stays with the host.
    void take(LineRing& ring) {
        for (;;) {
            const int length = hostLineLength();
            if (length == -2) {
                ring.end();
                return;
            }
            if (length < 0) return;
            hostCopyLine(line_, LONG_LINE_SIZE);
            const int64_t kept = length < LONG_LINE_SIZE - 1 ? length : LONG_LINE_SIZE - 1;
            if (!ring.push(line_, kept, length, false)) return;
            hostDropLine();
        }
    }

    char line_[LONG_LINE_SIZE] = {};
    double lastTurnMs_ = 0;
};

HostInput hostInput;

}  // namespace

void pullHostInput(LineRing& ring) { hostInput.pull(ring); }

void waitForHostInput(LineRing& ring, uint64_t number) { hostInput.waitFor(ring, number); }

#endif
