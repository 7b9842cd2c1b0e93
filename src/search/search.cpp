#include "search/search.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "eval/eval.h"
#include "system/lines.h"
#include "system/platform.h"
#include "movegen/attacks.h"
#include "movegen/generate.h"
#include "movegen/see.h"
#include "position/fen.h"
#include "position/makemove.h"
#include "position/tables.h"
#include "search/ordering.h"
#include "search/draw.h"
#include "search/strength.h"
#include "search/threads.h"
#include "search/tt.h"
#include "tablebase/tablebase.h"

SearchThread mainThread;
SearchLimits protocolLimits;
uint64_t& startTime = protocolLimits.startTime;
uint64_t& timeBudget = protocolLimits.timeBudget;
uint64_t& timeFromMs = protocolLimits.timeFromMs;
int& pondering = protocolLimits.pondering;
int& nodeRate = protocolLimits.nodeRate;
bool& searchPollsInput = protocolLimits.pollsInput;
uint64_t& nodeLimit = protocolLimits.nodeLimit;
bool& nodeLimitStopped = protocolLimits.nodeLimitStopped;
Move rootMove;
int rootMoveNumber;
SearchInputHandler searchInputHandler = nullptr;
SearchProgressHandler searchProgressHandler = nullptr;
int tablebaseRootResult = -1;

namespace {

// Takes a move back: the board from the saved block, the two state words from the undo
// entry, the network's entry.
inline void restore(SearchThread& t, const Board& saved, int gp) {
    static_cast<Board&>(t.board) = saved;
    restoreStateWords(t.board, t.board.undoStack[gp]);
    netPop(t);
}

// No exchange can lose more than the moving piece: when even that keeps the result at or
// above the limit, the exchange need not be worked out.
inline bool exchangeBelow(Position& pos, Move m, int limit) {
    if (PIECE_VALUE[moveCaptured(m)] - PIECE_VALUE[movePiece(m)] >= limit) return false;
    return staticExchange(pos, m) < limit;
}

// A root restricted to rootMoves is searched as a node with an excluded move is: its result
// holds for those moves only, so the table may neither cut it off nor keep it. No real move
// has this value.
constexpr Move ROOT_MOVES_LISTED = -1;

bool rootMoveListed(const SearchThread& t, Move m) {
    for (int i = 0; i < t.rootMoveCount; i++)
        if (t.rootMoves[i] == m) return true;
    return false;
}

// Drops the moves that are not listed, keeping the generator's order of the rest.
void keepListedRootMoves(const SearchThread& t, MoveList& list) {
    int n = 0;
    for (int i = 0; i < list.count; i++)
        if (rootMoveListed(t, list.move[i])) list.move[n++] = list.move[i];
    list.count = n;
}

// Moves may be left out, or a node cut short, only against a bound that is no mate: against
// a mate bound that is a defence not tried or a shorter mate not seen, and the distance
// announced would be wrong. A search that meets no mate score never meets such a bound
// where these rules apply, so its nodes stay as they were.
inline bool ordinaryBound(int bound) { return bound >= MATE_GATE && bound < MATE_SHOWN_BOUND; }

// Checkmate: in check (checkers) with no legal move. The evasion generator is strictly legal.
bool noEvasion(Position& pos, Bitboard checkers, int side) {
    MoveList list;
    list.count = 0;
    const Square k = pos.kingSquare[side];
    generateEvasions(pos, checkers, ~pinnedPieces(pos, k, side ^ 1), side, k, list);
    return list.count == 0;
}

// The root's best distance to a zeroing move, with tablebaseRootResult.
int tablebaseRootDistance;

// A win/draw/loss probe's score at ply, with the bound it gives: a win is worth at least its
// score, a loss at most; a draw, and with the fifty-move rule a spoilt win or loss, exactly.
int tablebaseScore(int wdl, int ply, int& bound) {
    if (!tablebaseSettings.rule50 && wdl == TB_RESULT_CURSED_WIN) wdl = TB_RESULT_WIN;
    if (!tablebaseSettings.rule50 && wdl == TB_RESULT_BLESSED_LOSS) wdl = TB_RESULT_LOSS;
    bound = wdl == TB_RESULT_WIN ? BOUND_LOWER : wdl == TB_RESULT_LOSS ? BOUND_UPPER : BOUND_EXACT;
    static constexpr int NEAR_DRAW[5] = {0, -1, 0, 1, 0};
    if (wdl == TB_RESULT_WIN) return TB_WIN_SCORE - ply;
    if (wdl == TB_RESULT_LOSS) return ply - TB_WIN_SCORE;
    return NEAR_DRAW[wdl];
}

// The correction tables' entries for a position: a hash of the pawns of both sides, and for
// each colour a hash of its other pieces, each folded a board at a time.
struct CorrectionSlots {
    int pawn;
    int nonPawn[2];
};

inline uint64_t foldBoard(uint64_t h, Bitboard b) {
    h = (h ^ b) * 0x9E3779B97F4A7C15ULL;
    return h ^ (h >> 32);
}
inline int correctionSlot(uint64_t h) { return int((h * 0xD6E8FEB86659FD93ULL) >> (64 - CORRECTION_BITS)); }

// The correction and its tables are the network's alone: kept out of line, out of the
// designed search's way.
CorrectionSlots correctionSlots(const Position& pos) {
    CorrectionSlots s;
    const Bitboard pawns = pos.pieceBoard[PAWN];
    s.pawn = correctionSlot(foldBoard(foldBoard(0, pawns & pos.colourBoard[WHITE]), pawns & pos.colourBoard[BLACK]));
    for (int c = WHITE; c <= BLACK; c++) {
        const Bitboard own = pos.colourBoard[c];
        uint64_t h = foldBoard(uint64_t(c + 1), pos.pieceBoard[KNIGHT] & own);
        h = foldBoard(h, pos.pieceBoard[BISHOP] & own);
        h = foldBoard(h, pos.pieceBoard[ROOK] & own);
        h = foldBoard(h, pos.pieceBoard[QUEEN] & own);
        s.nonPawn[c] = correctionSlot(foldBoard(h, pos.pieceBoard[KING] & own));
    }
    return s;
}

// The evaluation of t's board with the tables' corrections, kept within the network's range.
[[gnu::noinline]] int correctedEval(const SearchThread& t, int side, int raw) {
    const CorrectionSlots s = correctionSlots(t.board);
    const SearchParams& prm = *t.prm;
    const int c = prm.corrPawnWeight * t.pawnCorrection[side][s.pawn] +
                  prm.corrNonPawnWeight * (t.nonPawnCorrection[side][WHITE][s.nonPawn[WHITE]] +
                                           t.nonPawnCorrection[side][BLACK][s.nonPawn[BLACK]]);
    return std::clamp(raw + c / (128 * CORRECTION_GRAIN), -NET_EVAL_LIMIT, NET_EVAL_LIMIT);
}

// Moves each table's entry for t's board towards the miss seen at depth d, the deeper the
// further.
[[gnu::noinline]] void updateCorrection(SearchThread& t, int side, int d, int miss) {
    const CorrectionSlots s = correctionSlots(t.board);
    const int target = std::clamp(miss * CORRECTION_GRAIN, -CORRECTION_LIMIT, CORRECTION_LIMIT);
    const int w = std::min(d + 1, 16);
    int16_t* entries[3] = {&t.pawnCorrection[side][s.pawn], &t.nonPawnCorrection[side][WHITE][s.nonPawn[WHITE]],
                           &t.nonPawnCorrection[side][BLACK][s.nonPawn[BLACK]]};
    for (int16_t* e : entries) *e = int16_t((*e * (256 - w) + target * w) / 256);
}

// A score the correction may learn from: no mate, no tablebase result, no clamped evaluation.
inline bool correctionScore(int v) { return v > -NET_EVAL_LIMIT && v < NET_EVAL_LIMIT; }

// The continuation row of the move back plies before the node at ply, null where there is
// none (a null move, above the root).
inline int16_t* continuationRow(SearchThread& t, int ply, int back) {
    const int i = t.pieceTo[ply + 2 - back];
    return i == NO_PIECE_TO ? nullptr : t.continuation[back - 1][i];
}
inline const int16_t* readRow(const int16_t* row) { return row ? row : NO_CONTINUATION; }

} // namespace

void limitRootToTablebase(SearchThread& t) {
    tablebaseHits.store(0, std::memory_order_relaxed);
    tablebaseRootResult = -1;
    if (tablebasePieces == 0) return;
    Position& pos = t.board;
    MoveList legal, kept;
    generateLegal(pos, pos.sideToMove, legal);
    int result, distance;
    if (!rankRootMoves(pos, pos.sideToMove, legal, kept, result, distance)) return;
    tablebaseHits.fetch_add(1, std::memory_order_relaxed);
    // Moves given by the interface stay the limit; when none of them keeps the outcome they
    // are searched as asked, without the tables' score.
    int n = 0;
    for (int i = 0; i < kept.count; i++)
        if (t.rootMoveCount == 0 || rootMoveListed(t, kept.move[i])) kept.move[n++] = kept.move[i];
    if (n == 0) return;
    for (int i = 0; i < n; i++) t.rootMoves[i] = kept.move[i];
    t.rootMoveCount = n;
    t.pv[0][0] = kept.move[0];
    t.pv[0][1] = 0;
    tablebaseRootResult = result;
    tablebaseRootDistance = distance;
}

int tablebaseRootScore(int score) {
    if (tablebaseRootResult < 0 || score >= MATE_SHOWN_BOUND || score <= -MATE_SHOWN_BOUND) return score;
    const int distance = tablebaseRootDistance < 100 ? tablebaseRootDistance : 100;
    int bound;
    const int s = tablebaseScore(tablebaseRootResult, 0, bound);
    return s > 1 ? s - distance : s < -1 ? s + distance : s;
}

uint64_t elapsedMs(const SearchThread& t) {
    const SearchLimits& l = *t.limits;
    if (l.nodeRate > 0) return (t.nodes + t.qnodes) * 1000 / uint64_t(l.nodeRate);
    return getTime() - l.startTime;
}

uint64_t elapsedMs() { return elapsedMs(mainThread); }

void pollInputAndClock(SearchThread& t) {
    if (isHelper(t)) {
        helperPoll(t);
        return;
    }
    // The clock at every call, so that a small budget is kept to within a thousand nodes
    // (eight thousand took tens of milliseconds on a loaded machine); the input at every
    // eighth, which is soon enough for any line and spares the system call.
    SearchLimits& l = *t.limits;
    if (l.pollsInput && searchInputHandler && (++t.polls & 7) == 0)
        while (inputWaiting() && t.stop == 0) t.stop = searchInputHandler();
    if (l.pollsInput && searchProgressHandler && t.stop == 0) searchProgressHandler();
    if (!l.pondering && elapsedMs(t) > l.timeBudget) t.stop = SEARCH_STOP_PLAY;
    if (l.nodeLimit != 0 && t.stop == 0 && totalNodes() >= l.nodeLimit) {
        t.stop = SEARCH_STOP_PLAY;
        l.nodeLimitStopped = true;
    }
}

Bitboard resetForSearch(SearchThread& t, const Position& root) {
    if (&t.board != &root) t.board = root;
    beginNetSearch(t);
    if (t.prm->net) t.netTablesUsed = true;
    // The network's profile may keep its histories from search to search of a game.
    if (t.prm->features & FEATURE_KEEP_HISTORY) {
        std::memset(t.killer, 0, sizeof t.killer);
    } else {
        clearOrdering(t);
        if (t.prm->features & FEATURE_CONTINUATION) clearContinuation(t);
    }
    t.rootPly = gamePly(t.board);
    t.pieceTo[0] = t.pieceTo[1] = NO_PIECE_TO;
    t.doubleExtensions[0] = 0;
    t.stop = 0;
    t.nodes = t.qnodes = t.evals = 0;
    return attackersOf(t.board, t.board.kingSquare[t.board.sideToMove], t.board.sideToMove);
}

void beginNetSearch(SearchThread& t) {
    t.useNet = nnueEnabled && netReady && !strengthKeepsDesignedEval();
    t.prm = t.useNet ? &netParams : &DESIGNED_PARAMS;
    if (!t.useNet) return;
    t.netTop = 0;
    t.netKey = (uint64_t(netGeneration) + 1) * 0x9FB21C651E98DF25ULL;
    netRefreshEntry(t.netStack[0], t.board);
}

int marginBucket(int x) {
    static constexpr int LIMITS[8] = {4, 13, 43, 149, 519, 1809, 6311, 22027};
    int r = 0;
    while (r < 8 && x >= LIMITS[r]) r++;
    return r;
}

int search(SearchThread& t, Bitboard checkers, int side, int depth, int ply, int alpha, int beta, int nullOk, Move excluded) {
    Position& pos = t.board;
    if (ply != 0) t.pv[ply][ply] = 0;
    else {
        if (t.rootMoveCount != 0) excluded = ROOT_MOVES_LISTED;
        if (!isHelper(t)) rootMoveNumber = 0;
    }
    if ((++t.nodes & 1023) == 0) pollInputAndClock(t);
    if (t.stop != 0) return alpha;

    const SearchParams& prm = *t.prm;
    const int features = prm.features;
    const uint64_t key = fullKey(pos, side);
    if (ply != 0) {
        // Under the repetition rule a position of the game before the root must have
        // occurred twice; one reached again inside the search is a draw at once.
        DrawKind draw;
        if (features & FEATURE_REPETITION) [[unlikely]]
            draw = isDraw(pos, key, 2, t.rootPly);
        else
            draw = isDraw(pos, key, 1);
        // The move that completes the fifty moves may still mate: mate comes first.
        if (draw == DRAW_FIFTY && checkers && noEvasion(pos, checkers, side)) return ply - MATE;
        if (draw != NO_DRAW) return 0;
    }

    int d = checkers ? depth + 1 : depth;
    if (d <= 0 || ply >= 101) return quiesce(t, checkers, side, ply, alpha, beta);

    const bool pvNode = alpha + 1 < beta;
    alpha = std::max(alpha, ply - MATE);
    beta = std::min(beta, MATE - 1 - ply); // beta' from here on
    if (alpha >= beta) return alpha;

    const int gp = gamePly(pos);
    HashEntry& slot = hashSlot(key);
    const HashEntry entry = loadEntry(slot);
    const bool keyMatch = entry.key == key;
    Move hashMove = ply == 0 ? legalPvMove(pos, t, side, 0) : 0;
    const int entryScore = fromTable(entry.score, ply);
    if (excluded == 0 && keyMatch) {
        if (entry.depth >= d) {
            if (entry.type != BOUND_UPPER && entryScore >= beta) return beta;
            if (entry.type != BOUND_LOWER && entryScore <= alpha) return alpha;
        }
        if (hashMove == 0) hashMove = entry.move;
    }

    // The endgame tables, after a capture or a pawn move, as deep as the settings allow: a
    // bound that settles the node ends it, and the table keeps it.
    if (tablebasePieces != 0 && ply != 0 && excluded == 0 && fiftyCount(pos) == 0 &&
        (pos.stateFlags & (CASTLE_WK | CASTLE_BK | CASTLE_WQ | CASTLE_BQ)) == 0 && d >= tablebaseSettings.probeDepth &&
        std::popcount(pos.occupied) <= std::min(tablebaseSettings.probeLimit, tablebasePieces)) {
        const int wdl = probeWdl(pos, side);
        if (wdl >= 0) {
            tablebaseHits.fetch_add(1, std::memory_order_relaxed);
            int bound;
            const int v = tablebaseScore(wdl, ply, bound);
            if (bound == BOUND_EXACT || (bound == BOUND_LOWER ? v >= beta : v <= alpha)) {
                storeEntry(slot, key, 0, toTable(v, ply), std::min(d + 6, MAX_PLY - 1), bound);
                return v;
            }
        }
    }

    // With the correction the node's own evaluation is always taken, corrected (staticEval,
    // which the correction learns from), and the table's score replaces it only where its
    // bound says that is the better estimate. Without it a matching entry's score stands in.
    int eval;
    int rawEval = 0, staticEval = 0;
    const bool corrected = (features & FEATURE_CORRECTION) && !checkers;
    if (checkers) eval = ply - MATE;
    else if (keyMatch && !(features & FEATURE_CORRECTION)) eval = entryScore;
    else {
        eval = searchEvaluate(t, side);
        if (features & FEATURE_CORRECTION) [[unlikely]] {
            rawEval = eval;
            staticEval = eval = correctedEval(t, side, rawEval);
            if (keyMatch && (entry.type == BOUND_EXACT || (entry.type == BOUND_LOWER && entryScore > eval) ||
                             (entry.type == BOUND_UPPER && entryScore < eval)))
                eval = entryScore;
        }
    }
    t.evalAtPly[gp] = eval;

    const bool improvingWide = (features & FEATURE_IMPROVING) != 0;

    if (!pvNode && !checkers && ordinaryBound(beta)) {
        if (d <= prm.razorDepth && eval + prm.razorMargin < beta) {
            int v = quiesce(t, 0, side, ply, alpha, beta);
            if (v < beta) return v;
        }
        int futilityPlies = d;
        if (improvingWide && ply >= 2 && eval >= t.evalAtPly[(gp - 2) & PLY_MASK]) [[unlikely]]
            futilityPlies--;
        if (d <= prm.futilityDepth && eval - prm.futilityPerPly * futilityPlies > beta) return eval;
    }

    pos.keyHistory[gp] = key;

    const Square kingSq = pos.kingSquare[side];
    Bitboard pinned = 0;
    bool pinnedKnown = false;

    if (ordinaryBound(beta) && !checkers && nullOk && d >= prm.nullMoveDepth && eval > alpha &&
        (ply < 2 || (pos.undoStack[(gp - 2) & PLY_MASK] >> 27) != 0)) {
        pinned = pinnedPieces(pos, kingSq, side ^ 1);
        pinnedKnown = true;
        if (std::popcount(pos.colourBoard[side] & ~pos.pieceBoard[PAWN] & ~pinned) >= 2) {
            int r = marginBucket(eval - alpha);
            int reduced = d - (d + r + prm.nullReductionBase) / prm.nullReductionDivisor;
            // The null move: only the undo entry and the counters change.
            pos.undoStack[gp] = undoEntry(pos, 0);
            pos.stateFlags &= ~63;
            pos.gameCounter += FIFTY_UNIT + 1;
            if (features) [[unlikely]] {
                t.pieceTo[ply + 2] = NO_PIECE_TO;
                t.doubleExtensions[ply + 1] = t.doubleExtensions[ply];
            }
            int v = -search(t, 0, side ^ 1, reduced, ply + 1, -beta, -beta + 1, 0, 0);
            restoreStateWords(pos, pos.undoStack[gp]);
            if (t.stop == 0 && v >= beta) return beta;
        }
    }

    if (d >= prm.internalReductionDepth && hashMove == 0) d--;

    const int improving = (!checkers && ply >= 2 && eval >= t.evalAtPly[(gp - 2) & PLY_MASK]) ? 1 : 0;
    const int lateLimit = prm.lateMoveFactor * d * (1 + improving);
    const int exchangeLimit = -prm.exchangeLossPerPly * d;
    const int captureReduction = (d + 1) / (prm.captureReductionDivisor + improving);
    const int quietReduction = (d + 1) / prm.quietReductionDivisor + (improvingWide && !improving ? 1 : 0);
    const bool continued = (features & FEATURE_CONTINUATION) != 0;

    int searched = 0; // 0 nothing searched, 1 searched without raising alpha, 2 alpha raised
    int maxHist = -1;
    bool onlyQuiets = false;
    MoveList list;
    MoveList quiets;
    const Board saved = pos;
    const int other = side ^ 1;
    const Bitboard enemyPawns = pos.pieceBoard[PAWN] & pos.colourBoard[other];

    for (int stage = 0; stage < 3; stage++) {
        int count;
        if (stage == 0) {
            if (hashMove == 0) continue;
            count = 1;
        } else {
            if (stage == 2 && checkers) break;
            if (!pinnedKnown) {
                pinned = pinnedPieces(pos, kingSq, side ^ 1);
                pinnedKnown = true;
            }
            list.count = 0;
            if (stage == 2) {
                generateQuiets(pos, side, kingSq, pinned, list);
                // Only a pawn on its seventh rank adds non-quiet moves (under-promotions) here.
                const Bitboard seventh = side == WHITE ? 0x00FF000000000000ULL : 0x000000000000FF00ULL;
                onlyQuiets = (pos.pieceBoard[PAWN] & pos.colourBoard[side] & seventh) == 0;
            } else if (checkers) generateEvasions(pos, checkers, ~pinned, side, kingSq, list);
            else generateCaptures(pos, side, kingSq, pinned, list);
            if (excluded == ROOT_MOVES_LISTED) keepListedRootMoves(t, list);
            if (stage == 2 && continued) scoreQuiets(t, list, t.quietScores[ply], readRow(continuationRow(t, ply, 1)),
                                                          readRow(continuationRow(t, ply, 2)));
            count = list.count;
        }

        for (int i = 0; i < count; i++) {
            // Late-move pruning would end the loop at the next quiet move: when nothing else
            // is left, it ends here, before selecting it.
            if (onlyQuiets && ordinaryBound(alpha) && quiets.count > lateLimit) goto loopDone;
            Move m;
            int newDepth = d - 1;
            int doubled = 0;
            if (stage == 0) {
                m = hashMove;
                if (m == excluded) continue;
                // Another thread's entry, or another position's under the same key, may
                // hold any move: one that does not fit the board is no hash move.
                if (!hashMoveFits(pos, m, side)) {
                    hashMove = 0;
                    continue;
                }
                if (excluded == ROOT_MOVES_LISTED && !rootMoveListed(t, m)) continue;
                if (features & FEATURE_SINGULAR) [[unlikely]] {
                    if (alpha >= MATE_GATE && d >= prm.singularDepth && ply != 0 && excluded == 0 && keyMatch &&
                        entry.move == hashMove && entry.type != BOUND_UPPER && entry.depth >= d - 3 &&
                        entryScore > -TB_WIN_BOUND && entryScore < TB_WIN_BOUND) {
                        const int bound = entryScore - prm.singularMargin * d / 16;
                        const int v = search(t, checkers, side, d / 2, ply, bound - 1, bound, 0, hashMove);
                        if (v < bound) {
                            newDepth = d;
                            if (!pvNode && v < bound - prm.doubleExtMargin &&
                                t.doubleExtensions[ply] < prm.doubleExtLimit) {
                                newDepth = d + 1;
                                doubled = 1;
                            }
                        }
                    }
                } else if (alpha >= MATE_GATE && d >= 8 && ply != 0) {
                    const HashEntry e = loadEntry(slot); // read again, key not compared
                    if (e.type == BOUND_LOWER && e.depth >= d - 3) {
                        const int bound = fromTable(e.score, ply) - d;
                        int v = search(t, checkers, side, d / 2, ply, bound - 1, bound, 0, hashMove);
                        if (v < bound) newDepth = d;
                    }
                }
            } else {
                m = stage == 1 ? pickCapture(list, i)
                    : continued ? pickQuietScored(t, list, t.quietScores[ply], i, ply)
                                : pickQuiet(t, list, i, ply);
                if (m == hashMove || m == excluded) continue;
            }

            const bool quiet = moveIsQuiet(m);
            if (quiet && !checkers && ordinaryBound(alpha) && quiets.count > lateLimit) goto loopDone;
            if (stage != 0 && searched != 0 && ordinaryBound(alpha) && d <= prm.exchangePruneDepth && exchangeBelow(pos, m, exchangeLimit))
                continue;

            makeMove(pos, m, side);
            netPush(t, m, side);
            if (stage == 0 && isAttacked(pos, pos.kingSquare[side], side)) {
                restore(t, saved, gp);
                hashMove = 0;
                continue;
            }
            __builtin_prefetch(&hashSlot(fullKey(pos, other))); // the child's first probe
            if (ply == 0 && !isHelper(t)) {
                rootMove = m;
                rootMoveNumber++;
            }
            if (quiet) quiets.move[quiets.count++] = m;
            if (features) [[unlikely]] {
                t.pieceTo[ply + 2] = pieceToIndex(m);
                t.doubleExtensions[ply + 1] = t.doubleExtensions[ply] + doubled;
            }
            {
                const Bitboard childCheckers = attackersOf(pos, pos.kingSquare[other], other);

                int r = 0;
                if (childCheckers == 0 && !checkers && !pvNode &&
                    !(movePiece(m) == PAWN && (passedMask[side][moveTo(m)] & enemyPawns) == 0)) {
                    if (stage == 1) {
                        if (d >= prm.reductionDepth && exchangeBelow(pos, m, 0)) r = captureReduction;
                    } else if (stage == 2 && m != t.killer[ply]) {
                        int h = continued ? t.quietScores[ply][i] : t.history[m & 0xFFFF];
                        if (h > maxHist) {
                            maxHist = h;
                        } else if (d <= prm.historyPruneDepth && ordinaryBound(alpha) && (h < 0 || h * h < maxHist)) {
                            restore(t, saved, gp);
                            continue;
                        } else if (d >= prm.reductionDepth) {
                            r = quietReduction;
                            if (continued) r = std::max(0, r - h / prm.historyReductionDiv);
                        }
                    }
                }

                const uint64_t nodesBefore = t.nodes + t.qnodes;
                int v;
                if (pvNode && searched == 0) {
                    v = -search(t, childCheckers, other, newDepth, ply + 1, -beta, -alpha, 0, 0);
                } else {
                    v = -search(t, childCheckers, other, newDepth - r, ply + 1, -alpha - 1, -alpha, 1, 0);
                    if (v > alpha && r > 0)
                        v = -search(t, childCheckers, other, newDepth, ply + 1, -alpha - 1, -alpha, 1, 0);
                    if (v > alpha && v < beta)
                        v = -search(t, childCheckers, other, newDepth, ply + 1, -beta, -alpha, 0, 0);
                }
                restore(t, saved, gp);
                if (ply == 0 && !isHelper(t)) t.rootNodes[m & 0xFFF] += t.nodes + t.qnodes - nodesBefore;
                if (t.stop != 0) return alpha;

                if (v <= alpha) {
                    if (searched == 0) searched = 1;
                    continue;
                }
                Move* row = t.pv[ply];
                const Move* child = t.pv[ply + 1];
                row[ply] = m;
                for (int j = ply + 1; j < MAX_PLY; j++) {
                    row[j] = child[j];
                    if (child[j] == 0) break;
                }
                searched = 2;
                if (v >= beta) {
                    if (quiet) {
                        updateQuietCutoff(t, m, ply, d, quiets);
                        if (continued)
                            updateContinuation(continuationRow(t, ply, 1), continuationRow(t, ply, 2), m, d, quiets);
                        if (corrected && excluded == 0 && v > staticEval && correctionScore(v))
                            updateCorrection(t, side, d, v - rawEval);
                    }
                    if (excluded == 0) storeEntry(slot, key, m, toTable(v, ply), d, BOUND_LOWER);
                    return v;
                }
                alpha = v;
            }
        }
    }
loopDone:

    int s;
    if (searched != 0) s = alpha;
    else if (checkers || excluded) s = ply - MATE;
    else s = 0;
    // The correction learns from a quiet best move's exact score, and from a fail low below
    // the corrected evaluation.
    if (corrected && excluded == 0 && correctionScore(s) &&
        (searched == 2 ? moveIsQuiet(t.pv[ply][ply]) : searched == 1 && s < staticEval))
        updateCorrection(t, side, d, s - rawEval);
    if (excluded == 0) {
        if (searched == 2) storeEntry(slot, key, t.pv[ply][ply], toTable(s, ply), d, BOUND_EXACT);
        else storeEntry(slot, key, hashMove, toTable(s, ply), d, BOUND_UPPER);
    }
    return s;
}
