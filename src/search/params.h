#pragma once
// The search's constants in one table, and the two profiles that fill it: the designed
// values, which the designed evaluation always searches with, and the network's, which a
// tuning build exposes as options. A search takes its profile at the start, from the
// evaluation in use, and reads every constant of the table through it.
//
// X(name, designed, network, min, max, step): step is the tuner's perturbation at the end
// of a run (c_end); min and max bound both the tuner and the option.
#define SEARCH_PARAMS(X)                                                                   \
    /* pruning margins, centipawns */                                                      \
    X(razorMargin, 400, 400, 100, 800, 25)                                                 \
    X(futilityPerPly, 88, 88, 30, 200, 6)                                                  \
    X(exchangeLossPerPly, 60, 60, 20, 150, 5)                                              \
    /* aspiration windows at the root */                                                   \
    X(aspirationDepth, 7, 7, 3, 12, 1)                                                     \
    X(aspirationWindow, 13, 13, 5, 60, 3)                                                  \
    X(aspirationStep, 18, 18, 5, 80, 4)

struct SearchParams {
#define SEARCH_PARAM_FIELD(name, designed, network, lo, hi, step) int name;
    SEARCH_PARAMS(SEARCH_PARAM_FIELD)
#undef SEARCH_PARAM_FIELD
    bool net; // the network's profile: its heuristics and time use apply
};

// One row of the table, for the tuning build's options and its tuner input.
struct SearchParamInfo {
    const char* name;
    int designed, network, min, max, step;
    int SearchParams::*field;
};

extern const SearchParams DESIGNED_PARAMS;
// The network's profile; only the tuning build's options write it, between searches.
extern SearchParams netParams;
extern const SearchParamInfo SEARCH_PARAM_TABLE[];
extern const int SEARCH_PARAM_COUNT;
