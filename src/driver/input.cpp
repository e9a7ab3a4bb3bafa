#include "driver/input.h"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "driver/driver.h"

namespace {

// Lines read ahead and not yet taken. A front end rarely sends more than a
// few while the engine thinks; past this many the reader waits.
constexpr int32_t RING_LINES = 256;
// The slot of the line taken last is still being read by its taker, so the
// reader never fills the whole ring.
constexpr uint64_t RING_ROOM = RING_LINES - 1;

struct Slot {
    char text[LONG_LINE_SIZE];
    int64_t length;
    bool dropped;
};

// The ring: lines [taken, arrived) are waiting. Only the reader writes the
// slots outside that range, so a waiting slot can be read without the lock.
Slot ring[RING_LINES];
uint64_t taken = 0;
uint64_t arrived = 0;
bool ended = false;
// The standard input reader thread and the main thread meet here.
std::mutex ringLock;
std::condition_variable ringChanged;

// Scripted input is read as it is needed, in the caller's thread.
FILE* scripted = nullptr;
bool threadRunning = false;

// Bytes of standard input, read in blocks by the reader thread alone.
struct ByteSource {
    explicit ByteSource(FILE* f) : file(f) {}
    FILE* file;
    char buffer[4096];
    ssize_t size = 0;
    ssize_t next = 0;
    int get() {
        if (file != nullptr) return getc(file);
        if (next == size) {
            do {
                size = read(0, buffer, sizeof buffer);
            } while (size < 0 && errno == EINTR);
            next = 0;
            if (size <= 0) {
                size = 0;
                return EOF;
            }
        }
        return static_cast<unsigned char>(buffer[next++]);
    }
    int peek() {
        if (file != nullptr) {
            int c = getc(file);
            if (c != EOF) ungetc(c, file);
            return c;
        }
        if (next == size && get() != EOF) --next;
        return next < size ? static_cast<unsigned char>(buffer[next]) : EOF;
    }
};

// Reads a whole line into `text` (keeping at most capacity - 1 characters);
// returns its full length, or -1 at the end of input. "\r\n" ends a line as
// "\n" does; a lone "\r" stays in the line as a blank.
int64_t readWholeLine(ByteSource& in, char* text, int64_t capacity) {
    int64_t n = 0;
    bool gotAny = false;
    for (;;) {
        int c = in.get();
        if (c == EOF) break;
        gotAny = true;
        if (c == '\n') break;
        if (c == '\r' && in.peek() == '\n') {
            in.get();
            break;
        }
        if (n < capacity - 1) text[n] = static_cast<char>(c);
        ++n;
    }
    text[n < capacity - 1 ? n : capacity - 1] = '\0';
    return gotAny ? n : -1;
}

ByteSource standardInput(nullptr);
ByteSource scriptSource(nullptr);

void readStandardInput() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(ringLock);
            ringChanged.wait(lock, [] { return arrived - taken < RING_ROOM; });
        }
        Slot& slot = ring[arrived % RING_LINES];
        slot.length = readWholeLine(standardInput, slot.text, LONG_LINE_SIZE);
        slot.dropped = false;
        std::lock_guard<std::mutex> lock(ringLock);
        if (slot.length < 0) {
            ended = true;
            ringChanged.notify_all();
            return;
        }
        ++arrived;
        ringChanged.notify_all();
    }
}

// Scripted input: read one more line into the ring; false when the script
// has no more or the ring is full. A stream at its end stays there, so
// nothing is latched.
bool readScriptedLine() {
    if (arrived - taken >= RING_ROOM) return false;
    Slot& slot = ring[arrived % RING_LINES];
    slot.length = readWholeLine(scriptSource, slot.text, LONG_LINE_SIZE);
    slot.dropped = false;
    if (slot.length < 0) return false;
    ++arrived;
    return true;
}

// The source the game reads now: commandInput when set, else standard input.
void followSource() {
    FILE* wanted = commandInput;
    if (wanted == scripted && (wanted != nullptr || threadRunning)) return;
    startInput(wanted);
}

}  // namespace

void startInput(FILE* in) {
    std::lock_guard<std::mutex> lock(ringLock);
    scripted = in;
    if (in != nullptr) {
        scriptSource.file = in;
        taken = arrived = 0;
        ended = false;
        return;
    }
    // Standard input has one reader for the life of the process.
    if (!threadRunning) {
        taken = arrived = 0;
        ended = false;
        threadRunning = true;
        std::thread(readStandardInput).detach();
    }
}

bool takeLine(InputLine* line) {
    followSource();
    std::unique_lock<std::mutex> lock(ringLock, std::defer_lock);
    if (scripted == nullptr) lock.lock();
    for (;;) {
        while (taken < arrived && ring[taken % RING_LINES].dropped) ++taken;
        if (taken < arrived) break;
        if (scripted != nullptr) {
            if (!readScriptedLine()) return false;
            continue;
        }
        if (ended) return false;
        ringChanged.wait(lock);
    }
    // The slot stays untouched until the next take frees it.
    const Slot& slot = ring[taken % RING_LINES];
    *line = {slot.text, slot.length};
    ++taken;
    if (scripted == nullptr) ringChanged.notify_all();
    return true;
}

bool copyLine(const InputLine& line, char* buf, int32_t size) {
    const int64_t n = line.length < size - 1 ? line.length : size - 1;
    memcpy(buf, line.text, static_cast<size_t>(n));
    buf[n] = '\0';
    return line.length > size - 1;
}

uint64_t firstWaitingLine() {
    followSource();
    if (scripted != nullptr) return taken;
    std::lock_guard<std::mutex> lock(ringLock);
    return taken;
}

uint64_t endOfWaitingLines() {
    followSource();
    if (scripted != nullptr) {
        // A script has all its lines at once, as a front end that wrote
        // ahead would have.
        while (readScriptedLine()) {
        }
        return arrived;
    }
    std::lock_guard<std::mutex> lock(ringLock);
    return arrived;
}

bool waitForLine(uint64_t number) {
    followSource();
    if (scripted != nullptr) {
        while (arrived <= number)
            if (!readScriptedLine()) return false;
        return true;
    }
    std::unique_lock<std::mutex> lock(ringLock);
    ringChanged.wait(lock, [number] { return arrived > number || ended || arrived - taken >= RING_ROOM; });
    return arrived > number;
}

bool inputBacklogged() {
    followSource();
    if (scripted != nullptr) {
        while (readScriptedLine()) {
        }
        return arrived - taken >= RING_ROOM;
    }
    std::lock_guard<std::mutex> lock(ringLock);
    return arrived - taken >= RING_ROOM;
}

InputLine waitingLine(uint64_t number) {
    const Slot& slot = ring[number % RING_LINES];
    return {slot.dropped ? "" : slot.text, slot.dropped ? 0 : slot.length};
}

void dropWaitingLine(uint64_t number) {
    std::unique_lock<std::mutex> lock(ringLock, std::defer_lock);
    if (scripted == nullptr) lock.lock();
    ring[number % RING_LINES].dropped = true;
    // Handled lines at the front free their slots for lines still to come.
    while (taken < arrived && ring[taken % RING_LINES].dropped) ++taken;
    if (scripted == nullptr) ringChanged.notify_all();
}

bool inputClosed() {
    if (scripted != nullptr) return feof(scripted) != 0;
    std::lock_guard<std::mutex> lock(ringLock);
    return ended;
}

bool readLine(FILE* in, char* buf, bool* cut) {
    ByteSource source(in);
    const int64_t n = readWholeLine(source, buf, LINE_SIZE);
    if (cut != nullptr) *cut = n > LINE_SIZE - 1;
    return n >= 0;
}
