#include <gtest/gtest.h>

#include <string>

#include "protocol/engine_process.h"
#include "support/scratch_dir.h"

// Crowded positions (nine queens a side and every other piece) give capture trees of
// hundreds of millions of nodes below a single search node. The engine must still hear its input there (before,
// it answered nothing, not even "quit", until the tree was done), and on its clock it must
// still move when not even the first iteration finished.
TEST(RegressQuiesce, EngineStaysResponsiveInHugeCaptureTrees) {
    const char* const FEN = "setboard qqqqkqqq/qqnnbbrr/8/8/8/8/QQNNBBRR/QQQQKQQQ w - - 0 1";
    const char* const STARTS[] = {"go", "analyze"}; // a timed game search, an endless analysis
    for (const char* start : STARTS) {
        ScratchDir dir;
        ASSERT_FALSE(dir.path().empty());
        EngineProcess e({}, dir.path());
        ASSERT_TRUE(e.started());
        e.send("xboard");
        e.send("protover 2");
        e.send("force");
        e.send(FEN);
        e.send("st 1");
        e.send(start);
        e.send("ping 7");
        e.send("otim 100"); // a ping takes the line after it at once, also during a search
        EXPECT_TRUE(e.readUntil("pong 7", 30000)) << start;
        if (std::string(start) == "go") {
            EXPECT_TRUE(e.readUntil("move ", 30000, nullptr, true)) << start;
        }
        e.send("quit");
        int status = -1;
        EXPECT_TRUE(e.waitExit(status, 30000)) << start;
        EXPECT_EQ(status, 0) << start;
    }
}
