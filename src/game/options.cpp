/*
 * Holds the table of settings both protocols offer and turns a value's text into a checked change
 * of one of them. A caller finds a row with findOption and hands it with the text to
 * setOptionValue, which reads the text by the row's type, applies the range and calls the row's
 * setter. The setters write engineOptions, the Syzygy path kept here or the state of other
 * modules, and return false for a refusal. Messages written here go out through the caller's
 * OptionSay.
 */
#include "game/options.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "eval/nnue.h"
#include "game/book.h"
#include "search/multipv.h"
#include "search/strength.h"
#include "search/threads.h"
#include "search/tt.h"
#include "system/paths.h"
#include "system/text.h"
#include "tablebase/tablebase.h"

EngineOptions engineOptions;
// The Hash option's range, as interfaces show it; CECP's "memory" takes any size the
// machine has.
constexpr int HASH_OPTION_MAX_MB = 65536;
// setHash cuts requests to this variable, while the row's maximum stays the constant: lowered to
// 64, a request for 1024 passes the row's range and still asks for a table of 64 MiB.
int hashOptionMaxMb = HASH_OPTION_MAX_MB;

namespace {

constexpr int MAX_MOVE_OVERHEAD_MS = 5000;
// Said by setUseNnue and setLimitStrength alike: whichever of the two settings is switched on
// second brings the note, provided a network is loaded.
const char LEVELS_DESIGNED[] =
    "UCI_LimitStrength: the limited levels play with the designed evaluation, which they were measured with";

bool setHash(int mb, const char*, OptionSay say) {
    if (mb > hashOptionMaxMb) mb = hashOptionMaxMb;
    if (resizeHashTable(mb)) return true;
    char text[128];
    std::snprintf(text, sizeof text, "Hash: %d MiB cannot be allocated; the table keeps its %d MiB", mb, hashTableMb());
    say(text);
    return false;
}

bool clearHash(int, const char*, OptionSay) {
    clearHashTable();
    return true;
}

bool setThreads(int n, const char*, OptionSay) {
    setSearchThreads(n);
    return true;
}

// Checks the path before setBookFile sees it: an unreadable path or something other than a plain
// file returns early and leaves the current book alone. An empty name skips the checks.
bool setBookFileOption(int, const char* value, OptionSay say) {
    // The interfaces' name for an empty string.
    const char* name = std::strcmp(value, "<empty>") == 0 ? "" : value;
    char text[BOOK_FILE_SIZE + 96];
    if (name[0]) {
        // Only a plain file is read: a device or a pipe would never end, or would take the
        // interface's own input. A missing file is no book, as the default file is.
        std::error_code ec;
        // With the error_code argument status reports trouble in ec instead of throwing. It
        // follows symbolic links, so a link to a plain file passes as one.
        const auto status = std::filesystem::status(name, ec);
        if (const std::string fault = statusFault(status, ec); !fault.empty()) {
            std::snprintf(text, sizeof text, "Book File: '%s' cannot be read: %s; the book stays %s", name,
                          fault.c_str(), bookFile()[0] ? bookFile() : "<empty>");
            say(text);
            return false;
        }
        // A missing file is not regular either, so existence is asked as well; without that it
        // would be refused here instead of reaching the next case. Directories end here too.
        if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
            std::snprintf(text, sizeof text, "Book File: '%s' is no plain file; the book stays %s", name,
                          bookFile()[0] ? bookFile() : "<empty>");
            say(text);
            return false;
        }
        // No return here: the missing file is reported, yet its name still goes on to setBookFile.
        if (!std::filesystem::exists(status)) {
            std::snprintf(text, sizeof text, "Book File: no file '%s', so no book", name);
            say(text);
        }
    }
    return setBookFile(name); // it fits: the value's buffer is no longer than the book's
}

// The evaluation a change of the network's settings leaves in use, in one line. With the
// setting on and no network loaded nothing would evaluate with it: that is a problem.
void sayEvaluation(OptionSay say) {
    char text[MAX_NET_DESCRIPTION + 64];
    if (nnueEnabled && !netReady) {
        say.problem("Use NNUE: no network is loaded, so the designed evaluation stays in use; EvalFile loads one");
        return;
    }
    if (!nnueEnabled) {
        say.note("NNUE evaluation off: the designed evaluation is in use");
        return;
    }
    char network[MAX_NET_DESCRIPTION];
    describeNetwork(network, sizeof network);
    std::snprintf(text, sizeof text, "NNUE evaluation in use: %s", network);
    say.note(text);
}

bool setUseNnue(int on, const char*, OptionSay say) {
    const bool was = nnueEnabled;
    nnueEnabled = on != 0;
    // Setting the value it already has says nothing, except on to on while no network is loaded,
    // which repeats the problem. The flag stays on in that case, so a later EvalFile needs no
    // second switch.
    if (nnueEnabled != was || (nnueEnabled && !netReady)) sayEvaluation(say);
    if (nnueEnabled && !was && netReady && strengthLimited) say.note(LEVELS_DESIGNED);
    return true;
}

bool setLimitStrength(int on, const char*, OptionSay say) {
    const bool was = strengthLimited;
    strengthLimited = on != 0;
    if (strengthLimited && !was && nnueEnabled && netReady) say.note(LEVELS_DESIGNED);
    return true;
}

// "<embedded>" (or an empty value) goes back to the network built in; a path loads that
// file. A file that cannot be used is named with its reason, and the network stays.
bool setEvalFile(int, const char* value, OptionSay say) {
    const bool embedded = value[0] == 0 || std::strcmp(value, "<embedded>") == 0 || std::strcmp(value, "<empty>") == 0;
    char reason[256];
    // Loading the built-in network over itself changes nothing worth a line.
    const bool wasEmbedded = netReady && std::strcmp(netSourceName(), "<embedded>") == 0;
    // wasEmbedded has to be taken before this load, since netSourceName() may name another source
    // after it. A loader that fails leaves its explanation in reason for the refusal below.
    if (embedded ? loadEmbeddedNetwork(reason, sizeof reason) : loadNetworkFile(value, reason, sizeof reason)) {
        if (embedded && wasEmbedded) return true;
        if (nnueEnabled) {
            sayEvaluation(say);
        } else {
            char network[MAX_NET_DESCRIPTION], text[MAX_NET_DESCRIPTION + 64];
            describeNetwork(network, sizeof network);
            std::snprintf(text, sizeof text, "EvalFile: loaded %s; it evaluates once Use NNUE is on", network);
            say.note(text);
        }
        return true;
    }
    char text[2 * BOOK_FILE_SIZE + 512];
    std::snprintf(text, sizeof text, "EvalFile: '%s' refused: %s; the network stays %s", embedded ? "<embedded>" : value,
                  reason, netReady ? netSourceName() : "unloaded");
    say(text);
    return false;
}

bool setFlag(bool& flag, int on) {
    flag = on != 0;
    return true;
}

// The endgame tables' folders as last set, for the option lines.
char syzygyPath[BOOK_FILE_SIZE];
constexpr int MAX_SYZYGY_PROBE_DEPTH = 100;
constexpr int MAX_SYZYGY_PIECES = 7;

// Every change of the path loads the tables again and says how many files were found;
// problems come first, one line each.
bool setSyzygyPath(int, const char* value, OptionSay say) {
    // Stored before loading and whatever the load finds, so the option shows the path that was
    // asked for, cut to the buffer if longer.
    std::snprintf(syzygyPath, sizeof syzygyPath, "%s", std::strcmp(value, "<empty>") == 0 ? "" : value);
    // The loader gets say.problem as a plain function pointer, so its lines come out during the
    // call, ahead of the count below. Finding no files is no refusal: the setter still returns
    // true.
    const int found = loadTablebases(value, say.problem);
    if (TABLEBASES_BUILT_IN) {
        char text[64];
        std::snprintf(text, sizeof text, "Found %d tablebases", found);
        say(text);
    }
    return true;
}

} // namespace

// Columns follow EngineOption's members in order. Spins need a unit, which setOptionValue prints
// in refusals, and a range, which it enforces before set runs. The two Move Overhead rows share a
// name but no scope bit, so each protocol finds its own value. The lambdas must not capture
// anything, as they are stored as plain function pointers; "return x = v, true" assigns and then
// reports success.
const EngineOption ENGINE_OPTIONS[] = {
    {"Hash", OPTION_SPIN, IN_UCI, 1, HASH_OPTION_MAX_MB, "a number of MiB", [] { return hashTableMb(); }, nullptr,
     setHash, false, false},
    {"Clear Hash", OPTION_BUTTON, IN_BOTH, 0, 0, nullptr, nullptr, nullptr, clearHash, false, false},
    {"Ponder", OPTION_CHECK, IN_UCI, 0, 1, nullptr, [] { return int(engineOptions.ponder); }, nullptr,
     [](int on, const char*, OptionSay) { return setFlag(engineOptions.ponder, on); }, false, false},
    {"OwnBook", OPTION_CHECK, IN_BOTH, 0, 1, nullptr, [] { return int(engineOptions.ownBook); }, nullptr,
     [](int on, const char*, OptionSay) { return setFlag(engineOptions.ownBook, on); }, false, false},
    {"Book File", OPTION_FILE, IN_BOTH, 0, 0, nullptr, nullptr, bookFile, setBookFileOption, true, false},
    {"Move Overhead", OPTION_SPIN, IN_UCI, 0, MAX_MOVE_OVERHEAD_MS, "a number of ms",
     [] { return engineOptions.moveOverheadMs; }, nullptr,
     [](int ms, const char*, OptionSay) { return engineOptions.moveOverheadMs = ms, true; }, false, false},
    {"Move Overhead", OPTION_SPIN, IN_CECP, 0, MAX_MOVE_OVERHEAD_MS, "a number of ms",
     [] { return engineOptions.cecpMoveOverheadMs; }, nullptr,
     [](int ms, const char*, OptionSay) { return engineOptions.cecpMoveOverheadMs = ms, true; }, false, false},
    {"Threads", OPTION_SPIN, IN_UCI, 1, MAX_SEARCH_THREADS, "a number", [] { return searchThreads; }, nullptr,
     setThreads, false, false},
    {"MultiPV", OPTION_SPIN, IN_BOTH, 1, MAX_MULTI_PV, "a number", [] { return multiPv; }, nullptr,
     [](int k, const char*, OptionSay) { return setMultiPv(k), true; }, false, false},
    {"UCI_LimitStrength", OPTION_CHECK, IN_BOTH, 0, 1, nullptr, [] { return int(strengthLimited); }, nullptr,
     setLimitStrength, false, false},
    {"UCI_Elo", OPTION_SPIN, IN_BOTH, STRENGTH_ELO_MIN, STRENGTH_ELO_MAX, "an Elo rating",
     [] { return strengthElo; }, nullptr, [](int elo, const char*, OptionSay) { return strengthElo = elo, true; },
     false, false},
    {"UCI_Chess960", OPTION_CHECK, IN_UCI, 0, 1, nullptr, [] { return int(engineOptions.uciChess960); }, nullptr,
     [](int on, const char*, OptionSay) { return setFlag(engineOptions.uciChess960, on); }, false, false},
    {"Use NNUE", OPTION_CHECK, IN_BOTH, 0, 1, nullptr, [] { return int(nnueEnabled); }, nullptr, setUseNnue,
     false, false},
    {"EvalFile", OPTION_FILE, IN_BOTH, 0, 0, nullptr, nullptr, netSourceName, setEvalFile, false, false},
    {"SyzygyPath", OPTION_FILE, IN_UCI, 0, 0, nullptr, nullptr, [] { return (const char*)syzygyPath; },
     setSyzygyPath, false, true},
    {"SyzygyProbeDepth", OPTION_SPIN, IN_BOTH, 1, MAX_SYZYGY_PROBE_DEPTH, "a number",
     [] { return tablebaseSettings.probeDepth; }, nullptr,
     [](int d, const char*, OptionSay) { return tablebaseSettings.probeDepth = d, true; }, false, true},
    {"Syzygy50MoveRule", OPTION_CHECK, IN_BOTH, 0, 1, nullptr, [] { return int(tablebaseSettings.rule50); }, nullptr,
     [](int on, const char*, OptionSay) { return setFlag(tablebaseSettings.rule50, on); }, false, true},
    {"SyzygyProbeLimit", OPTION_SPIN, IN_UCI, 0, MAX_SYZYGY_PIECES, "a number",
     [] { return tablebaseSettings.probeLimit; }, nullptr,
     [](int n, const char*, OptionSay) { return tablebaseSettings.probeLimit = n, true; }, false, true},
};
const int ENGINE_OPTION_COUNT = int(sizeof ENGINE_OPTIONS / sizeof ENGINE_OPTIONS[0]);

// Folds ASCII letters alone, by adding 32 ('H' 72 becomes 'h' 104). The loop stops where the
// shorter text ends, and the last comparison then holds just when both ended, so "Hash" and
// "Hash2" differ.
bool sameText(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = char(x + 32);
        if (y >= 'A' && y <= 'Z') y = char(y + 32);
        if (x != y) return false;
    }
    return *a == *b;
}

// A row matches when it shares a bit with scope: for IN_CECP (2) the UCI Move Overhead row gives 1
// & 2 = 0 and is passed over, while an IN_BOTH row gives 3 & 2 = 2. The first match wins.
const EngineOption* findOption(const char* name, int scope) {
    for (const EngineOption& o : ENGINE_OPTIONS)
        if ((o.scope & scope) && sameText(o.name, name)) return &o;
    return nullptr;
}

// The setters rely on the checks made here. Buttons and files skip them and are passed on with
// number 0 and the raw text. The final answer is the setter's, which may refuse a value that reads
// well, as setHash does when the table cannot be allocated.
bool setOptionValue(const EngineOption& o, const char* value, bool clamp, OptionSay say) {
    char text[256];
    int number = 0;
    switch (o.type) {
    case OPTION_BUTTON:
    case OPTION_FILE:
        break;
    case OPTION_CHECK:
        if (sameText(value, "true") || std::strcmp(value, "1") == 0) number = 1;
        else if (!sameText(value, "false") && std::strcmp(value, "0") != 0) {
            std::snprintf(text, sizeof text, "%s needs true, false, 1 or 0, not '%.100s'", o.name, value);
            say(text);
            return false;
        }
        break;
    case OPTION_SPIN:
        if (!parseInt(value, number)) {
            std::snprintf(text, sizeof text, "%s needs %s, not '%.100s'", o.name, o.unit, value);
            say(text);
            return false;
        }
        // With Move Overhead's range of 0 to 5000, a value of 6000 becomes 5000 when clamp is true
        // and is refused when it is false.
        if (number < o.min || number > o.max) {
            if (!clamp) {
                std::snprintf(text, sizeof text, "%s needs %s from %d to %d, not '%.100s'", o.name, o.unit, o.min,
                              o.max, value);
                say(text);
                return false;
            }
            number = number < o.min ? o.min : o.max;
        }
        break;
    }
    return o.set(number, value, say);
}
