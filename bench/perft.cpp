// Perft speed of the move generator and make/unmake: mainThread.nodes, time and nodes per second, with
// the last ply counted and with it generated.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include "game/game.h"
#include "movegen/perft.h"
#include "position/fen.h"
#include "position/tables.h"

namespace {

struct Case {
    const char* name;
    const char* fen;
    int depth;
    uint64_t expected;
};

const Case CASES[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, 193690690},
};

} // namespace

// Optional arguments: FEN and depth, to time one other position, and "counted" or "generated"
// to time that variant alone.
int main(int argc, char** argv) {
    // Nothing may wait on standard input, or the count stops deepening.
    int fds[2];
    if (pipe(fds) == 0) dup2(fds[0], 0);
    initZobrist();
    buildTables();
    int failures = 0;
    // Two variants: the leaves counted (perft as the program runs it) and the leaves
    // generated into lists (the generators' own speed, which the search depends on).
    struct Variant {
        const char* name;
        uint64_t (*run)(int side, int depth);
        uint64_t nodes = 0;
        double ms = 0;
    };
    Variant variants[] = {
        {"counted", [](int side, int depth) { return perft(game, side, depth, 0); }},
        {"generated", [](int side, int depth) { return perftGenerated(game, side, depth); }},
    };
    const char* only = argc >= 4 ? argv[3] : nullptr;
    auto nps = [](uint64_t n, double ms) { return ms > 0 ? n * 1000.0 / ms : 0.0; };
    auto run = [&](const char* name, const char* fen, int depth, uint64_t expected) {
        for (Variant& v : variants) {
            if (only && std::strcmp(only, v.name) != 0) continue;
            if (!setupGame(fen, 0)) {
                std::printf("perft %s: position refused\n", name);
                ++failures;
                return;
            }
            auto t0 = std::chrono::steady_clock::now();
            uint64_t n = v.run(game.sideToMove, depth);
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            v.nodes += n;
            v.ms += ms;
            // Without a published count the two variants must agree.
            const bool wrong = expected ? n != expected : (&v != variants && !only && n != variants[0].nodes);
            std::printf("perft %-9s %-8s depth %d: %llu mainThread.nodes, %.0f ms, %.0f nodes/s%s\n", v.name, name, depth,
                        (unsigned long long)n, ms, nps(n, ms), wrong ? "  WRONG COUNT" : "");
            if (wrong) ++failures;
        }
    };
    if (argc >= 3) {
        run("given", argv[1], std::atoi(argv[2]), 0);
    } else {
        for (const Case& c : CASES) run(c.name, c.fen, c.depth, c.expected);
        for (const Variant& v : variants)
            std::printf("perft %-9s total: %llu mainThread.nodes, %.0f ms, %.0f nodes/s\n", v.name, (unsigned long long)v.nodes,
                        v.ms, nps(v.nodes, v.ms));
    }
    return failures ? 1 : 0;
}
