#include "uci/options.h"

#include <cstdio>
#include <cstring>

#include "game/book.h"
#include "game/options.h"
#include "search/params.h"
#include "tablebase/tablebase.h"
#include "system/text.h"
#include "uci/position.h"

namespace {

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

void sayInfo(const char* text) { std::printf("info string %s\n", text); }

const char* const TYPE_NAMES[] = {"check", "spin", "button", "string"};

} // namespace

void printOptionLines() {
    for (int i = 0; i < ENGINE_OPTION_COUNT; i++) {
        const EngineOption& o = ENGINE_OPTIONS[i];
        if (!(o.scope & IN_UCI)) continue;
        if (o.tablebases && !TABLEBASES_BUILT_IN) {
            if (!ENGINE_OPTIONS[i - 1].tablebases)
                std::printf("info string no Syzygy options: this build has no endgame tables (it needs Fathom)\n");
            continue;
        }
        std::printf("option name %s type %s", o.name, TYPE_NAMES[o.type]);
        if (o.type == OPTION_CHECK) std::printf(" default %s", o.value() ? "true" : "false");
        else if (o.type == OPTION_SPIN) std::printf(" default %d min %d max %d", o.value(), o.min, o.max);
        else if (o.type == OPTION_FILE) std::printf(" default %s", o.text()[0] ? o.text() : "<empty>");
        std::printf("\n");
    }
    if (TUNING_BUILD)
        for (int i = 0; i < SEARCH_PARAM_COUNT; i++) {
            const SearchParamInfo& p = SEARCH_PARAM_TABLE[i];
            std::printf("option name %s type spin default %d min %d max %d\n", p.name, netParams.*p.field, p.min, p.max);
        }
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
    const EngineOption* o = findOption(name, IN_UCI);
    if (!o && TUNING_BUILD && findSearchParam(name)) {
        int n;
        if (parseInt(value, n)) setSearchParam(name, n);
        else std::printf("info string setoption: %s needs a number\n", name);
        return;
    }
    if (!o) {
        std::printf("info string unknown option: %s\n", name);
        return;
    }
    // Out-of-range spins are clamped, as interfaces expect.
    if (setOptionValue(*o, value, true, {sayInfo, sayInfo}) && o->newGame) newUciGame();
}
