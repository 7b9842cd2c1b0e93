#include "search/timeman.h"

#include <algorithm>

#include "eval/nnue.h"
#include "search/strength.h"

// A limited level plays its moves with the designed evaluation, and so keeps its time use.
bool networkTimeUse() { return nnueEnabled && netReady && !strengthLimited; }

void planNetTime(const SearchParams& prm, int64_t clockMs, int64_t incMs, int64_t movesToGo, int64_t capMs,
                 uint64_t& soft, uint64_t& hard) {
    const int64_t toGo = movesToGo > 0 ? movesToGo : prm.timeMovesToGo;
    const int64_t cap = std::max<int64_t>(capMs, 1);
    int64_t s = clockMs * prm.timeSoftPercent / (100 * toGo) + incMs * prm.timeIncrementPercent / 100;
    // A clock already run out gives a negative share: the cap, the least a move may take.
    if (s < 0 || s > cap) s = cap;
    const int64_t h = s * prm.timeHardPercent / 100;
    soft = uint64_t(s);
    hard = uint64_t(std::clamp<int64_t>(h, s, cap));
}

uint64_t scaledSoftLimit(const SearchParams& prm, TimeScaling& s, uint64_t soft, Move best, int score,
                         uint64_t bestNodes, uint64_t rootNodes) {
    s.stable = best == s.best ? s.stable + 1 : 0;
    s.best = best;
    const int drop = s.scored ? s.score - score : 0;
    s.score = score;
    s.scored = true;

    // Each factor in percent, kept from 10 up so that no tuned value makes the limit vanish.
    const int64_t share = rootNodes > 0 ? int64_t(bestNodes * 100 / rootNodes) : 50;
    const int64_t nodeFactor = std::max<int64_t>(10, (prm.timeNodeBase - share) * prm.timeNodeScale / 100);
    const int64_t stableFactor =
        std::max<int64_t>(10, prm.timeStableBase - prm.timeStableStep * std::min(s.stable, prm.timeStableMax));
    const int64_t dropFactor = 100 + std::clamp<int64_t>(int64_t(drop) * prm.timeDropPercent / 10, 0, prm.timeDropMax);
    if (soft >= uint64_t(1) << 40) return soft; // no clock to speak of; and no overflow below
    return soft * uint64_t(nodeFactor * stableFactor * dropFactor) / 1000000;
}
