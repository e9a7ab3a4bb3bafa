// Running the program for the driver tests: the built binary with a scripted
// standard input, or runProgram inside the test process with its commands
// from memory and its output captured.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace drivertest {

// Runs the built program with `args` and `input` as its whole standard
// input; returns everything it wrote to standard output. *status receives
// the exit status (-1 when it did not exit normally).
std::string runBinary(const std::vector<std::string>& args, const std::string& input,
                      int* status = nullptr);

// Runs runProgram in this process with the commands in `input`; returns its
// output. The random seed is fixed, so the keys are the same every run.
std::string runInProcess(const std::vector<std::string>& args, const std::string& input,
                         int* status = nullptr);

// The built program as a live process that a test talks to line by line.
class Session {
public:
    explicit Session(const std::vector<std::string>& args);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Writes the text to the program's standard input.
    void send(const std::string& text);
    // Reads until the output since the last call holds `marker` and returns
    // that output up to and including the marker. A program that falls
    // silent for a minute, or ends, stops the wait: the result then lacks
    // the marker.
    std::string readUntil(const std::string& marker);
    // Like readUntil, but waits for `marker` to appear `times` times, and
    // for at most `ms` milliseconds in all: a program still searching then
    // gives what it wrote so far.
    std::string readUntilWithin(const std::string& marker, int times, int ms);
    // Closes the program's input and returns the rest of its output and its
    // exit status (-1 when it did not exit normally).
    std::string finish(int* status);
    // Like readUntil, but returns each piece as one read of the pipe gave
    // it, so that a test sees where the program's writes ended.
    std::vector<std::string> readChunksUntil(const std::string& marker);
    // Waits, with the input still open, until the program has ended by
    // itself; false (and the program killed) when it is still running after
    // `ms` milliseconds. *status as finish gives it; *output (when given)
    // receives what it wrote since the last read.
    bool endsWithin(int ms, int* status, std::string* output = nullptr);

private:
    // One read of the program's output, waiting at most `ms` milliseconds;
    // empty when nothing came or the program ended.
    std::string readPipe(int ms);

    int pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string pending_;
};

// Output that `body` writes to standard output.
std::string captureOutput(const std::function<void()>& body);

// Replaces the numbers of the "Trans Table = .. Board Hash = .." lines with
// '#', since the keys are drawn afresh at every start.
std::string maskKeys(const std::string& text);

// True when the text fits the pattern: '#' stands for an integer (an
// optional minus and digits), '@' for a square such as e4; every other
// character stands for itself.
bool fitsPattern(const std::string& text, const std::string& pattern);

// The lines of the text, without their line ends.
std::vector<std::string> splitLines(const std::string& text);

// The moves of the "move X" lines, in order.
std::vector<std::string> engineMoves(const std::string& text);

// The banner block that starts every run.
extern const char* const banner;
// The console prompt line.
extern const char* const prompt;
// The feature line that answers "protover" at the console, as written.
extern const char* const consoleFeatureLine;
// The feature line of xboard mode, which also announces setboard.
extern const char* const xboardFeatures;
// The grid of the initial position, 17 lines.
extern const char* const initialGrid;

}  // namespace drivertest
