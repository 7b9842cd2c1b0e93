#include "game/game.h"

#include "game/settings.h"
#include "position/fen.h"
#include "position/makemove.h"
#include "search/searchthread.h"
#include "search/timeman.h"
#include "search/threads.h"
#include "search/tt.h"

Position game;
bool gameChess960 = false;

bool setupGame(const char* text, int clearHash) {
    if (!setupPosition(game, text, gameChess960)) return false;
    if (clearHash) {
        clearHashTable();
        clearSearchHistories(); // a new game: what the searches learnt of the last one goes
    }
    return true;
}

void takeBackMove() {
    Move m;
    if (!takeBack(game, m)) return;
    Move* row = mainThread.pv[0];
    for (int i = MAX_PLY - 1; i > 0; --i) row[i] = row[i - 1];
    row[0] = m;
}

namespace {
constexpr int64_t CLOCK_RESERVE_MS = 300;
} // namespace

void allocateTime(int64_t t, uint64_t& target, uint64_t& budget) {
    int64_t movesToGo = 32;
    if (levelMoves != 0) movesToGo = int64_t(levelMoves) - ((gamePly(game) / 2) % levelMoves) + 1;
    if (movesToGo < 1) movesToGo = 1;
    int64_t cap = 8 * t - 5 * movesToGo - 50;
    if (cap < 6) cap = 5;
    // A small clock keeps a reserve: every move also costs what the clock cannot see (the
    // interface, the pipes, a loaded machine's scheduling), and with a small increment that
    // can eat all of it. Of its last CLOCK_RESERVE_MS the engine plans to spend no more than
    // half its increment, down to a millisecond (the first iterations, which always run), so
    // that the clock settles where the overhead leaves it rather than running out. Clocks
    // from about 0.4 s up are left as they were.
    const int64_t spare = 10 * t - CLOCK_RESERVE_MS + levelIncrement / 2;
    if (spare < cap) cap = spare < 1 ? 1 : spare;
    if (networkTimeUse()) {
        planNetTime(netParams, 10 * t, levelIncrement, levelMoves != 0 ? movesToGo : 0, cap, target, budget);
    } else {
        // levelIncrement is in ms: half of it is the per-move share.
        int64_t aim = 6 * t / movesToGo + levelIncrement / 2;
        // A negative aim would be a huge unsigned number: it falls to the cap as well.
        if (aim < 0 || aim >= cap) aim = cap;
        target = uint64_t(aim);
        budget = uint64_t(cap < 5 * aim ? cap : 5 * aim);
    }
    // An interface that sets a move time still flags the engine at its clock's end
    // (xboard sends "time 100" with "st 1"): the clock's cap holds here too. Not on a node
    // clock: there the move time is a node budget that interfaces set without a clock.
    if (moveTime > 0) target = budget = uint64_t(moveTime < cap || nodeRate > 0 ? moveTime : cap);
}
