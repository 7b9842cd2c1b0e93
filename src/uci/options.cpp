#include "uci/options.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "game/book.h"
#include "search/multipv.h"
#include "search/threads.h"
#include "search/tt.h"
#include "system/text.h"
#include "tablebase/tablebase.h"
#include "uci/position.h"

UciOptions uciOptions;
// The Hash option's range, as interfaces show it; CECP's "memory" takes any size the
// machine has.
constexpr int HASH_OPTION_MAX_MB = 65536;
int hashOptionMaxMb = HASH_OPTION_MAX_MB;

namespace {

constexpr int MAX_MOVE_OVERHEAD_MS = 5000;

// Option names and values compare without regard to case.
bool sameText(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = char(x + 32);
        if (y >= 'A' && y <= 'Z') y = char(y + 32);
        if (x != y) return false;
    }
    return *a == *b;
}

// Copies the words of [from, to) into out, single blanks between them: an option's name
// may hold blanks. False (out cut to size - 1 characters) when it does not fit.
bool joinWords(const char* from, const char* to, char* out, size_t size) {
    size_t n = 0;
    bool fits = true;
    for (const char* p = from; p < to;) {
        while (p < to && isBlank(*p)) ++p;
        if (p == to) break;
        if (n > 0) {
            if (n + 1 < size) out[n++] = ' ';
            else fits = false;
        }
        for (; p < to && !isBlank(*p); ++p) {
            if (n + 1 < size) out[n++] = *p;
            else fits = false;
        }
    }
    out[n] = 0;
    return fits;
}

// Copies [from, to) less its leading and trailing blanks into out: a value, such as a file
// name, keeps the blanks inside it. False (out cut) when it does not fit.
bool trimmedCopy(const char* from, const char* to, char* out, size_t size) {
    from = skipBlanks(from);
    while (to > from && isBlank(to[-1])) --to;
    size_t n = size_t(to - from);
    const bool fits = n < size;
    if (!fits) n = size - 1;
    std::memcpy(out, from, n);
    out[n] = 0;
    return fits;
}

// The start of the word "value" (whole word) in text, or its end when there is none.
const char* findValueWord(const char* text) {
    const char* p = text;
    for (;;) {
        p = skipBlanks(p);
        if (!*p) return p;
        const char* word = p;
        while (*p && !isBlank(*p)) ++p;
        if (p - word == 5 && std::strncmp(word, "value", 5) == 0) return word;
    }
}

bool readCheck(const char* value, bool& out) {
    if (sameText(value, "true")) out = true;
    else if (sameText(value, "false")) out = false;
    else return false;
    return true;
}

// A spin value clamped into [lo, hi]; false when it is no number.
bool readSpin(const char* value, int lo, int hi, int& out) {
    int v;
    if (!parseInt(value, v)) return false;
    out = v < lo ? lo : v > hi ? hi : v;
    return true;
}

void setHash(const char* value) {
    int mb;
    if (!readSpin(value, 1, hashOptionMaxMb, mb)) {
        std::printf("info string Hash needs a number of MiB, not '%s'\n", value);
        return;
    }
    if (!resizeHashTable(mb))
        std::printf("info string Hash: %d MiB cannot be allocated; the table keeps its %d MiB\n", mb, hashTableMb());
}

void setBookFileOption(const char* value) {
    // The interfaces' name for an empty string.
    const char* name = std::strcmp(value, "<empty>") == 0 ? "" : value;
    if (name[0]) {
        // Only a plain file is read: a device or a pipe would never end, or would take the
        // interface's own input. A missing file is no book, as the default file is.
        std::error_code ec;
        const auto status = std::filesystem::status(name, ec);
        if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
            std::printf("info string Book File: '%s' is no plain file; the book stays %s\n", name,
                        bookFile()[0] ? bookFile() : "<empty>");
            return;
        }
        if (!std::filesystem::exists(status)) std::printf("info string Book File: no file '%s', so no book\n", name);
    }
    setBookFile(name); // it fits: the value's buffer is no longer than the book's
    newUciGame();
}

// The endgame-table options. Every change of the path loads the tables again and says how
// many files were found; problems come first, one line each.
constexpr int MAX_SYZYGY_PROBE_DEPTH = 100;
constexpr int MAX_SYZYGY_PIECES = 7;

void sayInfo(const char* text) { std::printf("info string %s\n", text); }

void printSyzygyOptionLines() {
    if (!TABLEBASES_BUILT_IN) {
        std::printf("info string no Syzygy options: this build has no endgame tables (it needs Fathom)\n");
        return;
    }
    std::printf("option name SyzygyPath type string default <empty>\n");
    std::printf("option name SyzygyProbeDepth type spin default 1 min 1 max %d\n", MAX_SYZYGY_PROBE_DEPTH);
    std::printf("option name Syzygy50MoveRule type check default true\n");
    std::printf("option name SyzygyProbeLimit type spin default 7 min 0 max %d\n", MAX_SYZYGY_PIECES);
}

// True when name is one of them, which it then sets.
bool setSyzygyOption(const char* name, const char* value) {
    if (sameText(name, "SyzygyPath")) {
        const int found = loadTablebases(value, sayInfo);
        if (TABLEBASES_BUILT_IN) std::printf("info string Found %d tablebases\n", found);
    } else if (sameText(name, "SyzygyProbeDepth")) {
        if (!readSpin(value, 1, MAX_SYZYGY_PROBE_DEPTH, tablebaseSettings.probeDepth))
            std::printf("info string SyzygyProbeDepth needs a number, not '%s'\n", value);
    } else if (sameText(name, "Syzygy50MoveRule")) {
        if (!readCheck(value, tablebaseSettings.rule50))
            std::printf("info string Syzygy50MoveRule needs true or false, not '%s'\n", value);
    } else if (sameText(name, "SyzygyProbeLimit")) {
        if (!readSpin(value, 0, MAX_SYZYGY_PIECES, tablebaseSettings.probeLimit))
            std::printf("info string SyzygyProbeLimit needs a number, not '%s'\n", value);
    } else {
        return false;
    }
    return true;
}

} // namespace

void printOptionLines() {
    std::printf("option name Hash type spin default %d min 1 max %d\n", DEFAULT_HASH_MB, HASH_OPTION_MAX_MB);
    std::printf("option name Clear Hash type button\n");
    std::printf("option name Ponder type check default true\n");
    std::printf("option name OwnBook type check default true\n");
    std::printf("option name Book File type string default %s\n", DEFAULT_BOOK_FILE);
    std::printf("option name Move Overhead type spin default 10 min 0 max %d\n", MAX_MOVE_OVERHEAD_MS);
    std::printf("option name Threads type spin default 1 min 1 max %d\n", MAX_SEARCH_THREADS);
    std::printf("option name MultiPV type spin default 1 min 1 max %d\n", MAX_MULTI_PV);
    printSyzygyOptionLines();
}

void setOption(const char* args) {
    // "name <id> [value <x>]": the name runs up to the word "value".
    const char* p = skipBlanks(args);
    if (std::strncmp(p, "name", 4) != 0 || (p[4] && !isBlank(p[4]))) {
        std::printf("info string setoption needs 'name'\n");
        return;
    }
    p += 4;
    const char* valueWord = findValueWord(p);
    char name[64], value[BOOK_FILE_SIZE];
    const char* v = *valueWord ? valueWord + 5 : valueWord;
    if (!joinWords(p, valueWord, name, sizeof name) || !trimmedCopy(v, v + std::strlen(v), value, sizeof value)) {
        std::printf("info string setoption: the name or the value is too long\n");
        return;
    }

    if (sameText(name, "Hash")) {
        setHash(value);
    } else if (sameText(name, "Clear Hash")) {
        clearHashTable();
    } else if (sameText(name, "Threads")) {
        int n;
        if (readSpin(value, 1, MAX_SEARCH_THREADS, n)) setSearchThreads(n);
        else std::printf("info string Threads needs a number, not '%s'\n", value);
    } else if (sameText(name, "MultiPV")) {
        int k;
        if (readSpin(value, 1, MAX_MULTI_PV, k)) setMultiPv(k);
        else std::printf("info string MultiPV needs a number, not '%s'\n", value);
    } else if (sameText(name, "Move Overhead")) {
        if (!readSpin(value, 0, MAX_MOVE_OVERHEAD_MS, uciOptions.moveOverheadMs))
            std::printf("info string Move Overhead needs a number of ms, not '%s'\n", value);
    } else if (sameText(name, "Ponder") || sameText(name, "OwnBook")) {
        bool& flag = sameText(name, "Ponder") ? uciOptions.ponder : uciOptions.ownBook;
        if (!readCheck(value, flag)) std::printf("info string %s needs true or false, not '%s'\n", name, value);
    } else if (sameText(name, "Book File")) {
        setBookFileOption(value);
    } else if (setSyzygyOption(name, value)) {
    } else {
        std::printf("info string unknown option: %s\n", name);
    }
}
