/*
 * Keeps the option table and the value each entry has now, and carries changes through to the
 * engine, play or lagMarginMs. A caller finds an entry by name and hands it to setOption, which
 * turns the text into a number, applies it and only then records it. The recorded values lie in an
 * array parallel to the table, so an entry's address gives its index. The command line's choice of
 * search is held apart and consulted when a session picks its search.
 */
#include "driver/options.h"

#include <cctype>
#include <cstring>

#include "driver/game.h"
#include "driver/text.h"
#include "search/clock.h"
#include "search/levels.h"
#include "search/search.h"


namespace {

bool setHash(int64_t megabytes) { return engine().setHash(megabytes); }
bool setThreads(int64_t count) { return engine().setThreads(static_cast<int32_t>(count)); }
// Full strength is level 0; a level is in force only while UCI_LimitStrength is.
bool limitStrength = false;
// Remembered even while the limit is off, so the two options may come in either order:
// LEVEL_MIN_ELO set first leaves strengthLevel at 0, and switching the limit on then brings it
// into force.
int32_t levelElo = LEVEL_MAX_ELO;
bool setLimitStrength(int64_t v) {
    limitStrength = v != 0;
    play.strengthLevel = limitStrength ? levelElo : 0;
    return true;
}
bool setLevelElo(int64_t v) {
    levelElo = static_cast<int32_t>(v);
    play.strengthLevel = limitStrength ? levelElo : 0;
    return true;
}
bool clearHash(int64_t) {
    engine().clearHash();
    return true;
}
// Indexed by the option's value, so the order must agree with setSearch: 0 is classic, 1 is full.
constexpr const char* SEARCH_CHOICES[] = {"classic", "full"};
bool setSearch(int64_t v) {
    engine().setSearch(v != 0 ? SearchKind::FULL : SearchKind::CLASSIC);
    return true;
}
// The command line's choice of search: -1 none.
int32_t commandLineSearch = -1;
bool setPonder(int64_t v) {
    play.ponderAllowed = v != 0;
    return true;
}
bool setMultiPv(int64_t v) {
    play.multiPv = static_cast<int32_t>(v);
    return true;
}
bool setMoveOverhead(int64_t v) {
    lagMarginMs = v;
    return true;
}
bool setAnalyseMode(int64_t v) {
    play.analysisMode = v != 0;
    return true;
}

bool sameWordAnyCase(const Word& w, const char* text) {
    if (static_cast<size_t>(w.length) != strlen(text)) return false;
    for (int32_t i = 0; i < w.length; ++i)
        if (tolower(static_cast<unsigned char>(w.text[i])) != tolower(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// The values in force, by the option's place in the table.
int64_t values[16];

}  // namespace

const EngineOption engineOptions[] = {
    {"Hash", OptionKind::SPIN, FOR_UCI, TRANS_DEFAULT_MB, TRANS_MIN_MB, TRANS_MAX_MB, setHash},
    {"Threads", OptionKind::SPIN, FOR_UCI, 1, 1, MAX_SEARCH_THREADS, setThreads},
    {"Ponder", OptionKind::CHECK, FOR_UCI, 0, 0, 1, setPonder},
    {"MultiPV", OptionKind::SPIN, FOR_BOTH, 1, 1, MAX_ROOT_LINES, setMultiPv},
    {"Move Overhead", OptionKind::SPIN, FOR_BOTH, LAG_MARGIN_MS, 0, MAX_LAG_MARGIN_MS, setMoveOverhead},
    {"UCI_AnalyseMode", OptionKind::CHECK, FOR_UCI, 0, 0, 1, setAnalyseMode},
    {"UCI_LimitStrength", OptionKind::CHECK, FOR_BOTH, 0, 0, 1, setLimitStrength},
    {"UCI_Elo", OptionKind::SPIN, FOR_BOTH, LEVEL_MAX_ELO, LEVEL_MIN_ELO, LEVEL_MAX_ELO, setLevelElo},
    {"Clear Hash", OptionKind::BUTTON, FOR_BOTH, 0, 0, 0, clearHash},
    {"Search", OptionKind::COMBO, FOR_BOTH, 1, 0, 1, setSearch, SEARCH_CHOICES},
};
const int32_t engineOptionCount = sizeof engineOptions / sizeof engineOptions[0];
// A seventeenth option would be recorded past the end of values, so the build stops instead.
static_assert(sizeof engineOptions / sizeof engineOptions[0] <= sizeof values / sizeof values[0]);

namespace {

// The program starts with every option at its default.
const bool valuesStarted = [] {
    // Only the record is filled here; no apply function runs, so the settings themselves keep what
    // they started with.
    for (int32_t i = 0; i < engineOptionCount; ++i) values[i] = engineOptions[i].defaultValue;
    return true;
}();

}  // namespace

const EngineOption* findOption(const char* name, int32_t length) {
    for (const EngineOption& o : engineOptions) {
        // The lengths must agree first, which keeps the loop below inside both names; the caller's
        // name needs no terminator.
        if (static_cast<int32_t>(strlen(o.name)) != length) continue;
        bool same = true;
        for (int32_t i = 0; i < length && same; ++i)
            same = tolower(static_cast<unsigned char>(o.name[i])) == tolower(static_cast<unsigned char>(name[i]));
        if (same) return &o;
    }
    return nullptr;
}

// The option must be the table's own element, as findOption returns it; the address of a copy
// gives no valid index.
int64_t optionValue(const EngineOption& option) { return values[&option - engineOptions]; }

OptionResult setOption(const EngineOption& option, const char* valueText) {
    int64_t& value = values[&option - engineOptions];
    int64_t wanted = 0;
    OptionOutcome outcome = OptionOutcome::SET;
    const char* p = valueText;
    switch (option.kind) {
    case OptionKind::BUTTON:
        break;
    case OptionKind::CHECK: {
        const Word w = nextWord(p);
        if (isWord(w, "true") || isWord(w, "1")) wanted = 1;
        else if (isWord(w, "false") || isWord(w, "0")) wanted = 0;
        else return {OptionOutcome::BAD_VALUE, value};
        break;
    }
    case OptionKind::COMBO: {
        const Word w = nextWord(p);
        wanted = -1;
        // A front end may send the word in any letter case.
        for (int64_t i = option.minValue; i <= option.maxValue && wanted < 0; ++i)
            if (sameWordAnyCase(w, option.choices[i])) wanted = i;
        if (wanted < 0) return {OptionOutcome::BAD_VALUE, value};
        break;
    }
    case OptionKind::SPIN: {
        // A number beyond 64 bits is as far out of range as one just past the end.
        const char* q = p;
        int64_t v = 0;
        // For "99999999999999999999" readInt64 fails and leaves q in place, readClamped accepts
        // the digits, and the missing minus at q picks INT64_MAX, which the range check brings
        // down to maxValue. "12x" fails both readers and is a bad value.
        if (readInt64(q, &v, true)) {
            wanted = v;
        } else if (readClamped(p, INT64_MAX, &v, true)) {
            skipBlanks(q);
            wanted = *q == '-' ? INT64_MIN : INT64_MAX;
        } else {
            return {OptionOutcome::BAD_VALUE, value};
        }
        if (wanted < option.minValue || wanted > option.maxValue) {
            wanted = wanted < option.minValue ? option.minValue : option.maxValue;
            outcome = OptionOutcome::HELD_AT_END;
        }
        break;
    }
    }
    // Applied before it is recorded: on a refusal value still holds the old setting, and that is
    // what the caller gets back.
    if (!option.apply(wanted)) return {OptionOutcome::REFUSED, value};
    if (option.kind != OptionKind::BUTTON) value = wanted;
    return {outcome, value};
}

const char* comboWord(const EngineOption& option, int64_t value) {
    return option.choices != nullptr && value >= option.minValue && value <= option.maxValue ? option.choices[value] : "";
}

void chooseSearchFromCommandLine(bool full) { commandLineSearch = full ? 1 : 0; }

// Goes through setOption so that the recorded value follows the engine's search. The table must
// keep an entry named "Search" with both of these words.
void chooseSessionSearch(bool fullByDefault) {
    const EngineOption* search = findOption("Search", 6);
    const bool full = commandLineSearch >= 0 ? commandLineSearch == 1 : fullByDefault;
    setOption(*search, full ? "full" : "classic");
}

void resetOptions() {
    commandLineSearch = -1;
    for (int32_t i = 0; i < engineOptionCount; ++i) {
        const EngineOption& o = engineOptions[i];
        // A button is skipped because applying it would carry out its action, and an option
        // already at its default is not applied again.
        if (o.kind == OptionKind::BUTTON || values[i] == o.defaultValue) continue;
        o.apply(o.defaultValue);
        values[i] = o.defaultValue;
    }
}
