#include "search/multipv.h"

#include <cstring>

#include "movegen/generate.h"
#include "position/fen.h"
#include "search/mateline.h"
#include "search/ordering.h"
#include "search/root.h"
#include "search/threads.h"
#include "search/tt.h"

int multiPv = 1;
int rootLineCount;
int rootLinesDone;
const RootLine* rootLines;
int searchingLine;

namespace {

// The lines of the iteration being searched and of the last finished one, by turns.
RootLine lineSets[2][MAX_MULTI_PV];
int current = 0;
int previousCount = 0; // lines of the last finished iteration

// The moves the root may search, in the generator's order; searchesAll when nothing is
// left out, so that line 1 is searched without a root list, exactly as a single line is.
Move allowed[MAX_MOVES];
int allowedCount;
bool searchesAll;

// Line 1's ordering tables: the later lines start from them and leave them as they were.
Move savedKiller[MAX_PLY];
int savedHistory[65536];

// The excluded moves: flags over the legal moves of the position they were given in.
Move excludeMoves[MAX_MOVES];
bool excludeFlags[MAX_MOVES];
int excludeCount;
bool excludeKept;
uint64_t excludeKey;
int excludePly;

bool excludesHere(const Position& p) {
    return excludeKept && excludeKey == fullKey(p, p.sideToMove) && excludePly == gamePly(p);
}

bool isExcluded(const Position& p, Move m) {
    if (!excludesHere(p)) return false;
    for (int i = 0; i < excludeCount; i++)
        if (excludeMoves[i] == m) return excludeFlags[i];
    return false;
}

bool contains(const Move* list, int n, Move m) {
    for (int i = 0; i < n; i++)
        if (list[i] == m) return true;
    return false;
}

// Line k's root: the allowed moves less the first moves of lines 0..k-1 of this iteration.
int listLineMoves(SearchThread& t, const RootLine* lines, int k) {
    int n = 0;
    for (int i = 0; i < allowedCount; i++) {
        bool taken = false;
        for (int j = 0; j < k && !taken; j++) taken = lines[j].moves[0] == allowed[i];
        if (!taken) t.rootMoves[n++] = allowed[i];
    }
    t.rootMoveCount = n;
    return n;
}

// A finished line, as the search left it in t.pv[0]; behind a mate it runs on to the mate.
void record(SearchThread& t, RootLine& line, int score) {
    extendMateLine(t, score);
    line.score = line.ownScore = score;
    line.bound = BOUND_EXACT;
    std::memcpy(line.moves, t.pv[0], sizeof line.moves);
}

// Lines 2.. best first; line 1 stays first whatever the others found, being the search of
// one line. A line whose own score passes the one before it shows that one's as a bound.
void orderLines(RootLine* lines, int n) {
    for (int i = 2; i < n; i++) {
        for (int j = i; j > 1 && lines[j].ownScore > lines[j - 1].ownScore; j--) {
            static RootLine swap;
            swap = lines[j];
            lines[j] = lines[j - 1];
            lines[j - 1] = swap;
        }
    }
    for (int i = 1; i < n; i++) {
        if (lines[i].ownScore > lines[i - 1].score) {
            lines[i].score = lines[i - 1].score;
            lines[i].bound = BOUND_LOWER;
        }
    }
}

} // namespace

void setMultiPv(int k) {
    multiPv = k < 1 ? 1 : k > MAX_MULTI_PV ? MAX_MULTI_PV : k;
    // Without the memory the later lines share the main table.
    wantSideTable(multiPv > 1);
}

void excludeRootMove(Position& p, Move m, bool excluded) {
    if (!excludesHere(p)) {
        MoveList legal;
        generateLegal(p, p.sideToMove, legal);
        std::memcpy(excludeMoves, legal.move, sizeof(Move) * size_t(legal.count));
        std::memset(excludeFlags, 0, sizeof excludeFlags);
        excludeCount = legal.count;
        excludeKept = true;
        excludeKey = fullKey(p, p.sideToMove);
        excludePly = gamePly(p);
    }
    for (int i = 0; i < excludeCount; i++)
        if (m == 0 || excludeMoves[i] == m) excludeFlags[i] = excluded;
}

void clearExcludedRootMoves() { excludeKept = false; }

int beginRootLines(SearchThread& t, const Move* listed, int listedCount, bool leaveOutExcluded) {
    MoveList legal;
    generateLegal(t.board, t.board.sideToMove, legal);
    allowedCount = 0;
    for (int i = 0; i < legal.count; i++) {
        const Move m = legal.move[i];
        if (listedCount > 0 && !contains(listed, listedCount, m)) continue;
        if (leaveOutExcluded && isExcluded(t.board, m)) continue;
        allowed[allowedCount++] = m;
    }
    searchesAll = allowedCount == legal.count;
    if (searchesAll) {
        t.rootMoveCount = 0;
    } else {
        std::memcpy(t.rootMoves, allowed, sizeof(Move) * size_t(allowedCount));
        t.rootMoveCount = allowedCount;
    }
    // The endgame tables may keep fewer of them: only the moves that hold the best outcome.
    limitRootToTablebase(t);
    if (tablebaseRootResult >= 0) {
        int n = 0;
        for (int i = 0; i < allowedCount; i++)
            if (contains(t.rootMoves, t.rootMoveCount, allowed[i])) allowed[n++] = allowed[i];
        allowedCount = n;
        searchesAll = false;
    }
    rootLineCount = multiPv < allowedCount ? multiPv : allowedCount;
    rootLinesDone = 0;
    previousCount = 0;
    current = 0;
    rootLines = lineSets[0];
    searchingLine = 0;
    return rootLineCount;
}

int searchRootLines(SearchThread& t, Bitboard rootCheckers, int d, int lastScore) {
    RootLine* lines = lineSets[current];
    const RootLine* previous = lineSets[current ^ 1];
    rootLines = lines;
    rootLinesDone = 0;
    searchingLine = 0;
    const int score = searchIteration(t, rootCheckers, d, lastScore);
    if (t.stop != 0) return score;
    record(t, lines[0], score);
    rootLinesDone = 1;

    if (rootLineCount > 1) {
        // On one thread the later lines keep to the side table and leave the ordering tables
        // as line 1 left them: line 1 then searches as it would alone. Helpers read the same
        // table pointer, so with them all lines share the main table.
        std::memcpy(savedKiller, t.killer, sizeof savedKiller);
        std::memcpy(savedHistory, t.history, sizeof savedHistory);
        const bool side = searchThreads == 1 && haveSideTable();
        if (side) searchSideTable(true);
        for (int k = 1; k < rootLineCount; k++) {
            if (listLineMoves(t, lines, k) == 0) break;
            searchingLine = k;
            // The root tries first the best line of the last iteration that is still open,
            // and its score centres the window.
            const RootLine* seed = nullptr;
            for (int j = 0; j < previousCount && !seed; j++)
                if (contains(t.rootMoves, t.rootMoveCount, previous[j].moves[0])) seed = &previous[j];
            if (seed) std::memcpy(t.pv[0], seed->moves, sizeof t.pv[0]);
            else std::memset(t.pv[0], 0, sizeof t.pv[0]);
            const int s = searchIteration(t, rootCheckers, d, seed ? seed->ownScore : lines[k - 1].ownScore);
            if (t.stop != 0 || !contains(t.rootMoves, t.rootMoveCount, t.pv[0][0])) break;
            record(t, lines[k], s);
            rootLinesDone = k + 1;
        }
        orderLines(lines, rootLinesDone);
        if (side) searchSideTable(false);
        std::memcpy(t.killer, savedKiller, sizeof savedKiller);
        std::memcpy(t.history, savedHistory, sizeof savedHistory);
        std::memcpy(t.pv[0], lines[0].moves, sizeof t.pv[0]);
        if (searchesAll) t.rootMoveCount = 0;
        else {
            std::memcpy(t.rootMoves, allowed, sizeof(Move) * size_t(allowedCount));
            t.rootMoveCount = allowedCount;
        }
        searchingLine = 0;
    }
    if (rootLinesDone == rootLineCount) {
        previousCount = rootLinesDone;
        current ^= 1;
    }
    return score;
}
