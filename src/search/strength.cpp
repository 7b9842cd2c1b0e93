#include "search/strength.h"

#include <cmath>
#include <cstring>

#include "movegen/generate.h"
#include "search/search.h"
#include "search/threads.h"
#include "system/platform.h"
#include "system/random.h"

bool strengthLimited = false;
int strengthElo = STRENGTH_ELO_DEFAULT;

namespace {

// The levels measured against a rated opponent at 10 s + 0.1 s a game; a level between two
// rows takes the budget between theirs on a logarithmic scale and the noise on a linear one.
// At STRENGTH_ELO_MAX the engine plays at its full strength: the last row's budget, about
// what the full search spends on a move at that time control, only shapes the levels below.
struct StrengthRow {
    int elo;
    double nodes;
    double noise;
};
constexpr StrengthRow STRENGTH_ROWS[] = {
    {STRENGTH_ELO_MIN, 15000, 65}, {1500, 22000, 50}, {1800, 80000, 30}, {2100, 500000, 0},
    {STRENGTH_ELO_MAX, 2000000, 0},
};
// The rescoring pass may spend the level's budget again, and at least this much, so that
// even the lowest levels see every root move.
constexpr uint64_t MIN_PASS_NODES = 4000;
// Scores past this (decisive material, mates) are compared as this: the error then decides
// only between moves that are not clearly won or lost.
constexpr int SCORE_CAP = 2000;

bool active;             // beginStrengthSearch set the limit for this search
uint64_t savedNodeLimit; // the protocol's own limit, put back afterwards
Random randomStream{0};

// Roughly normal with spread 1: the sum of four uniform numbers, centred and scaled.
double normalRandom() {
    double s = 0;
    for (int i = 0; i < 4; i++) s += double(randomStream.next() >> 11) / double(1ull << 53);
    return (s - 2.0) * 1.7320508;
}

int capped(int score) { return score > SCORE_CAP ? SCORE_CAP : score < -SCORE_CAP ? -SCORE_CAP : score; }

bool listedIn(const Move* list, int n, Move m) {
    for (int i = 0; i < n; i++)
        if (list[i] == m) return true;
    return false;
}

} // namespace

StrengthLevel strengthLevel(int elo) {
    StrengthLevel level{};
    if (elo >= STRENGTH_ELO_MAX) return level;
    if (elo < STRENGTH_ELO_MIN) elo = STRENGTH_ELO_MIN;
    int i = 0;
    while (STRENGTH_ROWS[i + 1].elo <= elo) i++;
    const StrengthRow& lo = STRENGTH_ROWS[i];
    const StrengthRow& hi = STRENGTH_ROWS[i + 1];
    const double f = double(elo - lo.elo) / double(hi.elo - lo.elo);
    level.nodes = uint64_t(lo.nodes * std::pow(hi.nodes / lo.nodes, f));
    level.noise = int(lo.noise + (hi.noise - lo.noise) * f + 0.5);
    return level;
}

bool strengthKeepsDesignedEval() { return active; }

void beginStrengthSearch(SearchThread& t, bool playsMove) {
    active = strengthLimited && playsMove;
    SearchLimits& l = *mainThread.limits;
    l.nodeLimitStopped = false;
    if (!active) return;
    if (t.useNet) beginNetSearch(t);
    savedNodeLimit = l.nodeLimit;
    const uint64_t budget = strengthLevel(strengthElo).nodes;
    if (budget != 0 && (l.nodeLimit == 0 || budget < l.nodeLimit)) l.nodeLimit = budget;
}

StrengthChoice chooseStrengthMove(SearchThread& t, Bitboard rootCheckers, int depthReached) {
    StrengthChoice choice;
    if (!active) return choice;
    active = false;
    SearchLimits& l = *t.limits;
    const StrengthLevel level = strengthLevel(strengthElo);
    // Only a deepening that ended by itself or on its budget leaves time for the pass: a stop
    // from input or the clock wants the move now.
    const bool mayScore = t.stop == 0 || (t.stop == SEARCH_STOP_PLAY && l.nodeLimitStopped);
    const Move best = t.pv[0][0];
    if (level.noise > 0 && mayScore && best != 0) {
        const int side = t.board.sideToMove;
        // The protocol's root list ("searchmoves") is borrowed for one move at a time.
        Move listed[MAX_MOVES];
        const int listedCount = t.rootMoveCount;
        std::memcpy(listed, t.rootMoves, sizeof(Move) * size_t(listedCount));
        MoveList legal;
        generateLegal(t.board, side, legal);
        // The deepening's choice first, so that an early stop still has it.
        for (int i = 0; i < legal.count; i++)
            if (legal.move[i] == best) {
                legal.move[i] = legal.move[0];
                legal.move[0] = best;
            }
        randomStream.state ^= getTime() * 0x2545f4914f6cdd1dull ^ totalNodes();
        static Move chosenLine[MAX_PLY];
        std::memcpy(chosenLine, t.pv[0], sizeof chosenLine);
        double chosenValue = -1e9;
        t.stop = 0;
        l.nodeLimitStopped = false;
        l.nodeLimit = totalNodes() + (level.nodes > MIN_PASS_NODES ? level.nodes : MIN_PASS_NODES);
        const int depth = depthReached > 1 ? depthReached - 1 : 1;
        for (int i = 0; i < legal.count && t.stop == 0; i++) {
            const Move m = legal.move[i];
            if (listedCount != 0 && !listedIn(listed, listedCount, m)) continue;
            t.rootMoves[0] = m;
            t.rootMoveCount = 1;
            const int score = search(t, rootCheckers, side, depth, 0, -MATE, MATE, 0, 0);
            if (t.stop != 0) break; // that score is cut short
            const double value = capped(score) + level.noise * normalRandom();
            if (value > chosenValue && t.pv[0][0] == m) {
                chosenValue = value;
                std::memcpy(chosenLine, t.pv[0], sizeof chosenLine);
                choice.depth = depth;
                choice.score = score;
            }
        }
        t.rootMoveCount = listedCount;
        std::memcpy(t.rootMoves, listed, sizeof(Move) * size_t(listedCount));
        std::memcpy(t.pv[0], chosenLine, sizeof chosenLine);
    }
    l.nodeLimit = savedNodeLimit;
    return choice;
}
