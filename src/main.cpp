/*
 * Reads the command line and runs an information command, a data tool, a single search, the
 * benchmark, a network score or a protocol loop. The order of the branches matters: version, help,
 * tune and the data tools return before startup(), and the data tools build the Zobrist keys and
 * tables themselves, while what follows comes after startup(). When no branch returns, the first
 * line of input picks UCI or CECP, and the CECP loop is handed that line so that it is not lost.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "cecp/commands.h"
#include "cecp/mainloop.h"
#include "system/lines.h"
#include "system/text.h"
#include "eval/nnue.h"
#include "game/settings.h"
#include "position/fen.h"
#include "game/version.h"
#include "search/bench.h"
#include "search/params.h"
#include "cecp/think.h"
#include "datagen/convert.h"
#include "datagen/datagen.h"
#include "datagen/openings.h"
#include "position/fen.h"
#include "position/tables.h"
#include "uci/loop.h"
#include "search/threads.h"
#include "tablebase/tablebase.h"

namespace {

const char USAGE[] =
    "Usage: zandorth                 the xboard protocol on stdin/stdout, or UCI when the\n"
    "                                first line is \"uci\"\n"
    "       zandorth -sd DEPTH \"FEN\" [THREADS]\n"
    "                                search the position to DEPTH, print the move\n"
    "       zandorth -sd DEPTH       the protocol loop as above, each search to DEPTH untimed\n"
    "       zandorth bench [DEPTH [THREADS [nnue [FILE]]]]\n"
    "                                the fixed-depth search benchmark; with nnue the\n"
    "                                network evaluates (FILE's, or the built-in one)\n"
    "       zandorth evalnet \"FEN\" [FILE]\n"
    "                                the network's score of the position in centipawns,\n"
    "                                for the side to move (FILE's network, or the built-in)\n"
    "       zandorth \"genfens N seed S book None|FILE\" [quit]\n"
    "                                print N balanced openings (info string genfens FEN)\n"
    "       zandorth datagen OUT [OPTIONS]\n"
    "                                append self-play training records to OUT; OPTIONS:\n"
    "                                --threads T, --games G or --positions P, --nodes K,\n"
    "                                --seed S, --book FILE, --net FILE|embedded\n"
    "       zandorth convert IN.pgn OUT\n"
    "                                append a training record to OUT for every move of IN\n"
    "                                with a score in its comment\n"
    "       zandorth --version       print the name and version\n"
    "       zandorth --help, -h      print this text\n"
    "Other arguments are ignored.\n";
const char NO_TABLES[] = "This build has no endgame tables (Syzygy): it was built without Fathom.\n";

// "evalnet FEN [FILE]": the integer the trainer's cross-checks compare with.
int evalNetCommand(const char* fen, const char* file) {
    char reason[256];
    // Without FILE nothing is loaded here, so the check of netReady below catches a start that
    // left no network in place.
    if (file && !loadNetworkFile(file, reason, sizeof reason)) {
        std::printf("evalnet: the network %s is refused: %s\n", file, reason);
        return 1;
    }
    if (!netReady) {
        std::printf("evalnet: no network\n");
        return 1;
    }
    static Position pos;
    // fen is tested for null first, as the result of skipBlanks is dereferenced; a FEN of blanks
    // counts as missing.
    if (!fen || !*skipBlanks(fen)) {
        std::printf("evalnet: needs a position (FEN)\n");
        return 1;
    }
    if (!setupPosition(pos, fen)) {
        std::printf("evalnet: illegal position %s\n", fen);
        return 1;
    }
    // Asks the network directly, whatever Use NNUE says. Errors go to stdout as well, so a caller
    // tells them from a score by the exit status 1.
    std::printf("%d\n", netEvaluate(pos, pos.sideToMove));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::puts(ZANDORTH_NAME);
        return 0;
    }
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE, stdout);
        if (!TABLEBASES_BUILT_IN) std::fputs(NO_TABLES, stdout);
        return 0;
    }
    // The tuning build's tuner input: the network's search parameters with their ranges.
    if (TUNING_BUILD && argc > 1 && std::strcmp(argv[1], "tune") == 0) {
        printTuneInput(stdout);
        return 0;
    }
    // The command may come as one argument with its words inside, so the prefix is compared and
    // the next character must be the end or a blank: "genfens 5 seed 1" passes, "genfensx" does
    // not.
    const bool genfens = argc > 1 && std::strncmp(argv[1], "genfens", 7) == 0 && (argv[1][7] == 0 || isBlank(argv[1][7]));
    if (argc > 1 && (genfens || std::strcmp(argv[1], "datagen") == 0 ||
                     std::strcmp(argv[1], "convert") == 0)) {
        initZobrist();
        buildTables();
        // The first letter is enough: past the test above argv[1] is genfens, datagen or convert.
        // argc - 2 and argv + 2 leave out the program and the command name.
        if (argv[1][0] == 'd') return runDatagen(argc - 2, argv + 2);
        if (argv[1][0] == 'c') return runConvert(argc - 2, argv + 2);
        // As match tools send it: the command as one argument, then "quit"; its words as
        // separate arguments are read as well. The program ends after it either way.
        std::string command;
        for (int i = 1; i < argc && std::strcmp(argv[i], "quit") != 0; i++) command += std::string(argv[i]) + " ";
        return runGenfens(command.c_str());
    }
    startup();
    if (argc > 1 && std::strncmp(argv[1], "-sd", 3) == 0) {
        // In centiseconds, so about eleven and a half days: the depth, not the clock, is to end
        // the search. Both settings are globals and carry over to the protocol loop when no
        // position follows.
        timeLeft = 99999999;
        if (argc > 2) parseInt(argv[2], maxDepth);
        if (argc > 3) {
            // Only the third argument is the position; a fourth is the number of threads.
            if (!setupFromCommand(argv[3])) return 1;
            int threads;
            // threads has no start value; && makes sure it is read only after parseInt has
            // succeeded.
            if (argc > 4 && parseInt(argv[4], threads)) setSearchThreads(threads);
            think(timeLeft);
            return 0;
        }
    } else if (argc > 1 && std::strcmp(argv[1], "bench") == 0) {
        int depth = 0;  // 0: the bench's own depth
        int threads = 1;
        if (argc > 2) parseInt(argv[2], depth);
        if (argc > 3) parseInt(argv[3], threads);
        const bool net = argc > 4 && std::strcmp(argv[4], "nnue") == 0;
        // FILE counts only after the word nnue: in "bench 12 1 nnue x.net" argv[5] is x.net.
        return runBench(depth, threads, net, net && argc > 5 ? argv[5] : nullptr);
    } else if (argc > 1 && std::strcmp(argv[1], "evalnet") == 0) {
        return evalNetCommand(argc > 2 ? argv[2] : nullptr, argc > 3 ? argv[3] : nullptr);
    }
    // The first line chooses the protocol: "uci" for UCI; any other line is the CECP loop's
    // first line, read exactly as that loop reads its lines.
    static char first[256];
    // Input that ends before a first line is a normal exit with status 0.
    if (!readInputLine(first, int(sizeof first))) return 0;
    if (isUciCommand(first)) return uciLoop();
    return mainLoop(first);
}
