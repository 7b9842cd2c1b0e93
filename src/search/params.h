#pragma once
// The search's constants in one table, and the two profiles that fill it: the designed
// values, which the designed evaluation always searches with, and the network's, which a
// tuning build exposes as options. A search takes its profile at the start, from the
// evaluation in use, and reads every constant of the table through it.
//
// X(name, designed, network, min, max, step): step is the tuner's perturbation at the end
// of a run (c_end); min and max bound both the tuner and the option.
#include <cstdio>

#define SEARCH_PARAMS(X)                                                                   \
    /* pruning margins, centipawns */                                                      \
    X(razorMargin, 400, 400, 100, 800, 25)                                                 \
    X(futilityPerPly, 88, 88, 30, 200, 6)                                                  \
    X(exchangeLossPerPly, 60, 60, 20, 150, 5)                                              \
    X(razorDepth, 3, 3, 1, 6, 1)                                                           \
    X(futilityDepth, 8, 8, 3, 12, 1)                                                       \
    X(exchangePruneDepth, 8, 8, 3, 12, 1)                                                  \
    /* quiescence: material alone fails high above beta + this, or is hopeless below */    \
    X(quiesceMaterialCut, 125, 125, 50, 400, 10)                                           \
    X(quiesceHopeless, 85, 85, 30, 300, 8)                                                 \
    /* null move: searched from this depth, reduced by (depth + bucket + base) / divisor */ \
    X(nullMoveDepth, 2, 2, 1, 5, 1)                                                        \
    X(nullReductionBase, 10, 10, 2, 20, 1)                                                 \
    X(nullReductionDivisor, 4, 4, 2, 8, 1)                                                 \
    /* late quiet moves: pruned past factor * depth * (1 + improving) quiets */            \
    X(lateMoveFactor, 2, 2, 1, 6, 1)                                                       \
    /* quiet moves with a poor history pruned up to this depth */                          \
    X(historyPruneDepth, 5, 5, 1, 10, 1)                                                   \
    /* reductions: (depth + 1) / divisor, from reductionDepth on; one ply off a node  */   \
    /* without a hash move from internalReductionDepth on */                               \
    X(reductionDepth, 2, 2, 1, 5, 1)                                                       \
    X(captureReductionDivisor, 3, 3, 2, 8, 1)                                              \
    X(quietReductionDivisor, 3, 3, 2, 8, 1)                                                \
    X(internalReductionDepth, 4, 4, 2, 10, 1)                                              \
    /* time use (the network's profile only): soft limit = clock * softPercent% / moves */ \
    /* to go + increment * incrementPercent%, hard = soft * hardPercent%; the soft limit */ \
    /* is scaled by the best move's share of the root nodes, (nodeBase - share%) * */      \
    /* nodeScale%, by stability, stableBase% less stableStep% per iteration the best */    \
    /* move stayed (up to stableMax), and by dropPercent% per 10 cp the score fell */      \
    /* (up to dropMax%) */                                                                 \
    X(timeMovesToGo, 32, 32, 10, 60, 2)                                                    \
    X(timeSoftPercent, 60, 60, 30, 120, 4)                                                 \
    X(timeIncrementPercent, 50, 50, 20, 100, 4)                                            \
    X(timeHardPercent, 500, 500, 200, 800, 25)                                             \
    X(timeNodeBase, 150, 150, 110, 250, 5)                                                 \
    X(timeNodeScale, 135, 135, 50, 250, 8)                                                 \
    X(timeStableBase, 120, 120, 80, 200, 5)                                                \
    X(timeStableStep, 8, 8, 0, 20, 1)                                                      \
    X(timeStableMax, 6, 6, 1, 12, 1)                                                       \
    X(timeDropPercent, 20, 20, 0, 60, 2)                                                   \
    X(timeDropMax, 60, 60, 0, 150, 5)                                                      \
    /* aspiration windows at the root */                                                   \
    X(aspirationDepth, 7, 7, 3, 12, 1)                                                     \
    X(aspirationWindow, 13, 13, 5, 60, 3)                                                  \
    X(aspirationStep, 18, 18, 5, 80, 4)                                                    \
    /* heuristics */                                                                       \
    X(corrPawnWeight, 128, 128, 0, 256, 12)                                                \
    X(corrNonPawnWeight, 64, 64, 0, 256, 12)                                               \
    X(historyReductionDiv, 640, 640, 128, 4096, 96)                                        \
    X(singularDepth, 8, 6, 4, 12, 1)                                                       \
    X(singularMargin, 16, 16, 4, 64, 3)                                                    \
    X(doubleExtMargin, 24, 24, 0, 120, 6)                                                  \
    X(doubleExtLimit, 6, 6, 0, 16, 1)

struct SearchParams {
#define SEARCH_PARAM_FIELD(name, designed, network, lo, hi, step) int name;
    SEARCH_PARAMS(SEARCH_PARAM_FIELD)
#undef SEARCH_PARAM_FIELD
    bool net;     // the network's profile: its heuristics and time use apply
    int features; // NetFeature bits in force; 0 in the designed profile
};

// The network profile's heuristics, each behind its own bit so that each can be measured
// alone; see NET_FEATURES_DEFAULT.
enum NetFeature {
    // Tables by pawn structure and by each side's other pieces learn how far the static
    // evaluation misses the search result; the corrected value steers the pruning.
    FEATURE_CORRECTION = 1,
    // Quiet-move history by the moves one and two plies back, in ordering and reductions.
    FEATURE_CONTINUATION = 2,
    // The table move is extended when every other move fails well below its score, twice
    // when far below, a few times at most along one line.
    FEATURE_SINGULAR = 4,
    // A rising evaluation prunes and reduces less: reverse futility and quiet reductions.
    FEATURE_IMPROVING = 8,
    // A position from before the root is a draw at its third occurrence, not its second.
    FEATURE_REPETITION = 16,
    // The history tables live through a game's searches, cleared only at a new game.
    FEATURE_KEEP_HISTORY = 32,
    FEATURES_ALL = 63,
};
// The heuristics the network's profile plays with: each joins once games have shown that it
// gains (continuation history: +37 +/- 15 at 8 s + 0.08 s). The tuning build's
// ZANDORTH_NET_FEATURES replaces the mask for such games.
inline constexpr int NET_FEATURES_DEFAULT = FEATURE_CONTINUATION;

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

// The table's row of that name, or nullptr.
const SearchParamInfo* findSearchParam(const char* name);
// Sets the network's value of the named entry, clamped to its range, for the next search.
// False, changing nothing, for a name not in the table.
bool setSearchParam(const char* name, int value);
// The tuner's input, one line an entry: "name, int, value, min, max, c_end, r_end".
void printTuneInput(std::FILE* out);
// Whether this is the tuning build, which offers the network's values as UCI options.
#ifdef ZANDORTH_TUNE
inline constexpr bool TUNING_BUILD = true;
#else
inline constexpr bool TUNING_BUILD = false;
#endif
// The mask a ZANDORTH_NET_FEATURES value gives: a number (decimal, or hex with 0x) within
// FEATURES_ALL; anything else leaves fallback.
int parseFeatureMask(const char* text, int fallback);
