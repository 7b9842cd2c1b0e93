#pragma once
// An exhaustive solve of king and queen or king and rook against a bare king: the exact
// distance to mate of every position, to check the engine's mate announcements against.
// It knows nothing of the engine: squares, moves and attacks are worked out here afresh.
#include <cstdint>
#include <string>
#include <vector>

class ThreePieceSolver {
public:
    // piece: 'Q' or 'R', the stronger side's piece (White's; Black has the bare king).
    explicit ThreePieceSolver(char piece) : rook_(piece == 'R'), plies_(2 * SIZE, UNKNOWN) { solve(); }

    // Plies to mate with best play (the mated side holding out longest): odd with White
    // to move, even with Black to move, 0 when Black is mated; -1 for a draw or an
    // illegal position.
    int plies(int wk, int piece, int bk, bool whiteToMove) const {
        const int p = plies_[index(wk, piece, bk, whiteToMove)];
        return p >= 0 ? p : -1;
    }

    // The FEN of a position (squares 0..63, a1 = 0).
    std::string fen(int wk, int piece, int bk, bool whiteToMove) const {
        std::string s;
        for (int rank = 7; rank >= 0; rank--) {
            int empty = 0;
            for (int file = 0; file < 8; file++) {
                const int sq = rank * 8 + file;
                char c = sq == wk ? 'K' : sq == bk ? 'k' : sq == piece ? (rook_ ? 'R' : 'Q') : 0;
                if (!c) {
                    empty++;
                    continue;
                }
                if (empty) s += char('0' + empty);
                empty = 0;
                s += c;
            }
            if (empty) s += char('0' + empty);
            if (rank) s += '/';
        }
        return s + (whiteToMove ? " w" : " b") + " - - 0 1";
    }

private:
    static constexpr int SIZE = 64 * 64 * 64;
    static constexpr int UNKNOWN = -2, DRAW = -1;
    bool rook_;
    std::vector<int> plies_;

    static int index(int wk, int piece, int bk, bool whiteToMove) {
        return ((whiteToMove ? 1 : 0) * 64 + wk) * 4096 + piece * 64 + bk;
    }
    static bool near(int a, int b) {
        const int df = a % 8 - b % 8, dr = a / 8 - b / 8;
        return df >= -1 && df <= 1 && dr >= -1 && dr <= 1;
    }
    static bool onBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }

    // Whether the piece on from attacks target, with blocker the only other square that
    // stops it (the white king; the black king is the target or gone).
    bool pieceAttacks(int from, int target, int blocker) const {
        for (int dir = 0; dir < 8; dir++) {
            const int df = DF[dir], dr = DR[dir];
            if (rook_ && df != 0 && dr != 0) continue;
            for (int f = from % 8 + df, r = from / 8 + dr; onBoard(f, r); f += df, r += dr) {
                const int sq = r * 8 + f;
                if (sq == target) return true;
                if (sq == blocker) break;
            }
        }
        return false;
    }
    bool blackInCheck(int wk, int piece, int bk) const { return piece >= 0 && pieceAttacks(piece, bk, wk); }
    // A position that can occur with the given side to move; piece -1 is captured.
    bool legal(int wk, int piece, int bk, bool whiteToMove) const {
        if (wk == bk || wk == piece || bk == piece || near(wk, bk)) return false;
        return whiteToMove ? !blackInCheck(wk, piece, bk) : true;
    }

    static constexpr int DF[8] = {1, -1, 0, 0, 1, 1, -1, -1};
    static constexpr int DR[8] = {0, 0, 1, -1, 1, -1, 1, -1};

    // The positions after each legal move of the side to move; a capture of the piece ends
    // in a draw, which the caller sees as a successor of -1.
    void successors(int wk, int piece, int bk, bool whiteToMove, std::vector<int>& out) const {
        out.clear();
        if (whiteToMove) {
            for (int dir = 0; dir < 8; dir++) {
                const int f = wk % 8 + DF[dir], r = wk / 8 + DR[dir];
                if (!onBoard(f, r)) continue;
                const int to = r * 8 + f;
                if (to != piece && !near(to, bk)) out.push_back(index(to, piece, bk, false));
            }
            for (int dir = 0; dir < 8; dir++) {
                if (rook_ && DF[dir] != 0 && DR[dir] != 0) continue;
                for (int f = piece % 8 + DF[dir], r = piece / 8 + DR[dir]; onBoard(f, r); f += DF[dir], r += DR[dir]) {
                    const int to = r * 8 + f;
                    if (to == wk || to == bk) break;
                    out.push_back(index(wk, to, bk, false));
                }
            }
            return;
        }
        for (int dir = 0; dir < 8; dir++) {
            const int f = bk % 8 + DF[dir], r = bk / 8 + DR[dir];
            if (!onBoard(f, r)) continue;
            const int to = r * 8 + f;
            if (near(to, wk)) continue;
            if (to == piece) out.push_back(-1); // the capture: a bare-kings draw
            else if (!blackInCheck(wk, piece, to)) out.push_back(index(wk, piece, to, true));
        }
    }

    void solve() {
        std::vector<int> next;
        for (int wtm = 0; wtm < 2; wtm++)
            for (int wk = 0; wk < 64; wk++)
                for (int p = 0; p < 64; p++)
                    for (int bk = 0; bk < 64; bk++) {
                        const int i = index(wk, p, bk, wtm);
                        if (!legal(wk, p, bk, wtm)) {
                            plies_[i] = DRAW;
                            continue;
                        }
                        if (wtm) continue;
                        successors(wk, p, bk, false, next);
                        if (next.empty()) plies_[i] = blackInCheck(wk, p, bk) ? 0 : DRAW;
                    }
        // Ply by ply: White wins in n when some move reaches a loss in n - 1; Black loses
        // in n when every move reaches a White win and the longest is n - 1.
        for (int n = 1;; n++) {
            bool changed = false;
            const bool wtm = n % 2 == 1;
            for (int wk = 0; wk < 64; wk++)
                for (int p = 0; p < 64; p++)
                    for (int bk = 0; bk < 64; bk++) {
                        const int i = index(wk, p, bk, wtm);
                        if (plies_[i] != UNKNOWN) continue;
                        successors(wk, p, bk, wtm, next);
                        bool done = !wtm;
                        for (int s : next) {
                            const int v = s < 0 ? DRAW : plies_[s];
                            if (wtm && v == n - 1) done = true;
                            if (!wtm && (v < 0 || v > n - 1 || v == UNKNOWN)) done = false;
                        }
                        if (done) {
                            plies_[i] = n;
                            changed = true;
                        }
                    }
            if (!changed && n > 2) break;
        }
        for (int& v : plies_)
            if (v == UNKNOWN) v = DRAW;
    }
};
