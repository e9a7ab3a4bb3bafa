// The settings a front end may change, in one table that UCI announces as
// its options and xboard as its option features, each with its kind, range
// and default, and one way of setting them: values out of range are held at
// the range's end, and nothing is set while a search runs.
#pragma once

#include <cstdint>

enum class OptionKind : int32_t { SPIN, CHECK, BUTTON, COMBO };

// Which protocols announce an option by its name; xboard has commands of
// its own for some ("memory", "cores", "hard").
enum OptionProtocols : int32_t { FOR_UCI = 1, FOR_XBOARD = 2, FOR_BOTH = 3 };

struct EngineOption {
    const char* name;
    OptionKind kind;
    int32_t protocols;
    int64_t defaultValue;
    int64_t minValue;
    int64_t maxValue;
    // Puts a value in range into effect; false when the machine cannot (a
    // table too large), the old setting then staying.
    bool (*apply)(int64_t value);
    // A combo's words, by value (minValue .. maxValue); null for the rest.
    const char* const* choices = nullptr;
};

// The options, in the order they are announced.
extern const EngineOption engineOptions[];
extern const int32_t engineOptionCount;

// The option of that name (letter case aside), or null.
const EngineOption* findOption(const char* name, int32_t length);
// The value an option has now.
int64_t optionValue(const EngineOption& option);

// What came of setting an option.
enum class OptionOutcome : int32_t { SET, HELD_AT_END, BAD_VALUE, REFUSED };
struct OptionResult {
    OptionOutcome outcome;
    int64_t value;  // the value in force afterwards
};
// Sets `option` from the text of its value ("true", "64"; ignored for a
// button); a spin out of range is held at the nearest end.
OptionResult setOption(const EngineOption& option, const char* valueText);
// Sets every option back to its default (a new run of the program).
void resetOptions();
// The word of a combo's value.
const char* comboWord(const EngineOption& option, int64_t value);

// The search a session plays: UCI and xboard choose the full one when they
// begin, the console keeps the written one, unless the command line chose
// one (-f full, -c the written one), which then holds in every mode.
void chooseSessionSearch(bool fullByDefault);
// The command line's choice: 1 full, 0 the written search.
void chooseSearchFromCommandLine(bool full);

