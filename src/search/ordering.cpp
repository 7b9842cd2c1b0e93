// Move ordering: one selection-sort step per pick, killer and history tables.
#include "search/ordering.h"

#include <cstring>

namespace {
// One selection-sort step: the chosen move comes to position i, the one there takes its slot.
inline Move takeSelected(MoveList& list, int i, int at) {
    Move m = list.move[at];
    list.move[at] = list.move[i];
    list.move[i] = m;
    return m;
}

// The bonus of a cutoff at depth d, and the gravity that keeps h in -512..512: bonus and
// penalty shrink as the value nears its bound.
inline int cutoffBonus(int d) { return (d > 22 || d < -22) ? 512 : (d * d < 512 ? d * d : 512); }
inline void raise(int16_t& h, int b) { h = int16_t(h + b - h * b / 512); }
inline void lower(int16_t& h, int b) { h = int16_t(h - b - h * b / 512); }
} // namespace

Move pickCapture(MoveList& list, int i) {
    if (i >= list.count) return 0;
    int best = -9999, at = i;
    for (int j = i; j < list.count; j++) {
        Move m = list.move[j];
        int score = PIECE_VALUE[moveCaptured(m)] - PIECE_WEIGHT[movePiece(m)];
        if (score > best) { // strictly: equal scores keep generator order
            best = score;
            at = j;
        }
    }
    return takeSelected(list, i, at);
}

Move pickQuiet(const SearchThread& t, MoveList& list, int i, int ply) {
    if (i >= list.count) return 0;
    const Move k = (ply >= 0 && ply < MAX_PLY) ? t.killer[ply] : 0;
    int best = -32768, at = i;
    for (int j = i; j < list.count; j++) {
        Move m = list.move[j];
        if (m == k) {
            at = j;
            break;
        }
        int h = t.history[m & 0xFFFF];
        if (h > best) {
            best = h;
            at = j;
        }
    }
    return takeSelected(list, i, at);
}

void updateQuietCutoff(SearchThread& t, Move m, int ply, int d, const MoveList& quietsMade) {
    if (!moveIsQuiet(m)) return; // captures and promotions change neither table
    if (ply >= 0 && ply < MAX_PLY) t.killer[ply] = m;
    // Bonus and penalty shrink as the value nears its bound, which keeps it in -512..512.
    const int b = (d > 22 || d < -22) ? 512 : (d * d < 512 ? d * d : 512);
    int& h = t.history[m & 0xFFFF];
    h += b - h * b / 512;
    for (int j = 0; j < quietsMade.count && j < MAX_MOVES; j++) {
        Move q = quietsMade.move[j];
        if (q == m) continue;
        int& g = t.history[q & 0xFFFF];
        g -= b + g * b / 512;
    }
}

const ContinuationRow NO_CONTINUATION = {};

void scoreQuiets(const SearchThread& t, const MoveList& list, int* scores, const int16_t* c1, const int16_t* c2) {
    for (int j = 0; j < list.count; j++) scores[j] = quietValue(t, list.move[j], c1, c2);
}

Move pickQuietScored(const SearchThread& t, MoveList& list, int* scores, int i, int ply) {
    if (i >= list.count) return 0;
    const Move k = (ply >= 0 && ply < MAX_PLY) ? t.killer[ply] : 0;
    int best = -32768, at = i;
    for (int j = i; j < list.count; j++) {
        if (list.move[j] == k) {
            at = j;
            break;
        }
        if (scores[j] > best) {
            best = scores[j];
            at = j;
        }
    }
    const int s = scores[at];
    scores[at] = scores[i];
    scores[i] = s;
    return takeSelected(list, i, at);
}

void updateContinuation(int16_t* c1, int16_t* c2, Move m, int d, const MoveList& quietsMade) {
    if (!moveIsQuiet(m)) return;
    const int b = cutoffBonus(d);
    int16_t* rows[2] = {c1, c2};
    for (int16_t* row : rows) {
        if (row == nullptr) continue;
        raise(row[pieceIndex(m)], b);
        for (int j = 0; j < quietsMade.count && j < MAX_MOVES; j++)
            if (quietsMade.move[j] != m) lower(row[pieceIndex(quietsMade.move[j])], b);
    }
}

void clearContinuation(SearchThread& t) { std::memset(t.continuation, 0, sizeof t.continuation); }

void clearCorrection(SearchThread& t) {
    std::memset(t.pawnCorrection, 0, sizeof t.pawnCorrection);
    std::memset(t.nonPawnCorrection, 0, sizeof t.nonPawnCorrection);
}

void clearOrdering(SearchThread& t) {
    std::memset(t.killer, 0, sizeof t.killer);
    std::memset(t.history, 0, sizeof t.history);
}
