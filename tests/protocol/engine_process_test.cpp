// The harness itself, checked against /bin/sh so that it does not depend on the engine.
#include <gtest/gtest.h>

#include "protocol/engine_process.h"

namespace {

TEST(EngineProcess, LinesStderrAndExitStatus) {
    EngineProcess p({"-c", "read a; echo \"got $a\"; echo oops >&2; printf 'tail'; exit 3"}, "", "/bin/sh");
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.send("hello"));
    std::string line;
    ASSERT_TRUE(p.readLine(line, 5000));
    EXPECT_EQ(line, "got hello");
    ASSERT_TRUE(p.readLine(line, 5000));  // unterminated last fragment
    EXPECT_EQ(line, "tail");
    EXPECT_FALSE(p.readLine(line, 1000));  // output closed
    int status = -1;
    ASSERT_TRUE(p.waitExit(status, 5000));
    EXPECT_EQ(status, 3);
    EXPECT_EQ(p.stderrText(), "oops\n");
}

TEST(EngineProcess, TimeOutsInsteadOfHanging) {
    EngineProcess p({"-c", "sleep 30"}, "", "/bin/sh");
    std::string line;
    EXPECT_FALSE(p.readLine(line, 200));
    int status;
    EXPECT_FALSE(p.waitExit(status, 200));
}  // the destructor kills the sleeper

TEST(EngineProcess, ClosingStdinAndWorkingDirectory) {
    EngineProcess p({"-c", "pwd; cat >/dev/null; echo done"}, "/tmp", "/bin/sh");
    std::string line;
    ASSERT_TRUE(p.readLine(line, 5000));
    EXPECT_EQ(line, "/tmp");
    EXPECT_FALSE(p.readLine(line, 200));  // cat still waiting for input
    p.closeStdin();
    std::vector<std::string> seen;
    EXPECT_TRUE(p.readUntil("done", 5000, &seen));
    int status = -1;
    ASSERT_TRUE(p.waitExit(status, 5000));
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(p.send("late"));  // stdin closed: refused, no SIGPIPE
}

}  // namespace
