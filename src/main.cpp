#include <cstring>

#include "cecp/commands.h"
#include "cecp/mainloop.h"
#include "system/platform.h"
#include "system/text.h"
#include "game/settings.h"
#include "search/bench.h"
#include "search/think.h"
#include "uci/loop.h"

int main(int argc, char** argv) {
    startup();
    if (argc > 1 && std::strncmp(argv[1], "-sd", 3) == 0) {
        timeLeft = 99999999;
        if (argc > 2) parseInt(argv[2], maxDepth);
        if (argc > 3) {
            // Only the third argument is the position.
            if (!setupFromCommand(argv[3])) return 1;
            think(timeLeft);
            return 0;
        }
    } else if (argc > 1 && std::strcmp(argv[1], "bench") == 0) {
        int depth = 0;  // 0: the bench's own depth
        if (argc > 2) parseInt(argv[2], depth);
        return runBench(depth);
    }
    // The first line chooses the protocol: "uci" for UCI; any other line is the CECP loop's
    // first line, read exactly as that loop reads its lines.
    static char first[256];
    if (!readLine(first, int(sizeof first))) return 0;
    if (isUciCommand(first)) return uciLoop();
    return mainLoop(first);
}
