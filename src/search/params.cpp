/*
 * Expands the SEARCH_PARAMS list into two profiles and a table of rows, so a new entry in the list
 * reaches all three. Lookups scan the rows by name, and each row's member pointer leads to the
 * matching field of netParams, which setSearchParam writes and printTuneInput reads.
 * DESIGNED_PARAMS is const and stays out of their reach.
 */
#include "search/params.h"

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <cstdlib>

// Values are matched to fields by position: the list first, then net and features, in the order
// SearchParams declares them.
const SearchParams DESIGNED_PARAMS = {
#define SEARCH_PARAM_DESIGNED(name, designed, network, lo, hi, step) designed,
    SEARCH_PARAMS(SEARCH_PARAM_DESIGNED)
#undef SEARCH_PARAM_DESIGNED
    false,
    0,
};

SearchParams netParams = {
#define SEARCH_PARAM_NETWORK(name, designed, network, lo, hi, step) network,
    SEARCH_PARAMS(SEARCH_PARAM_NETWORK)
#undef SEARCH_PARAM_NETWORK
    true,
    NET_FEATURES_DEFAULT,
};

// Base 0 lets the prefix choose the radix: "0x12" gives 18, "010" is octal and gives 8. "64"
// exceeds FEATURES_ALL and "3x" has a trailing character, so both give fallback.
int parseFeatureMask(const char* text, int fallback) {
    if (text == nullptr || *text == 0) return fallback;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an older error would reject a good
    // number.
    errno = 0;
    const long v = std::strtol(text, &end, 0);
    if (errno != 0 || end == text || *end != 0 || v < 0 || v > FEATURES_ALL) return fallback;
    return int(v);
}

#ifdef ZANDORTH_TUNE
namespace {
// The tuning build's switch for measuring the heuristics one by one: the environment's mask
// replaces the network's before anything searches.
struct FeatureMaskFromEnvironment {
    FeatureMaskFromEnvironment() {
        netParams.features = parseFeatureMask(std::getenv("ZANDORTH_NET_FEATURES"), netParams.features);
    }
} featureMaskFromEnvironment;
} // namespace
#endif

const SearchParamInfo SEARCH_PARAM_TABLE[] = {
#define SEARCH_PARAM_ROW(name, designed, network, lo, hi, step) {#name, designed, network, lo, hi, step, &SearchParams::name},
    SEARCH_PARAMS(SEARCH_PARAM_ROW)
#undef SEARCH_PARAM_ROW
};

const int SEARCH_PARAM_COUNT = int(sizeof SEARCH_PARAM_TABLE / sizeof SEARCH_PARAM_TABLE[0]);

const SearchParamInfo* findSearchParam(const char* name) {
    for (int i = 0; i < SEARCH_PARAM_COUNT; i++)
        if (std::strcmp(SEARCH_PARAM_TABLE[i].name, name) == 0) return &SEARCH_PARAM_TABLE[i];
    return nullptr;
}

bool setSearchParam(const char* name, int value) {
    const SearchParamInfo* p = findSearchParam(name);
    if (!p) return false;
    // An out-of-range value still counts as success: 900 for quiesceMaterialCut stores 400.
    netParams.*p->field = std::clamp(value, p->min, p->max);
    return true;
}

void printTuneInput(std::FILE* out) {
    for (int i = 0; i < SEARCH_PARAM_COUNT; i++) {
        const SearchParamInfo& p = SEARCH_PARAM_TABLE[i];
        // The tuner's last perturbation: the step, and never below half a unit.
        const double cEnd = p.step < 0.5 ? 0.5 : double(p.step);
        std::fprintf(out, "%s, int, %d, %d, %d, %g, 0.002\n", p.name, netParams.*p.field, p.min, p.max, cEnd);
    }
}
