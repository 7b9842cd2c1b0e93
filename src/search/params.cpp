#include "search/params.h"

const SearchParams DESIGNED_PARAMS = {
#define SEARCH_PARAM_DESIGNED(name, designed, network, lo, hi, step) designed,
    SEARCH_PARAMS(SEARCH_PARAM_DESIGNED)
#undef SEARCH_PARAM_DESIGNED
    false,
};

SearchParams netParams = {
#define SEARCH_PARAM_NETWORK(name, designed, network, lo, hi, step) network,
    SEARCH_PARAMS(SEARCH_PARAM_NETWORK)
#undef SEARCH_PARAM_NETWORK
    true,
};

const SearchParamInfo SEARCH_PARAM_TABLE[] = {
#define SEARCH_PARAM_ROW(name, designed, network, lo, hi, step) {#name, designed, network, lo, hi, step, &SearchParams::name},
    SEARCH_PARAMS(SEARCH_PARAM_ROW)
#undef SEARCH_PARAM_ROW
};

const int SEARCH_PARAM_COUNT = int(sizeof SEARCH_PARAM_TABLE / sizeof SEARCH_PARAM_TABLE[0]);
