// Nanoseconds per evaluate() call over a fixed set of positions.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "game/game.h"
#include "eval/eval.h"
#include "position/fen.h"
#include "position/tables.h"

namespace {

// The count is taken from the array itself, so positions can be added or removed freely, but the
// average and the checksum then no longer compare with earlier runs.
const char* const FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
    "r2q1rk1/1b1nbppp/p2ppn2/1p6/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 3 11",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "rnbqkb1r/pp1p1ppp/5n2/2pPp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 4",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "2r3k1/1q3pp1/p3p2p/1p1nP3/3P4/P2Q1N1P/1P3PP1/2R3K1 b - - 0 27",
    "2kr3r/pp1q1ppp/2n1bn2/2bp4/8/2NB1N2/PPP2PPP/R1BQR1K1 w - - 4 12",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BP3/2N2Q2/PPP1B1PP/R4R1K w - - 0 15",
    "6k1/5ppp/8/3P4/2P5/1P6/5PPP/6K1 w - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/4kpp1/3p1b2/p6P/2B5/6P1/6K1 b - - 0 40",
    "8/5k2/3p4/1p1Pp2p/pP2Pp1P/P4P1K/8/8 b - - 99 50",
    "4r1k1/pp3ppp/8/3q4/8/1P3Q1P/P4PP1/4R1K1 w - - 0 25",
    "3r2k1/5pp1/7p/8/8/7P/5PP1/3R2K1 w - - 0 30",
    "7k/8/8/8/8/8/8/K1BN4 w - - 0 1",
    "8/8/8/8/4k3/8/8/4K1N1 w - - 0 1",
};

} // namespace

int main() {
    initZobrist();
    buildTables();

    const int n = int(sizeof FENS / sizeof FENS[0]);
    // setupGame fills the one global game, so each position is copied out before the next setup
    // overwrites it. boards and sides share an index.
    std::vector<Position> boards;
    std::vector<int> sides;
    for (int i = 0; i < n; i++) {
        // A refused FEN ends the run with status 1 before any timing, so a result never covers
        // only part of the set.
        if (!setupGame(FENS[i], 0)) {
            std::fprintf(stderr, "bench_eval: bad position %s\n", FENS[i]);
            return 1;
        }
        boards.push_back(game);
        sides.push_back(game.sideToMove);
    }

    // Cycle through the set so that no one position stays in the branch predictors; each
    // call includes a copy of the board block. Median of several rounds, the machine is noisy.
    const int passes = 200000;
    std::vector<double> rounds;
    // Printing this sum keeps the compiler from dropping the evaluate calls as unused. It runs on
    // through all rounds, so changing passes or the round count changes it too.
    long long sink = 0;
    for (int r = 0; r < 7; r++) {
        auto t0 = std::chrono::steady_clock::now();
        for (int p = 0; p < passes; p++)
            for (int i = 0; i < n; i++) {
                game = boards[i];
                sink += evaluate(game, sides[i]);
            }
        auto t1 = std::chrono::steady_clock::now();
        // With 20 positions a round makes 200000 * 20 = 4,000,000 calls, so 400 ms gives 100 ns
        // per call.
        rounds.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / (double(passes) * n));
    }
    // Sorting puts the median in the middle: for seven rounds index 7 / 2 = 3, the fourth fastest.
    // An even count would give the upper of the two middle values.
    std::sort(rounds.begin(), rounds.end());
    std::printf("eval: %d positions, %.1f ns per evaluate call (median of %zu rounds; checksum %lld)\n", n,
                rounds[rounds.size() / 2], rounds.size(), sink);
    return 0;
}
