#include "driver/input.h"

#include "driver/host_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

FILE* commandInput = nullptr;

// ---- The ring ----

void LineRing::reset() {
    std::lock_guard<std::mutex> guard(lock_);
    taken_ = arrived_ = 0;
    writeAt_ = 0;
    ended_ = false;
    blocked_ = false;
    changed_.notify_all();
}

bool LineRing::slotsFull() const { return arrived_ - taken_ >= LINES - 1; }

// A line that has no room yet blocks every line behind it as well.
bool LineRing::fullLocked() const { return slotsFull() || blocked_; }

// Lines keep their text in one piece, in the order they came: after the
// last waiting line, or from the start of the buffer once the end is
// reached and the oldest waiting line stands far enough in.
bool LineRing::roomFor(int32_t bytes, int32_t* offset) const {
    if (taken_ == arrived_) {
        *offset = 0;
        return bytes <= BYTES;
    }
    const int32_t readAt = slots_[taken_ % LINES].offset;
    if (writeAt_ >= readAt) {
        if (writeAt_ + bytes <= BYTES) {
            *offset = writeAt_;
            return true;
        }
        *offset = 0;
        return bytes < readAt;
    }
    *offset = writeAt_;
    return writeAt_ + bytes < readAt;
}

// A line taken or dropped makes room: a line that found none tries again.
void LineRing::passHandled() {
    while (taken_ < arrived_ && slots_[taken_ % LINES].dropped) ++taken_;
    if (taken_ == arrived_) writeAt_ = 0;
    blocked_ = false;
}

bool LineRing::push(const char* text, int64_t kept, int64_t length, bool wait) {
    const int32_t n = static_cast<int32_t>(kept < LONG_LINE_SIZE - 1 ? kept : LONG_LINE_SIZE - 1);
    std::unique_lock<std::mutex> guard(lock_);
    int32_t offset = 0;
    while (slotsFull() || !roomFor(n + 1, &offset)) {
        blocked_ = true;
        if (!wait) return false;
        changed_.wait(guard);
    }
    blocked_ = false;
    Slot& slot = slots_[arrived_ % LINES];
    slot = {offset, n, length, false};
    memcpy(text_ + offset, text, static_cast<size_t>(n));
    text_[offset + n] = '\0';
    writeAt_ = offset + n + 1;
    ++arrived_;
    changed_.notify_all();
    return true;
}

void LineRing::end() {
    std::lock_guard<std::mutex> guard(lock_);
    ended_ = true;
    changed_.notify_all();
}

int64_t LineRing::take(char* buf, int32_t size) {
    std::lock_guard<std::mutex> guard(lock_);
    passHandled();
    if (taken_ == arrived_) return -1;
    const Slot& slot = slots_[taken_ % LINES];
    const int32_t n = slot.kept < size - 1 ? slot.kept : size - 1;
    memcpy(buf, text_ + slot.offset, static_cast<size_t>(n));
    buf[n] = '\0';
    const int64_t length = slot.length;
    ++taken_;
    passHandled();
    changed_.notify_all();
    return length;
}

uint64_t LineRing::firstWaiting() {
    std::lock_guard<std::mutex> guard(lock_);
    return taken_;
}

uint64_t LineRing::endOfWaiting() {
    std::lock_guard<std::mutex> guard(lock_);
    return arrived_;
}

void LineRing::copy(uint64_t number, char* buf, int32_t size) {
    std::lock_guard<std::mutex> guard(lock_);
    buf[0] = '\0';
    if (number < taken_ || number >= arrived_) return;
    const Slot& slot = slots_[number % LINES];
    if (slot.dropped) return;
    const int32_t n = slot.kept < size - 1 ? slot.kept : size - 1;
    memcpy(buf, text_ + slot.offset, static_cast<size_t>(n));
    buf[n] = '\0';
}

void LineRing::drop(uint64_t number) {
    std::lock_guard<std::mutex> guard(lock_);
    if (number < taken_ || number >= arrived_) return;
    slots_[number % LINES].dropped = true;
    // Handled lines at the front free their room for lines still to come.
    passHandled();
    changed_.notify_all();
}

bool LineRing::waitFor(uint64_t number) {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [&] { return arrived_ > number || ended_ || fullLocked(); });
    return arrived_ > number;
}

bool LineRing::ended() {
    std::lock_guard<std::mutex> guard(lock_);
    return ended_;
}

bool LineRing::full() {
    std::lock_guard<std::mutex> guard(lock_);
    return fullLocked();
}

// ---- Sources ----

namespace {

// Bytes of a source: standard input in blocks (by its reader thread alone),
// or a script stream.
struct ByteSource {
    FILE* file = nullptr;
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
            const int c = getc(file);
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
        const int c = in.get();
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

int64_t keptLength(int64_t length) { return length < LONG_LINE_SIZE - 1 ? length : LONG_LINE_SIZE - 1; }

// The rings and the reader are made before main and never destroyed: the
// reader thread may still wait on its ring, or sit in read(), when the
// program ends, and the end must not wait for it.
struct StandardInput {
    LineRing ring;
    ByteSource bytes;
    char line[LONG_LINE_SIZE];
    bool started = false;  // touched by the main thread only
};
StandardInput& standardInput = *new StandardInput;

#if !defined(LARKSPUR_HOST_INPUT)
void readStandardInput() {
    StandardInput& in = standardInput;
    for (;;) {
        const int64_t length = readWholeLine(in.bytes, in.line, LONG_LINE_SIZE);
        if (length < 0) {
            in.ring.end();
            return;
        }
        in.ring.push(in.line, keptLength(length), length, true);
    }
}
#endif

// A script is read in the caller's thread, a line at a time as the ring
// has room for it; a line read while the ring is full waits here.
struct Script {
    LineRing ring;
    ByteSource bytes;
    char line[LONG_LINE_SIZE];
    int64_t pendingLength = -1;  // a line read and not yet in the ring
    bool atEnd = false;
};
Script& script = *new Script;

// The ring the program reads now.
LineRing* current = &standardInput.ring;
bool scripted = false;

// Moves one more script line into its ring; false when there is none or
// no room.
bool pullScriptLine() {
    if (script.atEnd) return false;
    if (script.pendingLength < 0) {
        script.pendingLength = readWholeLine(script.bytes, script.line, LONG_LINE_SIZE);
        if (script.pendingLength < 0) {
            script.atEnd = true;
            script.ring.end();
            return false;
        }
    }
    if (!script.ring.push(script.line, keptLength(script.pendingLength), script.pendingLength, false)) return false;
    script.pendingLength = -1;
    return true;
}

// Brings in every line that has arrived: a script's lines at once, the
// host's lines where the host holds standard input.
void pullWholeScript() {
    if (scripted)
        while (pullScriptLine()) {
        }
#if defined(LARKSPUR_HOST_INPUT)
    else
        pullHostInput(standardInput.ring);
#endif
}

// Waits until line `number` of standard input has arrived; false when the
// input ends first or the ring is full. The reader thread brings the line,
// or the host, which then has the turn meanwhile.
bool waitForStandardInput(uint64_t number) {
#if defined(LARKSPUR_HOST_INPUT)
    waitForHostInput(standardInput.ring, number);
#endif
    return standardInput.ring.waitFor(number);
}

}  // namespace

void startInput(FILE* in) {
    if (in != nullptr) {
        script.ring.reset();
        script.bytes = ByteSource{};
        script.bytes.file = in;
        script.pendingLength = -1;
        script.atEnd = false;
        current = &script.ring;
        scripted = true;
        return;
    }
    current = &standardInput.ring;
    scripted = false;
    // Standard input has one reader for the life of the process (the host,
    // where it holds standard input).
#if !defined(LARKSPUR_HOST_INPUT)
    if (!standardInput.started) {
        standardInput.started = true;
        std::thread(readStandardInput).detach();
    }
#endif
}

int64_t takeLine(char* buf, int32_t size) {
    for (;;) {
        const int64_t length = current->take(buf, size);
        if (length >= 0) return length;
        if (scripted) {
            if (!pullScriptLine()) return -1;
        } else if (!waitForStandardInput(current->firstWaiting()) && current->ended()) {
            // The end may have come with lines still waiting behind a
            // dropped one: take them first.
            const int64_t last = current->take(buf, size);
            if (last >= 0) return last;
            return -1;
        }
    }
}

uint64_t firstWaitingLine() { return current->firstWaiting(); }

uint64_t endOfWaitingLines() {
    pullWholeScript();
    return current->endOfWaiting();
}

bool waitForLine(uint64_t number) {
    if (scripted) {
        while (current->endOfWaiting() <= number)
            if (!pullScriptLine()) return false;
        return true;
    }
    return waitForStandardInput(number);
}

void copyWaitingLine(uint64_t number, char* buf, int32_t size) { current->copy(number, buf, size); }

void dropWaitingLine(uint64_t number) { current->drop(number); }

bool inputClosed() {
    pullWholeScript();
    return current->ended();
}

bool inputBacklogged() {
    pullWholeScript();
    return current->full();
}

bool readLine(FILE* in, char* buf, bool* cut) {
    ByteSource source;
    source.file = in;
    const int64_t n = readWholeLine(source, buf, LINE_SIZE);
    if (cut != nullptr) *cut = n > LINE_SIZE - 1;
    return n >= 0;
}
