/*
 * Runs the chess program for the tests and takes its output apart. The built binary is started as
 * a child process behind two pipes, either fed a whole script at once or held open as a Session
 * that sends and reads step by step. A Session keeps what it has read but not yet handed out in
 * pending_, which its reading methods share, and it must be ended once so that the child is
 * reaped. The program can also run inside the test process, with standard output diverted to a
 * temporary file. The text helpers at the end compare, mask and split what came back.
 */
#include "driver/driver_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "driver/driver.h"
#include "driver/game.h"
#include "position/position.h"
#include "version.h"

namespace drivertest {

const char* const banner = "Larkspur Chess by Quorvath\n\n";
const char* const prompt = "Larkspur: enter move >\n";
const char* const consoleFeatureLine =
    "feature colors=1 myname=\"Larkspur Chess\" time=1 pause=0 sigint=0 sigterm=0 name=1 reuse=0 ping=1 done=1\n";
// The version is joined in from version.h by the compiler, so this text follows a new version
// number without an edit.
const char* const xboardFeatures =
    "feature done=0\n"
    "feature colors=1 myname=\"Larkspur Chess " LARKSPUR_VERSION
    "\" time=1 pause=0 sigint=0 sigterm=0 name=1 reuse=0 ping=1 setboard=1 analyze=1 memory=1 smp=1\n"
    "feature option=\"MultiPV -spin 1 1 64\"\n"
    "feature option=\"Move Overhead -spin 50 0 5000\"\n"
    "feature option=\"UCI_LimitStrength -check 0\"\n"
    "feature option=\"UCI_Elo -spin 2100 800 2100\"\n"
    "feature option=\"Clear Hash -button\"\n"
    "feature option=\"Search -combo classic /// *full\"\n"
    "feature done=1\n";
// Seventeen lines, nine rules and eight ranks, from Black's back rank down to White's; capitals
// are White's pieces.
const char* const initialGrid =
    "-----------------\n"
    "|r|n|b|q|k|b|n|r|\n"
    "-----------------\n"
    "|p|p|p|p|p|p|p|p|\n"
    "-----------------\n"
    "| | | | | | | | |\n"
    "-----------------\n"
    "| | | | | | | | |\n"
    "-----------------\n"
    "| | | | | | | | |\n"
    "-----------------\n"
    "| | | | | | | | |\n"
    "-----------------\n"
    "|P|P|P|P|P|P|P|P|\n"
    "-----------------\n"
    "|R|N|B|Q|K|B|N|R|\n"
    "-----------------\n";

namespace {

// Starts the built program with `args`; *in receives the write end of its
// standard input, *out the read end of its standard output. Returns its pid,
// or -1 when no pipe could be made.
pid_t startProgram(const std::vector<std::string>& args, int* in, int* out) {
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        // The pipe ends become the child's standard input and output, and then all four originals
        // are closed. A copy of toChild[1] left open in the child would keep its own input from
        // ever ending.
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        close(toChild[0]);
        close(toChild[1]);
        close(fromChild[0]);
        close(fromChild[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(LARKSPUR_BINARY));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the argument list by this null pointer.
        argv.push_back(nullptr);
        execv(LARKSPUR_BINARY, argv.data());
        // Reached only when execv failed. _exit leaves without flushing the stdio buffers copied
        // from the test process, which would otherwise print their text twice.
        _exit(127);
    }
    // The parent gives up the child's ends. While it held fromChild[1] itself, reading the output
    // would never meet an end of file.
    close(toChild[0]);
    close(fromChild[1]);
    // A program that stopped reading must not kill the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    *in = toChild[1];
    *out = fromChild[0];
    return pid;
}

}  // namespace

std::string runBinary(const std::vector<std::string>& args, const std::string& input, int* status) {
    int toProgram = -1, fromProgram = -1;
    const pid_t pid = startProgram(args, &toProgram, &fromProgram);
    if (pid < 0) return "pipe failed";

    // Feed the script and collect the output at the same time, so that
    // neither pipe can fill up and stall both processes.
    std::string output;
    size_t written = 0;
    int writeEnd = toProgram;
    // With nothing to send, the input is closed at once, so the program sees its end instead of
    // waiting.
    if (input.empty()) {
        close(writeEnd);
        writeEnd = -1;
    }
    for (;;) {
        pollfd fds[2];
        int n = 0;
        fds[n++] = {fromProgram, POLLIN, 0};
        if (writeEnd >= 0) fds[n++] = {writeEnd, POLLOUT, 0};
        // A failed poll, for instance one interrupted by a signal, is tried again.
        if (poll(fds, n, -1) < 0) continue;
        if (writeEnd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t w = write(writeEnd, input.data() + written, input.size() - written);
            if (w > 0) written += static_cast<size_t>(w);
            // A failed write means that the program has stopped reading: the rest of the script is
            // given up, but its output is still collected. Closing the pipe after the last byte is
            // what ends the program's input.
            if (w < 0 || written == input.size()) {
                close(writeEnd);
                writeEnd = -1;
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buf[65536];
            ssize_t r = read(fromProgram, buf, sizeof buf);
            // The loop ends here, when the program has closed its output, and not when the script
            // has been sent.
            if (r <= 0) break;
            output.append(buf, static_cast<size_t>(r));
        }
    }
    if (writeEnd >= 0) close(writeEnd);
    close(fromProgram);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // A program killed by a signal has no exit status and is reported as -1.
    if (status) *status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return output;
}

Session::Session(const std::vector<std::string>& args) { pid_ = startProgram(args, &in_, &out_); }

// finish and endsWithin set pid_ to -1, so a session already ended is not waited for a second
// time.
Session::~Session() {
    int status = 0;
    if (pid_ > 0) finish(&status);
}

void Session::send(const std::string& text) {
    size_t done = 0;
    while (in_ >= 0 && done < text.size()) {
        // write may take only part of the text, so the loop goes on from where it stopped. On a
        // failure the rest is dropped without a report; a test notices by the missing answer.
        ssize_t w = write(in_, text.data() + done, text.size() - done);
        if (w <= 0) return;
        done += static_cast<size_t>(w);
    }
}

// Returns the text up to and including the marker and keeps what follows for the next call. If the
// output ends, or stays silent for 60 seconds, it returns all it has, so the caller must check
// that the marker is there.
std::string Session::readUntil(const std::string& marker) {
    for (;;) {
        size_t at = pending_.find(marker);
        if (at != std::string::npos) {
            std::string chunk = pending_.substr(0, at + marker.size());
            pending_.erase(0, at + marker.size());
            return chunk;
        }
        const std::string piece = readPipe(60000);
        if (piece.empty()) break;
        pending_ += piece;
    }
    std::string chunk;
    chunk.swap(pending_);
    return chunk;
}

std::string Session::readPipe(int ms) {
    pollfd fd{out_, POLLIN, 0};
    // An empty result can mean silence for ms milliseconds, the end of the output or an error;
    // callers treat the three alike and stop reading.
    if (poll(&fd, 1, ms) <= 0) return {};
    char buf[65536];
    const ssize_t r = read(out_, buf, sizeof buf);
    return r > 0 ? std::string(buf, static_cast<size_t>(r)) : std::string();
}

std::string Session::readUntilWithin(const std::string& marker, int times, int ms) {
    // One deadline covers the whole call, unlike readUntil, where the 60 seconds start again with
    // each piece.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        size_t end = 0;
        int found = 0;
        // Counts from the start of pending_ each time, without overlaps. With the marker "ok\n",
        // times 2 and "ok\nok\nx" pending, end becomes 6 and "x" stays behind.
        for (size_t at = pending_.find(marker); at != std::string::npos && found < times;
             at = pending_.find(marker, at + marker.size())) {
            ++found;
            end = at + marker.size();
        }
        if (found == times) {
            std::string chunk = pending_.substr(0, end);
            pending_.erase(0, end);
            return chunk;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        const std::string piece = readPipe(static_cast<int>(left.count()));
        if (piece.empty()) break;
        pending_ += piece;
    }
    std::string chunk;
    chunk.swap(pending_);
    return chunk;
}

std::string Session::finish(int* status) {
    // The end of its input is what tells the program to stop; the rest of its output is then read
    // until it closes.
    if (in_ >= 0) close(in_);
    in_ = -1;
    std::string rest;
    rest.swap(pending_);
    char buf[65536];
    for (;;) {
        pollfd fd{out_, POLLIN, 0};
        if (poll(&fd, 1, 60000) <= 0) {
            // After 60 seconds of silence the child is killed, so that waitpid below cannot block
            // for good; the status is then -1.
            kill(pid_, SIGKILL);
            break;
        }
        ssize_t r = read(out_, buf, sizeof buf);
        if (r <= 0) break;
        rest.append(buf, static_cast<size_t>(r));
    }
    close(out_);
    int wstatus = 0;
    waitpid(pid_, &wstatus, 0);
    pid_ = -1;
    *status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return rest;
}

std::vector<std::string> Session::readChunksUntil(const std::string& marker) {
    std::vector<std::string> chunks;
    std::string seen;
    if (!pending_.empty()) {
        chunks.push_back(pending_);
        seen = pending_;
        pending_.clear();
    }
    // The marker is looked for in the joined text, as it may be split between two reads. The
    // chunks keep the borders of the reads, and whatever follows the marker in the last one is
    // returned too.
    while (seen.find(marker) == std::string::npos) {
        std::string piece = readPipe(60000);
        if (piece.empty()) break;
        seen += piece;
        chunks.push_back(std::move(piece));
    }
    return chunks;
}

bool Session::endsWithin(int ms, int* status, std::string* output) {
    // The input stays open during the wait, so the program has to end for a reason of its own and
    // not because its input ran out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    bool ended = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd fd{out_, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
        char buf[65536];
        const ssize_t r = read(out_, buf, sizeof buf);
        if (r <= 0) {
            ended = true;
            break;
        }
        pending_.append(buf, static_cast<size_t>(r));
    }
    // Killed before waitpid, which would otherwise wait for a program that keeps running.
    if (!ended) kill(pid_, SIGKILL);
    if (in_ >= 0) close(in_);
    in_ = -1;
    close(out_);
    out_ = -1;
    int wstatus = 0;
    waitpid(pid_, &wstatus, 0);
    pid_ = -1;
    *status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    // Hands over all that no earlier call had returned, not just what arrived during the wait.
    if (output != nullptr) output->swap(pending_);
    pending_.clear();
    return ended;
}

std::string captureOutput(const std::function<void()>& body) {
    // Flushed before the switch, so that text printed earlier goes to the real output and not into
    // the capture.
    fflush(stdout);
    FILE* sink = tmpfile();
    int saved = dup(1);
    dup2(fileno(sink), 1);
    body();
    // Flushed again before descriptor 1 is put back; text still in the buffer would otherwise miss
    // the capture and appear on the real output.
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string out;
    // The descriptors share one file position, which stands at the end after the writing.
    rewind(sink);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, sink)) > 0) out.append(buf, n);
    fclose(sink);
    return out;
}

std::string runInProcess(const std::vector<std::string>& args, const std::string& input, int* status) {
    std::vector<std::string> storage;
    storage.push_back("larkspur");
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of storage, so storage must not grow from here on.
    for (std::string& a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::string script = input;
    FILE* in = script.empty() ? fopen("/dev/null", "r")
                              : fmemopen(script.data(), script.size(), "r");
    // The seed and the grace time belong to the whole process; both are put back after the run, so
    // that later tests find the old values.
    const int64_t oldSeed = fixedRandomSeed;
    fixedRandomSeed = 12345;
    // A script ends at once; a slow build must still finish the searches
    // it asks for.
    const int64_t oldGrace = thinking.inputEndGraceMs;
    thinking.inputEndGraceMs = 60000;
    commandInput = in;
    int result = 0;
    std::string out = captureOutput(
        [&] { result = runProgram(static_cast<int>(argv.size() - 1), argv.data()); });
    commandInput = nullptr;
    thinking.inputEndGraceMs = oldGrace;
    fixedRandomSeed = oldSeed;
    fclose(in);
    if (status) *status = result;
    return out;
}

namespace {

// Length of the integer (an optional minus, then digits) at text[at], or 0.
size_t integerLength(const std::string& text, size_t at) {
    size_t i = at;
    if (i < text.size() && text[i] == '-') i++;
    size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') i++;
    // A minus without digits counts as no integer: "-12 x" gives 3, "-" gives 0.
    return i > digits ? i - at : 0;
}

}  // namespace

// In the pattern # stands for an integer and @ for a square; any other character stands for
// itself. "move @@" fits "move e2e4" but not "move e7e8q", because the text must be used up to its
// end.
bool fitsPattern(const std::string& text, const std::string& pattern) {
    size_t t = 0;
    for (char p : pattern) {
        if (p == '#') {
            size_t n = integerLength(text, t);
            if (n == 0) return false;
            t += n;
        } else if (p == '@') {
            if (t + 1 >= text.size() || text[t] < 'a' || text[t] > 'h' || text[t + 1] < '1' ||
                text[t + 1] > '8')
                return false;
            t += 2;
        } else {
            if (t >= text.size() || text[t] != p) return false;
            t++;
        }
    }
    return t == text.size();
}

std::string maskKeys(const std::string& text) {
    std::string out;
    size_t at = 0;
    for (;;) {
        size_t line = text.find("Trans Table = ", at);
        if (line == std::string::npos) break;
        // 14 is the length of "Trans Table = ".
        size_t first = line + 14;
        size_t n1 = integerLength(text, first);
        const std::string middle = " Board Hash = ";
        // Not the expected pair of numbers: the label is copied unchanged and the search goes on
        // behind it, so the loop always moves forward.
        if (n1 == 0 || text.compare(first + n1, middle.size(), middle) != 0) {
            out.append(text, at, first - at);
            at = first;
            continue;
        }
        size_t second = first + n1 + middle.size();
        size_t n2 = integerLength(text, second);
        out.append(text, at, first - at);
        // "Trans Table = 12 Board Hash = -7" becomes "Trans Table = # Board Hash = #". A missing
        // second number gets no #, so a comparison still shows that it is missing.
        out += "#" + middle + (n2 > 0 ? "#" : "");
        at = second + n2;
    }
    out.append(text, at, std::string::npos);
    return out;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // A newline at the very end adds no empty line, but empty lines in between are kept:
    // "a\n\nb\n" gives "a", "" and "b". A last line without a newline counts as well.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> engineMoves(const std::string& text) {
    std::vector<std::string> moves;
    for (const std::string& line : splitLines(text)) {
        // rfind from position 0 matches only at the start of the line, so "Exit move = " is not
        // taken for a move; 5 is the length of "move ".
        if (line.rfind("move ", 0) == 0) moves.push_back(line.substr(5));
    }
    return moves;
}

}  // namespace drivertest
